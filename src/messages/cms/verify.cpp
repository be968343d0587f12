#include "messages/cms/verify.h"

#include <algorithm>

#include "frame/base/shared.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "gost/evp/names.h"
#include "messages/pkcs7/attributes.h"
#include "messages/pkcs7/builder.h"
#include "messages/pkcs7/streams.h"
#include "pki/store/methods.h"
#include "pki/verify/error.h"
#include "pki/verify/verify.h"

namespace tarnwell {
namespace {

constexpr ErrorText cms_verify_texts[] = {TARNWELL_CMS_VERIFY_CODES(TARNWELL_ERROR_TEXT)};

/// Countersignatures are unsigned, so anyone may nest them (RFC 5652, 11.4): deeper ones are not examined.
constexpr int most_nested_countersignatures = 32;

/// One run of verification: the message, where its certificates are looked for, and how deep it lies in the
/// countersignatures of another.
struct Run {
  CMS& cms;
  X509_STORE* store;
  int ignore_mask;
  const tm* check_time;
  int depth;
};

int verify_at(const Run& run);
int verify_signers(const Run& run);

int add_error(CMS_SIGNATURE& signature, CmsVerifyCode code) {
  // The examination records every problem; the caller's mask is for the certificate path alone.
  return CMS_SIGNATURE_add_verify_error(&signature, static_cast<int>(code), 0);
}

const Stack<X509>* certificates_of(const PKCS7& record) {
  const PKCS7_CERTIFICATES* certificates = nullptr;
  if (const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(&record)) certificates = signed_data->cert;
  if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record)) certificates = both->cert;
  return certificates == nullptr ? nullptr : certificates->list;
}

const Stack<PKCS7_SIGNER_INFO>* signers_of(const PKCS7& record) {
  if (const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(&record)) return signed_data->signer_info;
  if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record)) return both->signer_info;
  return nullptr;
}

/// The signer's certificate, in the message unless the flags forbid it, else the first the store gives for
/// its issuer and serial number; a reference of the caller's, or null.
Owned<X509> signer_certificate(const Run& run, const PKCS7_ISSUER_AND_SERIAL& names) {
  if (!has(run.cms.flags, CmsFlag::no_message_certificates)) {
    if (X509* found =
            X509_find_by_issuer_and_serial(certificates_of(*run.cms.message), names.issuer, names.serial)) {
      return Owned<X509>{add_reference(found)};
    }
  }
  if (run.store == nullptr) return nullptr;
  X509_STORE_CTX context;
  X509_STORE_CTX_init(&context, run.store, nullptr, nullptr);
  const Owned<Stack<X509>> found{
      X509_STORE_cert_by_issuer_serial(&context, names.issuer, names.serial, nullptr)};
  X509_STORE_CTX_cleanup(&context);
  if (!found || found->items.empty()) return nullptr;
  return Owned<X509>{add_reference(found->items.front())};
}

/// Whether the ESS identifier names the signer by issuer and serial (RFC 5035, 4): its serial number, and
/// one directoryName of its issuer names when it has any.
bool names_signer(const ISSUER_SERIAL& names, const CMS_SIGNATURE& signature) {
  if (::ASN1_INTEGER_cmp(names.serialNumber, signature.serial_number.get()) != 0) return false;
  const int count = sk_GENERAL_NAME_num(names.issuer);
  if (count <= 0) return true;
  for (int index = 0; index < count; ++index) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.issuer, index);
    if (name->type == GEN_DIRNAME &&
        ::X509_NAME_cmp(name->d.directoryName, signature.issuer_name.get()) == 0) {
      return true;
    }
  }
  return false;
}

/// The hash of an ESS identifier: its own algorithm, else the default of its attribute. signingCertificateV2
/// defaults to SHA-256 (RFC 5035, 3), yet writers that put a SHA-1 hash there and leave the algorithm out
/// exist; a 20-byte certHash can only be that.
const EVP_MD* hash_of(const ESS_CERT_ID& id, bool version_2) {
  if (id.hashAlgorithm != nullptr) return EVP_get_digestbyobj(id.hashAlgorithm->algorithm);
  const bool sha1 = !version_2 || ::ASN1_STRING_length(id.certHash) == 20;
  return EVP_get_digestbynid(sha1 ? Nid::sha1 : Nid::sha256);
}

/// Our GOST digest records give their bytes REVERSED; certHash holds them in the standard order.
bool reversed_by_record(Nid digest) {
  return digest == Nid::gost3411_94 || digest == Nid::gost3411_2012_256 || digest == Nid::gost3411_2012_512;
}

