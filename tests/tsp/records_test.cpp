/*
 * Tests the encoders and decoders of the time-stamp records by comparing hex text. Small DER
 * strings are joined into whole messages, so a test can swap, drop or reorder one member and let
 * sequence and tlv work out the lengths again. Members are set directly or read by libcrypto, then
 * the record is encoded and compared, or a message is decoded and its members are written back one
 * by one. A small adapter hides the record type, so that one table of good encodings can drive the
 * tests on truncated, damaged and write-protected input. Failures also go through an error queue
 * shared by the tests, which take_errors reads and empties, so a test that provokes errors has to
 * collect them before it ends.
 */
#include "tsp/records.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "frame/asn1/string.h"
#include "frame/error/codes/asn1.h"
#include "messages/pkcs7/record.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/hostile.h"

namespace tarnwell {
namespace {

// The encodings below follow the ASN.1 module of RFC 3161, appendix C (DEFINITIONS IMPLICIT TAGS), member by
// member; each was checked with `openssl asn1parse -inform DER`.

std::string text_hex(std::string_view text) { return to_hex(bytes_of(text)); }

// RFC 5754, 2: id-sha256, written without parameters.
const std::string sha256 = sequence(tlv("06", "608648016503040201"));
// 64 hex digits, so 32 octets of aa, the length of a SHA-256 hash.
const std::string hash32(64, 'a');
// These strings are initialised in the order in which they are defined, so a piece has to stand
// above whatever joins it. This one takes 49 octets: 13 for the algorithm, 34 for the hash and 2
// for its own header.
const std::string imprint = sequence(sha256 + tlv("04", hash32));
const std::string version_1 = "020101";
const std::string policy = tlv("06", "2a03040501");         // 1.2.3.4.5.1
// Nine content octets: f1 has its top bit set, and without the 00 the value would read as
// negative.
const std::string nonce = tlv("02", "00f102030405060708");  // A leading 00 that DER needs.
// Serves as certReq in a request and as ordering in a TSTInfo; both are untagged BOOLEANs, so the
// octets are the same.
const std::string true_boolean = "0101ff";
// One Extension (RFC 5280, 4.1) of the private arc 1.2.3.5, whose value is a NULL.
const std::string extension = sequence(tlv("06", "2a0305") + tlv("04", "0500"));
// The value is 256, which needs two octets and has no octet to spare.
const std::string serial = tlv("02", "0100");
const std::string gen_time = tlv("18", text_hex("20240102030405.25Z"));
// The context tags 80 and 81 take the place of the INTEGER tag 02, which is why only the seconds
// still show it.
const std::string accuracy = sequence("020101" + tlv("80", "01f4") + tlv("81", "64"));  // 1 s, 500 ms, 100 us
const std::string dns_name = tlv("82", text_hex("tsa.example"));                        // GeneralName dNSName

// Tag a0 replaces the SEQUENCE tag of the extension list, so its content is the one Extension
// directly, with no 30 in between.
const std::string full_request =
    sequence(version_1 + imprint + policy + nonce + true_boolean + tlv("a0", extension));
// The members that a TSTInfo must have. The version comes first, which lets a test cut it off by
// its length and put another in its place.
const std::string tst_head = version_1 + policy + imprint + serial + gen_time;
// The two context tags differ in kind. GeneralName is a CHOICE, so a0 wraps the complete dNSName
// with its own tag 82, while a1 stands in for the SEQUENCE tag of the extension list.
const std::string full_tst_info =
    sequence(tst_head + accuracy + true_boolean + nonce + tlv("a0", dns_name) + tlv("a1", extension));
// A PKIStatusInfo with nothing but the status 0.
const std::string granted = sequence("020100");

/// A SignedData without signers (RFC 5652, 5.1) whose content is a TSTInfo, as a ContentInfo in DER.
const std::string signed_data = sequence(
    "020103" + tlv("31", "") +
    sequence(tlv("06", "2a864886f70d0109100104") + tlv("a0", tlv("04", sequence(tst_head)))) + tlv("31", ""));
const std::string content_info_type = tlv("06", "2a864886f70d010702");  // id-signedData
// Definite lengths throughout, unlike the form in which the response decoder keeps the same token.
const std::string token = sequence(content_info_type + tlv("a0", signed_data));
/// The same ContentInfo as messages/pkcs7/record.h writes it: itself and the encapsulated content of
/// indefinite length, the rest in DER.
const std::string encapsulated_written =
    "3080" + tlv("06", "2a864886f70d0109100104") + "a080" + tlv("04", sequence(tst_head)) + "0000" + "0000";
// The SignedData keeps a definite length, which counts the end octets of the indefinite parts
// inside it. The four zero octets at the end are two pairs: the first closes a080 and the second
// the outer 3080.
const std::string token_written = "3080" + content_info_type + "a080" +
                                  tlv("30", "020103" + tlv("31", "") + encapsulated_written + tlv("31", "")) +
                                  "00000000";

/// From whole two's-complement octets, padded or not, as a setter might store them.
Owned<ASN1_INTEGER> integer_of(const std::string& octets, bool negative = false) {
  // The octets are stored just as given, so leading zeros and an empty value reach the encoder
  // under test. Setting a number instead would have libcrypto choose the shortest form.
  Owned<ASN1_INTEGER> integer{::ASN1_INTEGER_new()};
  const Bytes bytes = from_hex(octets);
  ::ASN1_STRING_set(integer.get(), bytes.data(), std::ssize(bytes));
  // libcrypto keeps a magnitude and puts the sign in the type, so the octets 0080 with this type
  // stand for -128.
  if (negative) integer->type = V_ASN1_NEG_INTEGER;
  return integer;
}

// Builds members with a decoder, mostly libcrypto's. Nothing is checked here: a text that does not
// decode gives an empty Owned, and the comparison of the encoding is what shows it.
template <class T>
Owned<T> read_value(T* (*d2i)(T**, const uint8_t**, long), const std::string& hex) {
  const Bytes der = from_hex(hex);
  // The decoder moves the pointer it is given, so it gets one of its own and the buffer's stays.
  const uint8_t* in = der.data();
  return Owned<T>{d2i(nullptr, &in, std::ssize(der))};
}

// The members are put in place without hashing anything, so that the record encodes to the
// constant imprint.
Owned<MESSAGE_IMPRINT> sha256_imprint() {
  Owned<MESSAGE_IMPRINT> made{MESSAGE_IMPRINT_new()};
  made->hash_algorithm = read_value(::d2i_X509_ALGOR, sha256);
  made->hashed_message = read_value(::d2i_ASN1_OCTET_STRING, tlv("04", hash32));
  return made;
}

// An empty vector gives a list that exists and has no elements, which differs from no list at all.
// The tests use it to show that neither form is written as extensions.
Owned<STACK_OF(X509_EXTENSION)> extensions_of(const std::vector<std::string>& items) {
  Owned<STACK_OF(X509_EXTENSION)> list{sk_X509_EXTENSION_new_null()};
  // The stack takes over each element, hence the release.
  for (const auto& item : items)
    sk_X509_EXTENSION_push(list.get(), read_value(::d2i_X509_EXTENSION, item).release());
  return list;
}

/// Each of the six decoders, by the function under which it reports.
struct Decoder {
  // Compared with the second number of an error entry, to see that the outermost decoder spoke
  // last.
  Asn1Function function;
  /// How much of the input the element took, 0 on failure, which must leave the input pointer.
  std::function<size_t(ByteView)> decodes;
};

// Captures the typed functions by value and gives back a type that does not mention T, so that
// decoders of different records fit into one table. For an input of 49 octets that decodes whole,
// the adapter returns 49.
template <class T>
Decoder decoder(Asn1Function function, T* (*d2i)(T**, const uint8_t**, long), void (*free)(T*)) {
  return {function, [=](ByteView der) {
            const uint8_t* in = der.data();
            T* read = d2i(nullptr, &in, std::ssize(der));
            // The distance the pointer moved is the length taken, read before the record is
            // released.
            const auto taken = static_cast<size_t>(in - der.data());
            // Checks both outcomes on each call: success moves the pointer by at least one octet
            // and not past the end, and failure does not move it. Tests that ignore the result
            // still get this check.
            EXPECT_TRUE(read != nullptr ? taken > 0 && taken <= der.size() : taken == 0);
            // Callers see just the length, so the record ends here. After a failure the function
            // gets null.
            free(read);
            return read != nullptr ? taken : 0;
          }};
}

// The table of good encodings points at these objects, so they have to live as long as it does, at
// namespace scope.
const Decoder imprint_decoder =
    decoder(Asn1Function::d2i_MESSAGE_IMPRINT, d2i_MESSAGE_IMPRINT, MESSAGE_IMPRINT_free);
const Decoder request_decoder =
    decoder(Asn1Function::d2i_TIME_STAMP_REQ, d2i_TIME_STAMP_REQ, TIME_STAMP_REQ_free);
const Decoder status_decoder =
    decoder(Asn1Function::d2i_PKI_STATUS_INFO, d2i_PKI_STATUS_INFO, PKI_STATUS_INFO_free);
const Decoder response_decoder =
    decoder(Asn1Function::d2i_TIME_STAMP_RESP, d2i_TIME_STAMP_RESP, TIME_STAMP_RESP_free);
const Decoder accuracy_decoder = decoder(Asn1Function::d2i_ACCURACY, d2i_ACCURACY, ACCURACY_free);
const Decoder tst_info_decoder = decoder(Asn1Function::d2i_TST_INFO, d2i_TST_INFO, TST_INFO_free);

// The first number of the error entries in this file; the function and the reason follow.
constexpr int asn1 = number_of(Lib::asn1);

int code(Asn1Function function) { return number_of(function); }

TEST(TimeStampRecords, NewRecordsHoldVersionOneAndNothingOptional) {
  const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  EXPECT_EQ(encoded(::i2d_ASN1_INTEGER, request->version.get()), version_1);
  // The members are joined by ||, so one that is set is enough to fail the check.
  EXPECT_FALSE(request->message_imprint || request->policy || request->nonce || request->extensions);
  EXPECT_EQ(request->cert_req, 0);
  // A request without its imprint has no encoding.
  EXPECT_EQ(i2d_TIME_STAMP_REQ(request.get(), nullptr), 0);

  const Owned<TST_INFO> info{TST_INFO_new()};
  EXPECT_EQ(encoded(::i2d_ASN1_INTEGER, info->version.get()), version_1);
  EXPECT_EQ(info->references.value(), 1);
  EXPECT_FALSE(info->policy || info->message_imprint || info->serial_number || info->gen_time ||
               info->accuracy || info->nonce || info->tsa || info->extensions);
  // Policy, imprint, serial number and time are all absent, and a TSTInfo lacking them has no
  // encoding.
  EXPECT_EQ(i2d_TST_INFO(info.get(), nullptr), 0);

  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  // Reads through status without a check, so the constructor has to have made that member.
  EXPECT_FALSE(response->token || response->decoded_token || response->status->status_strings ||
               response->status->fail_info);
  // The status is made empty, and reads and writes as 0.
  EXPECT_EQ(encoded(i2d_TIME_STAMP_RESP, response.get()), sequence(granted));

  const Owned<ACCURACY> empty{ACCURACY_new()};
  // All three members are optional, so a record without them is a valid empty SEQUENCE, not a
  // failure.
  EXPECT_EQ(encoded(i2d_ACCURACY, empty.get()), "3000");
  const Owned<MESSAGE_IMPRINT> nothing{MESSAGE_IMPRINT_new()};
  EXPECT_EQ(nothing->references.value(), 1);
  EXPECT_FALSE(nothing->hash_algorithm || nothing->hashed_message || nothing->digest.digest);

  // A null record writes nothing and gives 0. As the last check of the test shows, neither this
  // nor freeing null leaves an error entry.
  EXPECT_EQ(i2d_MESSAGE_IMPRINT(nullptr, nullptr) + i2d_TIME_STAMP_REQ(nullptr, nullptr) +
                i2d_PKI_STATUS_INFO(nullptr, nullptr) + i2d_TIME_STAMP_RESP(nullptr, nullptr) +
                i2d_ACCURACY(nullptr, nullptr) + i2d_TST_INFO(nullptr, nullptr),
            0);
  MESSAGE_IMPRINT_free(nullptr);
  TST_INFO_free(nullptr);
  EXPECT_TRUE(take_errors().empty());
}

TEST(MessageImprint, WritesTheMembersItHas) {
  // Both members of an imprint are left out when absent, and the rest is still written. The
  // decoder is stricter and refuses an imprint that has just its algorithm.
  const Owned<MESSAGE_IMPRINT> made{MESSAGE_IMPRINT_new()};
  EXPECT_EQ(encoded(i2d_MESSAGE_IMPRINT, made.get()), "3000");
  made->hash_algorithm = read_value(::d2i_X509_ALGOR, sha256);
  EXPECT_EQ(encoded(i2d_MESSAGE_IMPRINT, made.get()), sequence(sha256));
  made->hashed_message = read_value(::d2i_ASN1_OCTET_STRING, tlv("04", hash32));
  EXPECT_EQ(encoded(i2d_MESSAGE_IMPRINT, made.get()), imprint);
  made->hash_algorithm.reset();
  EXPECT_EQ(encoded(i2d_MESSAGE_IMPRINT, made.get()), sequence(tlv("04", hash32)));

  // A member that cannot be written, an AlgorithmIdentifier without OID, leaves no encoding at all.
  made->hash_algorithm.reset(::X509_ALGOR_new());
  ::ASN1_OBJECT_free(made->hash_algorithm->algorithm);
  // Cleared after the free because the AlgorithmIdentifier releases this member again when it
  // goes. The null is also what makes the imprint impossible to write.
  made->hash_algorithm->algorithm = nullptr;
  EXPECT_EQ(i2d_MESSAGE_IMPRINT(made.get(), nullptr), 0);
  EXPECT_TRUE(take_errors().empty());
}

TEST(TimeStampRequest, WritesOptionalMembersInOrderAndOnlyWhenSet) {
  const struct {
    const char* what;
    // Changes a record that already has its version and imprint; der is what it must then encode
    // to.
    std::function<void(TIME_STAMP_REQ&)> set;
    std::string der;
  } cases[] = {
      {"imprint only", [](TIME_STAMP_REQ&) {}, sequence(version_1 + imprint)},
      {"certReq FALSE", [](TIME_STAMP_REQ& r) { r.cert_req = 0; }, sequence(version_1 + imprint)},
      {"certReq TRUE", [](TIME_STAMP_REQ& r) { r.cert_req = 255; },
       sequence(version_1 + imprint + true_boolean)},
      {"empty extensions", [](TIME_STAMP_REQ& r) { r.extensions = extensions_of({}); },
       sequence(version_1 + imprint)},
      {"all",
       [](TIME_STAMP_REQ& r) {
         // The members are set in the reverse of their order in the message, so a correct result
         // shows that the encoder fixes the order, not the sequence of assignments.
         r.extensions = extensions_of({extension});
         r.cert_req = 255;
         r.nonce = read_value(::d2i_ASN1_INTEGER, nonce);
         r.policy = read_value(::d2i_ASN1_OBJECT, policy);
       },
       full_request},
  };
  for (const auto& [what, set, der] : cases) {
    SCOPED_TRACE(what);
    const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
    // Set for every row, since without an imprint there would be no encoding to compare.
    request->message_imprint = sha256_imprint();
    set(*request);
    EXPECT_EQ(encoded(i2d_TIME_STAMP_REQ, request.get()), der);
  }
}

TEST(TimeStampRequest, ReadsWhatItWritesAndOnlyVersionOne) {
  // Each member is written back by its own encoder first, so that a wrong one is named before the
  // comparison of the whole.
  const Owned<TIME_STAMP_REQ> request = decoded(d2i_TIME_STAMP_REQ, full_request);
  ASSERT_TRUE(request);
  EXPECT_EQ(encoded(i2d_MESSAGE_IMPRINT, request->message_imprint.get()), imprint);
  EXPECT_EQ(encoded(::i2d_ASN1_OBJECT, request->policy.get()), policy);
  EXPECT_EQ(encoded(::i2d_ASN1_INTEGER, request->nonce.get()), nonce);
  // The content octet of the BOOLEAN, ff, and not 1.
  EXPECT_EQ(request->cert_req, 255);
  ASSERT_EQ(sk_X509_EXTENSION_num(request->extensions.get()), 1);
  EXPECT_EQ(encoded(::i2d_X509_EXTENSION, sk_X509_EXTENSION_value(request->extensions.get(), 0)), extension);
  EXPECT_EQ(encoded(i2d_TIME_STAMP_REQ, request.get()), full_request);

  // BER: an indefinite outer length, and a TRUE that is not all ones, which is kept as it came.
  const Owned<TIME_STAMP_REQ> ber =
      decoded(d2i_TIME_STAMP_REQ, "3080" + version_1 + imprint + "010101" + "0000");
  ASSERT_TRUE(ber);
  EXPECT_EQ(ber->cert_req, 1);
  // The encoder writes ff for a value that is not 0, so the 01 does not come back, and the
  // indefinite length becomes a definite one.
  EXPECT_EQ(encoded(i2d_TIME_STAMP_REQ, ber.get()), sequence(version_1 + imprint + true_boolean));

  // The versions 2, 0, -1 and 2^32 + 1. The last would pass for 1 if it were cut to its low 32
  // bits.
  for (const char* version : {"020102", "020100", "0201ff", "0205010000000001"}) {
    SCOPED_TRACE(version);
    EXPECT_FALSE(request_decoder.decodes(from_hex(sequence(version + imprint))));
    const int function = code(Asn1Function::d2i_TIME_STAMP_REQ);
    // One refusal leaves two entries from the same function, the older one first.
    EXPECT_EQ(take_errors(), (Errors{{asn1, function, 13}, {asn1, function, 4}}));
  }
}

TEST(PkiStatusInfo, WritesAnExistingStringListEvenWhenEmpty) {
  const Owned<PKI_STATUS_INFO> info{PKI_STATUS_INFO_new()};
  EXPECT_EQ(encoded(i2d_PKI_STATUS_INFO, info.get()), "3003020100");
  // The list now exists without elements and adds 3000, so the outer length grows from 3 to 5. An
  // empty extension list in a request is left out instead.
  info->status_strings.reset(sk_ASN1_UTF8STRING_new_null());
  EXPECT_EQ(encoded(i2d_PKI_STATUS_INFO, info.get()), "30050201003000");

  // rejection, "bad" and "Время" (Cyrillic in UTF-8), failInfo badAlg and badDataFormat.
  const std::string strings = sequence(tlv("0c", text_hex("bad")) + tlv("0c", "d092d180d0b5d0bcd18f"));
  // The first octet says that two bits at the end are unused. The second, 84, is 10000100 in
  // binary, so bits 0 and 5 are set.
  const std::string fail_info = tlv("03", "0284");
  const std::string der = sequence("020102" + strings + fail_info);
  const Owned<PKI_STATUS_INFO> read = decoded(d2i_PKI_STATUS_INFO, der);
  ASSERT_TRUE(read);
  EXPECT_EQ(::ASN1_INTEGER_get(read->status.get()), 2);
  ASSERT_EQ(sk_ASN1_UTF8STRING_num(read->status_strings.get()), 2);
  // The second string, whose characters take two octets each, has to come back octet for octet.
  EXPECT_EQ(encoded(::i2d_ASN1_UTF8STRING, sk_ASN1_UTF8STRING_value(read->status_strings.get(), 1)),
            tlv("0c", "d092d180d0b5d0bcd18f"));
  EXPECT_EQ(encoded(::i2d_ASN1_BIT_STRING, read->fail_info.get()), fail_info);
  EXPECT_EQ(encoded(i2d_PKI_STATUS_INFO, read.get()), der);

  // A status beyond 32 bits stays whole.
  const Owned<PKI_STATUS_INFO> large = decoded(d2i_PKI_STATUS_INFO, sequence("02050100000000"));
  ASSERT_TRUE(large);
  EXPECT_EQ(encoded(i2d_PKI_STATUS_INFO, large.get()), sequence("02050100000000"));
}

TEST(Accuracy, TagsMillisAndMicrosImplicitly) {
  const Owned<ACCURACY> millis{ACCURACY_new()};
  // 01f4 is 500. The expected 8002 is the context tag and the length, with no 02 tag inside.
  millis->millis = integer_of("01f4");
  EXPECT_EQ(encoded(i2d_ACCURACY, millis.get()), "3004800201f4");

  const Owned<ACCURACY> read = decoded(d2i_ACCURACY, "3004800201f4");
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->seconds || read->micros);
  // In memory the member is an ordinary INTEGER: libcrypto writes it with tag 02, so the context
  // tag belongs to the encoding of ACCURACY alone.
  EXPECT_EQ(encoded(::i2d_ASN1_INTEGER, read->millis.get()), "020201f4");

