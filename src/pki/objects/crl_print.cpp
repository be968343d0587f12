// The text form of a CRL. libcrypto's printer would look the extensions up in its own registry, which knows
// neither our numbering nor our types, so the layout of `openssl crl -text` is written here afresh.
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

}  // namespace

int X509_CRL_print(BIO* stream, const X509_CRL* list) {
  if (stream == nullptr || list == nullptr || list->crl == nullptr) return 0;
  const X509_CRL_INFO& info = *list->crl;

  if (!write_text(stream, "Certificate Revocation List (CRL):\n        Version " +
                              version_text(info.version) + '\n') ||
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
  return write_text(stream, "    Signature Algorithm: " + algorithm_text(list->sig_alg) +
                                "\n    Signature Value:" + signature_lines(list->signature, 8));
}

}  // namespace tarnwell
