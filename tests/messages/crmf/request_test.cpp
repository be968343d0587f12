/*
 * Checks CRMF certificate requests in both directions: setters fill a record whose DER is compared
 * with octets spelt out by hand, and such octets are read back into records. A request is filled
 * first and signed last, because the proof covers the encoded request; reading splits the message
 * into plain members and reports the proof in pop_result. OpenSSL's error queue is shared state
 * that take_errors reads and empties, so a stray entry from one step would fail a later
 * comparison. The last tests cover shared ownership of a message and conversion to UTF-8.
 */
#include "messages/crmf/request.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "gost/key/sign_structure.h"
#include "messages/crmf/utf8_string.h"
#include "pki/crmf/crmf_samples.h"
#include "pki/issuing/fields.h"
#include "support/dates.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/key_records.h"

namespace tarnwell {
namespace {

// Gives a key already split into members such as bits and fingerprint, which a test can compare
// with those of a message that was read.
Owned<PKEY> key_of_type(int type) {
  Owned<PKEY> key{PKEY_split(sample_record(type).get(), nullptr)};
  ERR_clear_error();  // The split of an RSA key leaves an entry, though it succeeds.
  return key;
}

std::string der_of(const CRMF* record) {
  const Owned<BUFFER> der{CRMF_get(record)};
  return der ? to_hex(der->bytes()) : "";
}

// The decoded bytes die when this returns, so a record that pointed into them would dangle once a
// test wrote it back.
Owned<CRMF> read_hex_message(const std::string& hex) {
  const Bytes der = from_hex(hex);
  return Owned<CRMF>{CRMF_read(der.data(), std::ssize(der))};
}

/// certReqId 2^32 - 1, serial 128, issuer, a validity astride 2050 and a subject, raVerified: RFC 4211's
/// module with this library's IMPLICIT names and times, and X.690's DER.
TEST(CrmfBuilding, WritesTheTemplateAsSpeltOut) {
  const Owned<CRMF> record{CRMF_new()};
  const tm start = utc(2049, 12, 31, 23, 59, 59);
  const tm end = utc(2050, 1, 1, 0, 0, 0);
  const Owned<BUFFER> serial = make_buffer(from_hex("0080"));
  // All 32 bits are set, so the INTEGER takes a leading zero octet to stay positive:
  // 020500ffffffff. A signed 32-bit step on the way would turn it into -1.
  ASSERT_EQ(CRMF_set_id(record.get(), 4294967295), 1);
  ASSERT_EQ(CRMF_set_serial(record.get(), serial.get()), 1);
  ASSERT_EQ(CRMF_set_issuer(record.get(), name_of("Tarnwell CA").get()), 1);
  ASSERT_EQ(CRMF_set_validity(record.get(), &start, &end, 0), 1);
  ASSERT_EQ(CRMF_set_subject(record.get(), name_of("Tarnwell").get()), 1);
  ASSERT_EQ(CRMF_set_pop_ra_verified(record.get()), 1);
  EXPECT_EQ(record->pop_kind, PopoKind::none);  // The split members stay as they were.

  // The inner SEQUENCE is the template: [1] serial, [3] issuer, [4] validity, [5] subject. The
  // 8000 stands beside the request, not within it: raVerified is [0] with empty contents.
  const std::string der = sequence(
      sequence("020500ffffffff" +
               sequence(tlv("81", "0080") + tlv("a3", name_contents("Tarnwell CA")) +
                        tlv("a4", tlv("80", text("491231235959Z")) + tlv("81", text("20500101000000Z"))) +
                        tlv("a5", name_contents("Tarnwell")))) +
      "8000");
  EXPECT_EQ(der_of(record.get()), der);

  // Read back: no key, a proof of kind 0, and so no key fields and no check.
  const Owned<CRMF> read = read_hex_message(der);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->certReqId, 4294967295);
  EXPECT_EQ(read->version, -1);
  EXPECT_EQ(to_hex(read->serial->bytes()), "80");
  ASSERT_TRUE(read->issuer);
  EXPECT_EQ(read->issuer->value.text(), "Tarnwell CA");
  ASSERT_TRUE(read->subject);
  EXPECT_EQ(read->subject->nid, Nid::common_name);
  EXPECT_EQ(read->subject->value.text(), "Tarnwell");
  ASSERT_TRUE(read->not_before && read->not_after);
  EXPECT_EQ(tm_comp(read->not_before.get(), &start), 0);
  EXPECT_EQ(tm_comp(read->not_after.get(), &end), 0);
  EXPECT_EQ(read->key_algorithm, Nid::undef);
  EXPECT_EQ(read->key_bits, 0);
  EXPECT_EQ(read->fingerprint, nullptr);
  EXPECT_EQ(read->extensions, nullptr);
  EXPECT_EQ(read->pop_kind, PopoKind::ra_verified);
  // -1 means that no signature was checked, as distinct from 0 for one that failed and 1 for one
  // that held.
  EXPECT_EQ(read->pop_result, -1);
  EXPECT_EQ(der_of(read.get()), der);
  EXPECT_EQ(take_errors(), Errors{});
}

// Leading zeros do not count, but one zero octet must precede a set top bit, or the INTEGER would
// be negative. So 000000ff01 is written as 00ff01, while 7f needs no padding. An empty buffer
// counts as zero, which still takes one octet.
TEST(CrmfBuilding, ReadsTheSerialAsAnUnsignedNumber) {
  const std::pair<std::string, std::string> cases[] = {{"0080", "02020080"},
                                                       {"", "020100"},
                                                       {"000000ff01", "020300ff01"},
                                                       {"7f", "02017f"},
                                                       {"80", "02020080"}};
  for (const auto& [octets, integer] : cases) {
    const Owned<CRMF> record{CRMF_new()};
    const Owned<BUFFER> serial = make_buffer(from_hex(octets));
    ASSERT_EQ(CRMF_set_serial(record.get(), serial.get()), 1);
    EXPECT_EQ(der_hex(::i2d_ASN1_INTEGER, record->message->certReq->certTemplate->serialNumber), integer)
        << octets;
  }
}

// The type follows the year of each time by itself, and days are counted over the calendar. From
// 28 February 2024, two days pass the 29th and reach 1 March; 366 days reach 28 February 2025, the
// leap day included. One day after the last second of 2049 crosses into GeneralizedTime. In the
// last row an explicit end is given, so the 5 days are ignored.
TEST(CrmfBuilding, WritesEachTimeInTheTypeOfItsYear) {
  const tm leap = utc(2024, 2, 28, 12, 0, 0);
  const tm utc_last = utc(2049, 12, 31, 23, 59, 59);
  const tm generalized_first = utc(2050, 1, 1, 0, 0, 0);
  const struct {
    const tm* start;
    const tm* end;
    int days;
    std::string validity;
  } cases[] = {
      {&leap, nullptr, 2, tlv("80", text("240228120000Z")) + tlv("81", text("240301120000Z"))},
      {&leap, nullptr, 366, tlv("80", text("240228120000Z")) + tlv("81", text("250228120000Z"))},
      {&utc_last, nullptr, 1, tlv("80", text("491231235959Z")) + tlv("81", text("20500101235959Z"))},
      {&generalized_first, &utc_last, 5,
       tlv("80", text("20500101000000Z")) + tlv("81", text("491231235959Z"))},
  };
  for (const auto& [start, end, days, validity] : cases) {
    const Owned<CRMF> record{CRMF_new()};
    ASSERT_EQ(CRMF_set_validity(record.get(), start, end, days), 1);
    EXPECT_EQ(encoded(i2d_CRMF_VAL, record->message->certReq->certTemplate->validity), sequence(validity));
  }

  // Without times: from now, by the platform's own calendar, for a year.
  const Owned<CRMF> record{CRMF_new()};
  // The setter reads the clock itself, so its start is not known exactly; readings taken before
  // and after the call bracket it.
  tm before{};
  get_gmtm(&before);
  ASSERT_EQ(CRMF_set_validity(record.get(), nullptr, nullptr, 365), 1);
  tm after{};
  get_gmtm(&after);
  const CRMF_VAL& validity = *record->message->certReq->certTemplate->validity;
  EXPECT_EQ(validity.notBefore->type, V_ASN1_UTCTIME);
  EXPECT_EQ(validity.notAfter->type, V_ASN1_UTCTIME);
  tm from{};
  tm to{};
  ASSERT_TRUE(ASN1_TIME_to_tm(validity.notBefore, &from) && ASN1_TIME_to_tm(validity.notAfter, &to));
  EXPECT_LE(tm_comp(&before, &from), 0);
  EXPECT_LE(tm_comp(&from, &after), 0);
  EXPECT_EQ(::timegm(&to) - ::timegm(&from), 365 * 86400);
}

// Each row expects a return of 0 and the queue in order: an entry for the cause, then a closing
// one that repeats its first two numbers and ends in 77. Both public key setters report under 246.
// CRMF_set_pop_ra_verified differs: it returns 0 and leaves the queue empty.
TEST(CrmfBuilding, ClosesEachFailureWithTheCrmfLibrary) {
  // Year 10000 needs five digits where GeneralizedTime has four. The row that uses it expects 13
  // as the cause, where null arguments give 12.
  const tm far = utc(10000, 1, 1, 0, 0, 0);
  const Owned<CRMF> record{CRMF_new()};
  const Owned<BUFFER> serial = make_buffer(from_hex("01"));
  const Owned<V3EXTS> extensions{V3EXTS_new()};
  const struct {
    std::function<int()> call;
    Errors errors;
  } cases[] = {
      {[] { return CRMF_set_id(nullptr, 1); }, {{66, 245, 12}, {66, 245, 77}}},
      {[&] { return CRMF_set_subject(record.get(), nullptr); }, {{66, 240, 12}, {66, 240, 77}}},
      {[] { return CRMF_set_issuer(nullptr, nullptr); }, {{66, 241, 12}, {66, 241, 77}}},
      {[] { return CRMF_set_validity(nullptr, nullptr, nullptr, 1); }, {{66, 242, 12}, {66, 242, 77}}},
      {[&] { return CRMF_set_validity(record.get(), &far, nullptr, 1); }, {{66, 242, 13}, {66, 242, 77}}},
      {[] { return CRMF_set_serial(nullptr, nullptr); }, {{66, 243, 12}, {66, 243, 77}}},
      {[] { return CRMF_set_extensions(nullptr, nullptr, nullptr); }, {{66, 244, 12}, {66, 244, 77}}},
      {[&] { return CRMF_set_pubkey_PKEY(record.get(), nullptr, 0); }, {{66, 246, 12}, {66, 246, 77}}},
      {[&] { return CRMF_set_pubkey_PKCS10(record.get(), nullptr, 0); }, {{66, 246, 12}, {66, 246, 77}}},
      {[&] { return CRMF_sign(record.get(), nullptr, Nid::undef); }, {{66, 250, 12}, {66, 250, 77}}},
      {[] { return CRMF_set_pop_ra_verified(nullptr); }, {}},
  };
  for (const auto& [call, errors] : cases) {
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(take_errors(), errors);
  }
  EXPECT_EQ(CRMF_set_extensions(record.get(), extensions.get(), nullptr), 1);  // Empty: nothing to add.
  EXPECT_EQ(record->message->certReq->certTemplate->extensions, nullptr);

  // A cleaned record has no message to fill.
  CRMF_clean(record.get());
  // Cleaning leaves plain zeros, not the -1 that reading gives an absent version or an unchecked
  // proof.
  EXPECT_EQ(record->version, 0);
  EXPECT_EQ(record->pop_result, 0);
  EXPECT_EQ(CRMF_set_serial(record.get(), serial.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 243, 12}, {66, 243, 77}}));
  EXPECT_EQ(CRMF_get(record.get()), nullptr);
  CRMF_clean(nullptr);
  CRMF_free(nullptr);
}

