/*
 * Tests the text dumps of time-stamping records. Small builders make each record, and a table
 * pairs a closure that prints it with the return value and text expected of it. Three tests run
 * the whole table: into memory to compare the text, into a stream that takes nothing, and into
 * streams that fill up at each possible byte. Further tests print a response made by the openssl
 * command, pass null arguments, and write through the FILE forms. The table is built anew on each
 * call, so no test sees records that another has used.
 */
#include "tsp/print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "frame/asn1/string.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "messages/pkcs7/issuer_and_serial.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/scratch.h"
#include "tsp/response.h"
#include "tsp/support/openssl_tsa.h"

namespace tarnwell {
namespace {

// The records are filled field by field, so that each printer is seen alone, whatever the setters do.

constexpr const char* sha1_oid = "1.3.14.3.2.26";

/// Octets 00 to 13: twenty, as a SHA-1 hash has.
Bytes twenty_octets() {
  // The ascending values make a lost, repeated or swapped octet visible in the dump, and twenty of
  // them need a second line after the first sixteen.
  Bytes octets(20);
  for (size_t index = 0; index < octets.size(); ++index) octets[index] = static_cast<uint8_t>(index);
  return octets;
}

// The hash octets stand eight columns deeper than their imprint, so these twelve blanks fit an
// imprint printed at indent 4, be it alone, in a request, or in a TST_INFO at indent 0. The full
// line ends in a colon because more octets follow, while the last octet is followed by a blank.
constexpr const char* twenty_lines = "            00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:\n"
                                     "            10:11:12:13 \n";

// Takes 64 bits so that values beyond the 32-bit range, such as the status 2^32 below, reach the
// record whole.
Owned<ASN1_INTEGER> integer(int64_t value) {
  Owned<ASN1_INTEGER> made{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set_int64(made.get(), value);
  return made;
}

// X509_ALGOR_set0 takes over the object, hence the release(); freeing it here as well would free
// it twice. V_ASN1_UNDEF leaves the parameters absent.
Owned<X509_ALGOR> algorithm(const char* oid) {
  Owned<X509_ALGOR> made{::X509_ALGOR_new()};
  ::X509_ALGOR_set0(made.get(), OBJ_txt2obj(oid).release(), V_ASN1_UNDEF, nullptr);
  return made;
}

// Shared rather than singly owned, because the closures in the table hold the record and have to
// be copyable.
Shared<MESSAGE_IMPRINT> sha1_imprint() {
  Shared<MESSAGE_IMPRINT> imprint{Owned<MESSAGE_IMPRINT>{MESSAGE_IMPRINT_new()}};
  imprint->hash_algorithm = algorithm(sha1_oid);
  imprint->hashed_message = make_asn1_string(V_ASN1_OCTET_STRING, twenty_octets());
  return imprint;
}

/// O=Tarnwell, then CN=`common_name`.
Owned<X509_NAME> name(const char* common_name) {
  // Length -1 reads the text up to its terminator, location -1 appends, and set 0 gives the entry
  // an RDN of its own. The order of the two calls is therefore the order in the dump: "O=Tarnwell,
  // CN=...".
  Owned<X509_NAME> made{::X509_NAME_new()};
  ::X509_NAME_add_entry_by_txt(made.get(), "O", MBSTRING_ASC, reinterpret_cast<const uint8_t*>("Tarnwell"),
                               -1, -1, 0);
  ::X509_NAME_add_entry_by_txt(made.get(), "CN", MBSTRING_ASC, reinterpret_cast<const uint8_t*>(common_name),
                               -1, -1, 0);
  return made;
}

/// basicConstraints CA:TRUE, critical, which the registry prints, and 1.2.3.4, which nothing registers.
Owned<STACK_OF(X509_EXTENSION)> two_extensions() {
  Owned<STACK_OF(X509_EXTENSION)> extensions{sk_X509_EXTENSION_new_null()};
  // X509_EXTENSION_create_by_OBJ copies the object and the data, so both temporaries may go at the
  // end of the call. The stack takes over the new extension and frees it with the list.
  const auto add = [&](const char* oid, const Bytes& value, int critical) {
    const Owned<ASN1_STRING> data = make_asn1_string(V_ASN1_OCTET_STRING, value);
    sk_X509_EXTENSION_push(extensions.get(), ::X509_EXTENSION_create_by_OBJ(nullptr, OBJ_txt2obj(oid).get(),
                                                                            critical, data.get()));
  };
  add("2.5.29.19", from_hex("30030101ff"), 1);
  // With no printer known for this OID, the two octets come out as they are, as the text "Hi".
  add("1.2.3.4", Bytes{'H', 'i'}, 0);
  return extensions;
}

// The heading stands at column 4 whatever indent the enclosing record is given, so this one text
// serves content printed at indent 0 and at indent 4.
constexpr const char* two_extensions_text = "    X509v3 extensions:\n"
                                            "        X509v3 Basic Constraints: critical\n"
                                            "                CA:TRUE\n"
                                            "        1.2.3.4: \n"
                                            "            Hi\n";

// The dump follows the printer's order and not that of these assignments. In a request the imprint
// comes before the policy; in a TST_INFO the policy comes first.
Owned<TIME_STAMP_REQ> full_request() {
  Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  request->version = integer(1);
  request->message_imprint = sha1_imprint();
  request->policy = OBJ_txt2obj("1.2.3.4.1");
  request->nonce = integer(0x100);
  // An ASN1_BOOLEAN holds TRUE as 255, the octet ff of DER, which the dump shows as "TRUE".
  request->cert_req = 255;
  request->extensions = two_extensions();
  return request;
}

/// Every field, with a serial number and nonce whose DER octets differ from libcrypto's magnitudes.
Shared<TST_INFO> full_content() {
  Shared<TST_INFO> info{Owned<TST_INFO>{TST_INFO_new()}};
  info->version = integer(1);
  info->policy = OBJ_txt2obj("1.2.3.4.1");
  info->message_imprint = sha1_imprint();
  // INTEGERs are two's complement in DER: -128 is the single octet 80, while 128 in the nonce
  // below needs a leading 00, since 80 alone would read as negative. The dump shows "80" for one
  // and "00:80" for the other.
  info->serial_number = integer(-128);
  info->gen_time = make_asn1_string(V_ASN1_GENERALIZEDTIME, bytes_of("20240101120000.123Z"));
  // One second and 5 millis without micros read as "1.005 sec": the millis are padded to three
  // digits, and no digits for micros are added.
  info->accuracy.reset(ACCURACY_new());
  info->accuracy->seconds = integer(1);
  info->accuracy->millis = integer(5);
  info->ordering = 255;
  info->nonce = integer(128);
  // GENERAL_NAME_set0_value takes over the name it is given, so the name is released into it and
  // is freed along with the GENERAL_NAME.
  info->tsa.reset(::GENERAL_NAME_new());
  ::GENERAL_NAME_set0_value(info->tsa.get(), GEN_DIRNAME, name("Tarnwell TSA").release());
  info->extensions = two_extensions();
  return info;
}

// The pieces are pointers and not literals, so they can't be joined by the compiler; starting from
// a std::string makes the + operators work. The imprint stands at indent 4 here, as the shared
// octet lines require.
const std::string full_content_text = std::string{"TST info:\n"
                                                  "    Version: 1\n"
                                                  "    Policy: 1.2.3.4.1\n"
                                                  "    Message imprint:\n"
                                                  "        Hash algorithm: 1.3.14.3.2.26\n"
                                                  "        Hashed message: \n"} +
                                      twenty_lines +
                                      "    Serial number: 80\n"
                                      "    Time: Jan  1 12:00:00.123 2024 GMT\n"
                                      "    Accuracy: 1.005 sec\n"
                                      "    Ordering: TRUE\n"
                                      "    Nonce: 00:80\n"
                                      "    Time-stamping authority:\n"
                                      "        DirName: O=Tarnwell, CN=Tarnwell TSA\n" +
                                      two_extensions_text;

/// Only what the printer cannot do without, a time, and an accuracy of the millis and micros given.
Shared<TST_INFO> least_content(int64_t millis, int64_t micros) {
  Shared<TST_INFO> info{Owned<TST_INFO>{TST_INFO_new()}};
  // A content without version gets no version line, so the texts expected of this record go
  // straight from the heading to the time.
  info->version.reset();
  info->gen_time = make_asn1_string(V_ASN1_GENERALIZEDTIME, bytes_of("20240101120000Z"));
  info->accuracy.reset(ACCURACY_new());
  // Zero leaves the field absent instead of storing a zero. With (0, 7) the seconds and millis are
  // missing and count as zero, which gives "0.000007"; with (0, 0) the accuracy is present but
  // empty and reads as "0 sec".
  if (millis != 0) info->accuracy->millis = integer(millis);
  if (micros != 0) info->accuracy->micros = integer(micros);
  return info;
}

// The members of this record are raw pointers that a new record has already filled. Each old value
// is freed before it is replaced, or it would leak, and each new one is released into the record,
// which frees it from then on.
Owned<PKCS7_SIGNER_INFO> signer() {
  Owned<PKCS7_SIGNER_INFO> made{PKCS7_SIGNER_INFO_new()};
  ::ASN1_INTEGER_set(made->version, 1);
  // A new signer is named by issuer and serial number, both empty.
  ::X509_NAME_free(made->issuer_and_serial->issuer);
  made->issuer_and_serial->issuer = name("Tarnwell TSA Root").release();
  ::ASN1_INTEGER_set(made->issuer_and_serial->serial, 0x2a);
  ::X509_ALGOR_free(made->digest_alg);
  made->digest_alg = algorithm("1.2.643.7.1.1.2.2").release();
  ::X509_ALGOR_free(made->digest_enc_alg);
  made->digest_enc_alg = algorithm("1.2.643.7.1.1.1.1").release();
  return made;
}

// Laid out for indent 4: the heading at column 4, the fields at column 8. Whoever compares against
// this text has to print the signer with that indent.
constexpr const char* signer_text = "    Signer info:\n"
                                    "        Version: 1\n"
                                    "        Issuer: O=Tarnwell, CN=Tarnwell TSA Root\n"
                                    "        Serial number: 2a\n"
                                    "        Digest algorithm: 1.2.643.7.1.1.2.2\n"
                                    "        Public key algorithm: 1.2.643.7.1.1.1.1\n";

Owned<TIME_STAMP_RESP> response_of(int64_t status) {
  Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_new()};
  response->status->status = integer(status);
  return response;
}

// The list is made with the first text. A response that never gets one keeps no list at all, and
// its dump has no "Free text:" heading. The stack takes over each string, hence the release().
void add_text(TIME_STAMP_RESP& response, const char* text) {
  auto& strings = response.status->status_strings;
  if (!strings) strings.reset(sk_ASN1_UTF8STRING_new_null());
  sk_ASN1_UTF8STRING_push(strings.get(), make_asn1_string(V_ASN1_UTF8STRING, bytes_of(text)).release());
}

using Printer = std::function<int(BIO*)>;

// Result and text are compared together, so a printer that fails is also held to the exact text it
// wrote before it stopped.
struct Printed {
  int result;
  std::string text;
  bool operator==(const Printed&) const = default;
};

// googletest finds this operator by argument-dependent lookup and uses it in failure messages;
// without it a mismatch would be shown as raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Printed& printed) {
  return out << printed.result << " \"" << printed.text << '"';
}

// Each call prints into a stream of its own, so no text is left over from an earlier case. The
// text is copied into a string before the stream is freed on return.
Printed printed_by(const Printer& print) {
  const Owned<BIO> stream = memory_stream();
  const int result = print(stream.get());
  return {result, std::string{buffer_of(*stream)->text()}};
}

// `print` is called many times for one case, hundreds of times when the stream is filled byte by
// byte, so it must give the same output on each call and leave its record unchanged.
struct Case {
  const char* what;
  Printer print;
  Printed expected;
};

/// A printer of the record, which the closure keeps alive, so that it may print more than once.
template <class Record, class Object, class... Rest>
Printer printing(Record record, int (*print)(BIO*, Object*, Rest...), Rest... rest) {
  // Record and Object are deduced apart, so a printer may take a pointer to const while the record
  // is mutable. Rest is deduced from the printer and from the arguments, and both must agree
  // exactly: an indent has to be an int. It is empty for the request and response printers, which
  // take no indent.
  return [record = std::move(record), print, rest...](BIO* out) { return print(out, record.get(), rest...); };
}

/// The record after `change`.
template <class Record>
Record changed(
    Record record,
    const std::function<void(std::remove_reference_t<decltype(*std::declval<Record>())>&)>& change) {
  // The parameter type of `change` is computed from Record and takes no part in deduction, which
  // lets callers pass a plain lambda. The edit reaches the object behind the pointer, so a record
  // shared with others would change for them too; the callers pass a freshly built one.
  change(*record);
  return record;
}

// std::function requires a callable that can be copied, and the closures made by printing() hold
// their record. A shared pointer can be copied with them, so singly owned records pass through
// here first.
template <class T>
std::shared_ptr<T> kept(Owned<T> record) {
  return std::shared_ptr<T>{std::move(record)};
}

// An empty pointer is allowed and gives a token without content. No message is attached either, so
// these tokens have no signer info to show.
Shared<TIME_STAMP_TOKEN> token_of(Shared<TST_INFO> content) {
  Shared<TIME_STAMP_TOKEN> token{Owned<TIME_STAMP_TOKEN>{TIME_STAMP_TOKEN_new()}};
  token->content = std::move(content);
  return token;
}

// Starts from a new bit string each time, so bits set earlier don't remain.
// ASN1_BIT_STRING_set_bit lengthens the string as needed, so the bits may come in any order.
void set_bits(TIME_STAMP_RESP& response, std::initializer_list<int> bits) {
  response.status->fail_info.reset(::ASN1_BIT_STRING_new());
  for (const int bit : bits) ::ASN1_BIT_STRING_set_bit(response.status->fail_info.get(), bit, 1);
}

std::vector<Case> cases() {
  std::vector<Case> all;
  // A `result` of 0 marks a case that has to fail partway; its `text` is then what was written up
  // to that point.
  const auto add = [&](const char* what, Printer print, int result, std::string text) {
    all.push_back({what, std::move(print), {result, std::move(text)}});
  };

  add("a 20-byte hash on two lines, the last octet followed by a blank",
      printing(sha1_imprint(), MESSAGE_IMPRINT_print, 4), 1,
      std::string{"    Message imprint:\n"
                  "        Hash algorithm: 1.3.14.3.2.26\n"
                  "        Hashed message: \n"} +
          twenty_lines);
  add("an empty hash leaves its line without octets",
      printing(changed(sha1_imprint(),
                       [](MESSAGE_IMPRINT& imprint) {
                         // A hash that is present but has no octets keeps its label line. The case
                         // further down, where the hash is null, loses that line as well.
                         imprint.hashed_message = make_asn1_string(V_ASN1_OCTET_STRING, Bytes{});
                       }),
               MESSAGE_IMPRINT_print, 2),
      1, "  Message imprint:\n      Hash algorithm: 1.3.14.3.2.26\n      Hashed message: \n");
  add("sixteen octets fill one line, the last followed by a blank",
      printing(changed(sha1_imprint(),
                       [](MESSAGE_IMPRINT& imprint) {
                         // Sixteen is the boundary: the line is full, yet nothing follows, so it
                         // must end in a blank and not in a colon, and no empty second line may
                         // appear.
                         Bytes sixteen = twenty_octets();
                         sixteen.resize(16);
                         imprint.hashed_message = make_asn1_string(V_ASN1_OCTET_STRING, sixteen);
                       }),
               MESSAGE_IMPRINT_print, 0),
      1,
      "Message imprint:\n    Hash algorithm: 1.3.14.3.2.26\n    Hashed message: \n"
      "        00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f \n");
  add("an imprint without hash stops after its algorithm",
      printing(changed(sha1_imprint(), [](MESSAGE_IMPRINT& imprint) { imprint.hashed_message.reset(); }),
               MESSAGE_IMPRINT_print, 0),
      1, "Message imprint:\n    Hash algorithm: 1.3.14.3.2.26\n");
  // -128 fits one octet, 256 - 128 = 128 = 80. -129 doesn't, and takes two: 65536 - 129 = 65407 =
  // ff 7f. The magnitude of -129 would be 81, so a printer that showed magnitudes would be caught
  // here.
  add(
      "INTEGERs as DER octets, not as magnitudes or their complements: 01 00, 80 for -128, ff 7f for -129, "
      "00 80 for 128, 00 for zero",
      [values = std::vector<std::shared_ptr<ASN1_INTEGER>>{integer(0x100), integer(-128), integer(-129),
                                                           integer(128), integer(0)}](BIO* out) {
        // The && chain stops at the first failure and makes the closure return 0, as the tests
        // with failing streams need. A null label and an empty one both print the value alone, and
        // the indent goes before the label.
        return ASN1_INTEGER_print_bio(out, "Nonce: ", values[0].get(), 2) &&
               ASN1_INTEGER_print_bio(out, nullptr, values[1].get(), 0) &&
               ASN1_INTEGER_print_bio(out, "", values[2].get(), 0) &&
               ASN1_INTEGER_print_bio(out, "", values[3].get(), 0) &&
               ASN1_INTEGER_print_bio(out, "Zero: ", values[4].get(), 0);
      },
      1, "  Nonce: 01:00\n80\nff:7f\n00:80\nZero: 00\n");

  add("a request with nonce 01 00 and extensions", printing(kept(full_request()), TIME_STAMP_REQ_print), 1,
      std::string{"Time-stamping request:\n"
                  "    Version: 1\n"
                  "    Message imprint:\n"
                  "        Hash algorithm: 1.3.14.3.2.26\n"
                  "        Hashed message: \n"} +
          twenty_lines +
          "    Policy: 1.2.3.4.1\n"
          "    Nonce: 01:00\n"
          "    Certificate request: TRUE\n" +
          two_extensions_text);
  // The list exists but holds nothing, which must look the same as no list. The version line comes
  // from the new record itself, which starts with version 1.
  add("a request with an empty extension list shows no heading",
      printing(
          changed(kept(Owned<TIME_STAMP_REQ>{TIME_STAMP_REQ_new()}),
                  [](TIME_STAMP_REQ& request) { request.extensions.reset(sk_X509_EXTENSION_new_null()); }),
          TIME_STAMP_REQ_print),
      1, "Time-stamping request:\n    Version: 1\n");

  add("content with every field, accuracy 1.005 sec", printing(full_content(), TST_INFO_print, 0), 1,
      full_content_text);
  // Seven micros need all six decimals: 000 for the absent millis, then 007.
  add("content at indent 4, accuracy 0.000007 sec; the extension heading is not shifted",
      printing(changed(least_content(0, 7),
                       [](TST_INFO& info) {
                         info.version = integer(1);
                         info.extensions = two_extensions();
                       }),
               TST_INFO_print, 4),
      1,
      std::string{"    TST info:\n"
                  "        Version: 1\n"
                  "        Time: Jan  1 12:00:00 2024 GMT\n"
                  "        Accuracy: 0.000007 sec\n"
                  "        Time-stamping authority:\n"
                  "\n"} +
          two_extensions_text);
  add("no accuracy reads as 0 sec; an authority that is no directory name shows its heading and an empty "
      "line, as an absent one does",
      printing(changed(least_content(0, 0),
                       [](TST_INFO& info) {
                         info.accuracy.reset();
                         info.tsa.reset(::GENERAL_NAME_new());
                         ::GENERAL_NAME_set0_value(
                             info.tsa.get(), GEN_DNS,
                             make_asn1_string(V_ASN1_IA5STRING, bytes_of("tsa.example")).release());
                       }),
               TST_INFO_print, 0),
      1,
      "TST info:\n"
      "    Time: Jan  1 12:00:00 2024 GMT\n"
      "    Accuracy: 0 sec\n"
      "    Time-stamping authority:\n"
      "\n");
  // Three decimals hold at most 999, so 1000 is the first value that has no place after the point.
  // The printer returns 0, but what it wrote before, label included, stays in the stream.
  add("millis 1000 stops after the accuracy label", printing(least_content(1000, 0), TST_INFO_print, 0), 0,
      "TST info:\n    Time: Jan  1 12:00:00 2024 GMT\n    Accuracy: ");
  add("micros 1000 as well", printing(least_content(0, 1000), TST_INFO_print, 0), 0,
      "TST info:\n    Time: Jan  1 12:00:00 2024 GMT\n    Accuracy: ");
  add("a negative millis cannot follow the decimal point either",
      printing(least_content(-5, 0), TST_INFO_print, 0), 0,
      "TST info:\n    Time: Jan  1 12:00:00 2024 GMT\n    Accuracy: ");
  // Four digits are no GeneralizedTime, so "Bad time value" stands in for the time and the result
  // is still 1. The same case must return 0 once the stream refuses a write, so an unreadable time
  // and a failed write have to be told apart.
  add("a time that cannot be read does not end the dump",
      printing(changed(least_content(0, 0),
                       [](TST_INFO& info) {
                         info.gen_time = make_asn1_string(V_ASN1_GENERALIZEDTIME, bytes_of("2024"));
                       }),
               TST_INFO_print, 0),
      1, "TST info:\n    Time: Bad time value\n    Accuracy: 0 sec\n    Time-stamping authority:\n\n");

  add("a signer info", printing(kept(signer()), PKCS7_SIGNER_INFO_print, 4), 1, signer_text);
  add("a signer named by his key identifier has no issuer to show",
      printing(changed(kept(signer()),
                       [](PKCS7_SIGNER_INFO& record) {
                         ::ASN1_INTEGER_set(record.version, 3);
                         // The pointer is set to null after the free; otherwise the record would
                         // free the same name and serial number again when it is destroyed.
                         PKCS7_ISSUER_AND_SERIAL_free(record.issuer_and_serial);
                         record.issuer_and_serial = nullptr;
                         record.subject_key_id = make_asn1_string(V_ASN1_OCTET_STRING, Bytes{1, 2}).release();
                       }),
               PKCS7_SIGNER_INFO_print, 0),
      1,
      "Signer info:\n"
      "    Version: 3\n"
      "    Digest algorithm: 1.2.643.7.1.1.2.2\n"
      "    Public key algorithm: 1.2.643.7.1.1.1.1\n");

  add("a token without content or message: its header alone",
      printing(token_of(Shared<TST_INFO>{}), TIME_STAMP_TOKEN_print, 2), 1, "  Time-stamp token:\n");
  add("a token's content at indent + 4", printing(token_of(least_content(5, 0)), TIME_STAMP_TOKEN_print, 0),
      1,
      "Time-stamp token:\n"
      "    TST info:\n"
      "        Time: Jan  1 12:00:00 2024 GMT\n"
      "        Accuracy: 0.005 sec\n"
      "        Time-stamping authority:\n"
      "\n");

  add("status 7 has no name", printing(kept(response_of(7)), TIME_STAMP_RESP_print), 1,
      "Time-stamping response:\n    Status info:\n        Status: 7\n");
  // The low 32 bits of 2^32 are all zero, so a status cut to 32 bits would print as "0 (granted)".
  // The full number has no name and stands alone.
  add("status 2^32 is not narrowed into granted",
      printing(kept(response_of(int64_t{1} << 32)), TIME_STAMP_RESP_print), 1,
      "Time-stamping response:\n    Status info:\n        Status: 4294967296\n");
  add("free text, and of failure bits 1 and 5 only badDataFormat(5)",
      printing(changed(kept(response_of(2)),
                       [](TIME_STAMP_RESP& response) {
                         add_text(response, "bad imprint");
                         add_text(response, "unknown hash");
                         set_bits(response, {1, 5});
                       }),
               TIME_STAMP_RESP_print),
      1,
      "Time-stamping response:\n"
      "    Status info:\n"
      "        Status: 2 (rejection)\n"
      "        Free text:\n"
      "            bad imprint\n"
      "            unknown hash\n"
      "        Failure info: badDataFormat(5) \n");
  add("every named failure bit, in the table's order",
      printing(changed(kept(response_of(5)),
                       [](TIME_STAMP_RESP& response) {
                         // The bits are given out of order to show that the output follows the
                         // table and not the calls. Bit 26 is set as well but has no name, so it
                         // leaves no trace in the text.
                         set_bits(response, {25, 17, 16, 15, 14, 5, 2, 0, 26});
                       }),
               TIME_STAMP_RESP_print),
      1,
      "Time-stamping response:\n"
      "    Status info:\n"
      "        Status: 5 (revocationNotification)\n"
      "        Failure info: badAlg(0) badRequest(2) badDataFormat(5) timeNotAvailable(14) "
      "unacceptedPolicy(15) unacceptedExtension(16) addInfoNotAvailable(17) systemFailure(25) \n");
  add("a granted response prints its token at indent 4",
      printing(
          changed(kept(response_of(0)),
                  [](TIME_STAMP_RESP& response) { response.decoded_token = token_of(least_content(0, 0)); }),
          TIME_STAMP_RESP_print),
      1,
      "Time-stamping response:\n"
      "    Status info:\n"
      "        Status: 0 (granted)\n"
      "    Time-stamp token:\n"
      "        TST info:\n"
      "            Time: Jan  1 12:00:00 2024 GMT\n"
      "            Accuracy: 0 sec\n"
      "            Time-stamping authority:\n"
      "\n");
  // Printed by itself such a token still shows its header, as a case above has it; within a
  // response even the header is left out.
  add("a decoded token without content is not printed",
      printing(
          changed(kept(response_of(1)),
                  [](TIME_STAMP_RESP& response) { response.decoded_token = token_of(Shared<TST_INFO>{}); }),
          TIME_STAMP_RESP_print),
      1, "Time-stamping response:\n    Status info:\n        Status: 1 (grantedWithMods)\n");
  return all;
}

TEST(TspPrint, WritesTheLayoutOfEachRecord) {
  for (const Case& each : cases()) EXPECT_EQ(printed_by(each.print), each.expected) << each.what;
}

// A stream that takes no byte: every printer must notice, wherever its first write is.
TEST(TspPrint, FailsWhenAWriteFails) {
  // BIO_new_mem_buf makes a read-only stream over the given memory without copying it, so each
  // write to it fails. Cases already expected to return 0 are run as well and must still return 0.
  static constexpr char nothing[] = "";
  for (const Case& each : cases()) {
    const Owned<BIO> refusing{::BIO_new_mem_buf(nothing, 0)};
    EXPECT_EQ(each.print(refusing.get()), 0) << each.what;
  }
}

/// A stream that takes `room` bytes and refuses every write after, as a full disk does.
class FillingStream {
 public:
  // The stream keeps a pointer to room_, through which write() counts down, so the object must
  // stay where it was built. room_ is declared before stream_ and therefore outlives it. BIO_write
  // serves only a stream marked as initialised.
  explicit FillingStream(size_t room) : room_{room} {
    ::BIO_set_data(stream_.get(), &room_);
    ::BIO_set_init(stream_.get(), 1);
  }
  BIO* get() const { return stream_.get(); }

