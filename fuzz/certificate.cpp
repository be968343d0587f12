// Certificates come from peers, files, tokens and messages in DER, PEM or bare base64: read one as an
// application does, through a context, then print it, ask for its fields and verify it, by its own key, by
// the fixed authority and along its path to the fixed root, so that what lies behind the reader runs too.
#include <vector>

#include "fixed.h"
#include "frame/base/memory.h"
#include "fuzz.h"
#include "pki/objects/certificate_context.h"
#include "pki/objects/certificate_print.h"
#include "pki/verify/verify.h"

namespace {

/// A copy-out getter asked for its length, then for the bytes.
template <class Getter>
void copy_out(tarnwell::CERT_CTX* ctx, Getter getter, int form) {
  int length = 0;
  if (getter(ctx, nullptr, &length, form) != 1 || length <= 0) return;
  std::vector<unsigned char> area(static_cast<std::size_t>(length));
  static_cast<void>(getter(ctx, area.data(), &length, form));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const fuzz::Round round;
  const auto& fixed = fuzz::authority();
  const Owned<CERT_CTX> ctx{CERT_CTX_new()};
  if (CERT_CTX_set_buffer(ctx.get(), data, static_cast<int>(size)) != 1 || CERT_CTX_read(ctx.get()) != 1) {
    return 0;
  }
  CERT* cert = CERT_CTX_get_cert(ctx.get());

  for (const Format format : {Format::text, Format::pem, Format::der}) {
    const Owned<BUFFER> encoded{CERT_get(cert, format)};
  }
  const Owned<BUFFER> key{CERT_print_public_key(cert)};
  const Owned<BUFFER> signature{CERT_print_signature(cert)};
  const Owned<BUFFER> extensions{CERT_print_extensions(cert)};
  for (const int mode : {0, 1}) {
    const Owned<char> subject{CERT_CTX_get_subject(ctx.get(), mode)};
    const Owned<char> serial{CERT_CTX_get_serial_number(ctx.get(), mode)};
    const Owned<char> algorithm{CERT_CTX_get_pubkey_algorithm(ctx.get(), mode)};
  }
  const Owned<char> not_after{CERT_CTX_get_not_after(ctx.get())};
  for (const int form : {0, 1, 2}) {
    copy_out(ctx.get(), CERT_CTX_get_issuer_ex, form);
    copy_out(ctx.get(), CERT_CTX_get_not_before_ex, form);
    copy_out(ctx.get(), CERT_CTX_get_signature_algorithm_ex, form);
  }
  copy_out(ctx.get(), CERT_CTX_get_serial_number_ex, 3);

  static_cast<void>(CERT_is_self_signed(cert));
  static_cast<void>(CERT_is_private_key_valid(cert));
  static_cast<void>(CERT_verify_by_CERT(cert, fixed.authority.get()));
  static_cast<void>(CERT_verify(cert, fixed.store.get(), 0, &fixed.check_time));
  return 0;
}
