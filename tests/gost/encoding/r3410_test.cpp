/*
 * Checks the DER readers and writers of GOSTS keys, in their own form and in CryptoPro's, against
 * hex strings built from known answers. domain supplies the numbers p, q and a that most of the
 * encodings share, and private_key puts a version, the public value and a chosen private value
 * around them. The tests write a key and compare, read the result back, and then feed in broken
 * input. The reader must then leave one error entry and an unchanged key.
 */
#include "gost/encoding/r3410.h"

#include "gost/r3410/examples.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

const std::string set_b = "06072a850302022003";
const std::string hash_set = "06072a850302021e01";
const std::string cipher_set = "06072a850302021f01";

std::string member(const std::string& name) { return integer(annex_example().text(name)); }

// Gives the three INTEGERs in the order p, q, a without a surrounding sequence, because they are
// embedded at different places in parameters, private keys and public keys.
std::string domain_of(const KnownAnswer& set) {
  return integer(set.text("p")) + integer(set.text("q")) + integer(set.text("a"));
}

std::string domain() { return domain_of(annex_example()); }

// The private value comes last as a complete element, so a test can pass an INTEGER, a SEQUENCE,
// nothing, or one element too many.
std::string private_key(const std::string& value) {
  return sequence("020100" + domain() + member("y") + value);
}

TEST(R3410Encoding, OwnParametersCarryTheValidationValuesOrNull) {
  const Owned<GOSTS> key = annex_key();
  // c alone is not enough: the writer gives NULL until x0 is set as well. The value has its top
  // bit set, so its INTEGER needs a leading zero byte, 0203008001.
  key->c = 0x8001;
  EXPECT_EQ(encoded(i2d_R3410params, key.get()), sequence(domain() + "0500"));
  key->x0 = 5;
  EXPECT_EQ(encoded(i2d_R3410params, key.get()), sequence(domain() + "30080201050203008001"));
  // Clearing the flag brings back NULL although both values are still present.
  key->params_flag = false;
  EXPECT_EQ(encoded(i2d_R3410_validation_params, key.get()), "0500");

  ASSERT_TRUE(
      decodes(d2i_R3410params, key.get(), sequence(domain() + sequence(integer("011170") + "020107"))));
  // x0 keeps the low 16 bits of what is read: 0x11170 is 70000, and 70000 - 65536 leaves 4464. The
  // bit sizes follow from the numbers p and q.
  EXPECT_EQ((std::array<int, 4>{key->x0, key->c, key->p_bits, key->q_bits}),
            (std::array{70000 - 65536, 7, 512, 256}));

  // Missing validation values, a NULL and an indefinite length are three ways to say the same; the
  // writer settles on the NULL.
  for (const std::string& form :
       {sequence(domain()), sequence(domain() + "0500"), "3080" + domain() + "0000"}) {
    EXPECT_EQ(encoded(i2d_R3410params, decoded(d2i_R3410params, form).get()), sequence(domain() + "0500"));
  }
}

TEST(R3410Encoding, APrivateKeyIsClearOrOpaque) {
  EXPECT_EQ(encoded(i2d_R3410PrivateKey, annex_key().get()), private_key(member("x")));

  // Two INTEGERs in a SEQUENCE replace the clear value, the ciphertext first and its MAC second.
  const std::string opaque = sequence(integer(std::string(62, 'c')) + integer("8a0b0c"));
  const Owned<GOSTS> key = decoded(d2i_R3410PrivateKey, private_key(opaque));
  ASSERT_TRUE(key);
  EXPECT_EQ(to_hex(shortest_bytes(key->opaque_mac)), "8a0b0c");
  EXPECT_EQ(encoded(i2d_R3410PrivateKey, key.get()), private_key(opaque));
  EXPECT_EQ(encoded(i2d_R3410PrivateKey_opaque, key.get()), opaque);

  // Padded and empty INTEGERs are read, and the old MAC does not outlive its ciphertext.
  const std::string lenient =
      sequence("0200" + domain() + member("y") + tlv("02", "0000" + annex_example().text("x")));
  ASSERT_TRUE(decodes(d2i_R3410PrivateKey, key.get(), lenient));
  // Writing restores the shortest form: the empty version becomes 020100 and the zeros in front of
  // x are gone.
  EXPECT_EQ(encoded(i2d_R3410PrivateKey, key.get()), private_key(member("x")));
  EXPECT_EQ(encoded(i2d_R3410PrivateKey_opaque, key.get()), "");

  // A version this large does not survive the trip: 0x183 comes back as 3, without the bits of
  // 0x180.
  key->version = 0x183;
  EXPECT_EQ(decoded(d2i_R3410PrivateKey, encoded(i2d_R3410PrivateKey, key.get()))->version, 3);
  // The stored digits are altered directly, and the writer then gives nothing rather than a wrong
  // private value.
  key->x->digits.back() ^= 1;
  EXPECT_EQ(encoded(i2d_R3410PrivateKey, key.get()), "");
}