TEST(CrmfBuilding, IssuesExtensionsIntoTheTemplate) {
  const Owned<V3EXTS> extensions{V3EXTS_new()};
  // Bit 0 is the top bit of the first octet, 0x80. With seven bits unused the BIT STRING is
  // 03020780, which the extension's OCTET STRING wraps.
  ASN1_BIT_STRING* usage = ::ASN1_BIT_STRING_new();
  ::ASN1_BIT_STRING_set_bit(usage, 0, 1);
  ASSERT_EQ(V3EXT_KEY_USAGE_push(extensions.get(), 1, &usage), 1);

  const Owned<CRMF> record{CRMF_new()};
  ASSERT_EQ(CRMF_set_extensions(record.get(), extensions.get(), nullptr), 1);
  // RFC 5280, 4.2.1.3: keyUsage, critical, digitalSignature alone: a BIT STRING of one bit, 7 unused.
  const std::string der =
      sequence(sequence("020100" + sequence(tlv("a9", sequence("0603551d0f0101ff040403020780")))));
  EXPECT_EQ(der_of(record.get()), der);

  const Owned<CRMF> read = read_hex_message(der);
  ASSERT_TRUE(read);
  ASSERT_EQ(sk_V3EXT_num(read->extensions.get()), 1);
  EXPECT_EQ(sk_V3EXT_value(read->extensions.get(), 0)->nid, Nid::key_usage);
  EXPECT_EQ(sk_V3EXT_value(read->extensions.get(), 0)->critical, 1);
  EXPECT_EQ(sk_CADB_V3EXT_num(read->decomposed_extensions.get()), 1);
  EXPECT_EQ(read->pop_kind, PopoKind::none);
}

