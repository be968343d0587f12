/*
 * Checks private key objects through the C interface: reading and writing the raw and the
 * password-protected form, what a public key object refuses, and keys that stay on a token. An
 * object first takes its PSE, its path or bytes, and its password from setters, and a read or
 * write then uses them; some tests leave one out to see the failure. Failures are checked by the
 * last error, by the queue or by both; in the queue an inner routine's entry comes before that of
 * its caller.
 */
#include <gtest/gtest.h>

#include "api/key_fixture.h"
#include "support/errors.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

Bytes encoding_of(PKEY_CTX* key, int encoding) {
  return encoded_key(key, encoding, TARN_PrivateKeyGetEncoded);
}

Bytes public_point_of(PKEY_CTX* key) {
  return encoded_key(key, TARN_ENCODING_RAW_PUBLIC_KEY, TARN_PublicKeyGetEncoded);
}

using PrivateKey = KeyObjectTest;

TEST_F(PrivateKey, ARawKeyComesBackUnderItsPseAndSigns) {
  const Owned<PKEY_CTX> pair = with_pse();
  ASSERT_EQ(TARN_KeyPairGenerate(pair.get(), TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_C), 1);
  const std::string raw = directory / "key.raw";
  ASSERT_EQ(TARN_PrivateKeySetPath(pair.get(), raw.c_str()), 1);
  ASSERT_EQ(TARN_PrivateKeyWriteRaw(pair.get()), 1);
  const std::string written = content_of(raw);
  // The file holds exactly the bytes that the getter gives. The raw read below has to be told the
  // algorithm and the set.
  EXPECT_EQ(Bytes(written.begin(), written.end()), encoding_of(pair.get(), TARN_ENCODING_RAW_PRIVATE_KEY));

  const Owned<PKEY_CTX> key = with_pse();
  ASSERT_EQ(TARN_PrivateKeySetPath(key.get(), raw.c_str()), 1);
  ASSERT_EQ(TARN_PrivateKeyReadRaw(key.get(), TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_C), 1);
  EXPECT_EQ(TARN_PrivateKeyGetAlgorithm(key.get()), TARN_SIGN_GOSTR3410_2001);
  EXPECT_EQ(TARN_PrivateKeyGetParameters(key.get()), TARN_PARAMS_CRYPTOPRO_C);
  const Owned<PKEY_CTX> public_key{TARN_PrivateKeyGetPublicKey(key.get())};
  ASSERT_TRUE(public_key);
  EXPECT_EQ(public_point_of(public_key.get()), public_point_of(pair.get()));
  EXPECT_TRUE(signs_for(key.get(), pair.get()));
  EXPECT_TRUE(signs_for(pair.get(), public_key.get()));
  EXPECT_EQ(TARN_IsKeyPair(key.get(), pair.get()), 1);
  EXPECT_EQ(take_errors(), Errors{});

  // Under another PSE the MAC does not match, and the object keeps what it had.
  const Owned<PSE> other_made = make_pse_at(directory / "other");
  const Owned<PSE_CTX> other = context_at(directory / "other");
  ASSERT_EQ(PSE_CTX_read(other.get()), 1);
  ASSERT_EQ(TARN_PrivateKeySetPSE(key.get(), other.get()), 1);
  EXPECT_EQ(TARN_PrivateKeyReadRaw(key.get(), TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_C), 0);
  EXPECT_EQ(take_errors().back(), (std::array{89, 286, 12}));
  EXPECT_EQ(public_point_of(key.get()), public_point_of(pair.get()));
}

