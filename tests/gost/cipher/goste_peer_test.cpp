/*
 * Compares GOST 28147 encryption and decryption with libgcrypt for each published S-box, using
 * random keys, IVs and texts. libgcrypt provides the ciphertext, which must then be met in both
 * directions, in one run and in random pieces.
 */
#include <gtest/gtest.h>

#include "support/gost28147.h"
#include "support/libgcrypt.h"

namespace tarnwell {
namespace {

struct Case {
  GosteMode mode;
  int algorithm;
  int libgcrypt_mode;
};

TEST(GostePeer, ModesAgreeWithLibgcryptOnEveryPublishedSbox) {
  const Case cases[] = {
      {GosteMode::ecb, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB},
      {GosteMode::cbc, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_CBC},
      {GosteMode::cfb, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_CFB},
      {GosteMode::cryptopro_cfb, GCRY_CIPHER_GOST28147_MESH, GCRY_CIPHER_MODE_CFB},
  };
  TestRandom random;
  for (const KnownAnswer& set : known_answers("gost28147.txt", "sbox")) {
    const Bytes sbox = set.bytes("packed_low_first");
    // The CFB mode with key meshing is compared only for the S-boxes left by this test; the other
    // modes run on all of them.
    const bool libgcrypt_meshes = !set.text("sbox").starts_with("hash") && set.text("sbox") != "cipher-test";
    for (const Case& test : cases) {
      if (test.mode == GosteMode::cryptopro_cfb && !libgcrypt_meshes) continue;
      SCOPED_TRACE(set.text("sbox") + ", mode " + std::to_string(number_of(test.mode)));
      // CFB works on any number of bytes, while ECB and CBC need whole blocks of 8.
      const size_t unit = test.libgcrypt_mode == GCRY_CIPHER_MODE_CFB ? 1 : 8;
      const Bytes key = random.bytes(32);
      const Bytes iv = random.bytes(8);
      // CryptoPro meshing changes the key after every 1024 bytes. At least one unit beyond 3 *
      // 1024 makes the text cross that point three times.
      const Bytes plaintext = random.bytes(3 * 1024 + unit * (1 + random.below(200)));
      const Bytes ciphertext =
          libgcrypt_encrypt(test.algorithm, test.libgcrypt_mode, set.text("oid"), key, iv, plaintext);

      // Both contexts are const, so the whole run and the run in pieces start from the same key
      // and IV.
      const GOSTE encryption = keyed_context(test.mode, 1, key, iv, sbox);
      const GOSTE decryption = keyed_context(test.mode, 0, key, iv, sbox);
      EXPECT_EQ(run_whole(encryption, plaintext), ciphertext);
      EXPECT_EQ(run_whole(decryption, ciphertext), plaintext);
      EXPECT_EQ(run_in_pieces(encryption, plaintext, random), ciphertext);
      EXPECT_EQ(run_in_pieces(decryption, ciphertext, random), plaintext);
    }
  }
}

}  // namespace
}  // namespace tarnwell
