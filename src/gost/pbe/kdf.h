// Keys from passwords: the derivations of PKCS #5 (RFC 8018) and PKCS #12 (RFC 7292), over any digest record.
//
// Over a record that REVERSES its digest, as `EVP_rus_hash` and all that are found by name do, the result
// matches nobody else's: see gost/evp/hmac.h.
#pragma once

#include "gost/evp/digest.h"

namespace tarnwell {

inline constexpr int default_iterations = 2048;

/// The count comes from the file being opened, which must not be able to hold a thread for hours. This is
/// several times what anybody recommends.
inline constexpr int max_iterations = 10'000'000;

/// What a derivation takes besides the password. One fails, without an entry of its own, for a null digest
/// and for a count outside 1 to `max_iterations`.
struct KdfParameters {
  const EVP_MD* digest = nullptr;
  ByteView salt;
  int iterations = default_iterations;
};

/// RFC 8018, section 5.1. It gives no more than the digest's size.
bool pbkdf1(const KdfParameters& parameters, ByteView password, MutableByteView output);

/// RFC 8018, section 5.2, with HMAC over the digest.
bool pbkdf2(const KdfParameters& parameters, ByteView password, MutableByteView output);

enum class Pkcs12Purpose : uint8_t { key = 1, iv = 2, mac = 3 };

/// RFC 7292, appendix B. The password becomes a BMPString with its terminator, the empty one too: from UTF-8
/// or, when it is not that, one character a byte.
bool pkcs12_kdf(const KdfParameters& parameters, ByteView password, Pkcs12Purpose purpose,
                MutableByteView output);

}  // namespace tarnwell
