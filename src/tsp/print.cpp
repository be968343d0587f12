// The time-stamp records (RFC 3161, 2.4) as text for people. The layout is fixed so that dumps stay
// comparable: "%4s" and its kin stand for blanks, a leading "%s" for the caller's indent.
#include "tsp/print.h"

#include <cstdint>
#include <optional>
#include <string>

#include "frame/asn1/numbers.h"
#include "frame/asn1/string.h"
#include "frame/encoding/printout.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "frame/time/print.h"
#include "messages/cms/cms.h"
#include "messages/pkcs7/issuer_and_serial.h"
#include "pki/print/extension.h"
#include "tsp/integer.h"

namespace tarnwell {
namespace {

/// PKIStatus (RFC 3161, 2.4.2), by value.
constexpr const char* status_names[] = {"granted", "grantedWithMods",   "rejection",
                                        "waiting", "revocationWarning", "revocationNotification"};

/// The named bits of PKIFailureInfo (RFC 3161, 2.4.2), in the order shown; other bits are not shown.
struct FailureBit {
  // Counted from the most significant bit of the first octet, as ASN.1 numbers named bits: 2 is
  // mask 0x20 of octet 0, and 25 is mask 0x40 of octet 3.
  int bit;
  const char* name;
};
constexpr FailureBit failure_bits[] = {
    {0, "badAlg"},
    {2, "badRequest"},
    {5, "badDataFormat"},
    {14, "timeNotAvailable"},
    {15, "unacceptedPolicy"},
    {16, "unacceptedExtension"},
    {17, "addInfoNotAvailable"},
    {25, "systemFailure"},
};

/// Octets a line of a hashed message.
constexpr size_t octets_per_line = 16;

/// The largest millis or micros of an Accuracy (RFC 3161, 2.4.2).
constexpr int64_t most_parts = 999;

/// "01:00": lower-case pairs between colons.
std::string octet_pairs(ByteView octets) {
  std::string text;
  for (size_t index = 0; index < octets.size(); ++index) {
    // The colon goes before each pair but the first, so none is left at the end; no octets give an
    // empty text.
    text += formatted(index == 0 ? "%02x" : ":%02x", octets[index]);
  }
  return text;
}

/// Any value in full, the same in every build: a version or status is not narrowed to print it.
std::string decimal(const ASN1_INTEGER* integer) { return integer_text(integer, IntegerForm::decimal); }

/// Whether the INTEGER holds exactly `low` to `high`, and which.
std::optional<int64_t> value_within(const ASN1_INTEGER* integer, int64_t low, int64_t high) {
  // ASN1_INTEGER_get_int64 queues an error for a value beyond 64 bits, which here is only the
  // answer "not within"; the scope surrounds it because the printers are to add no entries of
  // their own.
  const LibcryptoErrorScope scope;
  int64_t value = 0;
  // An unreadable, an oversized and an out-of-range value all come out as no value, and the caller
  // cannot tell them apart: status 6 against 0 to 5 is simply unknown.
  if (::ASN1_INTEGER_get_int64(&value, integer) != 1 || value < low || value > high) return std::nullopt;
  return value;
}

/// A part of a second, 0 when absent; none outside 0 to 999, which cannot follow the decimal point.
std::optional<int> second_part(const ASN1_INTEGER* part) {
  // Absent and wrong stay apart: a null part counts as 0 and prints, while 1000 gives no value and
  // makes accuracy_text give up.
  if (part == nullptr) return 0;
  const std::optional<int64_t> value = value_within(part, 0, most_parts);
  if (!value) return std::nullopt;
  // Lossless, since the range check has left only 0 to 999.
  return static_cast<int>(*value);
}

/// Seconds, millis and micros as one decimal number: 1 and 5 read "1.005", micros 7 alone "0.000007".
std::optional<std::string> accuracy_text(const ACCURACY* accuracy) {
  // A null accuracy is handled as one whose three parts are all absent, and ends as "0 sec".
  const std::optional<int> millis = second_part(accuracy != nullptr ? accuracy->millis.get() : nullptr);
  const std::optional<int> micros = second_part(accuracy != nullptr ? accuracy->micros.get() : nullptr);
  if (!millis || !micros) return std::nullopt;
  const ASN1_INTEGER* seconds = accuracy != nullptr ? accuracy->seconds.get() : nullptr;
  // Seconds have no upper bound here, so they go through the full decimal form rather than through
  // an int.
  std::string text = seconds != nullptr ? decimal(seconds) : "0";
  if (*millis != 0 || *micros != 0) {
    // Padding to three digits keeps each part in its decimal place: millis 20 give ".020". With
    // millis 0 and micros 30 the zero millis are still written, for ".000030"; without them the 30
    // would read as millis.
    text += formatted(".%03i", *millis);
    // Zero micros are dropped, so 1 second and 500 millis read "1.500", not "1.500000".
    if (*micros != 0) text += formatted("%03i", *micros);
  }
  // The newline is part of the text, so TST_INFO_print writes none after the accuracy, though it
  // does after the time.
  return text + " sec\n";
}

/// A time that cannot be read shows "Bad time value" and does not end the dump; a failed write does.
bool print_time(BIO* stream, const ASN1_GENERALIZEDTIME* time) {
  if (ASN1_GENERALIZEDTIME_print_ex(stream, time) == 1) return true;
  // A result other than 1 does not say whether the time or the stream was at fault, so the time is
  // read again on its own: if it reads well, the stream must have failed.
  const bool readable = time != nullptr && time->type == V_ASN1_GENERALIZEDTIME && time_text(time);
  return !readable;
}

/// The extensions of a request or a token's content; their heading is never indented further.
bool print_extensions(BIO* stream, const STACK_OF(X509_EXTENSION) * extensions) {
  // libcrypto counts a null stack as -1, so an absent and an empty list both end here, without a
  // heading.
  const int count = sk_X509_EXTENSION_num(extensions);
  if (count <= 0) return true;
  if (!write_text(stream, formatted("%4sX509v3 extensions:\n", ""))) return false;
  for (int index = 0; index < count; ++index) {
    X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions, index);
    // The name that libcrypto's `i2a_ASN1_OBJECT` writes, looked up in our registry, which knows our OIDs.
    const std::string name = long_name_or_oid(::X509_EXTENSION_get_object(extension));
    // An extension that is not critical gets an empty word, so its line ends in a colon and a
    // blank.
    const char* critical = ::X509_EXTENSION_get_critical(extension) != 0 ? "critical" : "";
    if (!write_text(stream, formatted("%8s%s: %s\n", "", name.c_str(), critical))) return false;
    // A zero from the extension printer does not end the dump: the raw value is written instead,
    // 12 blanks in rather than 16, and only a failure of that gives false. ASN1_STRING_print puts
    // dots for octets that cannot be shown.
    if (!X509V3_EXT_print(stream, extension, 16)) {
      const LibcryptoErrorScope scope;
      if (!write_text(stream, formatted("%12s", "")) ||
          ::ASN1_STRING_print(stream, ::X509_EXTENSION_get_data(extension)) != 1) {
        return false;
      }
    }
    if (!write_text(stream, "\n")) return false;
  }
  return true;
}

/// Runs a printer on a file BIO that leaves the file open.
template <class Object, class... Rest>
int print_into(FILE* file, int (*print)(BIO*, Object*, Rest...), Object* object, Rest... rest) {
  // `Rest` is deduced both from the printer's signature and from the arguments passed, so the two
  // must agree exactly: an indent has to be an int, not a long. `Object` is const or not as the
  // printer has it.
  if (file == nullptr || object == nullptr) return 0;
  const Owned<BIO> stream = stream_of(file);
  // If the file could not be wrapped, the pointer is null and the printer's own null check turns
  // that into 0. The BIO is released when `stream` leaves scope, after the printer is done.
  return print(stream.get(), object, rest...);
}

}  // namespace

