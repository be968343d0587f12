// The text form of a CRL. libcrypto's printer would look the extensions up in its own registry, which knows
// neither our numbering nor our types, so the layout of `openssl crl -text` is written here afresh.
#include <cinttypes>
#include <string>

#include "frame/asn1/numbers.h"
#include "frame/encoding/printout.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "frame/time/print.h"
#include "pki/objects/crl.h"
#include "pki/print/extension.h"

namespace tarnwell {
namespace {

/// "2 (0x1)": the version and the value that stands for it, in 64 bits whatever the build; a value that does
/// not fit is shown as it is.
std::string version_text(const ASN1_INTEGER* version) {
  const LibcryptoErrorScope scope;
  int64_t value = 0;
  if (version != nullptr &&
      (::ASN1_INTEGER_get_int64(&value, version) != 1 || value < 0 || value == INT64_MAX)) {
    return "(" + integer_text(version, IntegerForm::hex_number) + ")\n";
  }
  return formatted("%" PRId64 " (0x%" PRIx64 ")\n", value + 1, static_cast<uint64_t>(value));
}

/// A heading at indent 8 and the extensions under it, as libcrypto lays out a CRL's and an entry's.
bool print_extensions(BIO* stream, const char* heading, const STACK_OF(X509_EXTENSION) * extensions) {
  const int count = sk_X509_EXTENSION_num(extensions);
  if (count <= 0) return true;
  if (!write_text(stream, formatted("%8s%s:\n", "", heading))) return false;
  for (int index = 0; index < count; ++index) {
    if (!X509_EXTENSION_print(stream, sk_X509_EXTENSION_value(extensions, index), 12)) return false;
  }
  return true;
}

/// The time, or "Bad time value": a bad time does not end the printout.
bool print_time(BIO* stream, const char* label, const ASN1_TIME* time) {
  if (!write_text(stream, label)) return false;
  if (time == nullptr) return write_text(stream, "NONE\n");
  ASN1_TIME_print(stream, time);
  return write_text(stream, "\n");
}

bool print_entry(BIO* stream, const X509_REVOKED& entry) {
  return write_text(stream, "    Serial Number: ") && BIO_print_ASN1_INTEGER(stream, entry.serialNumber) &&
         write_text(stream, "\n") && print_time(stream, "        Revocation Date: ", entry.revocationDate) &&
         print_extensions(stream, "CRL entry extensions", entry.extensions);
}

/// Eighteen bytes a line, each line indented by 8.
bool print_signature(BIO* stream, const X509_ALGOR* algorithm, const ASN1_BIT_STRING* signature) {
  std::string text = "    Signature Algorithm: " + algorithm_text(algorithm) + "\n    Signature Value:";
  const int length = signature == nullptr ? 0 : ::ASN1_STRING_length(signature);
  const uint8_t* bytes = signature == nullptr ? nullptr : ::ASN1_STRING_get0_data(signature);
  for (int index = 0; index < length; ++index) {
    if (index % 18 == 0) text += "\n        ";
    text += formatted("%02x%s", bytes[index], index + 1 == length ? "" : ":");
  }
  return write_text(stream, text + "\n");
}

}  // namespace

int X509_CRL_print(BIO* stream, const X509_CRL* list) {
  if (stream == nullptr || list == nullptr || list->crl == nullptr) return 0;
  const X509_CRL_INFO& info = *list->crl;

  if (!write_text(stream,
                  "Certificate Revocation List (CRL):\n        Version " + version_text(info.version)) ||
      !write_text(stream,
                  "        Signature Algorithm: " + algorithm_text(info.sig_alg) + "\n        Issuer: ") ||
      !X509_NAME_print(stream, info.issuer, 0) || !write_text(stream, "\n") ||
      !print_time(stream, "        Last Update: ", info.lastUpdate) ||
      !print_time(stream, "        Next Update: ", info.nextUpdate) ||
      !print_extensions(stream, "CRL extensions", info.extensions)) {
    return 0;
  }

  const Stack<X509_REVOKED>* entries = X509_CRL_get_REVOKED(list);
  if (!write_text(stream, sk_X509_REVOKED_num(entries) > 0 ? "Revoked Certificates:\n"
                                                           : "No Revoked Certificates.\n")) {
    return 0;
  }
  for (int index = 0; index < sk_X509_REVOKED_num(entries); ++index) {
    if (!print_entry(stream, *sk_X509_REVOKED_value(entries, index))) return 0;
  }
  return print_signature(stream, list->sig_alg, list->signature);
}

}  // namespace tarnwell