  const Owned<ACCURACY> all = decoded(d2i_ACCURACY, accuracy);
  ASSERT_TRUE(all);
  EXPECT_EQ(encoded(::i2d_ASN1_INTEGER, all->micros.get()), "020164");
  EXPECT_EQ(encoded(i2d_ACCURACY, all.get()), accuracy);
}

TEST(Accuracy, ReadsFractionsUpTo999) {
  // 03e7 is 999 and 03e8 is 1000, so the rows test both sides of the upper limit; there is no
  // lower one. The last row ends with an INTEGER header, 0201, whose content octet is missing.
  const std::pair<std::string, bool> cases[] = {
      {sequence("800100"), true},     // 0 ms: the setter refuses it, the reader does not.
      {sequence("8001ff"), true},     // -1 ms likewise.
      {sequence("800203e7"), true},   // 999 ms
      {sequence("800203e8"), false},  // 1000 ms
      {sequence("810203e8"), false},  // 1000 us
      {sequence("8105010000000000"), false},
      {sequence("810203e7"), true},
      {sequence("81016480017b"), false},  // micros before millis
      {sequence("a0020164"), false},      // millis constructed
      {sequence("0201018101640201"), false},
  };
  for (const auto& [der, valid] : cases) {
    // Two hex digits make one octet, so half the length of the text is the whole input. A refused
    // row has to report 0.
    EXPECT_EQ(accuracy_decoder.decodes(from_hex(der)), valid ? der.size() / 2 : 0) << der;
    const Errors expected = valid ? Errors{} : Errors{{asn1, code(Asn1Function::d2i_ACCURACY), 4}};
    EXPECT_EQ(take_errors(), expected) << der;
  }
}

TEST(TstInfo, WritesEveryMemberInOrder) {
  const Owned<TST_INFO> info{TST_INFO_new()};
  info->policy = read_value(::d2i_ASN1_OBJECT, policy);
  info->message_imprint = sha256_imprint();
  // Gives the same octets as the constant serial, 020100 02 apart from nothing but the tag order:
  // tag 02, length 02, content 0100.
  info->serial_number = integer_of("0100");
  info->gen_time = read_value(::d2i_ASN1_GENERALIZEDTIME, gen_time);
  EXPECT_EQ(encoded(i2d_TST_INFO, info.get()), sequence(tst_head));

  // An empty list and an ordering of 0 have to leave the encoding as it was, because FALSE is the
  // default and is not written.
  info->extensions = extensions_of({});
  info->ordering = 0;
  EXPECT_EQ(encoded(i2d_TST_INFO, info.get()), sequence(tst_head));

  // From here the optional members are added, and the result is compared with the full message.
  info->accuracy = read_value(d2i_ACCURACY, accuracy);
  info->ordering = 255;
  info->nonce = read_value(::d2i_ASN1_INTEGER, nonce);
  info->tsa = read_value(::d2i_GENERAL_NAME, dns_name);
  info->extensions = extensions_of({extension});
  EXPECT_EQ(encoded(i2d_TST_INFO, info.get()), full_tst_info);
}

TEST(TstInfo, ReadsAnyVersionAndEitherFormOfTsa) {
  const Owned<TST_INFO> info = decoded(d2i_TST_INFO, full_tst_info);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->references.value(), 1);
  EXPECT_EQ(encoded(::i2d_ASN1_OBJECT, info->policy.get()), policy);
  EXPECT_EQ(encoded(i2d_MESSAGE_IMPRINT, info->message_imprint.get()), imprint);
  EXPECT_EQ(encoded(::i2d_ASN1_INTEGER, info->serial_number.get()), serial);
  EXPECT_EQ(encoded(::i2d_ASN1_GENERALIZEDTIME, info->gen_time.get()), gen_time);
  EXPECT_EQ(encoded(i2d_ACCURACY, info->accuracy.get()), accuracy);
  EXPECT_EQ(info->ordering, 255);
  EXPECT_EQ(encoded(::i2d_ASN1_INTEGER, info->nonce.get()), nonce);
  EXPECT_EQ(encoded(::i2d_GENERAL_NAME, info->tsa.get()), dns_name);
  EXPECT_EQ(sk_X509_EXTENSION_num(info->extensions.get()), 1);
  EXPECT_EQ(encoded(i2d_TST_INFO, info.get()), full_tst_info);

