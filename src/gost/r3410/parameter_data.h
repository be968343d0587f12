// The built-in domain parameters modulo a prime: the one home of their constants. All are big-endian.
#pragma once

#include <array>

#include "frame/base/hex_constant.h"

namespace tarnwell {

/// Of p, and so of a generator and a public key.
inline constexpr int r3410_p_size = 128;

/// Of q, and so of a private key.
inline constexpr int r3410_q_size = 32;

// Tarnwell's own set.
inline constexpr auto r3410_p_parameter =
    hex_constant("d4fbc40b6822666ef1aabd740ffbdbd3c6f83c65080135a0dad4cf1e6959b23e"
                 "fca3b04dbdc0597312db6db892b2ad33e56a9380947ef42227ebc7c53b016a64"
                 "cb1666a2b4ad53edef0b8c7651622a957038cae55a78b31a037c52d5bd190d8d"
                 "db8903455001cba30cf1113c0b79b5bdefc92001685832f4f6257f94ad555211");
// Its 64 digits are 32 bytes and the top bit is set, so q has the full 256 bits; signature sizes
// are worked out from its length in bytes. q has to be a prime that divides p - 1, since only then
// does a number of order q exist modulo p. The three numbers of a set therefore change together or
// not at all.
inline constexpr auto r3410_q_parameter =
    hex_constant("920b7b8a3f1f6f5195bcb0ab5c83850ee7c088461d8b5daf27308183dac5c6eb");
// It has to lie above 1 and below p and to give a^q = 1 modulo p; then its powers repeat after q
// steps, and an exponent counts only modulo q. With p = 23, q = 11 and a = 4, both 4^3 and 4^14
// are 18. Public keys are powers of this number, so a new value here would part the existing ones
// of this set from their private keys.
inline constexpr auto r3410_a_parameter =
    hex_constant("cc4824a3ef62787c6740c25cbb4b0fe0c39c017fcdf9548c00be62523b3b10b9"
                 "0163d3cdaefbe4feb05cc27586d2b336a6aadbccbdc6305c3fe87fa4724e5d04"
                 "a3c935ad096b555a5de2e6c75ee02e4dc2877add758f96eb4a5c30aa75cdfbdf"
                 "e1e3ce3743ca7242bc82e78411f4cf2e0e82a827cad26002bf8b2b7353c594da");

// GOST R 34.10-94, annex A: the example of procedure B.
inline constexpr auto r3410_test_p_parameter =
    hex_constant("ab8f37938356529e871514c1f48c5cbce77b2f4fc9a2673ac2c1653da8984090"
                 "c0ac73775159a26bef59909d4c9846631270e16653a6234668f2a52a01a39b92"
                 "1490e694c0f104b58d2e14970fccb478f98d01e975a1028b9536d912de5236d2"
                 "dd2fc396b77153594d4178780e5f16f718471e2111c8ce64a7d7e196fa57142d");
// p and q have 1024 and 256 bits, the upper ends of what `generate` sends to procedure B. There q
// is the prime of the first procedure A, and p is made as q * Q * N + 1 with a second prime Q, so
// q divides p - 1. The words x0 and c that start such a search are not kept here, so these
// constants alone do not allow a repeat of it.
inline constexpr auto r3410_test_q_parameter =
    hex_constant("bcc02ca0ce4f0753ec16105ee5d530aa00d39f3171842ab2c334a26b5f576e0f");
// Procedure C gets such a number as d^((p - 1) / q) modulo p, and p and q do not settle which one:
// with p = 23 and q = 11, d = 2 gives 4 and d = 3 gives 9, both of order 11. One cannot stand in
// for the other, as for x = 3 the public key is 18 with the first and 16 with the second. A result
// worked out with this a holds for this a only.
inline constexpr auto r3410_test_a_parameter =
    hex_constant("3873bfe4a1ff0c45ba12c5785c62bf73d7db6ad61f2be760bc0ae2067da412c8"
                 "de2ec5b62b706b3acbd4773bdec6d9db1a90dd338b26bf60b2c4c9f3e6b6652c"
                 "6d71be2ce08fad4365a0f83a280eb582a89f6de5cb17330fca0ae1cfb0ef4c1c"
                 "3bd51a495990aa7139d804911a22fbe173533836cc15b4ec45ba11db033a0804");

// For Diffie-Hellman only; the order of the generator is not recorded.
inline constexpr auto r3410_dh_p_parameter =
    hex_constant("efce603bd91791785bb40392b7423dd33a4f3761a6d283c623959d689ccc9626"
                 "40f882d16f6ac80c734173df978b330e5bd8bc7b95ee0992e94c6eaef5cc130a"
                 "4e097fbc0d27bdbf62ff765fd41292664f98095c0c9bac3ea97a87bb87ffe66f"
                 "acf8e31ea4d85751b65ccc61d128531d4f886f5130096194a6705afb083c3b81");
// Without a q, this number and its p cannot serve a signature, as `has_parameters` wants all
// three. For a set whose q is empty, `DH_nid2params` leaves `q` null; a private value is then
// drawn below p - 1, and a peer's value is tested for its range only. That range still shuts out 1
// and p - 1, whose powers take at most two values.
inline constexpr auto r3410_dh_a_parameter =
    hex_constant("ee03c18604ff79dd91c58a2ad990e0b88ef7c16612b7e645dac63005a3adbace"
                 "28e6454ea93f19ae5af491c8659ec1e2a3ca132541e039225d62793da4ceebe9"
                 "fce795da0adfa1eb62cd6ab0a5243c8feb570edd4c1d96d26a4e415a8a120a64"
                 "8d681e4fbfc7dccc7de12af533e6d73844767f4f24e3e40e53ce0e60c6e0aacd");

// For a DSA key that is made without parameters.
inline constexpr auto dsa_p_parameter =
    hex_constant("a9b94b2e03230acb87e1696412183c65b475b10ca7c702d130a80fdaf6a05bd9"
                 "41d1cc8c6b5fe29a0d522b4818fc0197395a777e12b5dc968fd187bfb92b87be"
                 "274a943a1a707e6d8d1f9f6ffc84493a6ffbce004355fd96ec901869338a6c51"
                 "fa517e2cd27ebd92f7500140b07fc92db89df07e27109361dcd786b6465778af");
// These 40 digits are 20 bytes, so `r3410_q_size` does not fit this number: it has 160 bits, the
// classic DSA length beside a p of 1024 bits. DSA reduces r and s modulo q, so each takes at most
// 20 bytes, and the private key lies below q as well. Code that copies it must go by the size of
// this constant.
inline constexpr auto dsa_q_parameter = hex_constant("f42a1ea49c8d0dadcf5df31c00f91ea5a5ea3295");
// Plays in DSA the part that a plays above: a number of order q modulo p, with y = g^x. It is 128
// bytes long like p, and smaller than p. Signer and verifier have to use the same p, q and g, so a
// change to one of the three would break signatures under keys made with the old ones.
inline constexpr auto dsa_g_parameter =
    hex_constant("389645d7439ed9a2084cf7f339671937a262fce0e91a5a620e7dc1edd8a5cac9"
                 "23308c96c009858c75f6200e0b6137ec83392a98e83db3458299621fc20f3212"
                 "e8962c235d1f34ac3091f76599bb017fe02ef214674dff6bfcab96eb9b6c2b5a"
                 "afde3319966077489ddd06017816f75e636e026d73b5202e253aa0659ba114d7");

// A set holds its numbers at full width, 128 + 32 + 128 = 288 bytes, so leading zeros would have
// to be written out. It carries no id: a set in the table below is known by its place, from 0 for
// A, 3 for D and 4 for XchA up to 6 for XchC. An entry put in the middle would move those after
// it, and an index would then pick other numbers without an error. Initialisers name p, q and a in
// the order declared here, as C++ requires.
struct CryptoProParamSet {
  std::array<uint8_t, r3410_p_size> p;
  std::array<uint8_t, r3410_q_size> q;
  std::array<uint8_t, r3410_p_size> a;
};

// RFC 4357, 11.3.
// clang-format off
inline constexpr CryptoProParamSet CryptoPro_GostR3410_94_ParamSet[] = {
    // id-GostR3410-94-CryptoPro-A-ParamSet
    {.p = hex_constant("b4e25efb018e3c8b87505e2a67553c5edc56c2914b7e4f89d23f03f03377e70a"
                       "2903489dd60e78418d3d851edb5317c4871e40b04228c3b7902963c4b7d85d52"
                       "b9aa88f2afdbeb28da8869d6df846a1d98924e925561bd69300b9ddd05d247b5"
                       "922d967cbb02671881c57d10e5ef72d3e6dad4223dc82aa1f7d0294651a480df"),
     .q = hex_constant("972432a437178b30bd96195b773789ab2fff15594b176dd175b63256ee5af2cf"),
     .a = hex_constant("8fd36731237654bbe41f5f1f8453e71ca414ffc22c25d915309e5d2e62a2a26c"
                       "7111f3fc79568dafa028042fe1a52a0489805c0de9a1a469c844c7cabbee625c"
                       "3078888c1d85eea883f1ad5bc4e6776e8e1a0750912df64f79956499f1e18247"
                       "5b0b60e2632adcd8cf94e9c54fd1f3b109d81f00bf2ab8cb862adf7d40b9369a")},
    // id-GostR3410-94-CryptoPro-B-ParamSet
    {.p = hex_constant("c6971fc57524b30c9018c5e621de15499736854f56a6f8aee65a7a404632b1bc"
                       "f0349ffcafcb0a103177971fc1612adcdb8c8cc938c70225c8fd12aff01b1d06"
                       "4e0ad6fde6ab9159166cb9f2fc171d92f0cc7b6a6b2cd7fa342acbe2c9315a42"
                       "d576b1ecce77a963157f3d0bd96a8eb0b0f3502ad238101b05116334f1e5b7ab"),
     .q = hex_constant("b09d634c10899cd7d4c3a7657403e05810b07c61a688bab2c37f475e308b0607"),
     .a = hex_constant("3d26b467d94a3ffc9d71bf8db8934084137264f3c2e9eb16dca214b8bc7c8724"
                       "85336744934fd2ef5943f9ed0b745b90aa3ec8d70cdc91682478b664a2e1f8fb"
                       "56cef2972fee7edb084af746419b854fad02cc3e3646ff2e1a18dd4beb3c44f7"
                       "f2745588029649674546cc9187c207fb8f2cece8e2293f68395c4704af04bab5")},
    // id-GostR3410-94-CryptoPro-C-ParamSet
    {.p = hex_constant("9d88e6d7fe3313bd2e745c7cdd2ab9ee4af3c8899e847de74a33783ea68bc305"
                       "88ba1f738c6aaf8ab350531f1854c3837cc3c860ffd7e2e106c3f63b3d8a4c03"
                       "4ce73942a6c3d585b599cf695ed7a3c4a93b2b947b7157bb1a1c043ab41ec856"
                       "6c6145e938a611906de0d32e562494569d7e999a0dda5c879bdd91fe124df1e9"),
     .q = hex_constant("fadd197abd19a1b4653eecf7eca4d6a22b1f7f893b641f901641fbb555354faf"),
     .a = hex_constant("7447ed7156310599070b12609947a5c8c8a8625cf1cf252b407b331f93d639dd"
                       "d1ba392656deca992dd035354329a1e95a6e32d6f47882d960b8f10acaff796d"
                       "13cd9611f853dab6d2623483e46788708493937a1a29442598aec2e074202256"
                       "3440fe9c18740ece6765ac05faf024a64b026e7e408840819e962e7e5f401ae3")},
    // id-GostR3410-94-CryptoPro-D-ParamSet
    {.p = hex_constant("80f102d32b0fd167d069c27a307adad2c466091904dbaa55d5b8cc7026f2f7a1"
                       "919b890cb652c40e054e1e9306735b43d7b279eddf9102001cd9e1a831fe8a16"
                       "3eed89ab07cf2abe8242ac9dedddbf98d62cddd1ea4f5f15d3a42a6677bdd293"
                       "b24260c0f27c0f1d15948614d567b66fa902baa11a69ae3bceadbb83e399c9b5"),
     .q = hex_constant("f0f544c418aac234f683f033511b65c21651a6078bda2d69bb9f732867502149"),
     .a = hex_constant("6bcc0b4fadb3889c1e06add23cc09b8ab6ecdedf73f04632595ee4250005d6af"
                       "5f5ade44cb1e26e6263c672347cfa26f9e9393681e6b759733784cde5dbd9a14"
                       "a39369dfd99fa85cc0d10241c4010343f34a91393a706cf12677cbfa1f578d6b"
                       "6cfbe8a1242cfcc94b3b653a476e145e3862c18cc3fed8257cfef74cdb205bf1")},
    // id-GostR3410-94-CryptoPro-XchA-ParamSet
    {.p = hex_constant("ca3b3f2eee9fd46317d49595a9e7518e6c63d8f4eb4d22d10d28af0b8839f079"
                       "f8289e603b03530784b9bb5a1e76859e4850c670c7b71c0df84ca3e0d6c177fe"
                       "9f78a9d8433230a883cd82a2b2b5c7a3306980278570cdb79bf01074a69c9623"
                       "348824b0c53791d53c6a78cab69e1cfb28368611a397f50f541e16db348dbe5f"),
     .q = hex_constant("cae4d85f80c147704b0ca48e85fb00a9057aa4acc44668e17f1996d7152690d9"),
     .a = hex_constant("be27d652f2f1e339da734211b85b06ae4de236aa8fbeeb3f1adcc52cd4385377"
                       "7e834a6a518138678a8adbd3a55c70a7eab1ba7a0719548677aaf4e609ffb47f"
                       "6b9d7e45b0d06d83d7adc53310abd85783e7317f7ec73268b6a9c08d260b85d8"
                       "485696ca39c17b17f044d1e050489036abd381c5e6bf82ba352a1aff136601af")},
    // id-GostR3410-94-CryptoPro-XchB-ParamSet
    {.p = hex_constant("9286dbda91eccfc3060aa5598318e2a639f5ba90a4ca656157b2673fb191cd05"
                       "89ee05f4cef1bd13508408271458c30851ce7a4ef534742bfb11f4743c8f787b"
                       "11193ba304c0e6bca25701bf88af1cb9b8fd4711d89f88e32b37d95316541bf1"
                       "e5dbb4989b3df13659b88c0f97a3c1087b9f2d5317d557dcd4afc6d0a754e279"),
     .q = hex_constant("c966e9b3b8b7cdd82ff0f83af87036c38f42238ec50a876cd390e43d67b6013f"),
     .a = hex_constant("7e9c3096676f51e3b2f9884cf0ac2156779496f410e049ced7e53d8b7b5b366b"
                       "1a6008e5196605a55e89c3190dabf80b9f1163c979fcd18328dae5e9048811b3"
                       "70107bb7715f82091bb9de0e33ee2fed6255474f8769fce5eafaeef1cb5a32e0"
                       "d5c6c2f0fc0b3447072947f5b4c387666993a333fc06568e534ad56d2338d729")},
    // id-GostR3410-94-CryptoPro-XchC-ParamSet
    {.p = hex_constant("b194036ace14139d36d64295ae6c50fc4b7d65d8b340711366ca93f383653908"
                       "ee637be428051d86612670ad7b402c09b820fa77d9da29c8111a8496da6c261a"
                       "53ed252e4d8a69a20376e6addb3bdcd331749a491a184b8fda6d84c31cf05f91"
                       "19b5ed35246ea4562d85928ba1136a8d0e5a7e5c764ba8902029a1336c631a1d"),
     .q = hex_constant("96120477df0f3896628e6f4a88d83c93204c210ff262bccb7dae450355125259"),
     .a = hex_constant("3f1817052baa7598fe3e4f4fc5c5f616e122cff9ebd89ef81dc7ce8bf56cc64b"
                       "43586c80f1c4f56dd5718fdd76300be336784259ca25aade5a483f64c02a20cf"
                       "4a10f9c189c433defe31d263e6c9764660a731eccaecb74c8279303731e8cf69"
                       "205bc73e5a70bdf93e5bb681dab4eeb9c733caab2f673c475e0eca921d29782e")},
};
// clang-format on

}  // namespace tarnwell
