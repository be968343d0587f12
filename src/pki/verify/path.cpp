#include "pki/verify/verify.h"

#include <vector>

#include "frame/error/mark.h"
#include "pki/upcalls.h"
#include "pki/verify/chain.h"

namespace tarnwell {
namespace {

/// The store, and the message's certificates and CRLs after it, searched as one.
class Searches {
 public:
  Searches(X509_STORE* store, const CMS* cms)
      : message_store_{cms == nullptr ? nullptr : CMS_create_store(cms)} {
    X509_STORE_CTX_init(&store_, store, nullptr, nullptr);
    if (message_store_) X509_STORE_CTX_init(&message_, message_store_.get(), nullptr, nullptr);
  }
  Searches(const Searches&) = delete;
  Searches& operator=(const Searches&) = delete;
  ~Searches() {
    X509_STORE_CTX_cleanup(&store_);
    if (message_store_) X509_STORE_CTX_cleanup(&message_);
  }

  int depth_limit() const { return store_.depth; }

  /// The first candidate issuer of the store, else of the message.
  Owned<X509> issuer(const X509_NAME* name, const STACK_OF(X509_EXTENSION) * extensions) {
    Owned<X509> found = first_store_candidate(store_, name, extensions);
    if (!found && message_store_) found = first_store_candidate(message_, name, extensions);
    return found;
  }

  /// The freshest of the CRLs of the certificate's issuer, those of the store and then the message's, split,
  /// or null; a CRL that does not split is not shown, and leaves no entry.
  Owned<CRL> freshest_crl(const X509& certificate) {
    Owned<Stack<X509_CRL>> crls{X509_STORE_crl_by_issuer_keyid(&store_, &certificate, nullptr, nullptr)};
    if (message_store_) {
      // A search hands back the stack it was given, with what it found appended.
      Stack<X509_CRL>* both = X509_STORE_crl_by_issuer_keyid(&message_, &certificate, crls.get(), nullptr);
      if (!crls) crls.reset(both);
    }
    X509_CRL* freshest = X509_CRL_get_freshest(crls.get(), nullptr);
    if (freshest == nullptr) return nullptr;
    const ErrorMark mark;
    Owned<CRL> crl{CRL_split(freshest)};
    if (!crl) mark.restore();
    return crl;
  }

 private:
  Owned<X509_STORE> message_store_;
  X509_STORE_CTX store_;
  X509_STORE_CTX message_;
};

}  // namespace

int CERT_get_cert_path(CERT* cert, X509_STORE* store, const CMS* cms) {
  if (cert == nullptr) return 0;
  cert->issuer_certificate.reset();
  cert->issuer_crl.reset();
  if (store == nullptr || !cert->certificate) return 0;

  Searches searches{store, cms};
  std::vector<X509*> met;
  CERT* link = cert;
  for (int depth = 0;; ++depth) {
    X509& certificate = *link->certificate;
    link->depth = depth;
    link->issuer_crl = searches.freshest_crl(certificate);
    met.push_back(&certificate);
    if (is_self_issued(certificate)) return 1;
    if (depth >= searches.depth_limit()) return 0;

    const Owned<X509> issuer =
        searches.issuer(X509_get_issuer_name(&certificate), X509_get0_extensions(&certificate));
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

  const X509_CRL* list = crl->crl.get();
  Owned<X509> issuer = Searches{store, cms}.issuer(X509_CRL_get_issuer(list), X509_CRL_get0_extensions(list));
  if (!issuer) return 0;
  Owned<CERT> issuer_cert{CERT_split(issuer.get(), -1)};
  if (!issuer_cert || CERT_get_cert_path(issuer_cert.get(), store, cms) != 1) return 0;
  crl->issuer_certificate = std::move(issuer_cert);
  return 1;
}

}  // namespace tarnwell
