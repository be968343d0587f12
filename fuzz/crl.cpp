// CRLs come from directories, files and messages in DER or PEM: read one through a context, print it, ask
// for its fields and verify it, by the fixed authority's key and along the path of its issuer in the store,
// then let it stand in the revocation check of a certificate.
#include "fixed.h"
#include "frame/base/memory.h"
#include "fuzz.h"
#include "pki/objects/crl_context.h"
#include "pki/verify/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell;
  const fuzz::Round round;
  const auto& fixed = fuzz::authority();
  const Owned<CRL_CTX> ctx{CRL_CTX_new()};
  if (CRL_CTX_set_buffer(ctx.get(), data, static_cast<int>(size)) != 1 || CRL_CTX_read(ctx.get()) != 1) {
    return 0;
  }
  CRL* crl = CRL_CTX_get_crl(ctx.get());

  for (const Format format : {Format::text, Format::pem, Format::der}) {
    const Owned<BUFFER> encoded{CRL_get(crl, format)};
  }
  for (const int mode : {0, 1}) {
    const Owned<char> issuer{CRL_CTX_get_issuer(ctx.get(), mode)};
    const Owned<char> algorithm{CRL_CTX_get_signature_algorithm(ctx.get(), mode)};
  }
  const Owned<char> this_update{CRL_CTX_get_this_update(ctx.get())};
  const Owned<char> next_update{CRL_CTX_get_next_update(ctx.get())};
  for (const int form : {0, 1, 2}) {
    int length = 0;
    static_cast<void>(CRL_CTX_get_issuer_ex(ctx.get(), nullptr, &length, form));
    static_cast<void>(CRL_CTX_get_next_update_ex(ctx.get(), nullptr, &length, form));
  }

  static_cast<void>(CRL_verify_by_CERT(crl, fixed.authority.get()));
  static_cast<void>(CRL_verify(crl, fixed.store.get(), 0, &fixed.check_time));
  // Given beside the store, it competes with the root's own CRL in the revocation check of the authority.
  const Owned<CERT> authority{CERT_dup(fixed.authority.get())};
  const Stack<CRL> given{{crl}};
  static_cast<void>(_CERT_verify(authority.get(), fixed.store.get(), nullptr, &given, 0, &fixed.check_time));
  return 0;
}