// Members that are null are skipped, so an imprint still being filled can be printed. A failure
// part-way leaves on the stream what was already written.
int MESSAGE_IMPRINT_print(BIO* stream, const MESSAGE_IMPRINT* imprint, int indent) {
  if (stream == nullptr || imprint == nullptr) return 0;
  const std::string pad = spaces(indent);
  if (!write_text(stream, formatted("%sMessage imprint:\n", pad.c_str()))) return 0;
  if (imprint->hash_algorithm != nullptr) {
    const std::string oid = dotted_oid(imprint->hash_algorithm->algorithm);
    // An algorithm whose OID has no dotted form ends the dump with 0, though the heading is
    // already out.
    if (oid.empty()) return 0;
    if (!write_text(stream, formatted("%s%4sHash algorithm: %s\n", pad.c_str(), "", oid.c_str()))) return 0;
  }
  if (imprint->hashed_message == nullptr) return 1;

  // The usual dump of octets, but with a blank after the last one.
  const ByteView hash = bytes_of(*imprint->hashed_message);
  std::string lines = hex_lines(hash, octets_per_line, static_cast<int>(pad.size()) + 8);
  // The last character is the newline, so position size() - 1 puts the blank before it: "1f\n"
  // becomes "1f \n". An empty hash has no last octet to put a blank after, and on an empty text
  // size() - 1 would wrap around.
  if (!hash.empty()) lines.insert(lines.size() - 1, 1, ' ');
  return write_text(stream, formatted("%s%4sHashed message: ", pad.c_str(), "") + lines) ? 1 : 0;
}

