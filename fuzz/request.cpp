// Certification requests come from enrolment pages and files as DER, PEM or base64 in any wrapping: read
// one with the most tolerant reader, print it, encode it in every form and check its signature, with its
// own key and with the fixed authority's.
#include "fixed.h"
#include "fuzz.h"
#include "pki/objects/request_print.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const fuzz::Round round;
  const auto& fixed = fuzz::authority();
  const Owned<PKCS10> request{PKCS10_read(data, static_cast<int>(size))};
  if (!request) return 0;

  for (const Format format : {Format::text, Format::pem, Format::base64, Format::der}) {
    const Owned<BUFFER> encoded{PKCS10_get(request.get(), format)};
  }
  const Owned<BUFFER> key{PKCS10_print_public_key(request.get())};
  const Owned<BUFFER> signature{PKCS10_print_signature(request.get())};

  static_cast<void>(PKCS10_verify_by_PKCS10(request.get(), request.get()));
  static_cast<void>(PKCS10_verify_by_CERT(request.get(), fixed.authority.get()));
  static_cast<void>(CERT_PKCS10_is_pair(fixed.authority.get(), request.get()));
  return 0;
}
