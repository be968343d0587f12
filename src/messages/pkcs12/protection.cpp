/*
 * Turns a password into the bytes a scheme's key derivation reads, and computes the file's MAC
 * from it. Both paths share one widening step, so a password must be passed in as raw bytes:
 * widening it twice would change each byte from 0x80 up.
 */
#include "messages/pkcs12/protection.h"

#include <algorithm>

#include "frame/object/registry.h"
#include "gost/evp/hmac.h"
#include "gost/pbe/kdf.h"

namespace tarnwell {
namespace {

// RFC 7292, appendix C: the schemes whose keys come from appendix B, and ours that derive in the same way.
constexpr Nid pkcs12_schemes[] = {
    Nid::pbe_sha1_rc4_128, Nid::pbe_sha1_rc4_40, Nid::pbe_sha1_des_ede3, Nid::pbe_sha1_des_ede,
    Nid::pbe_sha1_rc2_128, Nid::pbe_sha1_rc2_40, Nid::pbe_r3411_gost,    Nid::pbe_r3411_gost28147,
};

/// Each byte as the ISO 8859-1 character of that number, in UTF-8.
SecretBytes widened(ByteView password) {
  SecretBytes utf8;
  utf8.reserve(2 * password.size());
  for (const uint8_t byte : password) {
    if (byte < 0x80) {
      utf8.push_back(byte);
    } else {
      // The top two bits go into the first byte and the low six into the second: 0xE9 gives 0xC3
      // 0xA9.
      utf8.push_back(static_cast<uint8_t>(0xC0 | byte >> 6));
      utf8.push_back(static_cast<uint8_t>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

}  // namespace

SecretBytes scheme_password(const X509_ALGOR* scheme, ByteView password) {
  // A missing scheme counts as undef, which is not in the list, so the bytes come back unchanged.
  const Nid nid = scheme == nullptr ? Nid::undef : OBJ_obj2nid(scheme->algorithm);
  if (std::ranges::find(pkcs12_schemes, nid) == std::end(pkcs12_schemes)) {
    return {password.begin(), password.end()};
  }
  return widened(password);
}

SecretBytes pkcs12_mac(const EVP_MD* digest, ByteView password, ByteView salt, int iterations,
                       ByteView data) {
  // An empty result means failure, so callers have to test for it before comparing.
  if (digest == nullptr) return {};
  SecretBytes key(digest->md_size);
  if (!pkcs12_kdf({digest, salt, iterations}, widened(password), Pkcs12Purpose::mac, key)) return {};

  HMAC_CTX context;
  SecretBytes mac(digest->md_size);
  if (!HMAC_Init(&context, key.data(), std::ssize(key), digest) ||
      !HMAC_Update(&context, data.data(), data.size()) || !HMAC_Final(&context, mac.data(), nullptr)) {
    return {};
  }
  return mac;
}

}  // namespace tarnwell