// The line is put together first and goes out in one write. The octets keep the zero that DER puts
// before a set top bit, so 128 reads "00:80" and 256 reads "01:00".
int ASN1_INTEGER_print_bio(BIO* stream, const char* label, const ASN1_INTEGER* integer, int indent) {
  if (stream == nullptr || integer == nullptr) return 0;
  // The octets as DER carries them (X.690, 8.3), which is what a nonce or serial number is compared by.
  const std::string text = formatted("%s%s", spaces(indent).c_str(), label != nullptr ? label : "") +
                           octet_pairs(integer_octets(integer)) + '\n';
  return write_text(stream, text) ? 1 : 0;
}

int ASN1_OBJECT_print(BIO* stream, const char* label, const ASN1_OBJECT* object, int indent) {
  if (stream == nullptr || object == nullptr) return 0;
  const std::string oid = dotted_oid(object);
  // Nothing has been written yet at this point, so an OID without a dotted form leaves no half
  // line behind.
  if (oid.empty()) return 0;
  return write_text(stream,
                    formatted("%s%s%s\n", spaces(indent).c_str(), label != nullptr ? label : "", oid.c_str()))
             ? 1
             : 0;
}

int TIME_STAMP_REQ_print(BIO* stream, const TIME_STAMP_REQ* request) {
  if (stream == nullptr || request == nullptr) return 0;
  if (!write_text(stream, "Time-stamping request:\n")) return 0;
  if (request->version != nullptr &&
      !write_text(stream, formatted("%4sVersion: %s\n", "", decimal(request->version.get()).c_str()))) {
    return 0;
  }
  if (request->message_imprint != nullptr &&
      !MESSAGE_IMPRINT_print(stream, request->message_imprint.get(), 4)) {
    return 0;
  }
  // The helpers answer a null argument with 0, the same as a failed write, so each optional member
  // is tested for null first; without the test a request that has no policy or nonce would end the
  // dump as failed.
  if (request->policy != nullptr && !ASN1_OBJECT_print(stream, "Policy: ", request->policy.get(), 4))
    return 0;
  if (request->nonce != nullptr && !ASN1_INTEGER_print_bio(stream, "Nonce: ", request->nonce.get(), 4))
    return 0;
  // Any non-zero value counts as TRUE, since take_boolean in records.cpp keeps the octet as it was
  // read, say 1 or 255. FALSE, the default, gets no line.
  if (request->cert_req != 0 && !write_text(stream, formatted("%4sCertificate request: TRUE\n", "")))
    return 0;
  return print_extensions(stream, request->extensions.get()) ? 1 : 0;
}

