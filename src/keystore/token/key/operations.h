// What a key does on its token: the slots of `EVP_PKEY_METHOD`.
//
// Threads may share a record: each operation holds the lock of its token object. A value that the module
// refuses with becomes the thread's token error. Signing and digesting outlive a removal of the token: they
// bind the key anew (rebind.h), which may ask for the PIN, and try once more.
#pragma once

#include "gost/key/key.h"

namespace tarnwell {

inline constexpr int token_ukm_size = 8;
inline constexpr int token_secret_size = 32;

/// All four sign, digest and finish; the names say what else they do.
const EVP_PKEY_METHOD* EVP_PKEY_METHOD_pkcs11_sign_method();
const EVP_PKEY_METHOD* EVP_PKEY_METHOD_pkcs11_kek_method();
const EVP_PKEY_METHOD* EVP_PKEY_METHOD_pkcs11_cek_method();
const EVP_PKEY_METHOD* EVP_PKEY_METHOD_pkcs11_kek_cek_method();

/// `hash` is a BIG-endian number, and is reversed in place for the token. The signature is s then r, both
/// big-endian. `*signature_length` is the room on entry, where 0 stands for `EVP_PKEY_size`.
int pkcs11_signing(Nid type, uint8_t* hash, int hash_length, uint8_t* signature, int* signature_length,
                   const EVP_PKEY* record);

/// VKO with a valid peer on the same curve and a LITTLE-endian UKM of `token_ukm_size` bytes. The result has
/// `token_secret_size` bytes for every key, in the order in which RFC 4357 and RFC 7836 print them.
/// `*kek_length` is the room on entry, and a null `kek` asks for the length. No copy stays on the token.
int pkcs11_kek_generate(const EVP_PKEY* record, const EVP_PKEY* peer, const uint8_t* ukm, uint8_t* kek,
                        int* kek_length);

/// Opens a GostR3410-KeyTransport in DER (RFC 4490, 4.2), and delivers its key in the same way. That carries
/// its own public key and UKM, so `peer`, which must be given, and `ukm` are not read.
int pkcs11_cek_decrypt(const EVP_PKEY* record, const EVP_PKEY* peer, const uint8_t* wrapped,
                       int wrapped_length, const uint8_t* ukm, uint8_t* cek, int* cek_length);

/// The hash that goes with the key, of 32 or 64 bytes: in the order of `GOSTH_final` for a 2001 key, and of
/// `STRIBOG_Final` for a 2012 one. Both outputs may be null.
int pkcs11_digest(const EVP_PKEY* record, const void* data, int length, uint8_t* hash, int* hash_length);

/// Frees the token object, and so closes its session.
int pkcs11_finish(EVP_PKEY* record);

}  // namespace tarnwell