TEST(R3410Encoding, APublicKeyIsWrittenAsItWasRead) {
  EXPECT_EQ(encoded(i2d_R3410PublicKey, annex_key().get()), sequence(member("y") + domain()));
  const Owned<GOSTS> key{GOSTS_new()};
  // The key remembers whether it was read as a bare y or together with its domain. Both forms go
  // into the same key, so the second reading must also replace the remembered form.
  for (const std::string& form : {member("y"), sequence(member("y") + domain())}) {
    ASSERT_TRUE(decodes(d2i_R3410PublicKey, key.get(), form));
    EXPECT_EQ(encoded(i2d_R3410PublicKey, key.get()), form);
  }
}

TEST(R3410Encoding, CryptoProParametersNameASetOrSpellItOut) {
  const std::string values =
      sequence(domain_of(known_answers("gost3410-94.txt", "id-GostR3410-94-CryptoPro-B-ParamSet").front()));
  for (const std::string& form : {sequence(set_b + hash_set), sequence(set_b + hash_set + cipher_set)}) {
    const Owned<GOSTS> key = decoded(d2i_CP_R3410params, form);
    EXPECT_EQ(encoded(i2d_CP_R3410params, key.get()), form);
    // This writer spells out the numbers even though the key was read by name.
    EXPECT_EQ(encoded(i2d_CP_R3410parameters, key.get()), values);
  }
  // Spelt-out values that match a known set are recognised and written by name, with hash_set
  // supplied although the input named no hash.
  EXPECT_EQ(encoded(i2d_CP_R3410params, decoded(d2i_CP_R3410params, values).get()),
            sequence(set_b + hash_set));

  // The annex's numbers belong to no named set. They are still read, but the writer that needs a
  // name then gives nothing.
  const Owned<GOSTS> key = decoded(d2i_CP_R3410params, sequence(domain()));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->param_nid, Nid::undef);
  EXPECT_EQ(encoded(i2d_CP_R3410params, key.get()), "");

  // The range goes one step past the sets on either side. The index counts from 276, so 279 gives
  // 3, while 280 to 282 and the numbers outside give 0; an index of 0 therefore does not show that
  // a set was found.
  for (int nid = 275; nid <= 283; ++nid) {
    const bool is_set = nid >= 276 && nid <= 282;
    EXPECT_EQ(CP_R3410_nid2params(key.get(), Nid{nid}), is_set);
    EXPECT_EQ(CP_R3410_params2nid(key.get()) == Nid{nid}, is_set);
    EXPECT_EQ(CP_R3410_nid2ndx(Nid{nid}), is_set && nid < 280 ? nid - 276 : 0);
  }
}

TEST(R3410Encoding, ACryptoProPublicKeyIsLittleEndianIn128Bytes) {
  const KnownAnswer answer = known_answers("signatures.txt", "certificate 94").front();
  const Owned<GOSTS> key{GOSTS_new()};
  key->y = number_in(answer, "y");
  const std::string published = encoded(i2d_CP_R3410PublicKey, key.get());
  // Counted in hex digits, two per byte: 128 bytes of contents and a header of three, the tag and
  // a length in long form.
  EXPECT_EQ(published.size(), 2 * 131U);
  EXPECT_NE(answer.text("certificate").find(published), std::string::npos);

  // Little-endian, 01 02 is the number 0x0201. Short contents are accepted on reading, but writing
  // fills them up to 128 bytes with 126 zeros at the end.
  ASSERT_TRUE(decodes(d2i_CP_R3410PublicKey, key.get(), "04020102"));
  EXPECT_EQ(to_hex(shortest_bytes(key->y)), "0201");
  EXPECT_EQ(encoded(i2d_CP_R3410PublicKey, key.get()), tlv("04", "0102" + std::string(252, '0')));
  // One byte more than the fixed width, so there is nothing valid to write.
  key->y = number_from_be(Bytes(129, 1));
  EXPECT_EQ(encoded(i2d_CP_R3410PublicKey, key.get()), "");
}

