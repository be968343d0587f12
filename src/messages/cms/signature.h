// CMS_SIGNATURE and CMS_RECIPIENT: one signer and one recipient of a message (RFC 5652, 5.3 and 6.2), in
// plain fields, as parsing finds them and verification fills them.
#pragma once

#include <ctime>
#include <memory>

#include "frame/base/buffer.h"
#include "frame/base/stack.h"
#include "frame/text/attribute.h"
#include "messages/recipient/recipient_info.h"
#include "pki/objects/certificate.h"
#include "pki/objects/verify_error.h"

namespace tarnwell {

struct CMS_SIGNATURE;
/// Frees every member, the countersignatures too; null is ignored.
void CMS_SIGNATURE_free(CMS_SIGNATURE* signature);
TARNWELL_OWNED(CMS_SIGNATURE, CMS_SIGNATURE_free);
TARNWELL_STACK(CMS_SIGNATURE);

struct CMS_SIGNATURE {
  Owned<ATTRIBUTE> issuer;            ///< The signer's issuer, split.
  Owned<BUFFER> serial;               ///< The magnitude of the serial number, big-endian.
  Owned<X509_NAME> issuer_name;       ///< A copy of the issuer.
  Owned<ASN1_INTEGER> serial_number;  ///< A copy of the serial number.
  Owned<CERT> certificate;            ///< The signer's, or null.
  std::unique_ptr<tm> signing_time;   ///< UTC, of the signingTime attribute; or null.
  int certificate_status = -1;        ///< -1 until verified, then 1 when the path is valid.
  int signature_status = -1;          ///< -1 until verified, then 1 good or 0 bad.
  Owned<Stack<X509_VERIFY_ERROR>> errors;
  Owned<Stack<CMS_SIGNATURE>> countersignatures;
  Owned<BUFFER> key_id;  ///< The subjectKeyIdentifier that names the signer, or null.
  Owned<ASN1_OCTET_STRING> key_id_string;
  Owned<BUFFER> comment;  ///< The text of the signatureComment attribute, or null.
};

/// A record with both statuses -1 and nothing else; null after (33, 130, 33).
CMS_SIGNATURE* CMS_SIGNATURE_new();

struct CMS_RECIPIENT {
  Owned<ATTRIBUTE> issuer;
  Owned<BUFFER> serial;
  Owned<X509_NAME> issuer_name;
  Owned<ASN1_INTEGER> serial_number;
  RecipientVariant variant = RecipientVariant::current;  ///< How its RecipientInfo was written.
};

/// A record with nothing in it; null after (33, 131, 33).
CMS_RECIPIENT* CMS_RECIPIENT_new();
/// Frees the record and its members; null is ignored.
void CMS_RECIPIENT_free(CMS_RECIPIENT* recipient);
TARNWELL_OWNED(CMS_RECIPIENT, CMS_RECIPIENT_free);
TARNWELL_STACK(CMS_RECIPIENT);

/// A copy: the name and serial number copied, their split forms made again from them, the variant kept.
/// Null on any failure.
CMS_RECIPIENT* CMS_RECIPIENT_dup(const CMS_RECIPIENT* recipient);

/// Fills the four identifying members of either record from an issuer and serial number. 1, or 0 with the
/// split's entries.
template <class Record>
int CMS_set_issuer_and_serial(Record& record, const X509_NAME* issuer, const ASN1_INTEGER* serial);

struct PKCS7_SIGNER_INFO;

/// The value of the signed attribute signingTime (RFC 5652, 11.3), which stays the signer's, when it is a
/// UTCTime or a GeneralizedTime; else null.
const ASN1_TIME* CMS_get_signing_time(const PKCS7_SIGNER_INFO* signer);

/// What parsing and verification both record of a signer: its signing time, the text of its
/// signatureComment and, when a subjectKeyIdentifier names it (RFC 5652, 5.3), that identifier. False when
/// the identifier could not be copied.
bool record_signer(CMS_SIGNATURE& signature, const PKCS7_SIGNER_INFO& signer);

}  // namespace tarnwell
