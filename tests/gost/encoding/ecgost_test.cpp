/*
 * Checks the DER readers and writers of ECGOST keys, in their own form and in CryptoPro's, by
 * comparing hex strings. Explicit and private_key assemble the expected encodings from known
 * answers, while key_on and example_key build the keys to be written. encoded runs an i2d function
 * and gives an empty string when nothing is written; decoded reads into a new key and decodes into
 * an existing one. Refusals are judged by the error entries that take_errors hands over and
 * removes, so each loop over bad input collects them before its next round.
 */
#include "gost/encoding/ecgost.h"

#include <set>

#include "frame/asn1/string.h"
#include "frame/object/registry.h"
#include "support/codecs.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/random.h"

namespace tarnwell {
namespace {

// These are whole elements, tag 06 and length byte included, so they can be joined directly inside
// a sequence.
const std::string prime_field = "06072a8648ce3d0101";
const std::string set_a = "06072a850302022301";
const std::string exchange_set_a = "06072a850302022400";
const std::string tc26_set_b = "06092a8503070102010102";
const std::string hash_set = "06072a850302021e01";
const std::string cipher_set = "06072a850302021f01";

/// The members of explicit parameters, spelt from the published values.
struct Explicit {
  // Numbers lose their leading zero bytes, but whole bytes only: in "000a12" the first nonzero
  // digit is at 3, 3 / 2 * 2 is 2, and "0a12" remains. A value that is all zeros would make substr
  // throw.
  explicit Explicit(const std::string& section) {
    const KnownAnswer curve = known_answers("curves.txt", section).front();
    const auto value = [&](const char* name) {
      const std::string& digits = curve.text(name);
      return integer(digits.substr(digits.find_first_not_of('0') / 2 * 2));
    };
    field = prime_field + value("p");
    equation = value("a") + value("b");
    // The coordinates keep their leading zeros, because an encoded point has a fixed width that
    // its reader depends on.
    base = "04" + curve.text("x") + curve.text("y");
    // The cofactor is optional in the encoding and is left out when it is 1, which is also what
    // the writer is expected to do.
    orders = value("q") + (curve.text("h") == "01" ? "" : value("h"));
  }

  // Works on a copy, so one good set of parameters can serve many cases that each spoil a single
  // member.
  Explicit with(std::string Explicit::*member, const std::string& value) const {
    Explicit changed = *this;
    changed.*member = value;
    return changed;
  }

  // Kept apart from der() so that a test can wrap the same members in an indefinite-length
  // sequence, "3080" to "0000".
  std::string members() const {
    return version + sequence(field) + sequence(equation) + tlv("04", base) + orders;
  }
  std::string der() const { return sequence(members()); }

  std::string version = "020101";
  // field, equation and base hold contents without their outer header, which members() adds;
  // version and orders hold complete INTEGERs.
  std::string field;
  std::string equation;
  std::string base;
  std::string orders;
};

Explicit cryptopro_a() { return Explicit{"id-GostR3410-2001-CryptoPro-A-ParamSet"}; }

// The handle from make_curve is destroyed when this returns, so the key must not depend on it to
// keep the curve alive.
Owned<ECGOST> key_on(const ECURVE_DEF* definition) {
  return Owned<ECGOST>{ECGOST_new(make_curve(definition).get())};
}

/// The key of RFC 4491's certificate, which is on the curve of set A.
KnownAnswer example() { return known_answers("signatures.txt", "certificate 2001").front(); }

std::string example_point() { return "04" + example().text("qx") + example().text("qy"); }

// The public point is computed from d rather than copied from the example, so d has to be set
// first. Comparing the written key with private_key() then checks the computed point as well.
Owned<ECGOST> example_key() {
  Owned<ECGOST> key = key_on(ECGOST_get_cp256xa());
  key->version = 1;
  key->d.reset(BN_mask(number(example().text("d")).get()));
  ECGOST_generate_pubkey(key.get());
  return key;
}

// The last argument is a complete element: an INTEGER for a clear key, a SEQUENCE for an opaque
// one, or an empty string to leave the value out.
std::string private_key(const std::string& parameters, const std::string& point = example_point(),
                        const std::string& value = integer(example().text("d"))) {
  return sequence("020101" + parameters + tlv("04", point) + value);
}

TEST(EcgostEncoding, OwnParametersFollowTheMode) {
  const Owned<ECGOST> key = key_on(ECGOST_get_cp256a());
  // Mode 0 writes a name, 1 the explicit values and 2 a NULL. The type of the list comes from its
  // first pair; the bare braces after it convert to that type.
  for (const auto& [mode, form] : {std::pair{0, set_a}, {1, cryptopro_a().der()}, {2, "0500"}}) {
    key->parameter_mode = ParameterMode{mode};
    EXPECT_EQ(encoded(i2d_ECGOSTparams, key.get()), form);
    const Owned<ECGOST> read = decoded(d2i_ECGOSTparams, form);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->parameter_mode, key->parameter_mode);
    // A name or a NULL leaves the new key's curve without values of its own. The version, too, is
    // set to 1 just for the explicit form, the one that contains a version.
    EXPECT_EQ(read->curve()->has_values(), mode == 1);
    EXPECT_EQ(read->version, mode == 1);
    EXPECT_EQ(encoded(i2d_ECGOSTparams, read.get()), form);
  }

