// The certificate template of a CRMF request (RFC 4211, 5), in the form that Tarnwell writes and reads.
//
// Every context tag of these types is IMPLICIT: the member's universal encoding with its first octet
// replaced by the tag, the constructed bit kept. RFC 4211 would make issuer [3], subject [5], notBefore [0]
// and notAfter [1] EXPLICIT, since Name and Time are CHOICE types; here they are IMPLICIT too, and the two
// kinds of Time are told apart by their text.
//
// For each type T: `T_new` makes a record as described, and throws `std::bad_alloc` when memory runs out;
// `T_free` accepts null; `i2d_T` returns the length of the DER, 0 for null and for a record that cannot be
// written, and writes it at `*out` and moves that past it unless `out` is null; `d2i_T` reads one element
// of BER at `*in` into the record at `*slot` in place, or into a new one that it stores there unless `slot`
// is null, moves `*in` past it and returns the record. A failed `d2i_T` leaves the caller's record as it was,
// pushes the entry described in frame/asn1/item.h and returns null. The records may be read by several
// threads at once.
#pragma once

#include "gost/key/public_key_info.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// OptionalValidity. Each time is a UTCTime or a GeneralizedTime, or null; a new validity has neither.
struct CRMF_VAL {
  ASN1_TIME* notBefore;
  ASN1_TIME* notAfter;
};

const ASN1_ITEM* CRMF_VAL_it();
CRMF_VAL* CRMF_VAL_new();
void CRMF_VAL_free(CRMF_VAL* record);
TARNWELL_OWNED(CRMF_VAL, CRMF_VAL_free);
int i2d_CRMF_VAL(const CRMF_VAL* record, uint8_t** out);
/// A time whose text is a sound UTCTime is read as one, any other as a GeneralizedTime, which must be sound.
CRMF_VAL* d2i_CRMF_VAL(CRMF_VAL** slot, const uint8_t** in, long length);

/// CertTemplate. Every member is optional, and a new template has none.
struct CRMF_CERT_TEMPLATE {
  ASN1_INTEGER* version;
  ASN1_INTEGER* serialNumber;
  X509_ALGOR* signingAlg;
  X509_NAME* issuer;
  CRMF_VAL* validity;
  X509_NAME* subject;
  X509_PUBKEY* publicKey;
  ASN1_BIT_STRING* issuerUID;
  ASN1_BIT_STRING* subjectUID;
  STACK_OF(X509_EXTENSION) * extensions;  ///< Written only while it holds an extension.
};

const ASN1_ITEM* CRMF_CERT_TEMPLATE_it();
CRMF_CERT_TEMPLATE* CRMF_CERT_TEMPLATE_new();
void CRMF_CERT_TEMPLATE_free(CRMF_CERT_TEMPLATE* record);
TARNWELL_OWNED(CRMF_CERT_TEMPLATE, CRMF_CERT_TEMPLATE_free);
int i2d_CRMF_CERT_TEMPLATE(const CRMF_CERT_TEMPLATE* record, uint8_t** out);
CRMF_CERT_TEMPLATE* d2i_CRMF_CERT_TEMPLATE(CRMF_CERT_TEMPLATE** slot, const uint8_t** in, long length);

}  // namespace tarnwell
