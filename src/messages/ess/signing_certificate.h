// The signing-certificate attributes of ESS (RFC 2634, 5.4; RFC 5035, 3): which certificate made a signature.
//
// One ESS_CERT_ID serves both attributes. Without hashAlgorithm it is RFC 2634's ESSCertID, whose certHash is
// SHA-1; with one it is RFC 5035's ESSCertIDv2, whose hashAlgorithm DEFAULTs to SHA-256, so a writer of DER
// leaves SHA-256 out and a reader of an identifier without one must tell the two by the attribute. certHash
// is the digest of the certificate's whole DER, in the order in which the digest gives its bytes.
//
// The four codec operations of each type follow the rules stated in pki/crmf/template.h, their entries
// those of frame/asn1/item.h. A new record holds empty values for the members that must be written, and none
// of the optional ones.
#pragma once

#include "frame/asn1/set_of.h"
#include "frame/base/stack.h"
#include "ossl/libcrypto.h"
#include "pki/extensions/policies.h"

namespace tarnwell {

/// IssuerSerial: the issuer's names and the certificate's serial number.
struct ISSUER_SERIAL {
  GENERAL_NAMES* issuer;
  ASN1_INTEGER* serialNumber;
};

const ASN1_ITEM* ISSUER_SERIAL_it();
ISSUER_SERIAL* ISSUER_SERIAL_new();
void ISSUER_SERIAL_free(ISSUER_SERIAL* record);
TARNWELL_OWNED(ISSUER_SERIAL, ISSUER_SERIAL_free);
int i2d_ISSUER_SERIAL(const ISSUER_SERIAL* record, uint8_t** out);
ISSUER_SERIAL* d2i_ISSUER_SERIAL(ISSUER_SERIAL** slot, const uint8_t** in, long length);

/// ESSCertID, or ESSCertIDv2 when it has a hashAlgorithm.
struct ESS_CERT_ID {
  X509_ALGOR* hashAlgorithm;  ///< Null when absent; written whenever it is not.
  ASN1_OCTET_STRING* certHash;
  ISSUER_SERIAL* issuerSerial;  ///< Null when absent.
};

const ASN1_ITEM* ESS_CERT_ID_it();
ESS_CERT_ID* ESS_CERT_ID_new();
void ESS_CERT_ID_free(ESS_CERT_ID* record);
TARNWELL_OWNED(ESS_CERT_ID, ESS_CERT_ID_free);
TARNWELL_STACK(ESS_CERT_ID);
TARNWELL_ASN1_SET_OF(ESS_CERT_ID);
int i2d_ESS_CERT_ID(const ESS_CERT_ID* record, uint8_t** out);
ESS_CERT_ID* d2i_ESS_CERT_ID(ESS_CERT_ID** slot, const uint8_t** in, long length);

TARNWELL_OWNED(CERTIFICATEPOLICIES, CERT_POLICIES_free);

/// SigningCertificate, or SigningCertificateV2: the signer's certificate first, in `certs`, which is
/// written in the order of the stack.
struct SIGNING_CERT {
  Owned<Stack<ESS_CERT_ID>> certs =
      Owned<Stack<ESS_CERT_ID>>{new Stack<ESS_CERT_ID>};  ///< Null cannot be written.
  Owned<CERTIFICATEPOLICIES> policies;                    ///< Null when absent.
};

SIGNING_CERT* SIGNING_CERT_new();
void SIGNING_CERT_free(SIGNING_CERT* record);
TARNWELL_OWNED(SIGNING_CERT, SIGNING_CERT_free);
int i2d_SIGNING_CERT(const SIGNING_CERT* record, uint8_t** out);
SIGNING_CERT* d2i_SIGNING_CERT(SIGNING_CERT** slot, const uint8_t** in, long length);

}  // namespace tarnwell
