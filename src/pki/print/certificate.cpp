#include "pki/print/certificate.h"

#include <optional>
#include <string>

#include "frame/asn1/numbers.h"
#include "frame/encoding/printout.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/error/report.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "frame/time/print.h"
#include "gost/key/print.h"
#include "pki/print/extension.h"

namespace tarnwell {
namespace {

/// A serial of fewer octets is shown as a number too.
constexpr int shortest_hex_serial = 5;

std::string serial_text(const ASN1_INTEGER* serial) {
  std::string text = "        Serial Number:";
  if (serial != nullptr && serial->length < shortest_hex_serial) {
    return text + ' ' + integer_text(serial, IntegerForm::decimal) + " (" +
           integer_text(serial, IntegerForm::hex_number) + ")\n";
  }
  return text + '\n' + spaces(12) + integer_text(serial, IntegerForm::hex_pairs) + '\n';
}

/// The key's heading, and its printer's text or the reason why there is none.
std::string key_text(const X509& certificate) {
  constexpr int key_indent = 16;
  const ErrorMark mark;
  const Owned<EVP_PKEY> key{X509_get_pubkey(&certificate)};
  if (!key) {
    std::string text = spaces(12) + "Unable to load Public Key\n" + error_report();
    mark.restore();
    return text;
  }

  std::string heading;
  switch (key->type) {
    case Nid::rsa_encryption:
      heading = formatted("RSA Public Key: (%d bit)", EVP_PKEY_bits(key.get()));
      break;
    case Nid::dsa: heading = "DSA Public Key:"; break;
    case Nid::r3410: heading = "R3410 Public Key:"; break;
    case Nid::ecr3410: heading = "ECGOST Public Key:"; break;
    case Nid::gost3410_94:
    case Nid::gost3410_2001:
    case Nid::gost3410_2012_256:
    case Nid::gost3410_2012_512: heading = "Public Key:"; break;
    default: return spaces(12) + "Unknown Public Key:\n";
  }
  const Owned<BIO> memory = memory_stream();
  if (!print_key_values(memory.get(), key.get(), key_indent)) return {};
  return spaces(12) + heading + '\n' + std::string{buffer_of(*memory)->text()};
}

std::optional<std::string> extensions_text(const STACK_OF(X509_EXTENSION) * extensions) {
  if (sk_X509_EXTENSION_num(extensions) <= 0) return std::string{};
  const Owned<BIO> memory = memory_stream();
  if (!write_text(memory.get(), spaces(8) + "X509v3 extensions:\n")) return std::nullopt;
  for (int i = 0; i < sk_X509_EXTENSION_num(extensions); ++i) {
    if (!X509_EXTENSION_print(memory.get(), sk_X509_EXTENSION_value(extensions, i), 12)) return std::nullopt;
  }
  return std::string{buffer_of(*memory)->text()};
}

std::string signature_text(const X509& certificate) {
  const ASN1_BIT_STRING* signature = nullptr;
  const X509_ALGOR* algorithm = nullptr;
  X509_get0_signature(&signature, &algorithm, &certificate);
  return spaces(4) + "Signature Algorithm: " + algorithm_text(algorithm) + signature_lines(signature, 8);
}

/// libcrypto's printer, too, writes this and goes on with the certificate.
std::string time_or_bad(const ASN1_TIME* time) { return time_text(time).value_or("Bad time value"); }

}  // namespace

int X509_print(BIO* stream, const X509* certificate) {
  const Failure fail{Lib::x509, X509Function::X509_print_fp};
  if (stream == nullptr || certificate == nullptr) return fail(Reason::null_parameter);
  const X509_CINF& info = *certificate->cert_info;

  const std::optional<std::string> issuer = name_text(X509_get_issuer_name(certificate));
  const std::optional<std::string> subject = name_text(X509_get_subject_name(certificate));
  const std::optional<std::string> extensions = extensions_text(X509_get0_extensions(certificate));
  const std::string key = key_text(*certificate);
  if (!issuer || !subject || !extensions || key.empty()) return fail(Lib::x509);

  const std::string text =
      "Certificate:\n    Data:\n        Version: " + version_text(info.version) + '\n' +
      serial_text(info.serialNumber) +
      formatted("%8sSignature Algorithm: %s\n", "", algorithm_text(info.signature).c_str()) +
      "        Issuer: " + *issuer +
      "\n        Validity\n            Not Before: " + time_or_bad(X509_get0_notBefore(certificate)) +
      "\n            Not After : " + time_or_bad(X509_get0_notAfter(certificate)) +
      "\n        Subject: " + *subject + "\n        Subject Public Key Info:\n" +
      formatted("%12sPublic Key Algorithm: %s\n", "", algorithm_text(info.key->algor).c_str()) + key +
      *extensions + signature_text(*certificate);
  if (!write_text(stream, text)) return fail(Lib::buf);
  return 1;
}

int X509_print_fp(FILE* file, const X509* certificate) {
  const Owned<BIO> stream = stream_of(file);
  if (!stream) return Failure{Lib::x509, X509Function::X509_print_fp}(Lib::buf);
  return X509_print(stream.get(), certificate);
}

}  // namespace tarnwell
