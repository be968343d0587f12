// IssuerAndSerialNumber (RFC 5652, 10.2.4), by which signer and recipient infos name a certificate.
//
// The four codec operations follow the rules stated in pki/crmf/template.h; `d2i_` reports under the
// function d2i_PKCS7. The issuer is libcrypto's X509_NAME, which writes back the bytes it was read from.
#pragma once

#include "ossl/libcrypto.h"

namespace tarnwell {

/// A new one holds an empty name and an empty INTEGER.
struct PKCS7_ISSUER_AND_SERIAL {
  X509_NAME* issuer;
  ASN1_INTEGER* serial;
};

const ASN1_ITEM* PKCS7_ISSUER_AND_SERIAL_it();
PKCS7_ISSUER_AND_SERIAL* PKCS7_ISSUER_AND_SERIAL_new();
void PKCS7_ISSUER_AND_SERIAL_free(PKCS7_ISSUER_AND_SERIAL* record);
TARNWELL_OWNED(PKCS7_ISSUER_AND_SERIAL, PKCS7_ISSUER_AND_SERIAL_free);
int i2d_PKCS7_ISSUER_AND_SERIAL(const PKCS7_ISSUER_AND_SERIAL* record, uint8_t** out);
PKCS7_ISSUER_AND_SERIAL* d2i_PKCS7_ISSUER_AND_SERIAL(PKCS7_ISSUER_AND_SERIAL** slot, const uint8_t** in,
                                                     long length);

}  // namespace tarnwell
