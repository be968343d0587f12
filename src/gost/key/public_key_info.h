// X509_PUBKEY, a public key with its algorithm, as certificates and requests carry it.
#pragma once

#include "gost/evp/digest.h"
#include "gost/key/key.h"

namespace tarnwell {

/// RFC 5280, 4.1. libcrypto's template engine makes and frees it, so that other templates can have one as a
/// member. Threads may share it.
struct X509_PUBKEY {
  X509_ALGOR* algor;
  ASN1_BIT_STRING* public_key;
  mutable EVP_PKEY* pkey;  ///< The decoded key, once there is one; guarded by `Lock::evp_pkey`.
};

const ASN1_ITEM* X509_PUBKEY_it();

X509_PUBKEY* X509_PUBKEY_new();

/// Null is ignored.
void X509_PUBKEY_free(X509_PUBKEY* info);
TARNWELL_OWNED(X509_PUBKEY, X509_PUBKEY_free);

/// These push no entries, and do not look into the key. The reader puts a new record in the place of `*slot`,
/// unless `slot` is null; a failure changes nothing.
int i2d_X509_PUBKEY(const X509_PUBKEY* info, uint8_t** out);
X509_PUBKEY* d2i_X509_PUBKEY(X509_PUBKEY** slot, const uint8_t** in, long length);

/// Puts a new record in the place of `*slot`; it keeps a reference to `key`. The parameters are written as
/// the key's `save_parameters` says, and a key of type `Nid::r3410` that lacks them gets the default set.
int X509_PUBKEY_set(X509_PUBKEY** slot, EVP_PKEY* key);

/// A new reference to the one key that all callers get. It has NOT been validated.
EVP_PKEY* X509_PUBKEY_get(const X509_PUBKEY* info);

/// The digest of the key's subjectPublicKey (RFC 5280, 4.2.1.2), in the byte order of the digest record.
/// `length` may be null; key, digest and output may not.
int EVP_PKEY_get_keyid(EVP_PKEY* key, const EVP_MD* digest, uint8_t* output, int* length);

/// That digest with `EVP_rus_hash`, and so REVERSED.
BUFFER* EVP_PKEY_get_finger_print(EVP_PKEY* key);

}  // namespace tarnwell
