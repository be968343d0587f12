// The GOST R 34.10 key transport of RFC 4490, 4.2 with the structures of RFC 4357, 4.2: the content key
// encrypted under GOST 28147-89 with its MAC, the transport parameters, and the TLS key-exchange blob that
// carries them (RFC 9189, 8.2).
//
// The four codec operations of each type follow the rules stated in pki/crmf/template.h; a failed `d2i_T`
// reports under its own function code. The [0] IMPLICIT members are written with the constructed A0 of the
// SEQUENCE they stand for, and read only so.
#pragma once

#include "gost/key/public_key_info.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// Gost28147-89-EncryptedKey ::= SEQUENCE { encryptedKey OCTET STRING (SIZE (32)), macKey OCTET STRING
/// (SIZE (4)) }, the optional maskKey left out. A new one holds two empty strings.
struct PKCS7_CP_ENCRYPTED_KEY {
  ASN1_OCTET_STRING* encrypted_key;
  ASN1_OCTET_STRING* mac_key;
};

const ASN1_ITEM* PKCS7_CP_ENCRYPTED_KEY_it();
PKCS7_CP_ENCRYPTED_KEY* PKCS7_CP_ENCRYPTED_KEY_new();
void PKCS7_CP_ENCRYPTED_KEY_free(PKCS7_CP_ENCRYPTED_KEY* record);
TARNWELL_OWNED(PKCS7_CP_ENCRYPTED_KEY, PKCS7_CP_ENCRYPTED_KEY_free);
int i2d_PKCS7_CP_ENCRYPTED_KEY(const PKCS7_CP_ENCRYPTED_KEY* record, uint8_t** out);
PKCS7_CP_ENCRYPTED_KEY* d2i_PKCS7_CP_ENCRYPTED_KEY(PKCS7_CP_ENCRYPTED_KEY** slot, const uint8_t** in,
                                                   long length);

/// GostR3410-TransportParameters ::= SEQUENCE { encryptionParamSet OBJECT IDENTIFIER, ephemeralPublicKey [0]
/// IMPLICIT SubjectPublicKeyInfo OPTIONAL, ukm OCTET STRING }. A new one holds an empty identifier, no key
/// and an empty ukm.
struct PKCS7_CP_TRANSPORT_PARAMS {
  ASN1_OBJECT* cipher;
  X509_PUBKEY* ephem_key;
  ASN1_OCTET_STRING* ukm;
};

const ASN1_ITEM* PKCS7_CP_TRANSPORT_PARAMS_it();
PKCS7_CP_TRANSPORT_PARAMS* PKCS7_CP_TRANSPORT_PARAMS_new();
void PKCS7_CP_TRANSPORT_PARAMS_free(PKCS7_CP_TRANSPORT_PARAMS* record);
TARNWELL_OWNED(PKCS7_CP_TRANSPORT_PARAMS, PKCS7_CP_TRANSPORT_PARAMS_free);
int i2d_PKCS7_CP_TRANSPORT_PARAMS(const PKCS7_CP_TRANSPORT_PARAMS* record, uint8_t** out);
PKCS7_CP_TRANSPORT_PARAMS* d2i_PKCS7_CP_TRANSPORT_PARAMS(PKCS7_CP_TRANSPORT_PARAMS** slot, const uint8_t** in,
                                                         long length);

/// GostR3410-KeyTransport ::= SEQUENCE { sessionEncryptedKey Gost28147-89-EncryptedKey, transportParameters
/// [0] IMPLICIT GostR3410-TransportParameters OPTIONAL }. A new one holds both parts, new.
struct PKCS7_CP_KEY_TRANSPORT {
  PKCS7_CP_ENCRYPTED_KEY* key_info;
  PKCS7_CP_TRANSPORT_PARAMS* transport;
};

const ASN1_ITEM* PKCS7_CP_KEY_TRANSPORT_it();
PKCS7_CP_KEY_TRANSPORT* PKCS7_CP_KEY_TRANSPORT_new();
void PKCS7_CP_KEY_TRANSPORT_free(PKCS7_CP_KEY_TRANSPORT* record);
TARNWELL_OWNED(PKCS7_CP_KEY_TRANSPORT, PKCS7_CP_KEY_TRANSPORT_free);
int i2d_PKCS7_CP_KEY_TRANSPORT(const PKCS7_CP_KEY_TRANSPORT* record, uint8_t** out);
PKCS7_CP_KEY_TRANSPORT* d2i_PKCS7_CP_KEY_TRANSPORT(PKCS7_CP_KEY_TRANSPORT** slot, const uint8_t** in,
                                                   long length);

/// The TLS key-exchange blob: SEQUENCE { GostR3410-KeyTransport }. One more element, a SEQUENCE, is read
/// into `extra` and never written. A new one holds a new key transport and no extra.
struct TLS_CP_KEY_TRANSPORT {
  Owned<PKCS7_CP_KEY_TRANSPORT> transport;
  Owned<ASN1_TYPE> extra;
};

TLS_CP_KEY_TRANSPORT* TLS_CP_KEY_TRANSPORT_new();
void TLS_CP_KEY_TRANSPORT_free(TLS_CP_KEY_TRANSPORT* record);
TARNWELL_OWNED(TLS_CP_KEY_TRANSPORT, TLS_CP_KEY_TRANSPORT_free);
int i2d_TLS_CP_KEY_TRANSPORT(const TLS_CP_KEY_TRANSPORT* record, uint8_t** out);
TLS_CP_KEY_TRANSPORT* d2i_TLS_CP_KEY_TRANSPORT(TLS_CP_KEY_TRANSPORT** slot, const uint8_t** in, long length);

}  // namespace tarnwell