TEST(R3410Encoding, AKeyThatLacksAMemberIsNotWritten) {
  const Owned<GOSTS> empty{GOSTS_new()};
  for (const auto i2d : {i2d_R3410params, i2d_R3410PrivateKey, i2d_R3410PublicKey, i2d_CP_R3410parameters,
                         i2d_CP_R3410PublicKey}) {
    EXPECT_EQ(encoded(i2d, empty.get()), "");
    EXPECT_EQ(i2d(nullptr, nullptr), 0);
  }
  const Owned<GOSTS> public_only = annex_key();
  // Without x the private form cannot be written. As with the empty key, no error entry is left.
  public_only->x.reset();
  EXPECT_EQ(encoded(i2d_R3410PrivateKey, public_only.get()), "");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(R3410Encoding, MalformedInputIsRefusedAndLeavesTheKeyAlone) {
  struct Case {
    decltype(&d2i_R3410params) d2i;
    std::string input;
    int function;
    int reason;
  };
  // q is 31 bytes long here instead of 32. The structure is sound, so the refusal has a reason of
  // its own, 3 rather than 137.
  const std::string short_q = member("p") + integer(std::string(62, '1')) + member("a");
  std::vector<Case> cases = {
      {d2i_R3410params, sequence("020117020105"), 222, 4},
      {d2i_R3410params, sequence("0201170201850201020500"), 222, 4},
      {d2i_R3410params, sequence(domain() + "050100"), 222, 4},
      {d2i_R3410params, sequence(domain() + "05000500"), 222, 4},
      {d2i_R3410params, sequence(domain() + "3003020101"), 222, 4},
      {d2i_R3410PrivateKey, sequence("020100" + short_q + "020102020103"), 223, 3},
      {d2i_R3410PrivateKey, private_key(""), 223, 137},
      {d2i_R3410PrivateKey, private_key("0201ff"), 223, 137},
      {d2i_R3410PrivateKey, private_key("020101020101"), 223, 137},
      {d2i_R3410PrivateKey, private_key("3003020101"), 223, 137},
      {d2i_R3410PrivateKey, private_key("3009020101020101020101"), 223, 137},
      {d2i_R3410PublicKey, "040101", 224, 137},
      {d2i_R3410PublicKey, sequence(domain()), 224, 137},
      {d2i_CP_R3410params, sequence(set_b), 222, 4},
      {d2i_CP_R3410params, sequence(hash_set + hash_set), 222, 4},
      {d2i_CP_R3410params, sequence(set_b + hash_set + cipher_set + cipher_set), 222, 4},
      {d2i_CP_R3410params, sequence(domain() + "0500"), 222, 4},
      {d2i_CP_R3410PublicKey, "020101", 224, 137},
      {d2i_CP_R3410PublicKey, "040201", 224, 137},
  };
  const std::string whole = private_key(member("x"));
  // Adds each shorter beginning of a good key, from empty input to one byte missing, in steps of
  // one byte.
  for (size_t cut = 0; cut < whole.size(); cut += 2) {
    cases.push_back({d2i_R3410PrivateKey, whole.substr(0, cut), 223, 137});
  }

  const Owned<GOSTS> key = annex_key();
  for (const Case& each : cases) {
    SCOPED_TRACE(each.input);
    EXPECT_FALSE(decodes(each.d2i, key.get(), each.input));
    EXPECT_EQ(take_errors(), (Errors{{13, each.function, each.reason}}));
    // The key must still write its original encoding, so a refused input may not have replaced
    // even one member.
    EXPECT_EQ(encoded(i2d_R3410PrivateKey, key.get()), whole);
    EXPECT_FALSE(decoded(each.d2i, each.input));
    // The second attempt, into a new key, leaves entries as well; they are dropped so that the
    // next case sees just its own.
    take_errors();
  }
}

}  // namespace
}  // namespace tarnwell
