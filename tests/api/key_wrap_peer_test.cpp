/*
 * Checks the simple wrap format against libgcrypt for the S-boxes of a shared table. The expected
 * 36 bytes are put together from libgcrypt's cipher and MAC, compared with what TARN_KeyWrap
 * writes, and then given to TARN_KeyUnwrap. Both directions are thus held to the peer's bytes and
 * not merely to each other.
 */
#include <gcrypt.h>
#include <gtest/gtest.h>

#include <string>

#include "api/libgcrypt_sboxes.h"
#include "api/owned.h"
#include "api/secret_key.h"
#include "support/errors.h"
#include "support/libgcrypt.h"
#include "support/random.h"

namespace tarnwell {
namespace {

/// The 32-bit MAC of RFC 5830, section 8, without an IV.
Bytes libgcrypt_mac(const std::string& sbox_oid, ByteView key, ByteView data) {
  // libgcrypt wants this call before its other functions, as it initialises the library; null asks
  // for no particular version.
  gcry_check_version(nullptr);
  gcry_mac_hd_t mac = nullptr;
  EXPECT_EQ(gcry_mac_open(&mac, GCRY_MAC_GOST28147_IMIT, 0, nullptr), 0U);
  EXPECT_EQ(gcry_mac_setkey(mac, key.data(), key.size()), 0U);
  // The S-box has to be chosen before data is written, since the MAC is computed with it.
  EXPECT_EQ(gcry_mac_ctl(mac, GCRYCTL_SET_SBOX, const_cast<char*>(sbox_oid.c_str()), 0), 0U);
  EXPECT_EQ(gcry_mac_write(mac, data.data(), data.size()), 0U);
  Bytes value(4);
  size_t length = value.size();
  EXPECT_EQ(gcry_mac_read(mac, value.data(), &length), 0U);
  EXPECT_EQ(length, value.size());
  gcry_mac_close(mac);
  return value;
}

// The simple format is the key in ECB (RFC 5830, section 6), then the MAC of the clear key (section 8), both
// under the KEK and the object's S-box: libgcrypt makes each half.
TEST(KeyWrapPeer, TheSimpleFormatIsEcbThenTheMacOfTheClearKey) {
  TestRandom random;
  for (const auto& [sbox, oid] : libgcrypt_sboxes) {
    SCOPED_TRACE(sbox);
    const Bytes kek = random.bytes(32);
    const Bytes key = random.bytes(32);
    // A key of 32 bytes is four whole blocks of 8, so ECB needs no padding and the IV stays empty;
    // the MAC's 4 bytes bring the total to 36.
    Bytes expected = libgcrypt_encrypt(GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, oid, kek, {}, key);
    const Bytes mac = libgcrypt_mac(oid, kek, key);
    expected.insert(expected.end(), mac.begin(), mac.end());

    const Owned<TARN_KEY_WRAP> wrap{TARN_KeyWrapNew(TARN_WRAP_SIMPLE)};
    const Owned<TARN_SECRET_KEY> secret_kek{TARN_SECRET_KEY_init(kek.data(), std::ssize(kek))};
    const Owned<TARN_SECRET_KEY> secret_key{TARN_SECRET_KEY_init(key.data(), std::ssize(key))};
    ASSERT_EQ(TARN_KeyWrapCtrl(wrap.get(), TARN_WRAP_SET_SBOX, sbox), sbox);
    ASSERT_TRUE(TARN_KeyWrapInit(wrap.get(), secret_kek.get()));
    Bytes wrapped(36);
    int length = std::ssize(wrapped);
    // The UKM is null because this format carries none.
    ASSERT_TRUE(TARN_KeyWrap(wrap.get(), secret_key.get(), nullptr, wrapped.data(), &length));
    EXPECT_EQ(length, 36);
    EXPECT_EQ(wrapped, expected);

    const Owned<TARN_SECRET_KEY> unwrapped{TARN_KeyUnwrap(wrap.get(), expected.data(), std::ssize(expected))};
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(TARN_SECRET_KEY_comp(unwrapped.get(), secret_key.get()), 0);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
