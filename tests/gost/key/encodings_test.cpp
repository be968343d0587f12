/*
 * Composes DER as hex text and checks that keys in PKCS #8, public key info, traditional and bare
 * forms are read, written back octet for octet, or refused with a given error. The GOST engine,
 * OpenSSL, certtool and Bouncy Castle serve as the other side, so a mistake shared by reader and
 * writer still shows. Errors collect in one queue, so a test has to empty it with take_errors() or
 * latest_error() before its next expectation.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "gost/encoding/r3410.h"
#include "gost/evp/standard_digests.h"
#include "gost/key/parameters.h"
#include "gost/key/validation.h"
#include "ossl/number.h"
#include "support/key_records.h"
#include "support/known_answers.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

// DER NULL. Two characters make an octet, so pieces can be joined with +.
const std::string null = "0500";

// A BIT STRING opens with its count of unused bits, 0 here because the value fills whole octets.
std::string bits(const std::string& octets) { return tlv("03", "00" + octets); }

std::string public_info(int algorithm, const std::string& parameters, const std::string& value) {
  // An empty parameters string leaves the field out, which type 177, for one, does not treat like
  // a NULL.
  return sequence(sequence(oid(algorithm) + parameters) + bits(value));
}

std::string pkcs8(int algorithm, const std::string& parameters, const std::string& content,
                  const std::string& public_key = {}) {
  // The attribute sits under context tag 0 as OID 327 and a SET. public_key must be a complete
  // encoding, such as bits(value), since it goes into the SET as it is.
  const std::string attributes =
      public_key.empty() ? "" : tlv("a0", sequence(oid(327) + tlv("31", public_key)));
  return sequence("020100" + sequence(oid(algorithm) + parameters) + tlv("04", content) + attributes);
}

/// The member at that place in a SEQUENCE.
std::string member(const std::string& hex, int index) {
  const Bytes der = from_hex(hex);
  BerReader members{BerReader{der}.read().value().contents};
  while (index-- > 0) members.read();
  // The result keeps its tag and length, so it can go straight into another structure. In a PKCS
  // #8 key, index 0 is the version, 1 the algorithm and 2 the OCTET STRING.
  return to_hex(members.read().value().encoding);
}

std::string public_value(const Owned<EVP_PKEY>& key) { return encoded(i2d_PublicKey, key.get()); }

std::string engine_public_info(const std::string& private_info) {
  return to_hex(ask_gost_engine("pkey", "-inform DER -pubout -outform DER", from_hex(private_info)));
}

/// The last `size` bytes, reversed.
std::string little_endian_tail(const std::string& hex, size_t size) {
  return to_hex(reversed(from_hex(hex.substr(hex.size() - 2 * size))));
}

std::array<int, 3> latest_error() {
  const Errors errors = take_errors();
  // No error gives three zeros, which match none of the reasons in the tables. The whole queue is
  // emptied, so the next row starts afresh.
  return errors.empty() ? std::array<int, 3>{} : errors.back();
}

const std::string d = integer(sample_private_value);
const std::string set_a = sequence(oid(283) + oid(275));

TEST(KeyEncodings, TheEnginesKeysAndOursAreTheSameBothWays) {
  const struct {
    const char* options;
    int type, curve, digest_set;
  } cases[] = {
      {"gost2001 -pkeyopt paramset:XA", 271, 286, 275},
      {"gost2012_256 -pkeyopt paramset:B", 388, 284, 391},
      {"gost2012_256 -pkeyopt paramset:TCA", 388, 419, 0},
      {"gost2012_256 -pkeyopt paramset:TCB", 388, 422, 0},
      {"gost2012_512 -pkeyopt paramset:A", 389, 407, 392},
      {"gost2012_512 -pkeyopt paramset:C", 389, 420, 0},
  };
  for (const auto& c : cases) {
    const std::string theirs =
        to_hex(ask_gost_engine("genpkey", std::string{"-outform DER -algorithm "} + c.options, {}));
    SCOPED_TRACE(theirs);
    const std::string their_info = engine_public_info(theirs);
    const Owned<EVP_PKEY> public_key = key_in_public_info(their_info);
    ASSERT_TRUE(public_key);
    EXPECT_EQ(public_key->type, Nid{c.type});
    EXPECT_EQ(EVP_PKEY_is_pubkey_valid(public_key.get(), true), 1);
    EXPECT_EQ(public_info_of(public_key.get()), their_info);

    // The engine puts bare octets in the OCTET STRING where this reader wants an INTEGER, so its
    // private keys have to be rewrapped before the comparison.
    EXPECT_FALSE(key_in_pkcs8(theirs)) << "raw and little-endian";
    EXPECT_EQ(take_errors(), (Errors{{6, 106, 104}}));

    // The private value ends the encoding, so the tail is all of it: 64 bytes for type 389, 32 for
    // the others.
    const std::string their_d = little_endian_tail(theirs, c.type == 389 ? 64 : 32);
    // The engine's own parameters are reused, so the content alone changes. The 00 in front keeps
    // the INTEGER positive when the top bit is set.
    const Owned<EVP_PKEY> rewrapped =
        key_in_pkcs8(pkcs8(c.type, member(member(theirs, 1), 1), tlv("02", "00" + their_d)));
    EXPECT_TRUE(is_key_pair(public_key.get(), rewrapped.get()));

    const std::string ours = pkcs8_of(elliptic_record(c.type, c.curve, c.digest_set, their_d).get());
    EXPECT_EQ(to_hex(ask_gost_engine("pkey", "-inform DER -outform DER", from_hex(ours))), theirs);
  }
}

TEST(KeyEncodings, BouncyCastleReadsOurPkcs8) {
  const auto answers =
      ask_bouncy_castle({{"KeyForms.privateValue", "ECGOST3410", pkcs8_of(gost_record(271).get())},
                         {"KeyForms.privateValue", "ECGOST3410-2012", pkcs8_of(gost_record(388).get())},
                         {"KeyForms.privateValue", "ECGOST3410-2012", pkcs8_of(gost_record(389).get())}});
  EXPECT_EQ(answers, std::vector(3, from_hex(sample_private_value)));
}

/// What certtool prints under "name:", a line of hexadecimal pairs at a time.
Bytes printed_value(const std::string& text, const std::string& name) {
  // The newline in front pins the name to the start of a line: without it, "y" would also match
  // the end of "private key:". The 3 added below skips both newlines and the colon.
  const size_t start = text.find("\n" + name + ":\n");
  if (start == std::string::npos) return {};
  std::istringstream lines{text.substr(start + name.size() + 3)};
  std::string hex;
  // The value ends at the first line that has no leading tab or nothing after it. A tab and
  // "ab:cd:" add abcd.
  for (std::string line; std::getline(lines, line) && line.starts_with('\t') && line.size() > 1;) {
    std::erase(line, ':');
    hex += line.substr(1);
  }
  return from_hex(hex);
}

TEST(KeyEncodings, CerttoolReadsOurPkcs8) {
  // The GOST curves that this GnuTLS knows: CryptoPro A (also named XchA and TC26 256 B) and TC26 512 A.
  const struct {
    int type, curve, digest_set;
    const char* name;
  } cases[] = {
      {271, 283, 275, "CryptoPro-A"}, {388, 283, 391, "CryptoPro-A"}, {388, 286, 391, "CryptoPro-XchA"},
      {388, 422, 0, "TC26-256-B"},    {389, 407, 392, "TC26-512-A"},
  };
  for (const auto& c : cases) {
    const Owned<EVP_PKEY> key = elliptic_record(c.type, c.curve, c.digest_set);
    const std::string ours = pkcs8_of(key.get());
    SCOPED_TRACE(ours);
    const std::string text = ask_certtool("--key-info --inder", from_hex(ours));
    EXPECT_NE(text.find("\ncurve:\t" + std::string{c.name} + "\n"), std::string::npos) << text;
    EXPECT_EQ(to_hex(printed_value(text, "private key")), sample_private_value);

    // RFC 4491: the OCTET STRING holds x, then y, each little-endian; certtool prints them big-endian.
    const Bytes value = from_hex(public_value(key));
    // The point is a view into value, which has to outlive it. For a 64-byte point each half below
    // is 32 bytes.
    const ByteView point = BerReader{value}.read(tag::octet_string).value().contents;
    EXPECT_EQ(printed_value(text, "x"), reversed(point.first(point.size() / 2)));
    EXPECT_EQ(printed_value(text, "y"), reversed(point.last(point.size() / 2)));
  }
}

TEST(KeyEncodings, APublicKeyThatEndsInZeroKeepsItAndIsReadWithoutIt) {
  Owned<EVP_PKEY> key;
  std::string value;
  // About one public key in 256 ends in a zero byte, so the search is short. The first 30 bytes of
  // the private value stay fixed and the counter fills the last two.
  for (int i = 0; !key || !public_value(key).ends_with("00"); ++i) {
    value = sample_private_value.substr(0, 60) + to_hex(bytes_at(&i, 2));
    key = elliptic_record(271, 283, 275, value);
  }
  const std::string theirs = engine_public_info(pkcs8(271, set_a, integer(value)));
  ASSERT_TRUE(theirs.ends_with("00"));
  EXPECT_EQ(public_info_of(key.get()), theirs);
  EXPECT_EQ(encoded(i2d_X509_PUBKEY, decoded(d2i_X509_PUBKEY, theirs).get()), theirs);
  EXPECT_EQ(public_info_of(key_in_public_info(theirs).get()), theirs);

  // A 64-byte point is encoded in 66 octets, 04 40 and the value. Keeping 65 drops the final zero
  // while the header still promises 64, and the reader has to put the zero back.
  const std::string stripped = public_value(key).substr(0, 2 * 65);
  EXPECT_EQ(public_info_of(key_in_public_info(public_info(271, set_a, stripped)).get()), theirs);
}

TEST(KeyEncodings, ThePublished1994KeyIsReadAndWrittenAsItStands) {
  const KnownAnswer answer = known_answers("gost-certificates.txt", "rfc4491-4.1-gost-r-34.10-94").front();
  // The signed part has no version field in front, so serial number, signature algorithm, issuer,
  // validity and subject take places 0 to 4 and the key info is at 5.
  const std::string info = member(member(answer.text("certificate"), 0), 5);
  const Owned<EVP_PKEY> key = key_in_public_info(info);
  ASSERT_TRUE(key);
  EXPECT_EQ(::BN_cmp(key_in<GOSTS>(key.get())->y.get(), number_from_be(answer.bytes("public_y")).get()), 0);
  EXPECT_EQ(EVP_PKEY_is_pubkey_valid(key.get(), true), 1);
  EXPECT_EQ(public_info_of(key.get()), info);
}

TEST(KeyEncodings, RsaAndDsaKeysPassToAndFromOpenSsl) {
  for (const int type : {6, 116}) {
    const std::string theirs = standard_pkcs8(type);
    SCOPED_TRACE(theirs);
    const Owned<EVP_PKEY> key = key_in_pkcs8(theirs);
    ASSERT_TRUE(key);
    EXPECT_EQ(EVP_PKEY_bits(key.get()), 1024);

    const std::string info = openssl("pkey -inform DER -pubout -outform DER", theirs);
    EXPECT_EQ(public_info_of(key.get()), info);
    EXPECT_EQ(public_info_of(key_in_public_info(info).get()), info);

    const std::string ours = pkcs8_of(key.get());
    // The attribute carries the public value, so for DSA the two encodings differ; OpenSSL leaves
    // it out again when it rewrites our form in the next check.
    EXPECT_EQ(ours == theirs, type == 6) << "only a DSA key gains the attribute";
    EXPECT_EQ(openssl("pkcs8 -topk8 -nocrypt -inform DER -outform DER", ours), theirs);

    const Bytes traditional = from_hex(openssl("pkey -inform DER -outform DER", theirs));
    EXPECT_EQ(encoded(i2d_PrivateKey, key.get()), to_hex(traditional));
    const uint8_t* in = traditional.data();
    EXPECT_EQ(pkcs8_of(Owned<EVP_PKEY>{d2i_PrivateKey(Nid{type}, nullptr, &in, traditional.size())}.get()),
              ours);
  }
  // OpenSSL's own queue is separate from ours; an entry here would mean that a call failed inside
  // the library unnoticed.
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(KeyEncodings, OldDsaFormsAreRead) {
  const Owned<EVP_PKEY> key = sample_record(116);
  const std::string ours = pkcs8_of(key.get());
  const std::string own = encoded(i2d_PrivateKey, key.get());
  const std::string parameters = member(member(ours, 1), 1);
  // The traditional DSA form is version, p, q, g, y, x, so places 4 and 5 give the pair that the
  // old forms hold.
  const std::string y_x = sequence(member(own, 4) + member(own, 5));
  EXPECT_EQ(pkcs8_of(key_in_pkcs8(pkcs8(116, parameters, y_x)).get()), ours);
  EXPECT_EQ(pkcs8_of(key_in_pkcs8(sequence("020100" + member(ours, 1) + y_x)).get()), ours);
  // With algorithm 67 and NULL parameters the group has to come from the public value, which for
  // DSA is a SEQUENCE that holds it beside y.
  EXPECT_EQ(public_info_of(key_in_public_info(public_info(67, null, public_value(key))).get()),
            public_info_of(key.get()));
}

TEST(KeyEncodings, EveryGostTypeHasItsParametersAndItsPublicValueInBothForms) {
  const std::string own_set = encoded(i2d_R3410params, key_in<GOSTS>(gost_record(177).get()));
  const std::string curve = encoded(i2d_ECGOSTparams_explicit, key_in<ECGOST>(gost_record(181).get()));
  // save_parameters picks the form for two types: 177 writes its set in full for 1 and NULL for 0,
  // and 181 writes the curve in full for 1 and its id for 0. The other rows expect a SEQUENCE of
  // two ids.
  const struct {
    int type, save_parameters;
    std::string parameters;
  } cases[] = {
      {177, 1, own_set},
      {177, 0, null},
      {272, 1, sequence(oid(276) + oid(275))},
      {181, 0, oid(283)},
      {181, 1, curve},
      {271, 2, set_a},
      {388, 0, sequence(oid(283) + oid(391))},
      {389, 1, sequence(oid(407) + oid(392))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message{} << c.type << ' ' << c.save_parameters);
    const Owned<EVP_PKEY> key = gost_record(c.type);
    key->save_parameters = c.save_parameters;
    // For type 177 i2d_PublicKey gives a SEQUENCE with y first, but key info holds y alone.
    const std::string value = c.type == 177 ? member(public_value(key), 0) : public_value(key);
    EXPECT_EQ(public_info_of(key.get()), public_info(c.type, c.parameters, value));
    EXPECT_EQ(pkcs8_of(key.get()), pkcs8(c.type, c.parameters, d, bits(value)));

    const Owned<EVP_PKEY> public_key = key_in_public_info(public_info(c.type, c.parameters, value));
    EXPECT_EQ(EVP_PKEY_is_pubkey_valid(public_key.get(), true), 1);
    // Without the attribute the public value must be worked out from the private one, and the pair
    // still has to match.
    for (const std::string& attribute : {bits(value), std::string{}}) {
      const Owned<EVP_PKEY> read = key_in_pkcs8(pkcs8(c.type, c.parameters, d, attribute));
      ASSERT_TRUE(is_key_pair(public_key.get(), read.get()));
      // 3 marks a key that came from PKCS #8; one read from its own private form has 1.
      EXPECT_EQ(number_of(read->source_format), 3);
      read->save_parameters = c.save_parameters;
      EXPECT_EQ(pkcs8_of(read.get()), pkcs8_of(key.get()));
    }

    // A SEQUENCE of d and 7 is kept as it stands. No public value can be had from it, so writing
    // the key back needs the attribute; with it, the content returns unchanged.
    const std::string opaque = sequence(d + "020107");
    EXPECT_EQ(pkcs8_of(key_in_pkcs8(pkcs8(c.type, c.parameters, opaque)).get()), "") << "no public value";
    EXPECT_EQ(take_errors(), (Errors{{6, 108, 33}, {6, 108, 12}}));
    EXPECT_EQ(member(pkcs8_of(key_in_pkcs8(pkcs8(c.type, c.parameters, opaque, bits(value))).get()), 2),
              tlv("04", opaque));
    EXPECT_EQ(pkcs8_of(public_key.get()), "");
    EXPECT_EQ(take_errors(), (Errors{{6, 108, 12}, {6, 108, 12}}));
  }
}

TEST(KeyEncodings, FaultyPkcs8IsRefusedWithItsReason) {
  // A toy DSA group that can be followed by hand: p = 23, q = 11, g = 2.
  const std::string small_group = sequence("020117"
                                           "02010b"
                                           "020102");
  // The reason depends on what stops the reading. For type 271 a private value of 0 gives 101, but
  // for DSA both 0 and 11 give 104: with q = 11 the value has to lie from 1 to 10, even when a
  // public value comes with it. An INTEGER 5 with octets left after it gives 104, and a public
  // value that does not fit d gives 101.
  const std::pair<std::string, int> cases[] = {
      {"", 12},
      {sequence("020100" + sequence(oid(271) + set_a) + d), 116},
      {pkcs8(271, set_a, sequence(d + d + d)), 104},
      {pkcs8(271, set_a, ""), 104},
      {pkcs8(271, set_a, tlv("04", sample_private_value)), 104},
      {pkcs8(271, set_a, "020105" + sample_private_value.substr(6)), 104},
      {pkcs8(271, sequence(oid(276)), d), 104},
      {pkcs8(271, oid(283), d), 128},
      {pkcs8(271, set_a, "020100"), 101},
      {pkcs8(271, set_a, d, bits("040101")), 101},
      {pkcs8(271, set_a, d, "0300"), 101},
      {pkcs8(271, set_a, d, null), 101},
      {pkcs8(181, null, d), 128},
      {pkcs8(181, "3000", d), 128},
      {pkcs8(181, oid(6), d), 104},
      {pkcs8(181, oid(283), d, bits("04020401")), 101},
      {pkcs8(177, "", d), 113},
      {pkcs8(177, "3000", d), 104},
      {pkcs8(177, null, d, bits(sequence(d + d + d + d))), 101},
      {pkcs8(272, null, d), 113},
      {pkcs8(6, null, d), 104},
      {pkcs8(116, null, d), 112},
      {pkcs8(116, "3000", d), 104},
      {pkcs8(116, small_group, sequence(d)), 104},
      {pkcs8(116, small_group, d, bits(null)), 101},
      {pkcs8(116, small_group, "020100"), 104},
      {pkcs8(116, small_group, "02010b"), 104},
      {pkcs8(116, small_group, "02010b", bits("020104")), 104},
      {pkcs8(116, sequence("020117" + d + "020102"), "020105"), 102},
      {pkcs8(116,
             sequence("020100"
                      "02010b"
                      "020102"),
             d),
       102},
      {pkcs8(273, set_a, d), 124},
  };
  for (const auto& [hex, reason] : cases) {
    EXPECT_FALSE(key_in_pkcs8(hex)) << hex;
    EXPECT_EQ(latest_error(), (std::array{6, 106, reason})) << hex;
  }

  EXPECT_FALSE(key_in_pkcs8(sequence("020100" + sequence("06032a0304") + "0400")));
  EXPECT_STREQ(ERR_get_error().value().data.data(), "TYPE=1.2.3.4");
}

TEST(KeyEncodings, FaultyPublicKeyInfoIsRefusedWithItsReason) {
  const std::string own_point = public_value(gost_record(181));
  const std::string point = public_value(gost_record(271));
  // An INTEGER where type 271 wants an OCTET STRING gives 102. An empty OCTET STRING gives 12, as
  // does a 256-bit point put on the 512-bit curve 407.
  const std::pair<std::string, int> cases[] = {
      {public_info(28, null, d), 102},
      {public_info(271, set_a, ""), 102},
      {public_info(271, set_a, d), 102},
      {public_info(6, null, d), 102},
      {public_info(116, "3000", d), 102},
      {public_info(271, "", point), 12},
      {public_info(271, oid(283), point), 12},
      {public_info(389, sequence(oid(407)), point), 12},
      {public_info(271, set_a, "0400"), 12},
      {public_info(272, null, point), 12},
      {public_info(177, "3000", d), 12},
      {public_info(181, null, own_point), 12},
      {public_info(181, oid(407), own_point), 12},
  };
  for (const auto& [hex, reason] : cases) {
    EXPECT_FALSE(key_in_public_info(hex)) << hex;
    EXPECT_EQ(latest_error(), (std::array{11, 119, reason})) << hex;
  }
}

TEST(KeyEncodings, NoDamagedByteCrashesAReaderOrTheWriterAfterIt) {
  for (const int type : {181, 272, 388}) {
    const Owned<EVP_PKEY> key = gost_record(type);
    key->save_parameters = 0;
    for (const std::string& hex : {pkcs8_of(key.get()), public_info_of(key.get())}) {
      const Bytes sound = from_hex(hex);
      // Two trials for each byte: even i flips its lowest bit and odd i its highest, so i = 7 puts
      // 0x80 on byte 3.
      for (size_t i = 0; i < 2 * sound.size(); ++i) {
        Bytes der = sound;
        der[i / 2] ^= i % 2 == 0 ? 0x01 : 0x80;
        const uint8_t* in = der.data();
        const Owned<PKCS8_PRIV_KEY_INFO> private_info{d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, der.size())};
        in = der.data();
        const Owned<X509_PUBKEY> info{d2i_X509_PUBKEY(nullptr, &in, der.size())};
        // Either parser may accept the damaged octets, or neither. The outcome is not judged;
        // reading and writing simply have to come back without a crash.
        const Owned<EVP_PKEY> read{info ? X509_PUBKEY_get(info.get()) : EVP_PKCS82PKEY(private_info.get())};
        if (read) public_info_of(read.get());
      }
    }
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(KeyEncodings, ThreadsGetOneKeyFromOneInfoAndMayWriteIt) {
  const Owned<EVP_PKEY> key = gost_record(181);
  const std::string hex = public_info_of(key.get());
  const Owned<X509_PUBKEY> info = decoded(d2i_X509_PUBKEY, hex);
  std::array<Owned<EVP_PKEY>, 4> keys;
  {
    // Leaving this block destroys the vector, which joins the threads, so the slots are complete
    // before they are read below. A thread fills its own slot, so the array needs no lock.
    std::vector<std::jthread> threads;
    for (auto& slot : keys) {
      threads.emplace_back([&] {
        slot.reset(X509_PUBKEY_get(info.get()));
        EXPECT_EQ(public_info_of(slot.get()), hex);
      });
    }
  }
  for (const auto& got : keys) EXPECT_EQ(got.get(), info->pkey);
  // Four references are held by the slots and one by the info itself.
  EXPECT_EQ(info->pkey->references.value(), 5);
}

TEST(KeyEncodings, TheKeyIdIsTheDigestOfThePublicValue) {
  const Owned<EVP_PKEY> key = gost_record(388);
  uint8_t id[20];
  ASSERT_EQ(EVP_PKEY_get_keyid(key.get(), EVP_sha1(), id, nullptr), 1);
  EXPECT_EQ(to_hex(id), openssl("sha1 -binary", public_value(key)));

  int length = 0;
  EXPECT_EQ(EVP_PKEY_get_keyid(key.get(), EVP_sha1(), nullptr, &length), 0);
  EXPECT_EQ(EVP_PKEY_get_keyid(key.get(), nullptr, id, &length), 0);
  EXPECT_EQ(take_errors(), (Errors{{6, 123, 6}, {6, 123, 6}}));
}

TEST(KeyEncodings, TheOwnPrivateFormsServeFourTypesAndAFailureChangesNothing) {
  const Owned<EVP_PKEY> record = gost_record(388);
  // slot borrows the record, which keeps ownership. Reading into it turns the same object from
  // type 388 into 177 and then 181.
  EVP_PKEY* slot = record.get();
  for (const int type : {177, 181}) {
    const std::string before = pkcs8_of(slot);
    const Bytes der = from_hex(encoded(i2d_PrivateKey, gost_record(type).get()));
    const uint8_t* in = der.data();
    // One byte short, the read must fail and move neither the record nor in: the full read below
    // starts from the same pointer without setting it again.
    EXPECT_EQ(d2i_PrivateKey(Nid{type}, &slot, &in, der.size() - 1), nullptr);
    EXPECT_EQ(pkcs8_of(slot), before);
    EXPECT_EQ(d2i_PrivateKey(Nid{type}, &slot, &in, der.size()), record.get());
    EXPECT_EQ(in, der.data() + der.size());
    EXPECT_EQ(pkcs8_of(slot), pkcs8_of(gost_record(type).get()));
    EXPECT_EQ(number_of(slot->source_format), 1);
  }
  take_errors();

  // Type 271 has no private form of its own: writing gives 153 and reading 150.
  EXPECT_EQ(i2d_PrivateKey(gost_record(271).get(), nullptr), 0);
  EXPECT_EQ(latest_error()[2], 153);
  EXPECT_EQ(d2i_PrivateKey(Nid{271}, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(latest_error()[2], 150);
  for (const int type : {6, 116, 177, 181}) {
    EXPECT_EQ(i2d_PrivateKey(key_in_public_info(public_info_of(sample_record(type).get())).get(), nullptr),
              0);
    EXPECT_EQ(latest_error()[2], 12);
  }
}

Owned<EVP_PKEY> bare_key(int nid, const std::string& parameters, const std::string& value) {
  const Bytes given = from_hex(parameters);
  const Bytes data = from_hex(value);
  return Owned<EVP_PKEY>{d2i_GOST_public_key(Nid{nid}, given.data(), given.size(), data.data(), data.size())};
}

TEST(BareKeys, AreReadInThreeWrappingsAndValidated) {
  const std::string point = public_value(gost_record(271));
  const std::string y = member(public_value(gost_record(177)), 0);
  // The three wrappings are the OCTET STRING itself, the contents of a BIT STRING (with its 00
  // count in front), and the whole BIT STRING.
  for (const std::string& value : {point, "00" + point, bits(point)}) {
    EXPECT_TRUE(is_key_pair(bare_key(271, set_a, value).get(), gost_record(271).get()));
  }
  // Empty parameters mean curve 191 for type 181; type 271 has no such default and is refused
  // below.
  const Owned<EVP_PKEY> on_default_curve = elliptic_record(181, 191, 0);
  EXPECT_TRUE(is_key_pair(bare_key(181, "", public_value(on_default_curve)).get(), on_default_curve.get()));
  EXPECT_TRUE(bare_key(181, oid(283), public_value(gost_record(181))));
  EXPECT_TRUE(bare_key(177, null, y));
  EXPECT_TRUE(bare_key(272, sequence(oid(276) + oid(275)), public_value(gost_record(272))));

  // For type 177 the value has to be y alone, so the whole SEQUENCE is refused, as are the
  // well-formed values 1 and 2.
  const std::tuple<int, std::string, std::string> refused[] = {
      {388, set_a, point},   {273, set_a, point},
      {178, null, y},        {271, "", point},
      {271, set_a, ""},      {271, set_a, "00"},
      {271, set_a, "0401"},  {271, sequence(oid(284)), point},
      {177, oid(276), y},    {177, null, "020101"},
      {177, null, "020102"}, {177, null, public_value(gost_record(177))},
  };
  for (const auto& [nid, parameters, value] : refused) {
    EXPECT_FALSE(bare_key(nid, parameters, value)) << nid << ' ' << value;
    const Errors errors = take_errors();
    // Steps further in may add errors of their own first, so just the last two are compared, and
    // the size is checked before stepping back from the end.
    ASSERT_GE(errors.size(), 2U);
    EXPECT_EQ(Errors(errors.end() - 2, errors.end()), (Errors{{13, 156, 12}, {13, 156, 12}}));
  }
}

TEST(KeyValidation, ASubgroupKeyNeedsItsGroupAndAValueAboveOne) {
  const std::string group = sequence("020117"
                                     "02010b"
                                     "020102");  // 2 has order 11 modulo 23.
  const Errors out_of_range{{6, 124, 12}, {6, 124, 6}};
  // The third field asks for the full check. With p = 23 and q = 11, 4 to the power 11 is 1, so 4
  // is in the subgroup; 5 to the power 11 is 22, which the quick check does not notice. 0x18 is
  // 24, above p. In the oversized groups, q = 33 exceeds p = 23, and q = 10,008 fits its p because
  // 2 to that power is 1 modulo p.
  const std::tuple<std::string, std::string, bool, Errors> cases[] = {
      {group, "04", true, {}},
      {group, "05", false, {}},
      {group, "05", true, {{6, 124, 6}}},
      {group, "01", true, out_of_range},
      {group, "00", false, out_of_range},
      {group, "18", true, out_of_range},
      {null, "04", false, out_of_range},
      {sequence("020117"
                "020100"
                "020102"),
       "05", true, out_of_range},
      // Groups that would pass, but are too large: q is a multiple of the order, and then p has 10,008 bits.
      {sequence("020117" + integer("21") + "020102"), "04", true, out_of_range},
      {sequence(integer(std::string(2502, 'f')) + integer("2718") + "020102"), "02", true, out_of_range},
  };
  for (const auto& [parameters, y, full, errors] : cases) {
    const Owned<EVP_PKEY> key = key_in_public_info(public_info(116, parameters, tlv("02", y)));
    EXPECT_EQ(EVP_PKEY_is_pubkey_valid(key.get(), full), errors.empty()) << y;
    EXPECT_EQ(take_errors(), errors) << y;
    // Validation changes nothing: a refused key is still written as it was read.
    EXPECT_EQ(public_info_of(key.get()), public_info(116, parameters, tlv("02", y)));
  }

  const Owned<EVP_PKEY> dh = make_key_record(Nid{28}, Owned<DH>{DH_new()});
  EXPECT_EQ(EVP_PKEY_is_pubkey_valid(dh.get(), false), 0);
  EXPECT_FALSE(is_key_pair(dh.get(), dh.get()));
  EXPECT_EQ(public_info_of(dh.get()), "");
  EXPECT_EQ(pkcs8_of(dh.get()), "");
  EXPECT_EQ(
      take_errors(),
      (Errors{{6, 124, 127}, {6, 124, 6}, {11, 128, 114}, {11, 120, 111}, {6, 108, 124}, {6, 108, 12}}));
}

TEST(KeyValidation, APairHasOneTypeOneValueAndOneSet) {
  const Owned<EVP_PKEY> key = gost_record(388);
  EXPECT_FALSE(is_key_pair(key.get(), gost_record(271).get()));
  EXPECT_FALSE(is_key_pair(key.get(), elliptic_record(388, 283, 391, "05").get()));
  EXPECT_FALSE(is_key_pair(key.get(), elliptic_record(388, 286, 391).get()))
      << "the same curve by another name";
  EXPECT_FALSE(is_key_pair(key.get(), elliptic_record(388, 283, 0).get()));
  EXPECT_FALSE(is_key_pair(sample_record(6).get(), sample_record(6).get()));
  EXPECT_EQ(take_errors(),
            (Errors{{11, 128, 115}, {11, 128, 116}, {11, 128, 116}, {11, 128, 116}, {11, 128, 116}}));
  // EVP_PKEY_cmp() is less strict than is_key_pair(): another curve id and a missing digest set
  // still count as equal. For type 181 even is_key_pair() lets the ids differ.
  EXPECT_EQ(EVP_PKEY_cmp(key.get(), elliptic_record(388, 286, 0).get()), 1);
  EXPECT_TRUE(is_key_pair(gost_record(181).get(), elliptic_record(181, 286, 0).get()));
}

TEST(KeyParameters, AreLentToAKeyThatLacksThem) {
  for (const int type : {116, 177, 181}) {
    SCOPED_TRACE(type);
    const Owned<EVP_PKEY> whole = sample_record(type);
    // This is y by itself for 116 and 177 and the whole point for 181, so the key read from it has
    // no parameters.
    const Bytes value = from_hex(type == 181 ? public_value(whole) : member(public_value(whole), 0));
    const uint8_t* in = value.data();
    const Owned<EVP_PKEY> bare{d2i_PublicKey(Nid{type}, nullptr, &in, value.size())};
    EXPECT_EQ(EVP_PKEY_missing_parameters(bare.get()), 1);
    EXPECT_EQ(EVP_PKEY_cmp_parameters(bare.get(), whole.get()), 0);
    // The destination comes first. A source without parameters is refused, and so is one of
    // another type.
    EXPECT_EQ(EVP_PKEY_copy_parameters(whole.get(), bare.get()), 0);
    EXPECT_EQ(EVP_PKEY_copy_parameters(bare.get(), gost_record(271).get()), 0);
    EXPECT_EQ(take_errors(), (Errors{{6, 109, 111}, {6, 109, 105}}));

    EXPECT_EQ(EVP_PKEY_copy_parameters(bare.get(), whole.get()), 1);
    EXPECT_EQ(EVP_PKEY_missing_parameters(bare.get()), 0);
    EXPECT_EQ(EVP_PKEY_cmp_parameters(bare.get(), whole.get()), 1);
    // With 2, type 181 writes NULL in place of its curve, a third form beside the id and the full
    // curve; 116 and 177 still write their parameters.
    EXPECT_EQ(EVP_PKEY_save_parameters(whole.get(), 2), 2);
    EXPECT_EQ(member(member(public_info_of(whole.get()), 0), 1) == null, type == 181);
  }
  const Owned<EVP_PKEY> named = gost_record(271);
  EXPECT_EQ(EVP_PKEY_cmp_parameters(gost_record(181).get(), elliptic_record(181, 284, 0).get()), 0);
  // Type 271 takes no part in this comparison, so even a key against itself gives -1.
  EXPECT_EQ(EVP_PKEY_cmp_parameters(named.get(), named.get()), -1);
  EXPECT_EQ(EVP_PKEY_save_parameters(named.get(), 2), 0);
}

}  // namespace
}  // namespace tarnwell