 private:
  // A write is taken whole or not at all, and a refused one leaves the room as it was: with 3
  // bytes left, 5 are refused but 2 are still taken after that. A printer that overlooked the
  // refusal could go on and return 1, which is what the test looks for.
  static int write(BIO* stream, const char* /*data*/, int length) {
    auto& room = *static_cast<size_t*>(::BIO_get_data(stream));
    if (static_cast<size_t>(length) > room) return -1;
    room -= static_cast<size_t>(length);
    return length;
  }
  static BIO_METHOD* method() {
    // Made once and kept for the life of the process, because each BIO points to its method table
    // for as long as it exists.
    static BIO_METHOD* const made = [] {
      BIO_METHOD* kind = ::BIO_meth_new(::BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "filling");
      ::BIO_meth_set_write(kind, write);
      return kind;
    }();
    return made;
  }

  size_t room_;
  Owned<BIO> stream_{::BIO_new(method())};
};

// Every write is checked, not only the first: the stream fills at each point of the text in turn.
TEST(TspPrint, FailsWhenALaterWriteFails) {
  for (const Case& each : cases()) {
    // These cases return 0 however much room there is, so they can't show whether a failed write
    // was noticed.
    if (each.expected.result == 0) continue;
    // Each room is short of the full text by at least one byte, so some write must fail. For
    // "Time-stamping request:\n    Version: 1\n", 38 bytes long, rooms 0 to 37 must give 0 and
    // only 38 gives 1.
    for (size_t room = 0; room < each.expected.text.size(); ++room) {
      const FillingStream stream{room};
      EXPECT_EQ(each.print(stream.get()), 0) << each.what << ", room " << room;
    }
    // Room for exactly the expected text: a printer that wrote one byte more would fail here.
    const FillingStream enough{each.expected.text.size()};
    EXPECT_EQ(each.print(enough.get()), 1) << each.what;
  }
}

/// "0a:ff".
std::string pairs(ByteView octets) {
  std::string text;
  for (const uint8_t octet : octets) text += (text.empty() ? "" : ":") + to_hex(ByteView{&octet, 1});
  return text;
}

/// The rest of the line that follows `label` in `text`; empty when there is none.
std::string after(const std::string& text, const std::string& label) {
  // The first occurrence counts. When no line break follows, npos - from is still larger than what
  // is left, and substr returns everything to the end.
  const size_t start = text.find(label);
  if (start == std::string::npos) return {};
  const size_t from = start + label.size();
  return text.substr(from, text.find('\n', from) - from);
}

// A response of `openssl ts -reply`, decoded with its token: the content with its time to the millisecond
// and the authority's name, and the signer info that the command wrote. The values come from the command: the
// time as its own printer shows it, the nonce of its query, the hash from `openssl dgst`.
TEST(TspPrint, ShowsAResponseOfOpensslTs) {
  const OpensslTsa tsa{OpensslTsa::Kind::gost};
  const std::string data = "Tarnwell prints a time stamp of this.";
  const Bytes query = tsa.query(bytes_of(data));
  const Bytes reply = tsa.reply(query);
  const Owned<TIME_STAMP_RESP> response{TIME_STAMP_RESP_decode(reply.data(), std::ssize(reply))};
  ASSERT_TRUE(response);

  // If the command's output lacked this label, the time would be empty and the comparison below
  // would fail.
  const std::string time = after(tsa.text_of_reply(reply), "Time stamp: ");
  const Bytes hash = ask_gost_engine("dgst", "-md_gost12_256 -binary", bytes_of(data));
  // The expected text splits the hash into its first and last sixteen octets, which cover it
  // without gap or overlap only at a length of 32.
  ASSERT_EQ(hash.size(), 32U);
  // Each level adds four columns: token at 4, content at 8, imprint at 12, and the hash octets
  // eight further, at 20. The accuracy shows six decimals, three for millis and three for micros:
  // 500 and 100. Names keep the order of their entries, here CN before O, the reverse of the names
  // built above.
  const std::string expected = "Time-stamping response:\n"
                               "    Status info:\n"
                               "        Status: 0 (granted)\n"
                               "    Time-stamp token:\n"
                               "        TST info:\n"
                               "            Version: 1\n"
                               "            Policy: 1.2.3.4.1\n"
                               "            Message imprint:\n"
                               "                Hash algorithm: 1.2.643.7.1.1.2.2\n"
                               "                Hashed message: \n"
                               "                    " +
                               pairs(ByteView{hash}.first(16)) + ":\n                    " +
                               pairs(ByteView{hash}.last(16)) +
                               " \n"
                               "            Serial number: 01\n"
                               "            Time: " +
                               time +
                               "\n"
                               "            Accuracy: 1.500100 sec\n"
                               "            Ordering: TRUE\n"
                               "            Nonce: " +
                               pairs(nonce_of_query(query)) +
                               "\n"
                               "            Time-stamping authority:\n"
                               "                DirName: CN=Tarnwell TSA, O=Tarnwell\n"
                               "        Signer info:\n"
                               "            Version: 1\n"
                               "            Issuer: CN=Tarnwell TSA Root, O=Tarnwell\n"
                               "            Serial number: 2a\n"
                               "            Digest algorithm: 1.2.643.7.1.1.2.2\n"
                               "            Public key algorithm: 1.2.643.7.1.1.1.1\n";
  EXPECT_EQ(printed_by([&](BIO* out) { return TIME_STAMP_RESP_print(out, response.get()); }),
            (Printed{1, expected}));

  // Without its content the token shows its header and its signer infos alone.
  TIME_STAMP_TOKEN& token = *response->decoded_token;
  // The signer info does not hang on the content, so it is still printed, now at indent 4 because
  // the token itself is printed at indent 0.
  token.content.reset();
  EXPECT_EQ(printed_by([&](BIO* out) { return TIME_STAMP_TOKEN_print(out, &token, 0); }),
            (Printed{1, "Time-stamp token:\n"
                        "    Signer info:\n"
                        "        Version: 1\n"
                        "        Issuer: CN=Tarnwell TSA Root, O=Tarnwell\n"
                        "        Serial number: 2a\n"
                        "        Digest algorithm: 1.2.643.7.1.1.2.2\n"
                        "        Public key algorithm: 1.2.643.7.1.1.1.1\n"}));
}

TEST(TspPrint, RefusesNullArguments) {
  const Owned<BIO> stream = memory_stream();
  BIO* out = stream.get();
  // The records passed next to a null stream are built by the same helpers as in the table, so a 0
  // below can be put down to the null argument and not to the record.
  const Owned<TIME_STAMP_REQ> request = full_request();
  const Shared<TST_INFO> info = full_content();
  const Owned<TIME_STAMP_RESP> response = response_of(0);
  const Owned<PKCS7_SIGNER_INFO> record = signer();
  const Owned<ASN1_INTEGER> value = integer(1);
  const Owned<ASN1_OBJECT> object = OBJ_txt2obj(sha1_oid);
  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};