int TST_INFO_print(BIO* stream, const TST_INFO* info, int indent) {
  if (stream == nullptr || info == nullptr) return 0;
  const std::string pad = spaces(indent);
  // There are two ways to the same column: lines written here use `pad` and "%4s", while helpers
  // that indent for themselves are given `inner`. With an indent of 4 both start after 8 blanks.
  const int inner = indent + 4;
  if (!write_text(stream, formatted("%sTST info:\n", pad.c_str()))) return 0;
  if (info->version != nullptr && !write_text(stream, formatted("%s%4sVersion: %s\n", pad.c_str(), "",
                                                                decimal(info->version.get()).c_str()))) {
    return 0;
  }
  if (info->policy != nullptr && !ASN1_OBJECT_print(stream, "Policy: ", info->policy.get(), inner)) return 0;
  if (info->message_imprint != nullptr &&
      !MESSAGE_IMPRINT_print(stream, info->message_imprint.get(), inner)) {
    return 0;
  }
  if (info->serial_number != nullptr &&
      !ASN1_INTEGER_print_bio(stream, "Serial number: ", info->serial_number.get(), inner)) {
    return 0;
  }
  if (!write_text(stream, formatted("%s%4sTime: ", pad.c_str(), "")) ||
      !print_time(stream, info->gen_time.get()) || !write_text(stream, "\n")) {
    return 0;
  }

  if (!write_text(stream, formatted("%s%4sAccuracy: ", pad.c_str(), ""))) return 0;
  // The label is already out when the parts are checked, so millis of 1000 leave a dump that stops
  // after "Accuracy: " and a result of 0.
  const std::optional<std::string> accuracy = accuracy_text(info->accuracy.get());
  if (!accuracy || !write_text(stream, *accuracy)) return 0;

  if (info->ordering != 0 && !write_text(stream, formatted("%s%4sOrdering: TRUE\n", pad.c_str(), "")))
    return 0;
  if (info->nonce != nullptr && !ASN1_INTEGER_print_bio(stream, "Nonce: ", info->nonce.get(), inner))
    return 0;

  // The heading stands in every dump, as the time and the accuracy do; an absent name leaves its line empty.
  if (!write_text(stream, formatted("%s%4sTime-stamping authority:\n", pad.c_str(), ""))) return 0;
  // `d` is a union, so the type has to be tested before directoryName is read. Any other kind of
  // name, such as a DNS name, looks like an absent one: an empty line.
  if (info->tsa != nullptr && info->tsa->type == GEN_DIRNAME &&
      (!write_text(stream, formatted("%s%8sDirName: ", pad.c_str(), "")) ||
       !X509_NAME_print(stream, info->tsa->d.directoryName, 0))) {
    return 0;
  }
  // Ends the DirName line or, when no name was written, is itself the empty line.
  if (!write_text(stream, "\n")) return 0;
  return print_extensions(stream, info->extensions.get()) ? 1 : 0;
}

int PKCS7_SIGNER_INFO_print(BIO* stream, const PKCS7_SIGNER_INFO* signer, int indent) {
  if (stream == nullptr || signer == nullptr) return 0;
  const std::string pad = spaces(indent);
  const int inner = indent + 4;
  if (!write_text(stream, formatted("%sSigner info:\n", pad.c_str()))) return 0;
  if (signer->version != nullptr && !write_text(stream, formatted("%s%4sVersion: %s\n", pad.c_str(), "",
                                                                  decimal(signer->version).c_str()))) {
    return 0;
  }
  // A signer named by his key identifier (RFC 5652, 5.3) has no issuer and serial number to show.
  if (const PKCS7_ISSUER_AND_SERIAL* sid = signer->issuer_and_serial; sid != nullptr) {
    if (!write_text(stream, formatted("%s%4sIssuer: ", pad.c_str(), "")) ||
        !X509_NAME_print(stream, sid->issuer, 0) || !write_text(stream, "\n")) {
      return 0;
    }
    if (sid->serial != nullptr && !ASN1_INTEGER_print_bio(stream, "Serial number: ", sid->serial, inner))
      return 0;
  }
  if (signer->digest_alg != nullptr &&
      !ASN1_OBJECT_print(stream, "Digest algorithm: ", signer->digest_alg->algorithm, inner)) {
    return 0;
  }
  if (signer->digest_enc_alg != nullptr &&
      !ASN1_OBJECT_print(stream, "Public key algorithm: ", signer->digest_enc_alg->algorithm, inner)) {
    return 0;
  }
  return 1;
}

