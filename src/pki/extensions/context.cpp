/*
 * Overwrites a caller's context in one assignment from a temporary, so nothing from an earlier use
 * survives, and leaves the list of values null; a null context is left alone.
 */
#include "pki/extensions/context.h"

namespace tarnwell {

void X509V3_set_ctx(X509V3_CTX* context, X509* issuer, X509* subject, X509_REQ* request, X509_CRL* crl,
                    CRMF_CERT_TEMPLATE* crmf, int flags, ExtSubject kind) {
  if (context == nullptr) return;
  *context = X509V3_CTX{.flags = flags,
                        .issuer_cert = issuer,
                        .subject_cert = subject,
                        .subject_req = request,
                        .crl = crl,
                        .crmf = crmf,
                        .subject_kind = kind,
                        .extensions = nullptr};
}

}  // namespace tarnwell
