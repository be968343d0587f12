// The content algorithms of a CMS message being built, the content key of an encryptedData from a password,
// and the opening of a parsed encryptedData (RFC 5652, 8) and digestedData (RFC 5652, 7).
//
// Byte order: the digest of a digestedData is the digest record's output as it is, so that of GOST R
// 34.11-94 (176, the default) is REVERSED; stored mask files rely on it.
//
// Failures push entries of Lib::pkcs7 and return 0: the entry of the failing step, then, for the functions
// that say so, a closing one with reason 33. Lack of memory is `std::bad_alloc`.
#pragma once

#include <cstdint>

#include "messages/cms/cms.h"

namespace tarnwell {

/// The content cipher of an envelopedData or encryptedData being built, by the short name of `cipher` (none:
/// reason 6); the record refusing it gives reason 33.
int CMS_set_cipher(CMS* cms, Nid cipher);

/// The digest algorithm of a digestedData being built, by the short name of `digest` (none: reason 6). Reason
/// 12 for a message without a digest algorithm, 33 for a NID without an object identifier.
int CMS_digested_set_md(CMS* cms, Nid digest);

/// PBKDF2 (RFC 8018, 5.2) of the password into a content key for `cipher`, found by short name: HMAC over
/// GOST R 34.11-94 (`EVP_rus_hash`, REVERSED, so no other tool agrees) for 174, over SHA-1 for any other
/// cipher. The salt is eight zero bytes, so that the same password always gives the same key: the key is not
/// stored and nothing else is. A `password_length` of 0 or less takes the password up to its zero byte;
/// `iterations` of 0 or less means 2048. The cipher's key length is written to `key_length` (when given) and
/// that many bytes to `key`. Reason 12 for a missing argument, an unknown cipher or a failed derivation, each
/// followed by reason 33.
int CMS_passwd2key(Nid cipher, const void* password, int password_length, uint8_t* key, int* key_length,
                   int iterations);

/// The symmetric key of an encryptedData, being built or opened, in place of the one before (which is
/// wiped): a shorter key is padded with zeros, a longer one cut. Reason 12 for another type (under
/// CMS_set_type), then a closing entry under CMS_encrypted_set_password.
int CMS_encrypted_set_key(CMS* cms, const uint8_t* key, int length);

/// Opens a parsed encryptedData (decoded first when it was not) under the key set before, and saves its
/// content for `CMS_get_content`; after a failure the object holds none. A wrong key shows as bad padding of
/// a block cipher, which fails, or, for a feedback cipher, as other content. Reason 12 for a missing object
/// or input, 33 for another type or a failed opening, under CMS_decrypt.
int CMS_decrypt_encrypted(CMS* cms);

/// Opens a parsed digestedData (decoded first when it was not), checks its digest and saves its content:
/// reason 132 when the digest does not match, or the content is absent. Other failures as for
/// `CMS_decrypt_encrypted`, under CMS_verify.
int CMS_verify_digested(CMS* cms);

}  // namespace tarnwell