  EXPECT_EQ(TIME_STAMP_REQ_print(out, nullptr), 0);
  EXPECT_EQ(TIME_STAMP_REQ_print(nullptr, request.get()), 0);
  EXPECT_EQ(TST_INFO_print(out, nullptr, 0), 0);
  EXPECT_EQ(TST_INFO_print(nullptr, info.get(), 0), 0);
  EXPECT_EQ(PKCS7_SIGNER_INFO_print(out, nullptr, 0), 0);
  EXPECT_EQ(PKCS7_SIGNER_INFO_print(nullptr, record.get(), 0), 0);
  EXPECT_EQ(TIME_STAMP_TOKEN_print(out, nullptr, 0), 0);
  EXPECT_EQ(TIME_STAMP_TOKEN_print(nullptr, token.get(), 0), 0);
  EXPECT_EQ(TIME_STAMP_RESP_print(out, nullptr), 0);
  EXPECT_EQ(TIME_STAMP_RESP_print(nullptr, response.get()), 0);
  EXPECT_EQ(MESSAGE_IMPRINT_print(out, nullptr, 0), 0);
  EXPECT_EQ(ASN1_INTEGER_print_bio(out, "Nonce: ", nullptr, 0), 0);
  EXPECT_EQ(ASN1_INTEGER_print_bio(nullptr, "Nonce: ", value.get(), 0), 0);
  EXPECT_EQ(ASN1_OBJECT_print(out, "Policy: ", nullptr, 0), 0);
  EXPECT_EQ(ASN1_OBJECT_print(nullptr, "Policy: ", object.get(), 0), 0);
  // Nothing was written by any of the refused calls, not even a label such as "Nonce: ", so the
  // arguments are checked before the first write.
  EXPECT_EQ(buffer_of(*stream)->text(), "");

