/*
 * Turns parts of a certificate into text. Each public function hands a lambda to one helper, which
 * rejects a missing certificate, opens the memory stream and decides what the caller gets. The
 * lambdas only write and report success, so the rules for failure and ownership live in one place.
 */
#include "pki/objects/certificate_print.h"

#include <string>

#include "frame/asn1/numbers.h"
#include "frame/encoding/printout.h"
#include "frame/encoding/stream.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "gost/key/print.h"
#include "pki/print/extension.h"

namespace tarnwell {
namespace {

/// What `print` writes into a memory stream, or null with the queue as it was.
BUFFER* printed(const CERT* cert, auto&& print) {
  const ErrorMark mark;
  if (cert != nullptr && cert->certificate) {
    const Owned<BIO> stream = memory_stream();
    // A lambda that stops halfway may already have written text; it goes away with the stream, and
    // the caller gets null instead of part of the output.
    if (print(stream.get(), *cert->certificate)) return buffer_of(*stream).release();
  }
  mark.restore();
  return nullptr;
}

}  // namespace

BUFFER* CERT_print_public_key(const CERT* cert) {
  return printed(cert, [](BIO* stream, const X509& certificate) {
    const X509_ALGOR* algorithm = X509_get_X509_PUBKEY(&certificate)->algor;
    if (!write_text(stream, "Subject Public Key Info:\n" + spaces(4) +
                                "Public Key Algorithm: " + algorithm_text(algorithm) + "\n")) {
      return false;
    }
    const Owned<EVP_PKEY> key{X509_get_pubkey(&certificate)};
    // A key that does not decode still counts as success, since its algorithm is already written;
    // `%4s` of an empty string gives the four spaces of indent.
    if (!key) return write_text(stream, formatted("%4sUnable to load Public Key\n", ""));
    return print_public_key(stream, key.get()) == 1;
  });
}

BUFFER* CERT_print_signature(const CERT* cert) {
  return printed(cert, [](BIO* stream, const X509& certificate) {
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, &certificate);
    return write_text(stream,
                      "Signature Algorithm: " + long_name_or(certificate.cert_info->signature->algorithm) +
                          signature_lines(signature, 4));
  });
}

BUFFER* CERT_print_extensions(const CERT* cert) {
  return printed(cert, [](BIO* stream, const X509& certificate) {
    const STACK_OF(X509_EXTENSION)* extensions = X509_get0_extensions(&certificate);
    const int count = sk_X509_EXTENSION_num(extensions);
    // Tested before the heading is written, so a certificate without extensions leaves the stream
    // empty and still succeeds.
    if (count <= 0) return true;
    if (!write_text(stream, "X509v3 extensions:\n")) return false;
    for (int index = 0; index < count; ++index) {
      if (!X509_EXTENSION_print(stream, sk_X509_EXTENSION_value(extensions, index), 4)) return false;
    }
    return true;
  });
}

}  // namespace tarnwell
