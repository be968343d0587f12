// What guards a PKCS #12 file: the password as its key derivation takes it, and the MAC over the authSafe
// (RFC 7292, appendix B and 5.1).
#pragma once

#include "frame/base/secret.h"
#include "gost/evp/digest.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// The form of `password` to hand to the schemes of gost/pbe/schemes.h for `scheme`. The PKCS #12 schemes
/// widen each byte of it to one BMP character, whatever character set it is in, so that files made before
/// passwords were taken as UTF-8 still open; their derivation reads UTF-8, into which the bytes are put as
/// ISO 8859-1. PBES1 and PBES2 take the bytes as they are.
SecretBytes scheme_password(const X509_ALGOR* scheme, ByteView password);

/// The HMAC over `data` under the key that RFC 7292, appendix B derives with ID 3 from the password widened
/// as above, the salt and the count; as long as the digest. Empty when the digest or count is refused.
SecretBytes pkcs12_mac(const EVP_MD* digest, ByteView password, ByteView salt, int iterations, ByteView data);

}  // namespace tarnwell
