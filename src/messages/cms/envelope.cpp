#include "messages/cms/envelope.h"

#include "frame/base/shared.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "messages/cms/algorithms.h"
#include "messages/cms/verify.h"
#include "messages/pkcs7/envelope.h"
#include "messages/pkcs7/streams.h"

namespace tarnwell {
namespace {

/// The variant word of `PKCS7_add_recipient_ex`: legacy wins over pseudo.
int variant_of(CmsFlag flags) {
  if (has(flags, CmsFlag::legacy_recipients)) return 1;
  if (has(flags, CmsFlag::pseudo_recipients)) return 2;
  return 0;
}

/// The content key is encrypted for every recipient when the first content goes in (RFC 5652, 6.3): a
/// recipient added after that would hold no key.
bool content_started(const CMS& cms) {
  const PKCS7_ENVELOPE* envelope = PKCS7_get0_enveloped(cms.message.get());
  return cms.content_stream != nullptr || cms.content_fed || cms.finished ||
         (envelope != nullptr && envelope->enc_data->enc_data != nullptr);
}

bool is_agreement_key(Nid type) { return type == Nid::dsa || type == Nid::ecr3410; }

/// RFC 4490, 5.1: a GOST recipient reads the content under GOST 28147-89; ours gets the paramSet-Z S-box of
/// 413 (RFC 7836), which carries the CryptoPro cipher's identifier, so that every peer reads it.
bool is_gost_transport_key(Nid type) {
  return type == Nid::gost3410_2001 || type == Nid::gost3410_2012_256 || type == Nid::gost3410_2012_512;
}

/// Wipes what an opening left behind: neither its content nor an earlier one may pass for what it opened.
Failed forget_content(CMS& cms, Failed failed) {
  cms.content_stream.reset();
  cms.saved_content.reset();
  return failed;
}

/// The opening shared by `CMS_decrypt` and `CMS_decrypt_and_verify`: the key pair checked before anything
/// is deciphered, then the content read out through the cipher filter.
bool open(CMS* cms, Nid type, const CERT* cert, const PKEY* key, const Failure& fail) {
  if (key == nullptr || !key->key) return fail(Reason::internal_error, Lib::pkcs7);
  if (!parsed_message_is(cms, type, fail)) return false;
  X509* recipient = cert != nullptr ? cert->certificate.get() : nullptr;
  if (cert != nullptr && (recipient == nullptr || X509_check_private_key(recipient, key->key.get()) != 1)) {
    return forget_content(*cms, fail(Lib::pkcs7, Lib::pkcs7));
  }
  cms->content_stream =
      PKCS7_dataDecode(cms->message.get(), key->key.get(), recipient, nullptr, nullptr, nullptr);
  if (!cms->content_stream || !CMS_save_content(cms)) return forget_content(*cms, fail(Lib::pkcs7));
  return true;
}

}  // namespace

int CMS_add_recipient(CMS* cms, const CERT* cert) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_add_recipient};
  if (cms == nullptr || !cms->message || cms->building == 0 || cert == nullptr || !cert->certificate) {
    return fail(Reason::internal_error);
  }
  if (content_started(*cms)) return fail(Reason::internal_error);
  const Owned<EVP_PKEY> public_key{X509_get_pubkey(cert->certificate.get())};
  if (!public_key) return fail(Lib::x509, Lib::pkcs7);
  const int variant = variant_of(cms->flags);
  if (variant == 2 && has(cms->flags, CmsFlag::recipient_ukm) && is_agreement_key(public_key->type)) {
    return fail(Reason::internal_error);
  }

  PKCS7_RECIP_INFO* info = PKCS7_add_recipient_ex(cms->message.get(), cert->certificate.get(), variant);
  if (info == nullptr) return fail(Lib::pkcs7);
  if (is_gost_transport_key(public_key->type) && CMS_set_cipher(cms, Nid::gost28147_iso) != 1) {
    // The recipient goes again: under the cipher chosen before, it might not open the message.
    const PKCS7_ENVELOPE* envelope = PKCS7_get0_enveloped(cms->message.get());
    if (envelope != nullptr && sk_PKCS7_RECIP_INFO_delete_ptr(envelope->recipientinfo, info) != nullptr) {
      PKCS7_RECIP_INFO_free(info);
    }
    return fail(Lib::pkcs7);
  }
  return 1;
}

int CMS_decrypt(CMS* cms, const CERT* cert, const PKEY* key) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_decrypt};
  return open(cms, Nid::pkcs7_enveloped, cert, key, fail) ? 1 : 0;
}

int CMS_decrypt_and_verify(CMS* cms, const CERT* cert, const PKEY* key, X509_STORE* store, int ignore_mask,
                           const tm* check_time) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_decrypt_and_verify};
  if (store == nullptr) return fail(Reason::internal_error, Lib::pkcs7);
  if (!open(cms, Nid::pkcs7_signed_and_enveloped, cert, key, fail)) return 0;
  cms->store.reset(add_reference(store));
  if (CMS_verify_signer_infos(cms, store, ignore_mask, check_time) != 1) return fail(Lib::pkcs7);
  return 1;
}

int CMS_uncompress(CMS* cms) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_uncompress};
  if (cms == nullptr || cms->building != 0 || !cms->input) return fail(Reason::internal_error, Lib::pkcs7);
  if (cms->type == Nid::undef) CMS_get_type(cms);
  if (cms->type != Nid::undef && cms->type != Nid::compressed_data) return fail(Lib::pkcs7, Lib::pkcs7);
  return fail(Pkcs7Reason::bad_pkcs7_type, Lib::pkcs7);
}

}  // namespace tarnwell
