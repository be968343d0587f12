// The definitions of the built-in curves y^2 = x^3 + ax + b over GF(p): the one home of their constants.
#pragma once

#include <string_view>

#include "frame/object/nid.h"

namespace tarnwell {

/// Numbers are big-endian hexadecimal texts. One that is null or empty is not given.
struct ECURVE_DEF {
  // `read_definition` puts it on the curve last, as a label. It need not be unique to a set of
  // numbers: `cp256a`, `cp256xa` and `gost_3410_2012_256_paramSetB` share theirs and differ only
  // here. A definition with `Nid::undef`, such as `gost256test`, gives a curve without a NID.
  Nid nid;  ///< Of the parameter set, if it has one.
  // Has to be given: `ECURVE::set_numbers` refuses a curve whose p is missing, even, below 5 or
  // wider than 1024 bits. Its length also sets the shape of the base point's table. A p of 256
  // bits gives windows of 4 bits and 64 entries, one of 512 bits gives windows of 5 bits and 103
  // entries, unless an engine makes entries needless.
  const char* p;
  // Written as a residue from 0 to p - 1, so a negative coefficient appears as p minus its size.
  // In `cp256a`, p ends in d97 and a in d94, which makes a equal to -3 modulo p. Zero is allowed,
  // but when b is zero too, the pair means that both are to be computed from J.
  const char* a;
  // The formulas for adding and doubling points are given only p and a. A wrong b would therefore
  // not change their results, but it does decide which points satisfy the equation and whether
  // `ECURVE_cmp` finds two curves equal.
  const char* b;
  // Both coordinates are padded with zeros to the full width of p, as the octet form has no
  // separator between them. A curve of 256 bits thus needs 2 + 64 + 64 = 130 digits and one of 512
  // bits 258. The x of `cp256a` is 1 and is still written with 63 zeros before it. The text is
  // decoded only after p, a and b have been set on the curve.
  const char* base_point;  ///< In the form of `ECPOINT_hex2point`; here always "04", x, y.
  // It can be shorter than p, so buffers for scalars and for coordinates should be sized by
  // `order_size` and `field_size` respectively. In `secp112r2`, p has 112 bits and q only 110,
  // because the cofactor is 4. `ECURVE::set_numbers` wants q to be at least 2 and at most 1024
  // bits wide, and does not test whether it is prime.
  const char* q;           ///< The order of the base point.
  // The number of points divided by q. Where it is not given, as in `cp256a`, the curve's
  // `cofactor()` is null and not 1, so a reader has to ask `has_cofactor` first. The definitions
  // that state it have 1 or 4; 4 belongs to `secp112r2`, `gost_3410_2012_256_paramSetA` and
  // `gost_3410_2012_512_paramSetC`.
  const char* cofactor;
  // Equals q times the cofactor. Only `gost_3410_2012_512_paramSetTest` states it, and since the
  // cofactor there is 1, the text is the same as that of q. For the others the curve's `m()` is
  // null after reading.
  const char* m;   ///< The number of points.
  // No definition below gives it, as each states its a and b. A definition with both at zero and J
  // missing or zero is refused by `read_definition`, because there would be nothing to compute the
  // coefficients from.
  const char* J;   ///< The J-invariant, used only when a and b are both zero.
  // Read only for a model that is about to enter the cache, so it has no effect while the cache is
  // closed. A definition that leaves it out, such as `secp128r1`, gets false, because members
  // without an initializer are zeroed. Its base point is then multiplied without a table until
  // somebody calls `ECPOINT_FBW_init` for it.
  bool has_table;  ///< Whether the base point gets a cached table of its multiples.
};

namespace curve_data {

// SEC 2, 2.2.2.
inline constexpr ECURVE_DEF secp112r2{
    .nid = Nid::undef,
    .p = "db7c2abf62e35e668076bead208b",
    .a = "6127c24c05f38a0aaaf65c0ef02c",
    .b = "51def1815db5ed74fcc34c85d709",
    .base_point = "04"
                  "4ba30ab5e892b4e1649dd0928643"
                  "adcd46f5882e3747def36e956e97",
    .q = "36df0aafd8b8d7597ca10520d04b",
    .cofactor = "04",
};

// SEC 2, 2.3.1.
inline constexpr ECURVE_DEF secp128r1{
    .nid = Nid::secp128r1,
    .p = "fffffffdffffffffffffffffffffffff",
    .a = "fffffffdfffffffffffffffffffffffc",
    .b = "e87579c11079f43dd824993c2cee5ed3",
    .base_point = "04"
                  "161ff7528b899b2d0c28607ca52c5b86"
                  "cf5ac8395bafeb13c02da292dded7a83",
    .q = "fffffffe0000000075a30d1b9038a115",
    .cofactor = "01",
};

// SEC 2, 2.7.2.
inline constexpr ECURVE_DEF secp256r1{
    .nid = Nid::prime256v1,
    .p = "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff",
    .a = "ffffffff00000001000000000000000000000000fffffffffffffffffffffffc",
    .b = "5ac635d8aa3a93e7b3ebbd55769886bc651d06b0cc53b0f63bce3c3e27d2604b",
    .base_point = "04"
                  "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
                  "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5",
    .q = "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551",
    .cofactor = "01",
    .has_table = true,
};

// The example of GOST R 34.10-2001: RFC 5832, 7.1.
inline constexpr ECURVE_DEF gost256test{
    .nid = Nid::undef,
    .p = "8000000000000000000000000000000000000000000000000000000000000431",
    .a = "0000000000000000000000000000000000000000000000000000000000000007",
    .b = "5fbff498aa938ce739b8e022fbafef40563f6e6a3472fc2a514c0ce9dae23b7e",
    .base_point = "04"
                  "0000000000000000000000000000000000000000000000000000000000000002"
                  "08e2a8a0e65147d4bd6316030e16d19c85c97f0a9ca267122b96abbcea7e8fc8",
    .q = "8000000000000000000000000000000150fe8a1892976154c59cfc193accf5b3",
    .cofactor = "01",
};

// RFC 4357, 11.4: CryptoPro A.
inline constexpr ECURVE_DEF cp256a{
    .nid = Nid::gost3410_2001_a,
    .p = "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffd97",
    .a = "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffd94",
    .b = "00000000000000000000000000000000000000000000000000000000000000a6",
    .base_point = "04"
                  "0000000000000000000000000000000000000000000000000000000000000001"
                  "8d91e471e0989cda27df505a453f2b7635294f2ddf23e3b122acc99c9e9f1e14",
    .q = "ffffffffffffffffffffffffffffffff6c611070995ad10045841b09b761b893",
    .has_table = true,
};

// RFC 4357, 11.4: CryptoPro B.
inline constexpr ECURVE_DEF cp256b{
    .nid = Nid::gost3410_2001_b,
    .p = "8000000000000000000000000000000000000000000000000000000000000c99",
    .a = "8000000000000000000000000000000000000000000000000000000000000c96",
    .b = "3e1af419a269a5f866a7d3c25c3df80ae979259373ff2b182f49d4ce7e1bbc8b",
    .base_point = "04"
                  "0000000000000000000000000000000000000000000000000000000000000001"
                  "3fa8124359f96680b83d1c3eb2c070e5c545c9858d03ecfb744bf8d717717efc",
    .q = "800000000000000000000000000000015f700cfff1a624e5e497161bcc8a198f",
    .has_table = true,
};

// RFC 4357, 11.4: CryptoPro C.
inline constexpr ECURVE_DEF cp256c{
    .nid = Nid::gost3410_2001_c,
    .p = "9b9f605f5a858107ab1ec85e6b41c8aacf846e86789051d37998f7b9022d759b",
    .a = "9b9f605f5a858107ab1ec85e6b41c8aacf846e86789051d37998f7b9022d7598",
    .b = "000000000000000000000000000000000000000000000000000000000000805a",
    .base_point = "04"
                  "0000000000000000000000000000000000000000000000000000000000000000"
                  "41ece55743711a8c3cbf3783cd08c0ee4d4dc440d4641a8f366e550dfdb3bb67",
    .q = "9b9f605f5a858107ab1ec85e6b41c8aa582ca3511eddfb74f02f3a6598980bb9",
    .has_table = true,
};

// RFC 7836, A.2.
inline constexpr ECURVE_DEF gost_3410_2012_256_paramSetA{
    .nid = Nid::gost3410_2012_256_a,
    .p = "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffd97",
    .a = "c2173f1513981673af4892c23035a27ce25e2013bf95aa33b22c656f277e7335",
    .b = "295f9bae7428ed9ccc20e7c359a9d41a22fccd9108e17bf7ba9337a6f8ae9513",
    .base_point = "04"
                  "91e38443a5e82c0d880923425712b2bb658b9196932e02c78b2582fe742daa28"
                  "32879423ab1a0375895786c4bb46e9565fde0b5344766740af268adb32322e5c",
    .q = "400000000000000000000000000000000fd8cddfc87b6635c115af556c360c67",
    .cofactor = "04",
    .has_table = true,
};

// The 512-bit example of GOST R 34.10-2012, annex A.2.
inline constexpr ECURVE_DEF gost_3410_2012_512_paramSetTest{
    .nid = Nid::test_curve_512,
    .p = "4531acd1fe0023c7550d267b6b2fee80922b14b2ffb90f04d4eb7c09b5d2d15d"
         "f1d852741af4704a0458047e80e4546d35b8336fac224dd81664bbf528be6373",
    .a = "0000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000007",
    .b = "1cff0806a31116da29d8cfa54e57eb748bc5f377e49400fdd788b649eca1ac43"
         "61834013b2ad7322480a89ca58e0cf74bc9e540c2add6897fad0a3084f302adc",
    .base_point = "04"
                  "24d19cc64572ee30f396bf6ebbfd7a6c5213b3b3d7057cc825f91093a68cd762"
                  "fd60611262cd838dc6b60aa7eee804e28bc849977fac33b4b530f1b120248a9a"
                  "2bb312a43bd2ce6e0d020613c857acddcfbf061e91e5f2c3f32447c259f39b2c"
                  "83ab156d77f1496bf7eb3351e1ee4e43dc1a18b91b24640b6dbb92cb1add371e",
    .q = "4531acd1fe0023c7550d267b6b2fee80922b14b2ffb90f04d4eb7c09b5d2d15d"
         "a82f2d7ecb1dbac719905c5eecc423f1d86e25edbe23c595d644aaf187e6e6df",
    .cofactor = "01",
    .m = "4531acd1fe0023c7550d267b6b2fee80922b14b2ffb90f04d4eb7c09b5d2d15d"
         "a82f2d7ecb1dbac719905c5eecc423f1d86e25edbe23c595d644aaf187e6e6df",
    .has_table = true,
};

// RFC 7836, A.1.
inline constexpr ECURVE_DEF gost_3410_2012_512_paramSetA{
    .nid = Nid::gost3410_2012_512_a,
    .p = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
         "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffdc7",
    .a = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
         "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffdc4",
    .b = "e8c2505dedfc86ddc1bd0b2b6667f1da34b82574761cb0e879bd081cfd0b6265"
         "ee3cb090f30d27614cb4574010da90dd862ef9d4ebee4761503190785a71c760",
    .base_point = "04"
                  "0000000000000000000000000000000000000000000000000000000000000000"
                  "0000000000000000000000000000000000000000000000000000000000000003"
                  "7503cfe87a836ae3a61b8816e25450e6ce5e1c93acf1abc1778064fdcbefa921"
                  "df1626be4fd036e93d75e6a50e3a41e98028fe5fc235f5b889a589cb5215f2a4",
    .q = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
         "27e69532f48d89116ff22b8d4e0560609b4b38abfad2b85dcacdb1411f10b275",
    .has_table = true,
};

// RFC 7836, A.1.
inline constexpr ECURVE_DEF gost_3410_2012_512_paramSetB{
    .nid = Nid::gost3410_2012_512_b,
    .p = "8000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000006f",
    .a = "8000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000006c",
    .b = "687d1b459dc841457e3e06cf6f5e2517b97c7d614af138bcbf85dc806c4b289f"
         "3e965d2db1416d217f8b276fad1ab69c50f78bee1fa3106efb8ccbc7c5140116",
    .base_point = "04"
                  "0000000000000000000000000000000000000000000000000000000000000000"
                  "0000000000000000000000000000000000000000000000000000000000000002"
                  "1a8f7eda389b094c2c071e3647a8940f3c123b697578c213be6dd9e6c8ec7335"
                  "dcb228fd1edf4a39152cbcaaf8c0398828041055f94ceeec7e21340780fe41bd",
    .q = "8000000000000000000000000000000000000000000000000000000000000001"
         "49a1ec142565a545acfdb77bd9d40cfa8b996712101bea0ec6346c54374f25bd",
    .has_table = true,
};

// RFC 7836, A.2.
inline constexpr ECURVE_DEF gost_3410_2012_512_paramSetC{
    .nid = Nid::gost3410_2012_512_c,
    .p = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
         "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffdc7",
    .a = "dc9203e514a721875485a529d2c722fb187bc8980eb866644de41c68e1430645"
         "46e861c0e2c9edd92ade71f46fcf50ff2ad97f951fda9f2a2eb6546f39689bd3",
    .b = "b4c4ee28cebc6c2c8ac12952cf37f16ac7efb6a9f69f4b57ffda2e4f0de5ade0"
         "38cbc2fff719d2c18de0284b8bfef3b52b8cc7a5f5bf0a3c8d2319a5312557e1",
    .base_point = "04"
                  "e2e31edfc23de7bdebe241ce593ef5de2295b7a9cbaef021d385f7074cea043a"
                  "a27272a7ae602bf2a7b9033db9ed3610c6fb85487eae97aac5bc7928c1950148"
                  "f5ce40d95b5eb899abbccff5911cb8577939804d6527378b8c108c3d2090ff9b"
                  "e18e2d33e3021ed2ef32d85822423b6304f726aa854bae07d0396e9a9addc40f",
    .q = "3fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
         "c98cdba46506ab004c33a9ff5147502cc8eda9e7a769a12694623cef47f023ed",
    .cofactor = "04",
    .has_table = true,
};

// RFC 5639, 3.7.
inline constexpr ECURVE_DEF brainpoolP512r1{
    .nid = Nid::brainpool_p512r1,
    .p = "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330871"
         "7d4d9b009bc66842aecda12ae6a380e62881ff2f2d82c68528aa6056583a48f3",
    .a = "7830a3318b603b89e2327145ac234cc594cbdd8d3df91610a83441caea9863bc"
         "2ded5d5aa8253aa10a2ef1c98b9ac8b57f1117a72bf2c7b9e7c1ac4d77fc94ca",
    .b = "3df91610a83441caea9863bc2ded5d5aa8253aa10a2ef1c98b9ac8b57f1117a7"
         "2bf2c7b9e7c1ac4d77fc94cadc083e67984050b75ebae5dd2809bd638016f723",
    .base_point = "04"
                  "81aee4bdd82ed9645a21322e9c4c6a9385ed9f70b5d916c1b43b62eef4d0098e"
                  "ff3b1f78e2d0d48d50d1687b93b97d5f7c6d5047406a5e688b352209bcb9f822"
                  "7dde385d566332ecc0eabfa9cf7822fdf209f70024a57b1aa000c55b881f8111"
                  "b2dcde494a5f485e5bca4bd88a2763aed1ca2b2fa8f0540678cd1e0f3ad80892",
    .q = "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330870"
         "553e5c414ca92619418661197fac10471db1d381085ddaddb58796829ca90069",
    .cofactor = "01",
    .has_table = true,
};

// RFC 5639, 3.7.
inline constexpr ECURVE_DEF brainpoolP512t1{
    .nid = Nid::brainpool_p512t1,
    .p = "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330871"
         "7d4d9b009bc66842aecda12ae6a380e62881ff2f2d82c68528aa6056583a48f3",
    .a = "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330871"
         "7d4d9b009bc66842aecda12ae6a380e62881ff2f2d82c68528aa6056583a48f0",
    .b = "7cbbbcf9441cfab76e1890e46884eae321f70c0bcb4981527897504bec3e36a6"
         "2bcdfa2304976540f6450085f2dae145c22553b465763689180ea2571867423e",
    .base_point = "04"
                  "640ece5c12788717b9c1ba06cbc2a6feba85842458c56dde9db1758d39c0313d"
                  "82ba51735cdb3ea499aa77a7d6943a64f7a3f25fe26f06b51baa2696fa9035da"
                  "5b534bd595f5af0fa2c892376c84ace1bb4e3019b71634c01131159cae03cee9"
                  "d9932184beef216bd71df2dadf86a627306ecff96dbb8bace198b61e00f8b332",
    .q = "aadd9db8dbe9c48b3fd4e6ae33c9fc07cb308db3b3c9d20ed6639cca70330870"
         "553e5c414ca92619418661197fac10471db1d381085ddaddb58796829ca90069",
    .cofactor = "01",
    .has_table = true,
};

// RFC 7836, A.2: d of the two curves that also have the Edwards form u^2 + v^2 = 1 + d u^2 v^2.
inline constexpr std::string_view edwards_d_256 =
    "0605f6b7c183fa81578bc39cfad518132b9df62897009af7e522c32d6dc7bffb";
// The wide one belongs to `gost_3410_2012_512_paramSetC` and the narrow one to
// `gost_3410_2012_256_paramSetA`. Both curves have the cofactor 4, as a curve with an Edwards form
// has a number of points divisible by 4. The values stand apart from `ECURVE_DEF` because the
// equation used there has no d. Like the other numbers they are big-endian hexadecimal, padded to
// the width of p.
inline constexpr std::string_view edwards_d_512 =
    "9e4f5d8c017d8d9f13a5cf3cdf5bfe4dab402d54198e31ebde28a0621050439c"
    "a6b39e0a515c06b304e2ce43e79e369e91a0cfc2bc2a22b4ca302dbb33ee7550";

// The definition is taken by value, so the original keeps its NID. The copy points to the same
// texts, and a correction to a number of the original reaches each renamed curve by itself. Each
// constant made this way still has an address of its own, which gives it its own entry among the
// built-in curves and its own cached model.
constexpr ECURVE_DEF renamed(ECURVE_DEF definition, Nid nid) {
  // All else is carried over, `has_table` and an absent cofactor included.
  definition.nid = nid;
  return definition;
}

// The CryptoPro curves under their other names: RFC 4357, 11.4 and R 1323565.1.024.
inline constexpr ECURVE_DEF cp256xa = renamed(cp256a, Nid::gost3410_2001_xch_a);
// Made from `cp256c`, not from `cp256b`: the letters of the two series do not run in parallel. The
// base point has x = 0 and is still a finite point, since its y is a square root of b.
inline constexpr ECURVE_DEF cp256xb = renamed(cp256c, Nid::gost3410_2001_xch_b);
// Set A of this series is a curve of its own, so the letters are shifted by one against the
// CryptoPro names: B is `cp256a`, C is `cp256b` and D is `cp256c`.
inline constexpr ECURVE_DEF gost_3410_2012_256_paramSetB = renamed(cp256a, Nid::gost3410_2012_256_b);
// Here p is 2^255 + 3225, so both p and q take the full 256 bits.
inline constexpr ECURVE_DEF gost_3410_2012_256_paramSetC = renamed(cp256b, Nid::gost3410_2012_256_c);
// Has the same numbers as `cp256xb`. `ECURVE_cmp` finds the two equal, as it does not look at the
// NID, so only `nid` tells which name a curve was made under.
inline constexpr ECURVE_DEF gost_3410_2012_256_paramSetD = renamed(cp256c, Nid::gost3410_2012_256_d);

}  // namespace curve_data
}  // namespace tarnwell