/// The offset of the first occurrence of `text` in the DER, which must hold it.
size_t offset_of(const Bytes& der, std::string_view text) {
  const std::string_view whole{reinterpret_cast<const char*>(der.data()), der.size()};
  const size_t at = whole.find(text);
  EXPECT_NE(at, std::string_view::npos);
  return at;
}

// Runs the whole path for each key type: fill, sign, write, read, then damage and read again. The
// proof is also checked in memory, which tells a signing failure from a reading one.
TEST(CrmfSigning, ProvesPossessionWithEveryKindOfKey) {
  const ScriptedRandom generator = ample_random();
  // The signature algorithms of RFC 9215, 3.1 and RFC 4491, 2.2.2 (without parameters), and of RFC 8017
  // with NULL parameters for RSA, which asks SHA-1 of a digest left to the key.
  const std::pair<int, std::string> cases[] = {
      {388, sequence(tlv("06", "2a85030701010302"))},
      {389, sequence(tlv("06", "2a85030701010303"))},
      {271, sequence(tlv("06", "2a8503020203"))},
      {6, sequence(tlv("06", "2a864886f70d010105") + "0500")},
  };
  for (const auto& [type, algorithm] : cases) {
    SCOPED_TRACE(type);
    const Owned<PKEY> key = key_of_type(type);
    ASSERT_TRUE(key);
    const Owned<CRMF> record{CRMF_new()};
    ASSERT_EQ(CRMF_set_id(record.get(), 7), 1);
    ASSERT_EQ(CRMF_set_subject(record.get(), name_of("Tarnwell").get()), 1);
    // The public key has to be in the template before signing: the signature covers the encoded
    // request, and a reader has no other key to check the proof with.
    ASSERT_EQ(CRMF_set_pubkey_PKEY(record.get(), key.get(), 1), 1);
    ASSERT_EQ(CRMF_sign(record.get(), key.get(), Nid::undef), 1);
    EXPECT_EQ(der_hex(::i2d_X509_ALGOR, record->message->signature->algorithmIdentifier), algorithm);
    EXPECT_EQ(CRMF_CERT_REQ_MSG_verify(record->message.get(), key->key.get()), 1);

    const Owned<BUFFER> der{CRMF_get(record.get())};
    ASSERT_TRUE(der);
    Owned<CRMF> read{CRMF_read(der->data, der->length)};
    ASSERT_TRUE(read);
    EXPECT_EQ(read->certReqId, 7);
    EXPECT_EQ(read->key_algorithm, key->key->type);
    EXPECT_EQ(read->key_bits, key->bits);
    EXPECT_EQ(BUFFER_cmp(read->fingerprint.get(), key->fingerprint.get()), 0);
    EXPECT_EQ(read->pop_kind, PopoKind::signature);
    EXPECT_EQ(read->pop_result, 1);

    // One octet of the subject changed: the message still reads, and says that its proof fails.
    Bytes changed{der->bytes().begin(), der->bytes().end()};
    // 0x20 turns T (0x54) into t (0x74) and keeps the length, so the DER still parses and only
    // signed contents differ.
    changed[offset_of(changed, "Tarnwell")] ^= 0x20;
    read.reset(CRMF_read(changed.data(), std::ssize(changed)));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->subject->value.text(), "tarnwell");
    EXPECT_EQ(read->pop_kind, PopoKind::signature);
    // A failed proof is a result, not a read error: a record comes back and the queue stays empty.
    // Callers must look at pop_result, since a non-null record proves nothing.
    EXPECT_EQ(read->pop_result, 0);
    EXPECT_EQ(take_errors(), Errors{});
  }
}