  const int function = code(Asn1Function::d2i_TST_INFO);
  // In the refused rows reason 9 goes with an indefinite length that is not closed, 5 with a wrong
  // outer tag or a length that exceeds the input, and 4 with members that are missing, repeated,
  // out of order or left over. For example, a010 promises 16 octets where the name has 13.
  const struct {
    std::string der;
    Errors errors;  // Empty: it decodes.
  } cases[] = {
      {sequence("020102" + tst_head.substr(version_1.size())), {}},
      {sequence(tst_head + "a080" + dns_name + "0000"), {}},
      {sequence(tst_head + "a080" + dns_name + "0000" + tlv("a1", extension)), {}},
      {"3080" + tst_head + "a080" + dns_name + "0000" + "0000", {}},
      {sequence(tst_head + "a080" + dns_name), {{asn1, function, 9}}},
      {sequence(tst_head + "a080" + dns_name + tlv("a1", extension)), {{asn1, function, 9}}},
      {sequence(tst_head + "a080" + dns_name + "000000"), {{asn1, function, 4}}},
      {sequence(tst_head + "a010" + dns_name), {{asn1, function, 5}}},
      {sequence(tst_head + tlv("a0", dns_name + dns_name)), {{asn1, function, 4}}},
      {sequence(tst_head + tlv("a1", extension) + tlv("a0", dns_name)), {{asn1, function, 4}}},
      {sequence(tst_head + true_boolean + accuracy), {{asn1, function, 4}}},
      {sequence(version_1 + policy + imprint + serial), {{asn1, function, 4}}},
      {"3080" + tst_head, {{asn1, function, 9}}},
      {sequence(tst_head).substr(0, 4) + tst_head.substr(0, tst_head.size() - 2), {{asn1, function, 5}}},
      {tlv("31", tst_head), {{asn1, function, 5}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_EQ(tst_info_decoder.decodes(from_hex(der)), errors.empty() ? der.size() / 2 : 0) << der;
    // The whole queue is compared, so an extra entry from an inner decoder would fail the row too.
    EXPECT_EQ(take_errors(), errors) << der;
  }
}

TEST(TstInfo, FillsTheCallersRecordAndKeepsItsHolders) {
  // A plain pointer, since the test counts the holders itself and has to call free once for each
  // of the two.
  TST_INFO* info = TST_INFO_new();
  add_reference(info);
  EXPECT_TRUE(decodes(d2i_TST_INFO, info, full_tst_info));
  // Decoding replaces the members of the record and leaves its count alone; otherwise the second
  // holder would lose its claim.
  EXPECT_EQ(info->references.value(), 2);
  EXPECT_EQ(encoded(i2d_TST_INFO, info), full_tst_info);

  // A failure leaves the record as it was.
  EXPECT_FALSE(decodes(d2i_TST_INFO, info, sequence(tst_head + "a080" + dns_name)));
  EXPECT_EQ(encoded(i2d_TST_INFO, info), full_tst_info);
  // Drops the entries of the refused message, which are not the point here, so that they do not
  // reach a later test.
  take_errors();
  TST_INFO_free(info);
  // The record may still be read here because one holder remains; the next call releases it.
  EXPECT_EQ(info->references.value(), 1);
  TST_INFO_free(info);
}

TEST(TimeStampResponse, KeepsTheTokenAsTheContentInfoEncoderWritesIt) {
  const Owned<TIME_STAMP_RESP> read = decoded(d2i_TIME_STAMP_RESP, sequence(granted + token));
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->token);
  // Reading checks the token but keeps octets only; no decoded form is left in the record.
  EXPECT_FALSE(read->decoded_token);
  EXPECT_EQ(to_hex(bytes_of(*read->token)), token_written);
  // What is kept is what the ContentInfo encoder writes for the token.
  EXPECT_EQ(token_written, encoded(i2d_PKCS7, decoded(d2i_PKCS7, token).get()));
  // The ContentInfo follows the status itself, in no OCTET STRING.
  EXPECT_EQ(encoded(i2d_TIME_STAMP_RESP, read.get()), sequence(granted + token_written));

  // A status without a token is a complete response, as a rejection has nothing to carry.
  const Owned<TIME_STAMP_RESP> rejected = decoded(d2i_TIME_STAMP_RESP, sequence(sequence("020102")));
  ASSERT_TRUE(rejected);
  EXPECT_FALSE(rejected->token);

  const Owned<TIME_STAMP_RESP> made{TIME_STAMP_RESP_new()};
  // A token set by hand is written just as it is stored. This one is in DER and goes out in DER,
  // so the change to indefinite lengths belongs to reading.
  made->token.reset(::ASN1_STRING_type_new(V_ASN1_SEQUENCE));
  const Bytes kept = from_hex(token);
  ::ASN1_STRING_set(made->token.get(), kept.data(), std::ssize(kept));
  EXPECT_EQ(encoded(i2d_TIME_STAMP_RESP, made.get()), sequence(granted + token));

  const int function = code(Asn1Function::d2i_TIME_STAMP_RESP);
  // A token wrapped in an OCTET STRING, a SEQUENCE that is no ContentInfo, and a NULL left over
  // after a good token.
  for (const std::string& der : {sequence(granted + tlv("04", token)), sequence(granted + sequence("0500")),
                                 sequence(granted + token + "0500")}) {
    EXPECT_FALSE(response_decoder.decodes(from_hex(der))) << der;
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    // Just the last entry is compared, since decoders of inner parts may have reported before it.
    EXPECT_EQ(errors.back(), (std::array{asn1, function, 4})) << der;
  }
}

TEST(TimeStampRecords, WriteIntegersInTheirShortestForm) {
  // Padding goes and a needed sign octet comes back: 80 with a positive type is 128 and is written
  // 0080, while 0080 with the negative type is -128 and is written 80. No octets at all count as
  // 0.
  const std::pair<Owned<ASN1_INTEGER>, std::string> cases[] = {
      {integer_of("000001"), "020101"},
      {integer_of("0080"), "02020080"},
      {integer_of("80"), "02020080"},
      {integer_of("00ff"), "020200ff"},
      {integer_of("0080", true), "020180"},
      {integer_of(""), "020100"},
      {integer_of("0100000000"), "02050100000000"},
  };
  for (const auto& [integer, der] : cases) {
    const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
    request->message_imprint = sha256_imprint();
    // A copy, because the table owns its integers and the same one is used again for the status
    // below.
    request->nonce = Owned<ASN1_INTEGER>{::ASN1_INTEGER_dup(integer.get())};
    std::string members = version_1 + imprint;
    members += der;
    EXPECT_EQ(encoded(i2d_TIME_STAMP_REQ, request.get()), sequence(members)) << der;

    // The second round takes a member that is not optional, to show that both kinds are shortened
    // alike.
    const Owned<PKI_STATUS_INFO> info{PKI_STATUS_INFO_new()};
    info->status = Owned<ASN1_INTEGER>{::ASN1_INTEGER_dup(integer.get())};
    EXPECT_EQ(encoded(i2d_PKI_STATUS_INFO, info.get()), sequence(der)) << der;
  }
}

/// A good encoding of each type, with its decoder.
const std::pair<const Decoder*, std::string> good_encodings[] = {
    {&imprint_decoder, imprint},
    {&request_decoder, full_request},
    {&status_decoder, sequence("020102" + sequence(tlv("0c", text_hex("bad"))) + tlv("03", "0284"))},
    {&response_decoder, sequence(granted + token)},
    {&accuracy_decoder, accuracy},
    {&tst_info_decoder, full_tst_info},
    {&tst_info_decoder, "3080" + tst_head + "a080" + dns_name + "0000" + "0000"},
};

TEST(TimeStampRecords, RefuseEveryTruncation) {
  for (const auto& [reader, der] : good_encodings) {
    SCOPED_TRACE(der);
    const Decoder& decoder = *reader;
    const Bytes good = from_hex(der);
    // Checked before the cuts, so that a refusal below comes from the cut and not from a bad
    // sample.
    ASSERT_EQ(decoder.decodes(good), good.size());
    for_each_cut(good, [&](ByteView cut) {
      EXPECT_FALSE(decoder.decodes(cut));
      // The last entry has to name the outermost decoder. Which of the three reasons it gives
      // depends on where the cut falls, so any of them will do.
      const Errors errors = take_errors();
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back()[0], asn1);
      EXPECT_EQ(errors.back()[1], code(decoder.function));
      EXPECT_TRUE(errors.back()[2] == 4 || errors.back()[2] == 5 || errors.back()[2] == 9)
          << errors.back()[2];
    });
  }
}