TEST_F(PrivateKey, ReadingNeedsAPseAndASourceOfTheRightSize) {
  const Owned<PKEY_CTX> bare{TARN_PrivateKeyNew()};
  EXPECT_EQ(TARN_PrivateKeyRead(bare.get()), 0);
  EXPECT_EQ(TARN_PrivateKeyReadRaw(bare.get(), TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A), 0);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 283, 14}, {89, 286, 14}}));

  const Owned<PKEY_CTX> key = with_pse();
  const Bytes short_source(35, 0x11);
  ASSERT_EQ(TARN_PrivateKeySetEncoded(key.get(), short_source.data(), 35), 1);
  // The unknown algorithm is refused before the size counts: it leaves one entry, reason 16. The
  // known one gets as far as the size, where 35 bytes are one short of the 36 of a raw 256-bit
  // key, and leaves two, 171 beneath 286.
  EXPECT_EQ(TARN_PrivateKeyReadRaw(key.get(), 0x40005, TARN_PARAMS_CRYPTOPRO_A), 0);
  EXPECT_EQ(last_error(), 9);
  EXPECT_EQ(TARN_PrivateKeyReadRaw(key.get(), TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(TARN_PrivateKeySetEncoded(key.get(), short_source.data(), -1), 0);
  EXPECT_EQ(TARN_PrivateKeySetPassword(key.get(), "secret", -1), 0);
  EXPECT_EQ(take_errors(),
            (Errors{{89, 286, 16}, {89, 171, 13}, {89, 286, 12}, {89, 284, 13}, {89, 285, 13}}));
}

TEST_F(PrivateKey, APublicKeyIsNoPrivateKey) {
  const Owned<PKEY_CTX> pair = with_pse();
  ASSERT_EQ(TARN_KeyPairGenerate(pair.get(), TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_C), 1);
  // A key object that shares the pair's holder shares its private value too; one read from encoding 3 has
  // none.
  int length = 1 << 16;
  // The length goes in as the room in the buffer and comes out as the size written, which the
  // setter below then takes.
  Bytes info(length);
  ASSERT_EQ(TARN_KeyPairGetEncoded(pair.get(), info.data(), &length, TARN_ENCODING_PUBLIC_KEY_INFO), 1);
  const Owned<PKEY_CTX> public_key{TARN_PublicKeyNew()};
  ASSERT_EQ(TARN_PublicKeySetEncoded(public_key.get(), info.data(), length), 1);
  ASSERT_EQ(TARN_PublicKeyRead(public_key.get()), 1);
  const std::string path = directory / "key.der";
  // With a path and a PSE in place, the failures below can only come from the missing private
  // value.
  ASSERT_EQ(TARN_PrivateKeySetPath(public_key.get(), path.c_str()), 1);
  ASSERT_EQ(TARN_PrivateKeySetPSE(public_key.get(), pse.get()), 1);

  for (const int encoding : {0, 1, 2, 3}) {
    EXPECT_EQ(encoding_of(public_key.get(), encoding), Bytes{});
    EXPECT_EQ(last_error(), 1);
    EXPECT_EQ(take_errors(), (Errors{{89, 287, 13}}));
  }
  EXPECT_EQ(TARN_PrivateKeyWrite(public_key.get()), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(TARN_PrivateKeyGetPublicKey(public_key.get()), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{89, 288, 13}, {89, 292, 13}}));

  // The pair does have its private value but no path yet, so it fails with last error 91 and
  // reason 14, where the public key got 1 and 13.
  EXPECT_EQ(TARN_PrivateKeyWrite(pair.get()), 0);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 288, 14}}));
  EXPECT_EQ(std::ssize(encoding_of(pair.get(), TARN_ENCODING_RAW_PRIVATE_KEY)), 36);
}