  EXPECT_EQ(TIME_STAMP_REQ_print_fp(nullptr, request.get()), 0);
  EXPECT_EQ(TST_INFO_print_fp(stdout, nullptr, 0), 0);
  EXPECT_EQ(PKCS7_SIGNER_INFO_print_fp(nullptr, record.get(), 0), 0);
  EXPECT_EQ(TIME_STAMP_TOKEN_print_fp(stdout, nullptr, 0), 0);
  EXPECT_EQ(TIME_STAMP_RESP_print_fp(nullptr, response.get()), 0);
}

// The file forms write the same text into a file that they leave open.
TEST(TspPrint, FileFormsWriteIntoTheOpenFile) {
  const ScratchDirectory scratch;
  const std::string path = scratch / "dump.txt";
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);

  const Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  request->version = integer(1);
  const Shared<TST_INFO> info = least_content(0, 7);
  const Owned<PKCS7_SIGNER_INFO> record = signer();
  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
  const Owned<TIME_STAMP_RESP> response = response_of(7);

  // All five write into the same open file, so the order of these calls is the order of the
  // expected text. The signer gets indent 4 because signer_text is laid out for it.
  EXPECT_EQ(TIME_STAMP_REQ_print_fp(file, request.get()), 1);
  EXPECT_EQ(TST_INFO_print_fp(file, info.get(), 0), 1);
  EXPECT_EQ(PKCS7_SIGNER_INFO_print_fp(file, record.get(), 4), 1);
  EXPECT_EQ(TIME_STAMP_TOKEN_print_fp(file, token.get(), 0), 1);
  EXPECT_EQ(TIME_STAMP_RESP_print_fp(file, response.get()), 1);
  // Still open: the last write goes in after the printers have let the file go.
  EXPECT_EQ(std::fputs("end\n", file), 1);
  // Closing flushes what stdio still buffers, so it has to come before the file is read back.
  ASSERT_EQ(std::fclose(file), 0);

  EXPECT_EQ(content_of(path), std::string{"Time-stamping request:\n"
                                          "    Version: 1\n"
                                          "TST info:\n"
                                          "    Time: Jan  1 12:00:00 2024 GMT\n"
                                          "    Accuracy: 0.000007 sec\n"
                                          "    Time-stamping authority:\n"
                                          "\n"} +
                                  signer_text +
                                  "Time-stamp token:\n"
                                  "Time-stamping response:\n"
                                  "    Status info:\n"
                                  "        Status: 7\n"
                                  "end\n");
}

}  // namespace
}  // namespace tarnwell