int TIME_STAMP_TOKEN_print(BIO* stream, TIME_STAMP_TOKEN* token, int indent) {
  if (stream == nullptr || token == nullptr) return 0;
  if (!write_text(stream, formatted("%sTime-stamp token:\n", spaces(indent).c_str()))) return 0;
  if (token->content != nullptr && !TST_INFO_print(stream, token->content.get(), indent + 4)) return 0;
  // A token that has content but no message yet is printed as far as it goes and counts as a
  // success.
  if (token->message == nullptr) return 1;
  const int count = CMS_get_signer_info_num(token->message.get());
  for (int index = 0; index < count; ++index) {
    const PKCS7_SIGNER_INFO* signer = CMS_get_signer_info(token->message.get(), index);
    // The index stays below the count, so a null signer is taken as a failure and not as the end
    // of the list.
    if (signer == nullptr || !PKCS7_SIGNER_INFO_print(stream, signer, indent + 4)) return 0;
  }
  return 1;
}

int TIME_STAMP_RESP_print(BIO* stream, TIME_STAMP_RESP* response) {
  if (stream == nullptr || response == nullptr) return 0;
  if (!write_text(stream, "Time-stamping response:\n")) return 0;

  if (const PKI_STATUS_INFO* status = response->status.get(); status != nullptr) {
    if (!write_text(stream, formatted("%4sStatus info:\n", ""))) return 0;
    if (status->status != nullptr) {
      std::string line = formatted("%8sStatus: %s", "", decimal(status->status.get()).c_str());
      // The number is written whatever it is, the name only when there is one: "2 (rejection)",
      // but a bare "7". The upper bound comes from the table's own size, so the index cannot pass
      // its end when names are added.
      if (const std::optional<int64_t> known =
              value_within(status->status.get(), 0, std::ssize(status_names) - 1)) {
        line += formatted(" (%s)", status_names[*known]);
      }
      if (!write_text(stream, line + '\n')) return 0;
    }

    const STACK_OF(ASN1_UTF8STRING)* strings = status->status_strings.get();
    // An absent list counts -1 and an empty one 0; neither gets a heading.
    if (sk_ASN1_UTF8STRING_num(strings) > 0) {
      if (!write_text(stream, formatted("%8sFree text:\n", ""))) return 0;
      for (int index = 0; index < sk_ASN1_UTF8STRING_num(strings); ++index) {
        const ASN1_UTF8STRING* text = sk_ASN1_UTF8STRING_value(strings, index);
        if (!write_text(stream, formatted("%12s", "")) ||
            !BIO_write_asn1_string(stream, text->type, text->data, text->length) ||
            !write_text(stream, "\n")) {
          return 0;
        }
      }
    }

    if (const ASN1_BIT_STRING* bits = status->fail_info.get(); bits != nullptr) {
      std::string line = formatted("%8sFailure info: ", "");
      for (const auto& [bit, name] : failure_bits) {
        // Bits past the end of the string read as 0, so a short BIT STRING needs no length check.
        // Each name brings its own blank: bits 0 and 25 give "badAlg(0) systemFailure(25) ", and
        // with none of the listed bits the label stands alone.
        if (::ASN1_BIT_STRING_get_bit(bits, bit) != 0) line += formatted("%s(%i) ", name, bit);
      }
      if (!write_text(stream, line + '\n')) return 0;
    }
  }

  // The token is taken from `decoded_token`, not from the DER octets in `token`. Without it the
  // dump ends after the status and still gives 1.
  TIME_STAMP_TOKEN* token = response->decoded_token.get();
  if (token != nullptr && token->content != nullptr && !TIME_STAMP_TOKEN_print(stream, token, 4)) return 0;
  return 1;
}

int TIME_STAMP_REQ_print_fp(FILE* file, const TIME_STAMP_REQ* request) {
  return print_into(file, TIME_STAMP_REQ_print, request);
}

int TST_INFO_print_fp(FILE* file, const TST_INFO* info, int indent) {
  return print_into(file, TST_INFO_print, info, indent);
}

int PKCS7_SIGNER_INFO_print_fp(FILE* file, const PKCS7_SIGNER_INFO* signer, int indent) {
  return print_into(file, PKCS7_SIGNER_INFO_print, signer, indent);
}

int TIME_STAMP_TOKEN_print_fp(FILE* file, TIME_STAMP_TOKEN* token, int indent) {
  return print_into(file, TIME_STAMP_TOKEN_print, token, indent);
}

int TIME_STAMP_RESP_print_fp(FILE* file, TIME_STAMP_RESP* response) {
  return print_into(file, TIME_STAMP_RESP_print, response);
}

}  // namespace tarnwell