/// Step of the ESS binding (RFC 5035, 5.4): false when the countersignatures need not be looked at.
bool check_signing_certificate(CMS_SIGNATURE& signature, const PKCS7_SIGNER_INFO& signer,
                               const X509& certificate) {
  const bool version_2 = static_cast<bool>(PKCS7_get_signed_attribute(&signer, Nid::signing_certificate_v2));
  if (!version_2 && !PKCS7_get_signed_attribute(&signer, Nid::signing_certificate)) return true;
  // An attribute that does not decode binds nothing, and must not pass for an absent one.
  const Owned<SIGNING_CERT> binding{PKCS7_get_signing_cert(&signer)};
  if (!binding) return add_error(signature, CmsVerifyCode::invalid_signing_certificate), true;
  const ESS_CERT_ID* id = sk_ESS_CERT_ID_value(binding->certs.get(), 0);
  if (id == nullptr || id->certHash == nullptr)
    return add_error(signature, CmsVerifyCode::internal_error), true;
  if (id->issuerSerial != nullptr && !names_signer(*id->issuerSerial, signature)) {
    add_error(signature, CmsVerifyCode::invalid_signing_certificate);
  }

  const EVP_MD* digest = hash_of(*id, version_2);
  if (digest == nullptr) return add_error(signature, CmsVerifyCode::internal_error), true;
  const Owned<BUFFER> hash{X509_get_digest(&certificate, digest)};
  if (!hash) return add_error(signature, CmsVerifyCode::internal_error), true;
  if (reversed_by_record(digest->type)) std::ranges::reverse(hash->mutable_bytes());
  const ByteView expected =
      bytes_at(::ASN1_STRING_get0_data(id->certHash), ::ASN1_STRING_length(id->certHash));
  if (!std::ranges::equal(hash->bytes(), expected)) {
    add_error(signature, CmsVerifyCode::invalid_signing_certificate);
    return false;
  }
  return true;
}

/// The countersignatures of the signer as a detached signedData over its signature value (RFC 5652, 11.4),
/// verified by the same store; their records become the signature's countersignatures.
bool verify_countersignatures(const Run& run, CMS_SIGNATURE& signature, const PKCS7_SIGNER_INFO& signer) {
  Owned<Stack<PKCS7_SIGNER_INFO>> counters{PKCS7_get_counter_signatures(&signer)};
  if (sk_PKCS7_SIGNER_INFO_num(counters.get()) == 0) return true;
  if (run.depth >= most_nested_countersignatures) return false;

  // Built and read back, so that the countersigners are verified as any parsed message is.
  const Owned<CMS> frame{CMS_new()};
  if (!frame || !CMS_set_type(frame.get(), Nid::pkcs7_signed, CmsFlag::no_content)) return false;
  const Owned<BUFFER> der{CMS_get(frame.get(), Format::der)};
  const Owned<CMS> counter{CMS_new()};
  if (!der || !counter || !CMS_update(counter.get(), der->data, der->length) ||
      CMS_get_type(counter.get()) != Nid::pkcs7_signed) {
    return false;
  }
  const Owned<BUFFER> value{PKCS7_get_signature_value(&signer)};
  if (!value || !CMS_update_detached(counter.get(), value->data, value->length)) return false;
  while (sk_PKCS7_SIGNER_INFO_num(counters.get()) > 0) {
    Owned<PKCS7_SIGNER_INFO> countersigner{sk_PKCS7_SIGNER_INFO_shift(counters.get())};
    if (!PKCS7_add_signer(counter->message.get(), countersigner.get())) return false;
    static_cast<void>(countersigner.release());
  }
  if (!verify_at(Run{*counter, run.store, run.ignore_mask, run.check_time, run.depth + 1})) return false;
  signature.countersignatures = std::move(counter->signatures);
  return true;
}

/// Steps of one signer after its identification; an error 3 ends the examination where it arises.
void examine(const Run& run, CMS_SIGNATURE& signature, PKCS7_SIGNER_INFO& signer, X509& certificate) {
  CMS& cms = run.cms;
  signature.certificate.reset(CERT_split(&certificate, 0));
  if (!signature.certificate) return static_cast<void>(add_error(signature, CmsVerifyCode::internal_error));
  CERT& cert = *signature.certificate;
  _CERT_verify(&cert, cms.store.get(),
               has(cms.flags, CmsFlag::no_message_certificates) ? nullptr : cms.certificates.get(),
               has(cms.flags, CmsFlag::no_message_crls) ? nullptr : cms.crls.get(), run.ignore_mask,
               run.check_time);
  signature.certificate_status = cert.validity;
  if (signature.certificate_status != 1) add_error(signature, CmsVerifyCode::certificate_signature_failure);

  // Error 6 leaves the signature to this check, which tells it apart from a bad certificate.
  signature.signature_status =
      PKCS7_signatureVerify(cms.content_stream.get(), cms.message.get(), &signer, &certificate) == 1 ? 1 : 0;

  if (!check_signing_certificate(signature, signer, certificate)) return;
  if (!verify_countersignatures(run, signature, signer)) add_error(signature, CmsVerifyCode::internal_error);
}

