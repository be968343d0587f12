/*
 * Compares the GOST 28147-89 cipher of the TARN API with libgcrypt, for each entry of
 * libgcrypt_sboxes in ECB and CBC. tarn_cipher runs one encryption or decryption through the API,
 * and the test holds the result against libgcrypt's: equal throughout without key meshing, equal
 * only in the first 1024 bytes with it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "api/libgcrypt_sboxes.h"
#include "api/owned.h"
#include "support/errors.h"
#include "support/libgcrypt.h"
#include "support/random.h"

namespace tarnwell {
namespace {

/// Through an object, in ragged pieces of whole blocks, in place.
Bytes tarn_cipher(int mode, int sbox, int meshing, int direction, ByteView key, ByteView iv, Bytes data,
                  TestRandom& random) {
  const Owned<TARN_CIPHER> cipher{TARN_CipherNew(TARN_CIPHER_GOST28147_89, mode)};
  const Owned<TARN_SECRET_KEY> secret{TARN_SECRET_KEY_init(key.data(), std::ssize(key))};
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_SET_SBOX, sbox), sbox);
  EXPECT_EQ(TARN_CipherCtrl(cipher.get(), TARN_CIPHER_SET_KEY_MESHING, meshing), meshing);
  // ECB takes no IV.
  EXPECT_EQ(
      TARN_CipherInit(cipher.get(), secret.get(), mode == TARN_MODE_CBC ? iv.data() : nullptr, direction), 1);
  for (const auto [offset, length] : random.split(data.size(), 8)) {
    int written = 0;
    // The null input makes the update work in place on data. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_EQ(TARN_CipherUpdate(cipher.get(), nullptr, &written, &data[offset], static_cast<int>(length)), 1);
    EXPECT_EQ(written, static_cast<int>(length));
  }
  return data;
}

// Without meshing, ECB and CBC are those of RFC 5830, which libgcrypt implements; with it, only the first
// kilobyte is.
TEST(CipherPeer, EcbAndCbcAgreeWithLibgcryptUntilTheKeyMeshes) {
  TestRandom random;
  for (const auto& [sbox, oid] : libgcrypt_sboxes) {
    for (const auto& [mode, libgcrypt_mode] :
         {std::pair{TARN_MODE_ECB, GCRY_CIPHER_MODE_ECB}, {TARN_MODE_CBC, GCRY_CIPHER_MODE_CBC}}) {
      SCOPED_TRACE(std::to_string(sbox) + ", mode " + std::to_string(mode));
      const Bytes key = random.bytes(32);
      const Bytes iv = random.bytes(8);
      // 3000 bytes are 375 whole blocks of 8, of which 247 lie past the first 1024 bytes.
      const Bytes plaintext = random.bytes(3000);
      const Bytes ciphertext =
          libgcrypt_encrypt(GCRY_CIPHER_GOST28147, libgcrypt_mode, oid, key,
                            libgcrypt_mode == GCRY_CIPHER_MODE_CBC ? iv : ByteView{}, plaintext);
      // The data is passed by value, so plaintext is unchanged for the comparisons that follow.
      EXPECT_EQ(tarn_cipher(mode, sbox, TARN_KEY_MESHING_NONE, TARN_ENCRYPT, key, iv, plaintext, random),
                ciphertext);
      EXPECT_EQ(tarn_cipher(mode, sbox, TARN_KEY_MESHING_NONE, TARN_DECRYPT, key, iv, ciphertext, random),
                plaintext);

      // RFC 4357 meshing, on by default, changes the key after the first 1024 bytes.
      const Bytes meshed =
          tarn_cipher(mode, sbox, TARN_KEY_MESHING_CRYPTOPRO, TARN_ENCRYPT, key, iv, plaintext, random);
      EXPECT_TRUE(std::equal(meshed.begin(), meshed.begin() + 1024, ciphertext.begin()));
      // Goes block by block from 1024 to 2992. In ECB no block depends on another, so each
      // difference shows the changed key itself, not an earlier difference carried on by chaining.
      for (std::ptrdiff_t at = 1024; at < std::ssize(meshed); at += 8) {
        ASSERT_FALSE(std::equal(meshed.begin() + at, meshed.begin() + at + 8, ciphertext.begin() + at)) << at;
      }
    }
  }
  // Matching output is not enough: the calls must also have left no error entries.
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
