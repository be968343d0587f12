#include "messages/crmf/certify.h"

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "pki/issuing/certificate.h"

namespace tarnwell {

CERT* CRMF_certify(const X509_NAME* subject, const CRMF* request, const CERT* issuer, const PKEY* issuer_key,
                   Nid digest, const tm* start, const tm* end, int days, const BUFFER* serial,
                   const V3EXTS* extensions, int save_parameters) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_certify};
  if (request == nullptr || !request->message || issuer == nullptr || issuer_key == nullptr)
    return fail(Reason::internal_error, Lib::cadb);
  const CRMF_CERT_REQUEST* certificate_request = request->message->certReq.get();
  const CRMF_CERT_TEMPLATE* fields =
      certificate_request == nullptr ? nullptr : certificate_request->certTemplate;
  if (fields == nullptr) return fail(Reason::internal_error, Lib::cadb);

  const Owned<EVP_PKEY> key{fields->publicKey == nullptr ? nullptr : X509_PUBKEY_get(fields->publicKey)};
  if (!key) return fail(CadbReason::unable_to_get_public_key, Lib::cadb);
  if (subject == nullptr) subject = fields->subject;
  CERT* cert = CERT_make(subject, key.get(), issuer, issuer_key, digest, start, end, days, serial, extensions,
                         save_parameters);
  if (cert == nullptr) return fail(Lib::cadb);
  return cert;
}

}  // namespace tarnwell