/// A new record of the signer, examined as far as the signer can be.
Owned<CMS_SIGNATURE> signature_of(const Run& run, PKCS7_SIGNER_INFO& signer) {
  Owned<CMS_SIGNATURE> signature{CMS_SIGNATURE_new()};
  if (!signature) return nullptr;
  if (!record_signer(*signature, signer)) add_error(*signature, CmsVerifyCode::internal_error);
  // Nothing finds a certificate by key id here: the signer stays unexamined.
  if (signer.subject_key_id != nullptr) return signature;
  const PKCS7_ISSUER_AND_SERIAL* names = signer.issuer_and_serial;
  if (names == nullptr || CMS_set_issuer_and_serial(*signature, names->issuer, names->serial) != 1) {
    add_error(*signature, CmsVerifyCode::internal_error);
    return signature;
  }
  const Owned<X509> certificate = signer_certificate(run, *names);
  if (certificate) examine(run, *signature, signer, *certificate);
  return signature;
}

int verify_signers(const Run& run) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_verify};
  CMS& cms = run.cms;
  cms.signatures.reset();
  const Stack<PKCS7_SIGNER_INFO>* signers = cms.message ? signers_of(*cms.message) : nullptr;
  if (signers == nullptr) return fail(Reason::internal_error, Reason::out_of_memory);

  Owned<Stack<CMS_SIGNATURE>> made{sk_CMS_SIGNATURE_new_null()};
  for (PKCS7_SIGNER_INFO* signer : *signers) {
    // What the examination of a signer pushes is in its record; the queue is left as it was found.
    const ErrorMark mark;
    Owned<CMS_SIGNATURE> signature = signature_of(run, *signer);
    if (!signature) return fail(Reason::out_of_memory, Reason::out_of_memory);
    made->adopt(std::move(signature));
    mark.restore();
  }
  cms.signatures = std::move(made);
  return 1;
}

int verify_at(const Run& run) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_verify};
  CMS& cms = run.cms;
  if (!cms.input || run.store == nullptr) return fail(Reason::internal_error, Reason::out_of_memory);
  if (cms.type == Nid::undef) CMS_get_type(&cms);
  if (cms.type != Nid::pkcs7_signed || !cms.message)
    return fail(Reason::out_of_memory, Reason::out_of_memory);
  if (cms.detached != 0 && !cms.detached_data) return fail(Reason::out_of_memory, Reason::out_of_memory);

  cms.store.reset(add_reference(run.store));
  cms.content_stream =
      PKCS7_dataInit(cms.message.get(), cms.detached != 0 ? cms.detached_data.get() : nullptr);
  if (!cms.content_stream || !CMS_save_content(&cms)) {
    return fail(Reason::out_of_memory, Reason::out_of_memory);
  }
  if (!verify_signers(run)) return fail(Reason::out_of_memory);
  return 1;
}

}  // namespace

int CMS_verify(CMS* cms, X509_STORE* store, int ignore_mask, const tm* check_time) {
  if (cms == nullptr) {
    const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_verify};
    return fail(Reason::internal_error, Reason::out_of_memory);
  }
  return verify_at(Run{*cms, store, ignore_mask, check_time, 0});
}

int CMS_verify_signer_infos(CMS* cms, X509_STORE* store, int ignore_mask, const tm* check_time) {
  if (cms == nullptr) {
    const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_verify};
    return fail(Reason::internal_error, Reason::out_of_memory);
  }
  return verify_signers(Run{*cms, store, ignore_mask, check_time, 0});
}

int CMS_SIGNATURE_add_verify_error(CMS_SIGNATURE* signature, int code, int ignore_mask) {
  if (signature == nullptr) return 0;
  if (add_verify_error(signature->errors, code, ignore_mask, CMS_verify_error_string)) {
    signature->signature_status = 0;
  }
  return 1;
}

const char* CMS_verify_error_string(long code) { return code_text<cms_verify_texts>(code); }

X509_STORE* CMS_create_store(const CMS* cms) {
  if (cms == nullptr) return nullptr;
  Owned<X509_STORE> store{X509_STORE_new()};
  if (!store) return nullptr;
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "cms", 0);
  if (lookup == nullptr) return store.release();
  for (const CERT* cert : cms->certificates ? *cms->certificates : Stack<CERT>{}) {
    X509_LOOKUP_add_cert(lookup, cert->certificate.get());
  }
  for (const CRL* crl : cms->crls ? *cms->crls : Stack<CRL>{}) X509_LOOKUP_add_crl(lookup, crl->crl.get());
  return store.release();
}

}  // namespace tarnwell
