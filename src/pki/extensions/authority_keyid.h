// The authority key identifier (RFC 5280, 4.2.1.1), in its current form and in the deprecated one of X.509
// (1988) under 2.5.29.1, and how it is filled from the certificate of the issuer.
//
// For each form: `i2d_` returns the length of the DER, 0 for null and for a value that cannot be written,
// and writes it at `*out` and moves that past it unless `out` is null; `d2i_` reads one element at `*in`
// into the value at `*slot` in place, or into a new one that it stores there unless `slot` is null, moves
// `*in` past it and returns the value. A failed `d2i_` leaves the caller's value as it was and returns null.
#pragma once

#include "frame/base/flags.h"
#include "pki/extensions/method.h"

namespace tarnwell {

struct X509;

/// What `AUTHORITY_KEYID_set` takes from the issuer's certificate. The values are bit values: 3 asks for
/// the key identifier and the issuer's name and serial.
enum class AkidFlag : int {
  none = 0,
  key_id = 1,             ///< The issuer's subjectKeyIdentifier.
  issuer_and_serial = 2,  ///< The name of the issuer's own issuer, and the serial number of its certificate.
  issuer_alt_names = 4,   ///< With `issuer_and_serial`: also the names of the issuer's issuerAltName.
  deferred = 8,           ///< Set by `AUTHORITY_KEYID_set` when it had no certificate to fill from.
};
TARNWELL_FLAGS(AkidFlag);

/// Each member may be null, and a new value has none. The current form codes `keyid`, `issuer` and
/// `serial`; the deprecated one `keyid`, `issuerName` and `serial`.
struct AUTHORITY_KEYID {
  AkidFlag flags;  ///< Not encoded.
  ASN1_OCTET_STRING* keyid;
  GENERAL_NAMES* issuer;
  /// The deprecated form's certIssuer: a Name by X.509, but GeneralNames in the certificates that carry
  /// it, so its bytes are kept as they are, as the generic value of a SEQUENCE (type `V_ASN1_SEQUENCE`).
  ASN1_TYPE* issuerName;
  ASN1_INTEGER* serial;
};

AUTHORITY_KEYID* AUTHORITY_KEYID_new();
void AUTHORITY_KEYID_free(AUTHORITY_KEYID* value);
TARNWELL_OWNED(AUTHORITY_KEYID, AUTHORITY_KEYID_free);

/// AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] KeyIdentifier OPTIONAL, authorityCertIssuer [1]
/// GeneralNames OPTIONAL, authorityCertSerialNumber [2] CertificateSerialNumber OPTIONAL }, all IMPLICIT. A
/// failed read leaves no entry: its caller reports it.
int i2d_AUTHORITY_KEYID(const AUTHORITY_KEYID* value, uint8_t** out);
AUTHORITY_KEYID* d2i_AUTHORITY_KEYID(AUTHORITY_KEYID** slot, const uint8_t** in, long length);

/// SEQUENCE { keyIdentifier [0] OCTET STRING, certIssuer [1] Name, certSerialNumber [2] INTEGER }, each
/// optional and IMPLICIT. A failed read leaves the entry of frame/asn1/item.h.
int i2d_AUTHORITY_KEYID_old(const AUTHORITY_KEYID* value, uint8_t** out);
AUTHORITY_KEYID* d2i_AUTHORITY_KEYID_old(AUTHORITY_KEYID** slot, const uint8_t** in, long length);

/// The listing: "keyid" and the identifier as "AB:CD", the names of the issuer (the deprecated form's as
/// GeneralNames, or failing that as one directory name), and "serial" and the serial's bytes as "01:02";
/// appended to `list`, or to a new list when it is null. Null when a name has no text; `std::bad_alloc`
/// when memory runs out.
STACK_OF(CONF_VALUE) * i2v_AUTHORITY_KEYID(const X509V3_EXT_METHOD* method, const AUTHORITY_KEYID* value,
                                           STACK_OF(CONF_VALUE) * list);

/// Fills the value from the certificate of the issuer as `flags` asks, replacing what it held, and records
/// the flags without `deferred`; 1, or 0 after entries (the flags recorded all the same). Without a
/// certificate it only records `flags | deferred`, so that the value can be filled, with those same flags,
/// once the certificate that will issue it exists.
int AUTHORITY_KEYID_set(AUTHORITY_KEYID* value, const X509* issuer, AkidFlag flags);

/// The methods of authorityKeyIdentifier, of its deprecated form, and of the two Russian extensions that
/// carry the current form: registrationCertificate_MD_PREI and previousCertificate_VALIDATA.
extern const X509V3_EXT_METHOD v3_akey_id;
extern const X509V3_EXT_METHOD v3_akey_id_deprecated;
extern const X509V3_EXT_METHOD v3_mdprei_reg_cert;
extern const X509V3_EXT_METHOD v3_validata_prev_cert;

}  // namespace tarnwell
