#include "pki/verify/verify.h"

#include <vector>

#include "frame/error/mark.h"
#include "pki/verify/chain.h"

namespace tarnwell {
namespace {

/// The freshest of the CRLs that the store has for the certificate's issuer, split, or null; a CRL that does
/// not split is not shown, and leaves no entry.
Owned<CRL> freshest_crl(X509_STORE_CTX& context, const X509& certificate) {
  const Owned<Stack<X509_CRL>> crls{X509_STORE_crl_by_issuer_keyid(&context, &certificate, nullptr, nullptr)};
  X509_CRL* freshest = X509_CRL_get_freshest(crls.get(), nullptr);
  if (freshest == nullptr) return nullptr;
  const ErrorMark mark;
  Owned<CRL> crl{CRL_split(freshest)};
  if (!crl) mark.restore();
  return crl;
}

}  // namespace

int CERT_get_cert_path(CERT* cert, X509_STORE* store, const CMS* /*cms*/) {
  if (cert == nullptr) return 0;
  cert->issuer_certificate.reset();
  cert->issuer_crl.reset();
  if (store == nullptr || !cert->certificate) return 0;

  X509_STORE_CTX context;
  X509_STORE_CTX_init(&context, store, cert->certificate.get(), nullptr);
  std::vector<X509*> met;
  CERT* link = cert;
  for (int depth = 0;; ++depth) {
    X509& certificate = *link->certificate;
    link->depth = depth;
    link->issuer_crl = freshest_crl(context, certificate);
    met.push_back(&certificate);
    if (is_self_issued(certificate)) return 1;
    if (depth >= context.depth) return 0;

    const Owned<X509> issuer = first_store_candidate(context, X509_get_issuer_name(&certificate),
                                                     X509_get0_extensions(&certificate));
    if (!issuer || is_on_path(met, issuer.get())) return 0;
    link->issuer_certificate.reset(CERT_split(issuer.get(), -1));
    if (!link->issuer_certificate) return 0;
    link = link->issuer_certificate.get();
  }
}

int CRL_get_cert_path(CRL* crl, X509_STORE* store, const CMS* cms) {
  if (crl == nullptr) return 0;
  crl->issuer_certificate.reset();
  if (store == nullptr || !crl->crl) return 0;

  X509_STORE_CTX context;
  X509_STORE_CTX_init(&context, store, nullptr, nullptr);
  const X509_CRL* list = crl->crl.get();
  const Owned<X509> issuer =
      first_store_candidate(context, X509_CRL_get_issuer(list), X509_CRL_get0_extensions(list));
  if (!issuer) return 0;
  Owned<CERT> issuer_cert{CERT_split(issuer.get(), -1)};
  if (!issuer_cert || CERT_get_cert_path(issuer_cert.get(), store, cms) != 1) return 0;
  crl->issuer_certificate = std::move(issuer_cert);
  return 1;
}

}  // namespace tarnwell
