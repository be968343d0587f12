// A key summary's private key as the bytes of a key file, and back.
//
// A `password` is text in the input character set, of `password_length` bytes or, when that is negative, up
// to its first zero byte. Null means none; the empty password is a password.
#pragma once

#include "frame/base/format.h"
#include "keystore/key/summary.h"

namespace tarnwell {

/// A copy under that rule.
inline Owned<BUFFER> copy_or_null(const void* bytes, int length) {
  return bytes == nullptr ? nullptr : make_buffer(bytes_or_text_at(bytes, length));
}

/// Any other value means PKCS #8 too. The CryptoPro and TC26 types have no traditional form.
enum class KeyForm : int { pkcs8 = 0, traditional = 1 };

/// Any form that `EVP_PKEY_read_buffer` reads. The callback is asked once; its answer is tried as it is, and
/// then in UTF-8.
PKEY* PKEY_read_cb(const void* bytes, int length, PSE* pse, pem_password_cb* callback, void* user_data);

/// The same; the password is also tried as `CADB_userdata_passwd_cb_buggy` gives it.
PKEY* PKEY_read(const void* bytes, int length, PSE* pse, const void* password, int password_length);

/// The `EVP_PKEY` type of such a key, or `Nid::undef`. It empties the error queue.
Nid PKEY_algorithm(const void* bytes, int length, const void* password, int password_length);

/// PEM, or for any other format DER. With `pse` a GOST key is written opaque; the key itself is left clear
/// and bound to the PSE, and other threads may use it meanwhile. The PSE does NOT protect RSA and DSA keys.
///
/// With a callback the key is encrypted, but NOT in traditional DER, which has no place for that. Unless the
/// summary names a cipher, our own and the CryptoPro types take GOST 28147-89, and all others Triple-DES.
/// PKCS #8 uses the password in UTF-8. One that is longer than a reader takes, `max_password_size`, is
/// refused.
BUFFER* PKEY_get_cb(const PKEY* summary, Format format, KeyForm form, PSE* pse, pem_password_cb* callback,
                    void* user_data);
BUFFER* PKEY_get(const PKEY* summary, Format format, KeyForm form, PSE* pse, const void* password,
                 int password_length);

}  // namespace tarnwell