// BER allows several encodings of one request, and a signature covers just one of them. Reading
// has to check and keep the octets that arrived; encoding the request anew would break a valid
// proof.
TEST(CrmfSigning, ChecksTheBytesThatCameRatherThanTheirDer) {
  const ScriptedRandom generator = ample_random();
  const Owned<PKEY> key = key_of_type(388);
  const Owned<CRMF> record{CRMF_new()};
  ASSERT_EQ(CRMF_set_id(record.get(), 5), 1);
  ASSERT_EQ(CRMF_set_pubkey_PKEY(record.get(), key.get(), 1), 1);
  const std::string request_der = encoded(i2d_CRMF_CERT_REQUEST, record->message->certReq.get());
  ASSERT_EQ(request_der.substr(0, 2), "30");
  ASSERT_LT(request_der.size(), 0x100 * 2);
  // X.690, 8.1.3.5: BER lets the INTEGER's length take the long form; DER does not.
  ASSERT_EQ(request_der.substr(4, 6), "020105");
  // The cut at digit 10 skips two header octets and the INTEGER 020105, which the check above has
  // found in place. 81 announces one length octet, so 02810105 is still the number 5, in a request
  // one octet longer.
  const std::string request_ber = tlv("30", "02810105" + request_der.substr(10));

  // The proof over the BER bytes themselves.
  Owned<CRMF_POPOSIGNINGKEY> proof{CRMF_POPOSIGNINGKEY_new()};
  const Bytes ber = from_hex(request_ber);
  ASSERT_GT(ASN1_sign(
                [&] {
                  return Der{ber.begin(), ber.end()};
                },
                nullptr, proof->algorithmIdentifier, proof->signature, key->key.get(),
                signing_digest(*key->key, Nid::undef)),
            0);
  // Dropping the first octet, 30, lets a1 take its place: the proof is IMPLICIT [1], its length
  // and contents unchanged.
  const std::string popo = encoded(i2d_CRMF_POPOSIGNINGKEY, proof.get()).substr(2);
  const std::string message = sequence(request_ber + "a1" + popo);

  const Owned<CRMF> read = read_hex_message(message);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pop_result, 1);
  EXPECT_EQ(der_of(read.get()), message);  // Written as it came, and so still proven.

  // The same proof beside the DER of the same request proves nothing.
  const Owned<CRMF> rewritten = read_hex_message(sequence(request_der + "a1" + popo));
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten->pop_result, 0);

  // A change through a setter makes the kept bytes stale: the DER is written.
  ASSERT_EQ(CRMF_set_id(read.get(), 5), 1);
  // The id was set to the value it already had, and still the kept bytes are dropped. The old
  // signature remains beside the new encoding, the very message that gave pop_result 0 above, so a
  // changed record must be signed again.
  EXPECT_EQ(der_of(read.get()), sequence(request_der + "a1" + popo));
  EXPECT_EQ(take_errors(), Errors{});
}