TEST_F(PrivateKey, AKeyFileComesBackWithItsPassword) {
  const Owned<PKEY_CTX> pair = with_pse();
  ASSERT_EQ(TARN_KeyPairGenerate(pair.get(), TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_B), 1);
  const std::string path = directory / "key.der";
  ASSERT_EQ(TARN_PrivateKeySetPath(pair.get(), path.c_str()), 1);
  ASSERT_EQ(TARN_PrivateKeySetPassword(pair.get(), "secret", 6), 1);
  ASSERT_EQ(TARN_PrivateKeyWrite(pair.get()), 1);

  const Owned<PKEY_CTX> key = with_pse();
  ASSERT_EQ(TARN_PrivateKeySetPath(key.get(), path.c_str()), 1);
  ASSERT_EQ(TARN_PrivateKeySetPassword(key.get(), "wrong", 5), 1);
  EXPECT_EQ(TARN_PrivateKeyRead(key.get()), 0);
  EXPECT_EQ(take_errors().back(), (std::array{89, 283, 12}));
  // A failed read leaves the object usable: the new password replaces the wrong one and the same
  // object reads the file. Unlike the raw read, this one is given no set, so the set checked next
  // comes from the file.
  ASSERT_EQ(TARN_PrivateKeySetPassword(key.get(), "secret", 6), 1);
  ASSERT_EQ(TARN_PrivateKeyRead(key.get()), 1);
  EXPECT_EQ(TARN_PrivateKeyGetParameters(key.get()), TARN_PARAMS_TC26_512_B);
  EXPECT_TRUE(signs_for(key.get(), pair.get()));
}

// The PSE here is neither generated nor read from a directory: it is a new one with the token's
// path, and the key objects get it before they read from the token.
class TokenPrivateKey : public TokenTest {
 protected:
  TokenPrivateKey() {
    pse->pse.reset(PSE_new());
    pse->pse->path = token.path();
  }

  /// A key object for the pair of that id on the token, read.
  Owned<PKEY_CTX> read(std::string_view id) {
    // The steps use EXPECT because ASSERT cannot stand in a function that returns a value; the key
    // comes back even if a step failed.
    Owned<PKEY_CTX> key{TARN_PrivateKeyNew()};
    EXPECT_EQ(TARN_PrivateKeySetPSE(key.get(), pse.get()), 1);
    EXPECT_EQ(TARN_PrivateKeySetPath(key.get(), token.path(id).c_str()), 1);
    EXPECT_EQ(TARN_PrivateKeyRead(key.get()), 1);
    return key;
  }

  const Owned<PSE_CTX> pse{PSE_CTX_new()};
};

TEST_F(TokenPrivateKey, AKeyOnATokenIsPrivateButGivesNoPrivateEncoding) {
  import_key_pair("7", token_answers()[1]);
  const Owned<PKEY_CTX> key = read("7");
  // The key counts as private although its value cannot be got out, so the failures below have
  // reason 14 and not the 13 that a public key object gets.
  EXPECT_EQ(PKEY_CTX_is_private_key(key.get()), 1);
  EXPECT_EQ(TARN_PrivateKeyGetAlgorithm(key.get()), TARN_SIGN_GOSTR3410_2012_256);
  EXPECT_EQ(TARN_PrivateKeyGetParameters(key.get()), TARN_PARAMS_CRYPTOPRO_A);
  EXPECT_EQ(take_errors(), Errors{});

  for (const int encoding : {0, 1, 2, 3}) {
    SCOPED_TRACE(encoding);
    EXPECT_EQ(encoding_of(key.get(), encoding), Bytes{});
    EXPECT_EQ(last_error(), 91);
    EXPECT_EQ(take_errors(), (Errors{{89, 287, 14}}));
  }
  // Nor through the key pairs' getter, which finds no private value to encode.
  for (const int encoding : {TARN_ENCODING_PRIVATE_KEY, TARN_ENCODING_RAW_PRIVATE_KEY}) {
    // The room is ample and no buffer is given, so even asking for the size fails; 170 is the
    // inner routine's entry and 161 the getter's.
    int length = 1000;
    EXPECT_EQ(TARN_KeyPairGetEncoded(key.get(), nullptr, &length, encoding), 0);
    EXPECT_EQ(last_error(), 91);
    EXPECT_EQ(take_errors(), (Errors{{89, 170, 14}, {89, 161, 12}}));
  }
  // The public half can still be read: 65 bytes are the marker, 32 of x and 32 of y.
  EXPECT_EQ(std::ssize(public_point_of(key.get())), 65);
  EXPECT_EQ(TARN_PrivateKeyWriteRaw(key.get()), 0);
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 289, 14}}));
}

}  // namespace
}  // namespace tarnwell
