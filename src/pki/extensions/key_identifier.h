// Key identifiers (RFC 5280, 4.2.1.2), and the subjectKeyIdentifier that computes its own as it is issued.
#pragma once

#include "pki/extensions/context.h"
#include "pki/extensions/method.h"

namespace tarnwell {

/// How a key identifier is derived from the bytes of a subjectPublicKey BIT STRING.
enum class KeyIdMethod : int {
  sha1 = 0,            ///< The SHA-1 digest: 20 bytes (RFC 5280, 4.2.1.2, method 1).
  sha1_truncated = 1,  ///< 0100 and the last 60 bits of that digest: 8 bytes (method 2).
  gost94 = 2,          ///< GOST R 34.11-94 with our own S-box, REVERSED as `EVP_rus_hash` gives it: 32 bytes.
};

/// The room that any method needs.
inline constexpr int max_key_id_size = 32;

/// Writes the identifier of the `length` bytes at `data` to `output`, which has room for `max_key_id_size`,
/// and its length to `*output_length` unless that is null; 1, or 0 with an entry for a method not above.
int V3EXT_get_keyid(KeyIdMethod method, const uint8_t* data, int length, uint8_t* output, int* output_length);

/// The a2i slot of subjectKeyIdentifier: an OCTET STRING `keyid` without bytes receives the identifier of
/// the subject's key, by the method of the subjectKeyIdentifier entry of the context's list. The subject is
/// the context's request, CRMF template or certificate, as its kind says. One that holds bytes is kept. 1, or
/// 0 with an entry: no subject, no key, no such entry, or the identifier could not be stored.
int a2i_SUBJECT_KEYID(const X509V3_EXT_METHOD* method, void* keyid, X509V3_CTX* context);

}  // namespace tarnwell