// Both functions refuse a proof they cannot use. Verifying then returns -1, for a check that could
// not be made, and not 0.
TEST(CrmfSigning, SignsAndVerifiesOnlyAProofOfSignature) {
  const Owned<PKEY> key = key_of_type(388);
  const EVP_MD* md = signing_digest(*key->key, Nid::undef);
  const Owned<CRMF_CERT_REQ_MSG> message{CRMF_CERT_REQ_MSG_new()};
  message->popo_kind = PopoKind::key_encipherment;
  // Gives the kind a value, so that the refusal below is due to the kind and not to a missing
  // value.
  message->popo_value.reset(read_hex(::d2i_ASN1_TYPE, "3003810100"));
  EXPECT_EQ(CRMF_CERT_REQ_MSG_sign(message.get(), key->key.get(), md), 0);
  EXPECT_EQ(CRMF_CERT_REQ_MSG_verify(message.get(), key->key.get()), -1);
  message->popo_kind = PopoKind::signature;  // A kind without its value.
  EXPECT_EQ(CRMF_CERT_REQ_MSG_sign(message.get(), key->key.get(), md), 0);
  EXPECT_EQ(CRMF_CERT_REQ_MSG_verify(message.get(), key->key.get()), -1);
  EXPECT_EQ(take_errors(), (Errors{{13, 114, 106}, {13, 290, 106}, {13, 114, 106}, {13, 290, 106}}));
}

