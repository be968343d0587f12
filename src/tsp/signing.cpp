#include "tsp/signing.h"

#include <algorithm>

#include "frame/encoding/rendering.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "messages/pkcs7/builder.h"
#include "pki/x509/certificate.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

/// Whether the signer's certificate goes into the message on its own: on request, or when the token's
/// certificates are given but do not hold it, so that a verifier finds the signer either way.
bool ships_signer(const TIME_STAMP_TOKEN& token, const X509& signer, CmsFlag flags) {
  if (has(flags, CmsFlag::signer_certificate)) return true;
  if (sk_X509_num(token.certificates.get()) == 0) return false;
  return std::ranges::none_of(
      *token.certificates, [&](const X509* certificate) { return X509_compare(certificate, &signer) == 0; });
}

/// The signedData of id-ct-TSTInfo over the DER (RFC 3161, 2.4.2), with signingCertificateV2 (RFC 5035) in
/// its signed attributes as RFC 3161, 2.4.2 asks; null on failure.
Owned<CMS> signed_message(const TIME_STAMP_TOKEN& token, const CERT& cert, const PKEY& key, CmsFlag flags,
                          ByteView der) {
  Owned<CMS> cms{CMS_new()};
  // The digest asked for is replaced by the one the key's algorithm requires.
  if (!cms || !CMS_set_type(cms.get(), Nid::pkcs7_signed, flags | CmsFlag::signing_certificate) ||
      !CMS_set_content_type(cms.get(), Nid::tst_info) ||
      !CMS_add_signature(cms.get(), &cert, &key, Nid::sha1)) {
    return nullptr;
  }
  if (ships_signer(token, *cert.certificate, flags) && !CMS_add_CERT(cms.get(), &cert)) return nullptr;
  if (token.certificates) {
    for (X509* certificate : *token.certificates) {
      if (!PKCS7_add_certificate(cms->message.get(), certificate)) return nullptr;
    }
  }
  if (!CMS_update(cms.get(), der.data(), static_cast<int>(der.size())) || !CMS_final(cms.get()))
    return nullptr;
  return cms;
}

/// The message read back from its encoding, as a received token is: verification reads a parsed message.
Owned<CMS> parsed(CMS& built) {
  const Owned<BUFFER> encoding{CMS_get(&built, Format::der)};
  Owned<CMS> cms{CMS_new()};
  if (!encoding || !cms || !CMS_update(cms.get(), encoding->data, static_cast<int>(encoding->length)) ||
      CMS_get_type(cms.get()) != Nid::pkcs7_signed) {
    return nullptr;
  }
  return cms;
}

}  // namespace

int TIME_STAMP_TOKEN_sign(TIME_STAMP_TOKEN* token, const CERT* cert, const PKEY* key, CmsFlag flags) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_sign};
  if (token == nullptr || cert == nullptr || !cert->certificate || key == nullptr) {
    return fail(TspReason::missing_parameter);
  }
  if (!token->content) return fail(TspReason::illegal_state);
  if (has(token->flags, TokenFlag::include_tsa) &&
      !TIME_STAMP_TOKEN_set_tsa(token, X509_get_subject_name(cert->certificate.get()))) {
    return fail(Lib::tsp);
  }

  const TST_INFO& info = *token->content;
  if (!info.policy || !info.message_imprint || !info.serial_number) return fail(TspReason::illegal_state);
  if (!info.gen_time && !TIME_STAMP_TOKEN_set_gen_time(token, nullptr)) return fail(Lib::tsp);
  const Owned<BUFFER> der{x2der<TST_INFO>(&info, i2d_TST_INFO)};
  if (!der) return fail(Reason::invalid_parameter);

  const Owned<CMS> built = signed_message(*token, *cert, *key, flags, der->bytes());
  Owned<CMS> message = built ? parsed(*built) : nullptr;
  if (!message) return fail(Reason::out_of_memory);
  token->message = std::move(message);
  return 1;
}

}  // namespace tarnwell
