// How a SignerInfo is set up for a key, and which digest records sign and verify with that key.
//
// RFC 4490 and RFC 9215 write GOST hashes in messageDigest in the usual byte order of their standards,
// while our GOST digest records give them REVERSED (gost/evp/gost_digests.h): for the keys that
// `reverses_message_digest` names the attribute holds the record's output reversed, which is the standard
// value. The signature value is in the form of the key's signing record (gost/key/sign.h).
#pragma once

#include "messages/pkcs7/content.h"
#include "pki/x509/certificate.h"

namespace tarnwell {

/// Names the signer by the certificate's issuer and serial number, holds a reference to `key`, and sets the
/// digest algorithm by the key's type: SHA-1 for DSA, GOST R 34.11-94 for 181 (our S-box) and 271
/// (CryptoPro), Streebog-256 and -512 for the 2012 keys, `digest` for any other key. MD5, CryptoPro
/// GOST R 34.11-94 and Streebog get NULL parameters, the rest none. The signature algorithm is the key's
/// own, with NULL parameters. GOST R 34.10-94 keys (177, 272) cannot sign here: (33, 103, 16). 1 or 0.
int PKCS7_SIGNER_INFO_set(PKCS7_SIGNER_INFO* signer, const X509* certificate, EVP_PKEY* key,
                          const EVP_MD* digest);

/// The record that turns a running hash into the signature of a key of that type, or null for a key that
/// signs with the message's digest itself (RSA).
const EVP_MD* PKCS7_signing_digest(Nid key_type);

/// Whether the record that hashes a message may be finished as the signing record of a key of that type:
/// the same hash, computed and given out the same way. Always true for a key without a signing record.
bool PKCS7_digest_fits_key(const EVP_MD* digest, Nid key_type);

/// Whether the messageDigest of such a key holds the digest record's output reversed.
bool reverses_message_digest(Nid key_type);

}  // namespace tarnwell