// A refused message yields no record, unlike one whose signature merely fails. Refused are the two
// key proofs, a signature without a public key in the template, an id of 2^64, which exceeds 64
// bits, a template whose key is refused, and a NULL in place of the message.
TEST(CrmfReading, RefusesWhatItCannotSplit) {
  const Owned<PKEY> key = key_of_type(388);
  const std::string signature_proof = tlv("a1", signing_algorithm + tlv("03", "00a1b2c3"));
  const std::string request = sequence("020100" + sequence(""));
  // RFC 4211, 4: keyEncipherment [2] POPOPrivKey, here thisMessage [0] BIT STRING.
  const std::string key_encipherment = tlv("a2", tlv("80", "00a1b2"));
  const std::string key_agreement = tlv("a3", tlv("81", "00"));
  // Entries run from the inside out: splitting reports under 247, and reading closes with 249. The
  // NULL fails before any split, so its row has 248 instead.
  const Errors split_failed = {{66, 247, 66}, {66, 247, 66}, {66, 249, 66}};
  const std::pair<std::string, Errors> cases[] = {
      {sequence(request + key_encipherment), split_failed},
      {sequence(request + key_agreement), split_failed},
      {sequence(request + signature_proof), split_failed},  // Nothing to check it with.
      {sequence(sequence(integer("010000000000000000") + sequence(""))), split_failed},
      {sequence(sequence("020100" + sequence(tlv("a6", public_key_info.substr(4))))),
       {{66, 247, 124}, {66, 247, 66}, {66, 249, 66}}},
      {"0500", {{13, 266, 7}, {66, 248, 13}, {66, 249, 66}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_EQ(read_hex_message(der), nullptr) << der;
    Errors last = take_errors();
    // Lower layers may push entries of their own first, so only the tail is compared: of five
    // entries against three expected, the first two go. A list that is too short fails as it is.
    if (last.size() > errors.size()) last.erase(last.begin(), last.end() - std::ssize(errors));
    EXPECT_EQ(last, errors) << der;
  }
  EXPECT_EQ(CRMF_read(nullptr, 3), nullptr);
  EXPECT_EQ(CRMF_split(nullptr, -1), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CrmfReading, LeavesTheMessageToItsLastHolder) {
  CRMF_CERT_REQ_MSG* message = CRMF_CERT_REQ_MSG_new();
  ::ASN1_INTEGER_set(message->certReq->certReqId, 0);
  message->popo_kind = PopoKind::ra_verified;
  // The split takes a second reference and copies nothing, so the record and this test hold the
  // same message and each must release it.
  CRMF* split = CRMF_split(message, -1);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->message.get(), message);
  EXPECT_EQ(message->references.value(), 2);
  CRMF_free(split);  // A CMC tagged request would still hold it.
  EXPECT_EQ(message->references.value(), 1);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_REQ_MSG, message), sequence(sequence("020100" + sequence("")) + "8000"));
  CRMF_CERT_REQ_MSG_free(message);  // The last: the sanitizers see a leak or a double free.

  const Owned<CRMF> read = read_hex_message(sequence(sequence("020100" + sequence(""))));
  ASSERT_TRUE(read);
  // Reading makes the message itself and leaves the record as its one holder, so freeing the
  // record frees both.
  EXPECT_EQ(read->message->references.value(), 1);
}

// One octet can become one, two or three: A stays 41, 0xE0 becomes d0b0, 0xB9 becomes e28496. A
// length of -1 stops at the first zero octet, while an explicit length carries the zero and what
// follows it. Those texts are built with their size, 3, because a plain literal would end at the
// zero.
TEST(Utf8String, ConvertsFromTheInternalCharacterSet) {
  // Unicode's mapping of windows-1251: 0xC0 is U+0410, 0xE0 U+0430, 0xFF U+044F, 0xB9 U+2116.
  const struct {
    std::string text;
    int length;
    std::string utf8;
  } cases[] = {
      {"\xC0", 1, "d090"},
      {"A\xE0\xFF", -1, "41d0b0d18f"},
      {std::string{"\xB9\0z", 3}, 3, "e2849600" + text("z")},
      {std::string{"\xB9\0z", 3}, -1, "e28496"},
      {"", 0, ""},
  };
  for (const auto& [cp1251, length, utf8] : cases) {
    const Owned<ASN1_STRING> string{::ASN1_UTF8STRING_new()};
    ASSERT_EQ(ASN1_UTF8STRING_set(string.get(), cp1251.data(), length), 1);
    EXPECT_EQ(to_hex(bytes_of(*string)), utf8);
    EXPECT_EQ(string->type, V_ASN1_UTF8STRING);
  }
  const Owned<ASN1_STRING> string{::ASN1_UTF8STRING_new()};
  EXPECT_EQ(ASN1_UTF8STRING_set(nullptr, "a", 1), 0);
  EXPECT_EQ(ASN1_UTF8STRING_set(string.get(), nullptr, 1), 0);
}

}  // namespace
}  // namespace tarnwell