  // The loop has left the key in mode 2, so these calls also show that the writers of the single
  // parts and of the explicit form ignore the mode.
  EXPECT_EQ(encoded(i2d_ECGOST_FIELD_ID, key.get()), sequence(cryptopro_a().field));
  EXPECT_EQ(encoded(i2d_ECGOST_CURVE, key.get()), sequence(cryptopro_a().equation));
  key->point_form = PointForm::compressed;
  // Skipping "04" and taking 64 digits leaves the 32 bytes of x. The prefix "02" stands for an
  // even y.
  const Explicit compressed = cryptopro_a().with(&Explicit::base, "02" + cryptopro_a().base.substr(2, 64));
  EXPECT_EQ(encoded(i2d_ECGOSTparams_explicit, key.get()), compressed.der());
}

TEST(EcgostEncoding, ExplicitParametersGiveTheBuiltInCurveAndItsEngine) {
  const Explicit published{"id-tc26-gost-3410-2012-512-paramSetC"};
  const Owned<ECURVE> built_in = make_curve(ECGOST_get_gost3410_2012_512_paramSetC());
  // The addition is a BIT STRING, the optional seed of the curve: no unused bits, then one byte.
  // It is accepted on reading but not kept, since the output must equal the form without it.
  const std::string with_seed = published.with(&Explicit::equation, published.equation + "03020055").der();
  for (const std::string& form : {published.der(), with_seed, "3080" + published.members() + "0000"}) {
    const Owned<ECGOST> key = decoded(d2i_ECGOSTparams, form);
    ASSERT_TRUE(key);
    // Values read one by one must end up with the same engine as the built-in curve, not with a
    // general one.
    EXPECT_EQ(key->curve()->engine(), built_in->engine());
    EXPECT_EQ(encoded(i2d_ECGOSTparams, key.get()), published.der());
  }
}

TEST(EcgostEncoding, ACurveWithoutANameIsRecognisedOrSpeltOut) {
  const Owned<ECGOST> key = key_on(ECGOST_get_cp256xa());
  EXPECT_EQ(encoded(i2d_ECGOSTparams, key.get()), exchange_set_a);
  // Without its nid the curve is looked up by its values. It was made as the exchange set but
  // comes back as set A, because the two share their values and the lookup settles on set A.
  key->curve()->nid = Nid::undef;
  EXPECT_EQ(encoded(i2d_ECGOSTparams, key.get()), set_a);
  // No name is found for this curve, so the writer falls back to the explicit form.
  EXPECT_EQ(encoded(i2d_ECGOSTparams, key_on(ECGOST_get_secp112r2()).get()), Explicit{"secp112r2"}.der());
}

TEST(EcgostEncoding, ASharedCurveIsNeverWrittenTo) {
  // The key is made from a curve that the test still holds. Reading other parameters must give the
  // key a different curve instead of overwriting this one, which is checked by its nid and against
  // a fresh copy.
  const Owned<ECURVE> shared = make_curve(ECGOST_get_cp256b());
  for (const std::string& form : {set_a, cryptopro_a().der()}) {
    const Owned<ECGOST> key{ECGOST_new(shared.get())};
    ASSERT_TRUE(decodes(d2i_ECGOSTparams, key.get(), form));
    EXPECT_NE(ECURVE_cmp(key->curve(), shared.get()), 0);
    EXPECT_EQ(shared->nid, Nid::gost3410_2001_b);
    EXPECT_EQ(ECURVE_cmp(shared.get(), make_curve(ECGOST_get_cp256b()).get()), 0);
  }
}

TEST(EcgostEncoding, APrivateKeyIsReadWithParametersOfAnyForm) {
  const std::string written = private_key(cryptopro_a().der());
  // A private key carries explicit parameters even when the key would write its parameters alone
  // as a name. Reading the named form and writing it again therefore gives the explicit form too.
  EXPECT_EQ(encoded(i2d_ECGOSTPrivateKey, example_key().get()), written);
  EXPECT_EQ(encoded(i2d_ECGOSTPrivateKey, decoded(d2i_ECGOSTPrivateKey, written).get()), written);
  EXPECT_EQ(encoded(i2d_ECGOSTPrivateKey, decoded(d2i_ECGOSTPrivateKey, private_key(set_a)).get()), written);

  // NULL parameters name no curve, and a new key has none to fall back on. Below, the same
  // parameters are accepted because the key already has its curve.
  EXPECT_FALSE(decoded(d2i_ECGOSTPrivateKey, private_key("0500")));
  EXPECT_EQ(take_errors(), (Errors{{13, 241, 137}}));

  // A SEQUENCE of two INTEGERs in place of the single INTEGER is what marks the private value as
  // opaque.
  const std::string opaque = sequence(integer(std::string(60, '9')) + integer("0102"));
  const Owned<ECGOST> key = key_on(ECGOST_get_cp256a());
  ASSERT_TRUE(decodes(d2i_ECGOSTPrivateKey, key.get(), private_key("0500", example_point(), opaque)));
  EXPECT_TRUE(key->is_opaque());
  EXPECT_EQ(encoded(i2d_ECGOSTPrivateKey_opaque, key.get()), opaque);
  EXPECT_EQ(encoded(i2d_ECGOSTPrivateKey, key.get()),
            private_key(cryptopro_a().der(), example_point(), opaque));
  // Reading a clear value into the same key has to end its opaque state.
  ASSERT_TRUE(decodes(d2i_ECGOSTPrivateKey, key.get(), written));
  EXPECT_FALSE(key->is_opaque());
}

TEST(EcgostEncoding, PublicKeysAreBigEndianInTheOwnFormAndLittleEndianInCryptoPros) {
  const Owned<ECGOST> key = example_key();
  // Reversing y followed by x puts x first, each coordinate little-endian: with x = 0102 and y =
  // 0304, 03040102 becomes 02010403. The next line makes sure that the published certificate
  // really contains this string.
  const std::string little_endian = to_hex(reversed(from_hex(example().text("qy") + example().text("qx"))));
  ASSERT_NE(example().text("certificate").find(little_endian), std::string::npos);

  EXPECT_EQ(encoded(i2d_ECGOSTPublicKey, key.get()), tlv("04", example_point()));
  EXPECT_EQ(encoded(i2d_CP_ECGOSTPublicKey, key.get()), tlv("04", little_endian));
  EXPECT_EQ(
      to_hex(bytes_of(*Owned<ASN1_STRING>{ECPOINT_to_ASN1_OCTET_STRING(key->Q(), PointForm::uncompressed)})),
      example_point());
  EXPECT_EQ(to_hex(bytes_of(*Owned<ASN1_STRING>{CP_ECPOINT_to_ASN1_OCTET_STRING(key->Q())})), little_endian);
  // A new key has no curve on which to place the point, so its bytes are kept in encoded_point.
  EXPECT_EQ(to_hex(decoded(d2i_ECGOSTPublicKey, tlv("04", example_point()))->encoded_point->bytes()),
            example_point());
}

TEST(EcgostEncoding, ACryptoProPublicKeyRegainsTheZerosCutFromItsEnd) {
  for (const size_t digits : {128, 256}) {
    // The header keeps the full length while 8 digits, 4 bytes, are cut from the contents. A
    // header that announces 64 bytes and is followed by 60 must give 64 again, ending in four
    // zeros.
    for (const size_t cut : {0, 8}) {
      const std::string point = std::string(digits - 8, '7') + "00000000";
      const std::string whole = tlv("04", point);
      const Owned<ECGOST> key = decoded(d2i_CP_ECGOSTPublicKey, whole.substr(0, whole.size() - cut));
      ASSERT_TRUE(key);
      EXPECT_EQ(to_hex(key->encoded_point->bytes()), point);
    }
  }
}

TEST(EcgostEncoding, CryptoProParametersKeepJustTheSetsThatTheyName) {
  const Owned<ECGOST> key = example_key();
  for (const auto& [sets, nid] :
       {std::pair{set_a + hash_set + cipher_set, 283}, {exchange_set_a + hash_set, 286}, {tc26_set_b, 422}}) {
    // Reset in each round, so that the final check proves that the reader itself sets named_curve.
    key->parameter_mode = ParameterMode::null;
    ASSERT_TRUE(decodes(d2i_CP_ECGOSTparams, key.get(), sequence(sets)));
    EXPECT_EQ(encoded(i2d_CP_ECGOSTparams, key.get()), sequence(sets));
    EXPECT_EQ(key->curve()->nid, Nid{nid});
    // The public point must move to the new curve along with the key; the two pointers have to be
    // the same.
    EXPECT_EQ(key->Q()->curve(), key->curve());
    EXPECT_EQ(key->parameter_mode, ParameterMode::named_curve);
  }
}

TEST(EcgostEncoding, OnlySomeBuiltInCurvesAreFoundByName) {
  // 191 is found by its identifier but refused by CP_ECGOST_nid2params, and that refusal adds no
  // error entry.
  const std::set named = {191, 283, 284, 285, 286, 287, 407, 408, 419, 420, 422, 423, 424};
  const Owned<ECGOST> key{ECGOST_new_null()};
  for (const TestCurve& each : test_curves()) {
    SCOPED_TRACE(each.nid);
    const Owned<ECURVE> curve{ECURVE_find_params_by_oid(OBJ_nid2obj(Nid{each.nid}).get())};
    EXPECT_EQ(ECURVE_cmp(curve.get(), make_curve(each.definition).get()) == 0, named.contains(each.nid));
    EXPECT_EQ(CP_ECGOST_nid2params(key.get(), Nid{each.nid}), named.contains(each.nid) && each.nid != 191);
    EXPECT_EQ(take_errors(), (curve ? Errors{} : Errors{{11, 119, 12}}));
  }
}

TEST(EcgostEncoding, AKeyThatLacksAMemberIsNotWritten) {
  const Owned<ECGOST> empty{ECGOST_new_null()};
  for (const auto i2d : {i2d_ECGOSTparams, i2d_ECGOSTPrivateKey, i2d_ECGOSTPublicKey, i2d_CP_ECGOSTparams,
                         i2d_CP_ECGOSTPublicKey}) {
    EXPECT_EQ(encoded(i2d, empty.get()), "");
    // A null key is answered with length 0, as a key without the needed members is.
    EXPECT_EQ(i2d(nullptr, nullptr), 0);
  }
  // This key has a curve but neither a private value nor a point. Refusing to write is silent, as
  // the empty error list shows.
  EXPECT_EQ(encoded(i2d_ECGOSTPrivateKey, key_on(ECGOST_get_cp256a()).get()), "");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(EcgostEncoding, MalformedInputIsRefusedAndLeavesTheKeyAlone) {
  const Explicit good = cryptopro_a();
  // Entries are listed from the inside out: a point that cannot be read reports itself first, then
  // the reader that contained it adds its own.
  const std::array nested{13, 240, 4};
  const std::array private_key_failed{13, 241, 137};
  const std::array short_point{75, 117, 75};
  // The readers share one signature, so one type covers them. Each input breaks one rule, such as
  // a point one byte short (128 digits of 130) or "044104", which announces 65 bytes and supplies
  // one.
  const std::tuple<decltype(&d2i_ECGOSTparams), std::string, Errors> cases[] = {
      {d2i_ECGOSTparams, "", {nested}},
      {d2i_ECGOSTparams, "050100", {nested}},
      {d2i_ECGOSTparams, "0600", {nested}},
      {d2i_ECGOSTparams, good.with(&Explicit::version, "020102").der(), {nested}},
      {d2i_ECGOSTparams, good.with(&Explicit::field, "06072a8648ce3d01023000").der(), {{13, 240, 106}}},
      {d2i_ECGOSTparams, good.with(&Explicit::field, prime_field).der(), {{13, 238, 4}, nested}},
      {d2i_ECGOSTparams, good.with(&Explicit::field, prime_field + "020100").der(), {nested}},
      {d2i_ECGOSTparams, good.with(&Explicit::equation, "020101").der(), {{13, 237, 4}, nested}},
      {d2i_ECGOSTparams, good.with(&Explicit::base, "0401").der(), {short_point, nested}},
      {d2i_ECGOSTparams, good.with(&Explicit::orders, good.orders + "0500").der(), {nested}},
      {d2i_ECGOSTPrivateKey, private_key(hash_set), {{11, 119, 12}, private_key_failed}},
      {d2i_ECGOSTPrivateKey,
       private_key(set_a, example_point().substr(0, 128)),
       {short_point, private_key_failed}},
      {d2i_ECGOSTPrivateKey, private_key(set_a, ""), {short_point, private_key_failed}},
      {d2i_ECGOSTPrivateKey, private_key(set_a, example_point(), ""), {private_key_failed}},
      {d2i_ECGOSTPrivateKey, private_key(set_a, example_point(), "0201010500"), {private_key_failed}},
      {d2i_ECGOSTPublicKey, "044104", {{13, 242, 137}}},
      {d2i_CP_ECGOSTparams, "3000", {nested}},
      {d2i_CP_ECGOSTparams, sequence("06082a8648ce3d030107"), {nested}},
      {d2i_CP_ECGOSTparams, sequence(set_a + "0500"), {nested}},
      {d2i_CP_ECGOSTPublicKey, "04", {{13, 242, 137}}},
      {d2i_CP_ECGOSTPublicKey, "034001", {{13, 242, 137}}},
      {d2i_CP_ECGOSTPublicKey, "048201", {{13, 242, 137}}},
  };

  // One key goes through all the cases. Its curve pointer and its encoding must stay the same
  // after each, so a reader may not change the key before the whole input has been accepted.
  const Owned<ECGOST> key = example_key();
  const ECURVE* curve = key->curve();
  for (const auto& [d2i, input, errors] : cases) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(decodes(d2i, key.get(), input));
    EXPECT_EQ(take_errors(), errors);
    EXPECT_EQ(key->curve(), curve);
    EXPECT_EQ(encoded(i2d_ECGOSTPrivateKey, key.get()), private_key(good.der()));
  }
}

TEST(EcgostEncoding, ADamagedPrivateKeyIsRefusedWithAnEntryOrCanBeWrittenAgain) {
  const Explicit small{"secp112r2"};
  // A compressed point makes the reader recover y, so damage to x or to the curve reaches that
  // calculation too.
  const std::string compressed = "03" + small.base.substr(2, 28);
  const Bytes whole =
      from_hex(private_key(small.with(&Explicit::base, compressed).der(), compressed, "3006020101020102"));
  TestRandom random;
  int accepted = 0;
  for (int round = 0; round < 2000; ++round) {
    Bytes damaged = whole;
    // The new byte can equal the old one, in which case the input is still intact.
    damaged[random.below(damaged.size())] = random.below(256);
    const uint8_t* in = damaged.data();
    const Owned<ECGOST> key{d2i_ECGOSTPrivateKey(nullptr, &in, damaged.size())};
    // Either a key comes back and no error is left, or there is no key and at least one entry.
    // Taking the entries here also clears them for the next round.
    ASSERT_EQ(take_errors().empty(), key != nullptr) << to_hex(damaged);
    ASSERT_EQ(i2d_ECGOSTPrivateKey(key.get(), nullptr) > 0, key != nullptr) << to_hex(damaged);
    accepted += key != nullptr;
  }
  // Guards against a reader that refuses everything, which would satisfy the checks above.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace tarnwell
