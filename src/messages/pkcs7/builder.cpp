#include "messages/pkcs7/builder.h"

#include <tuple>
#include <utility>

#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "messages/pkcs7/signer.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

/// The signer list and digest algorithms of the two types that carry signers, or nulls.
struct Signing {
  Stack<PKCS7_SIGNER_INFO>* signers = nullptr;
  STACK_OF(X509_ALGOR) * digests = nullptr;
  PKCS7_CERTIFICATES** certificates = nullptr;
  PKCS7_CRLS** crls = nullptr;
};

Signing signing_of(PKCS7* record) {
  if (PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record)) {
    return {signed_data->signer_info, signed_data->md_algs, &signed_data->cert, &signed_data->crl};
  }
  if (PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(record)) {
    return {both->signer_info, both->md_algs, &both->cert, &both->crl};
  }
  return {};
}

template <class Elements>
typename Elements::List* set_to_change(KeptSet<Elements>*& set) {
  if (set == nullptr) set = new KeptSet<Elements>;
  return list_to_change(*set);
}

bool has_digest(const STACK_OF(X509_ALGOR) * digests, const ASN1_OBJECT* algorithm) {
  for (int index = 0; index < sk_X509_ALGOR_num(digests); ++index) {
    if (::OBJ_cmp(sk_X509_ALGOR_value(digests, index)->algorithm, algorithm) == 0) return true;
  }
  return false;
}

}  // namespace

int PKCS7_add_signer(PKCS7* record, PKCS7_SIGNER_INFO* signer) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_signer};
  if (record == nullptr || signer == nullptr || signer->digest_alg == nullptr) {
    return fail(Reason::null_parameter);
  }
  const Signing signing = signing_of(record);
  if (signing.signers == nullptr) return fail(Pkcs7Reason::wrong_pkcs7_type);
  if (!has_digest(signing.digests, signer->digest_alg->algorithm)) {
    // RFC 5652, 5.1: digestAlgorithms names each digest once, however many signers use it.
    Owned<X509_ALGOR> digest{::X509_ALGOR_dup(signer->digest_alg)};
    if (!digest || ::sk_X509_ALGOR_push(signing.digests, digest.get()) <= 0)
      return fail(Reason::out_of_memory);
    std::ignore = digest.release();  // The set holds it now.
  }
  signing.signers->adopt(Owned<PKCS7_SIGNER_INFO>{signer});
  return 1;
}

PKCS7_SIGNER_INFO* PKCS7_add_signature(PKCS7* record, const X509* certificate, EVP_PKEY* key,
                                       const EVP_MD* digest) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_signer};
  if (record == nullptr || certificate == nullptr || key == nullptr) return fail(Reason::null_parameter);
  if (signing_of(record).signers == nullptr) return fail(Pkcs7Reason::wrong_pkcs7_type);
  Owned<PKCS7_SIGNER_INFO> signer{PKCS7_SIGNER_INFO_new()};
  if (!PKCS7_SIGNER_INFO_set(signer.get(), certificate, key, digest)) return nullptr;
  PKCS7_SIGNER_INFO* added = signer.get();
  if (!PKCS7_add_signer(record, signer.release())) return nullptr;
  return added;
}

int PKCS7_add_certificate(PKCS7* record, X509* certificate) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_certificate};
  if (record == nullptr || certificate == nullptr) return fail(Reason::null_parameter);
  const Signing signing = signing_of(record);
  if (signing.certificates == nullptr) return fail(Pkcs7Reason::wrong_pkcs7_type);
  set_to_change(*signing.certificates)->adopt(Owned<X509>{add_reference(certificate)});
  return 1;
}

int PKCS7_add_crl(PKCS7* record, X509_CRL* crl) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_crl};
  if (record == nullptr || crl == nullptr) return fail(Reason::null_parameter);
  const Signing signing = signing_of(record);
  if (signing.crls == nullptr) return fail(Pkcs7Reason::wrong_pkcs7_type);
  set_to_change(*signing.crls)->adopt(Owned<X509_CRL>{add_reference(crl)});
  return 1;
}

long PKCS7_ctrl(PKCS7* record, Pkcs7Control command, long argument) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_ctrl};
  if (record == nullptr) return fail(Reason::null_parameter).returning(0L);
  if (PKCS7_get0_signed(record) == nullptr) return fail(Pkcs7Reason::wrong_pkcs7_type).returning(0L);
  switch (command) {
    case Pkcs7Control::set_detached: record->detached = argument != 0 ? 1 : 0; return 1;
    case Pkcs7Control::get_detached: return record->detached;
  }
  return fail(Reason::invalid_parameter).returning(0L);
}

int PKCS7_set_content(PKCS7* record, PKCS7* content) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_set_content};
  if (record == nullptr || content == nullptr) return fail(Reason::null_parameter);
  if (PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record)) {
    PKCS7_free(std::exchange(signed_data->contents, add_reference(content)));
    return 1;
  }
  if (PKCS7_DIGEST* digested = PKCS7_get0_digested(record)) {
    PKCS7_free(std::exchange(digested->contents, add_reference(content)));
    return 1;
  }
  if (PKCS7_ENVELOPE* enveloped = PKCS7_get0_enveloped(record)) {
    ASN1_OBJECT* type = ::OBJ_dup(PKCS7_written_type(content));
    if (type == nullptr) return fail(Reason::out_of_memory);
    ::ASN1_OBJECT_free(std::exchange(enveloped->enc_data->content_type, type));
    if (PKCS7_get0_signed(content) != nullptr && has(record->flags, CmsFlag::signed_content_version_2) &&
        ::ASN1_INTEGER_set(enveloped->version, 2) != 1) {
      return fail(Reason::out_of_memory);
    }
    return 1;
  }
  return fail(Pkcs7Reason::unsupported_content_type);
}

X509* X509_find_by_issuer_and_serial(const Stack<X509>* certificates, const X509_NAME* issuer,
                                     const ASN1_INTEGER* serial) {
  if (certificates == nullptr || issuer == nullptr || serial == nullptr) return nullptr;
  for (X509* certificate : *certificates) {
    if (X509_issuer_and_serial_cmp(certificate, issuer, serial) == 0) return certificate;
  }
  return nullptr;
}

}  // namespace tarnwell
