// libgcrypt's GOST 28147-89, the peer of the cipher's tests.
#pragma once

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <string>

#include "frame/base/bytes.h"

namespace tarnwell {

/// `data` encrypted by libgcrypt's `algorithm` in its `mode`, under the S-box that `sbox_oid` names (RFC
/// 4357, RFC 7836); an empty `iv` sets none. The key is in RFC 5830's byte order.
inline Bytes libgcrypt_encrypt(int algorithm, int mode, const std::string& sbox_oid, ByteView key,
                               ByteView iv, Bytes data) {
  gcry_check_version(nullptr);
  gcry_cipher_hd_t cipher = nullptr;
  EXPECT_EQ(gcry_cipher_open(&cipher, algorithm, mode, 0), 0U);
  EXPECT_EQ(gcry_cipher_setkey(cipher, key.data(), key.size()), 0U);
  EXPECT_EQ(gcry_cipher_ctl(cipher, GCRYCTL_SET_SBOX, const_cast<char*>(sbox_oid.c_str()), 0), 0U);
  if (!iv.empty()) {
    EXPECT_EQ(gcry_cipher_setiv(cipher, iv.data(), iv.size()), 0U);
  }
  EXPECT_EQ(gcry_cipher_encrypt(cipher, data.data(), data.size(), nullptr, 0), 0U);
  gcry_cipher_close(cipher);
  return data;
}

}  // namespace tarnwell