TEST(TimeStampRecords, SurviveFlippedBitsAndLeaveTheInput) {
  for (const auto& [reader, der] : good_encodings) {
    const Decoder& decoder = *reader;
    // The result is ignored because some damage still decodes, such as a changed bit in the hash.
    // What counts is that the call returns and passes the pointer check in the adapter.
    for_each_flipped_bit(from_hex(der), [&](ByteView damaged) { decoder.decodes(damaged); });
    take_errors();
  }
}

TEST(TimeStampRecords, NeedALengthAndAnInput) {
  const Bytes good = from_hex(imprint);
  // Zero and a negative length are refused alike, and the caller's pointer stays where it was.
  for (const long length : {0L, -1L}) {
    const uint8_t* in = good.data();
    EXPECT_EQ(d2i_MESSAGE_IMPRINT(nullptr, &in, length), nullptr);
    EXPECT_EQ(in, good.data());
  }
  const uint8_t* none = nullptr;
  EXPECT_EQ(d2i_TST_INFO(nullptr, &none, 10), nullptr);
  const int function = code(Asn1Function::d2i_MESSAGE_IMPRINT);
  // One entry for each of the three refused calls, in the order in which they were made.
  EXPECT_EQ(take_errors(),
            (Errors{{asn1, function, 5}, {asn1, function, 5}, {asn1, code(Asn1Function::d2i_TST_INFO), 5}}));

  // A member's own decoder reports first.
  EXPECT_FALSE(request_decoder.decodes(from_hex(sequence(version_1 + sequence(sha256)))));
  EXPECT_EQ(take_errors(), (Errors{{asn1, function, 4}, {asn1, code(Asn1Function::d2i_TIME_STAMP_REQ), 4}}));
}

TEST(TimeStampRecords, ReadFromReadOnlyMemory) {
  const long page = ::sysconf(_SC_PAGESIZE);
  for (const auto& [decoder, der] : good_encodings) {
    const Bytes good = from_hex(der);
    // Only one page is mapped, so the sample has to fit into it.
    ASSERT_LE(std::ssize(good), page);
    // Mapped writable at first, because the sample has to be copied in before the protection is
    // set.
    void* area = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    // At the end of the page, so that a read past the input faults as well.
    auto* at = static_cast<uint8_t*>(area) + page - good.size();
    std::ranges::copy(good, at);
    ASSERT_EQ(::mprotect(area, page, PROT_READ), 0);
    // A decoder that changed its input, even for a moment, would fault here, which comparing the
    // octets afterwards could not show.
    EXPECT_EQ(decoder->decodes(ByteView{at, good.size()}), good.size()) << der;
    EXPECT_TRUE(std::ranges::equal(ByteView{at, good.size()}, good));
    ::munmap(area, page);
  }
}

}  // namespace
}  // namespace tarnwell
