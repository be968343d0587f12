// The context from which extension values are completed as they are issued (RFC 5280, 4.2): who issues,
// what is being issued, and the list of values being added, through which a value finds its own entry.
#pragma once

#include "frame/base/stack.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

struct X509;
struct X509_REQ;
struct X509_CRL;
struct CRMF_CERT_TEMPLATE;
struct V3EXT;

/// What the subject of the context is, and so where its public key lies.
enum class ExtSubject : int {
  certificate = 0,
  request = 1,
  crmf_template = 2,
};

/// Borrows all it points to; the issuing code that sets it up keeps the records alive while it is in use.
struct X509V3_CTX {
  int flags;
  X509* issuer_cert;   ///< Null when the certificate being issued signs itself.
  X509* subject_cert;  ///< The certificate being issued, or null.
  X509_REQ* subject_req;
  X509_CRL* crl;
  CRMF_CERT_TEMPLATE* crmf;
  ExtSubject subject_kind;
  /// The values being added, set by the `_add_exts` operations; null until then.
  const Stack<V3EXT>* extensions;
};

/// Clears the whole context, then sets these members; the list stays null.
void X509V3_set_ctx(X509V3_CTX* context, X509* issuer, X509* subject, X509_REQ* request, X509_CRL* crl,
                    CRMF_CERT_TEMPLATE* crmf, int flags, ExtSubject kind);

}  // namespace tarnwell
