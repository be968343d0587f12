// NETSCAPE_SPKI, the signed public key and challenge of the HTML keygen element (SignedPublicKeyAndChallenge,
// as WHATWG's HTML standard and Netscape before it describe it).
//
// Coded, kept and signed as pki/x509/certificate.h says of certificates. It is not counted: each holder
// keeps a copy.
#pragma once

#include "gost/key/public_key_info.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// PublicKeyAndChallenge ::= SEQUENCE { spki SubjectPublicKeyInfo, challenge IA5STRING }
struct NETSCAPE_SPKAC {
  X509_PUBKEY* pubkey;
  ASN1_IA5STRING* challenge;
  ASN1_ENCODING enc;  ///< The bytes read; `enc.modified` makes them stale.
};

const ASN1_ITEM* NETSCAPE_SPKAC_it();
NETSCAPE_SPKAC* NETSCAPE_SPKAC_new();
void NETSCAPE_SPKAC_free(NETSCAPE_SPKAC* record);
TARNWELL_OWNED(NETSCAPE_SPKAC, NETSCAPE_SPKAC_free);
int i2d_NETSCAPE_SPKAC(const NETSCAPE_SPKAC* record, uint8_t** out);
NETSCAPE_SPKAC* d2i_NETSCAPE_SPKAC(NETSCAPE_SPKAC** slot, const uint8_t** in, long length);

/// SignedPublicKeyAndChallenge ::= SEQUENCE { publicKeyAndChallenge PublicKeyAndChallenge,
///   signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
struct NETSCAPE_SPKI {
  NETSCAPE_SPKAC* spkac;
  X509_ALGOR* sig_algor;
  ASN1_BIT_STRING* signature;
};

const ASN1_ITEM* NETSCAPE_SPKI_it();
NETSCAPE_SPKI* NETSCAPE_SPKI_new();
void NETSCAPE_SPKI_free(NETSCAPE_SPKI* record);
TARNWELL_OWNED(NETSCAPE_SPKI, NETSCAPE_SPKI_free);
int i2d_NETSCAPE_SPKI(const NETSCAPE_SPKI* record, uint8_t** out);
NETSCAPE_SPKI* d2i_NETSCAPE_SPKI(NETSCAPE_SPKI** slot, const uint8_t** in, long length);
NETSCAPE_SPKI* NETSCAPE_SPKI_dup(const NETSCAPE_SPKI* record);

/// A new reference to the key, as `X509_get_pubkey` gives it.
EVP_PKEY* NETSCAPE_SPKI_get_pubkey(const NETSCAPE_SPKI* record);
/// Each keeps a copy and marks the signed part stale; 1, or 0 for null.
int NETSCAPE_SPKI_set_pubkey(NETSCAPE_SPKI* record, EVP_PKEY* key);
/// `length` bytes of text, or up to its first zero byte when negative.
int NETSCAPE_SPKI_set_challenge(NETSCAPE_SPKI* record, const char* challenge, int length);
Nid NETSCAPE_SPKI_get_signature_nid(const NETSCAPE_SPKI* record);

/// As the certificate's, with the one algorithm identifier that it carries.
int NETSCAPE_SPKI_sign(NETSCAPE_SPKI* record, const EVP_PKEY* key, const EVP_MD* digest);
int NETSCAPE_SPKI_verify(const NETSCAPE_SPKI* record, const EVP_PKEY* key);

}  // namespace tarnwell
