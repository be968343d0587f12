/*
 * Checks signing and verifying through the C interface against three partners: the library itself,
 * the GOST engine run as a command, and a token. The helpers signature_of and verifies take the
 * usual path of new, optional toggle, Init, Update and Final, while other tests call the steps
 * singly to break their order or their arguments. Signatures are r then s on this side but s then
 * r at the engine and in the token's published answers, so swapped stands at each such crossing.
 * Tests that compare the error queue first empty it of what their preparation left there.
 */
#include "api/sign.h"

#include <gtest/gtest.h>

#include "api/key_object.h"
#include "api/key_use_fixture.h"
#include "api/tarn.h"
#include "keystore/pse/key_record.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

using Key = Owned<PKEY_CTX>;
using Signer = Owned<TARN_SIGN_CTX>;

/// The standard's signature when `standard`; r then s in each case. Empty on failure.
Bytes signature_of(PKEY_CTX* key, ByteView message, bool standard) {
  const Signer signer{TARN_SignNew(key)};
  // Room for the longest signature, that of a 512-bit key. Final writes the true length back, and
  // the resize below cuts the result to it, for instance to 64 bytes for a 256-bit key.
  Bytes signature(128);
  int length = std::ssize(signature);
  if (!signer || (standard && TARN_SignCtrl(signer.get(), TARN_SIGN_TOGGLE_REVERSAL) != 1) ||
      !TARN_SignInit(signer.get()) || !TARN_SignUpdate(signer.get(), message.data(), std::ssize(message)) ||
      !TARN_SignFinal(signer.get(), signature.data(), &length)) {
    return {};
  }
  signature.resize(length);
  return signature;
}

// Gives -1 when the preparation fails, so that a test expecting 0 for a signature that does not
// match cannot pass because of a broken setup.
int verifies(PKEY_CTX* key, ByteView message, ByteView signature, bool standard) {
  const Signer verifier{TARN_VerifyNew(key)};
  if (!verifier || (standard && TARN_VerifyCtrl(verifier.get(), TARN_SIGN_TOGGLE_REVERSAL) != 1) ||
      !TARN_VerifyInit(verifier.get()) ||
      !TARN_VerifyUpdate(verifier.get(), message.data(), std::ssize(message))) {
    return -1;
  }
  return TARN_VerifyFinal(verifier.get(), signature.data(), std::ssize(signature));
}

/// r then s becomes s then r, as the engine and X.509 write them, and back.
Bytes swapped(ByteView signature) {
  // For 64 bytes, 32 to 63 come first and then 0 to 31. With an even length a second call restores
  // the input, which is why one function serves both directions.
  Bytes result{signature.begin() + signature.size() / 2, signature.end()};
  result.insert(result.end(), signature.begin(), signature.begin() + signature.size() / 2);
  return result;
}

/// Whether the key's private value is in the form that its PSE protects, and of no use as it is.
bool is_protected(PKEY_CTX* key) { return key_in<ECGOST>(PKEY_CTX_get_pkey(key)->key.get())->is_opaque(); }

const Bytes message = from_hex("d0a0d184d18f20d0b5d18920d0bdd0b520d0bfd0bed0b3d0b8d0b1d0bbd0b02e0a");

class Signing : public KeyUseTest {};

// One row names the same kind of key twice, by the library's numbers and by the engine's words for
// its command line. A mismatch between the two halves would make the signatures fail to verify.
struct EngineSet {
  int algorithm;
  int parameter_set;
  std::string engine_algorithm;
  std::string paramset;
  std::string digest;
};

// GoogleTest builds the test names from this text, as in gost2012_256_TCA. They must be unique and
// hold only letters, digits and underscores, and the parameter set is needed because several rows
// share an algorithm.
void PrintTo(const EngineSet& set, std::ostream* out) { *out << set.engine_algorithm << '_' << set.paramset; }

class SigningAndTheEngine : public Signing, public testing::WithParamInterface<EngineSet> {};

bool engine_verifies(const std::string& digest, const std::string& key_file,
                     const std::string& signature_file, ByteView data) {
  // The trailing || true hides the exit status of a refused signature, so that a refusal comes
  // back as text to compare and does not look like a command that could not run.
  const Bytes answer = ask_gost_engine(
      "dgst", digest + " -keyform DER -verify " + key_file + " -signature " + signature_file + " || true",
      data);
  return text_of(answer) == "Verified OK\n";
}

// Goes both ways: the engine checks a signature made here, then a signature of the engine is
// checked here. Each way is also tried without the toggle and must then fail, which shows that the
// toggle really decides the order of the hash.
TEST_P(SigningAndTheEngine, VerifyEachOthersStandardSignatures) {
  const EngineSet& set = GetParam();
  const ScratchDirectory scratch;
  const Key ours = generated_key(set.algorithm, set.parameter_set);
  const std::string our_file =
      scratch.write("ours.der", text_of(encoded_key(ours.get(), TARN_ENCODING_PUBLIC_KEY_INFO)));

  const Bytes standard = signature_of(ours.get(), message, true);
  ASSERT_FALSE(standard.empty());
  EXPECT_TRUE(
      engine_verifies(set.digest, our_file, scratch.write("standard", text_of(swapped(standard))), message));
  const Bytes own_order = signature_of(ours.get(), message, false);
  ASSERT_FALSE(own_order.empty());
  EXPECT_FALSE(
      engine_verifies(set.digest, our_file, scratch.write("own", text_of(swapped(own_order))), message))
      << "the hash is read in the standard's order without the toggle";

  const std::string key_file = scratch / "theirs.pem";
  const std::string certificate_file = scratch / "theirs.crt";
  // The engine makes its own key with a self-signed certificate, and only the certificate is read
  // here, so the public key also passes through the X.509 reader.
  ask_gost_engine("req",
                  "-x509 -newkey " + set.engine_algorithm + " -pkeyopt paramset:" + set.paramset +
                      " -subj /CN=peer -nodes -days 1 -keyout " + key_file + " -out " + certificate_file,
                  {});
  const Bytes theirs = ask_gost_engine("dgst", set.digest + " -sign " + key_file, message);
  const Key their_key{TARN_PublicKeyNew()};
  ASSERT_TRUE(TARN_PublicKeySetPath(their_key.get(), certificate_file.c_str()));
  ASSERT_TRUE(TARN_PublicKeyReadCertificate(their_key.get()));
  EXPECT_EQ(verifies(their_key.get(), message, swapped(theirs), true), 1);
  // The same bytes without the toggle must give 0 and not -1: everything is accepted, only the
  // signature does not match.
  EXPECT_EQ(verifies(their_key.get(), message, swapped(theirs), false), 0);
  take_errors();
}

// The digest in each row has to be the one that the library picks for that key, since both sides
// must hash the message alike.
const EngineSet engine_sets[] = {
    {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A, "gost2001", "A", "-md_gost94"},
    {TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_A, "gost2012_512", "A", "-md_gost12_512"},
    {TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_C, "gost2012_512", "C", "-md_gost12_512"},
    {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A, "gost2012_256", "TCA", "-md_gost12_256"},
    {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_B, "gost2012_256", "TCB", "-md_gost12_256"},
};
INSTANTIATE_TEST_SUITE_P(, SigningAndTheEngine, testing::ValuesIn(engine_sets),
                         testing::PrintToStringParamName());

TEST_F(Signing, RefusesKeysWithoutThePartItNeeds) {
  const Key pair = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  const Bytes info = encoded_key(pair.get(), TARN_ENCODING_PUBLIC_KEY_INFO);
  const Key public_only{TARN_PublicKeyNew()};
  ASSERT_TRUE(TARN_PublicKeySetEncoded(public_only.get(), info.data(), std::ssize(info)));
  ASSERT_TRUE(TARN_PublicKeyRead(public_only.get()));
  // A new pair that was never generated or read has no public part either, so even verification
  // must refuse it.
  const Key empty{TARN_KeyPairNew()};
  take_errors();

  EXPECT_FALSE(Signer{TARN_SignNew(public_only.get())});
  // A refusal queues two entries, first the cause and then the one of the call that failed. Code
  // 183 closes both refusals of TARN_SignNew in this test.
  EXPECT_EQ(take_errors(), (Errors{{89, 182, 14}, {89, 183, 12}}));
  EXPECT_FALSE(Signer{TARN_VerifyNew(empty.get())});
  EXPECT_EQ(take_errors(), (Errors{{89, 196, 14}, {89, 197, 12}}));
  EXPECT_FALSE(Signer{TARN_SignNew(nullptr)});
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 35}, {89, 183, 13}}));
}

TEST_F(Signing, TakesOnlyTheKeysOwnDigest) {
  // Each row holds the algorithm, the parameter set, the digest that belongs to them, the
  // signature length, and a digest to be refused. The first two rows share an algorithm but not a
  // digest, so the parameter set has a say in the choice. Their foreign digests are as long as the
  // right ones, so checking the hash length would not be enough.
  const std::tuple<int, int, int, int, int> cases[] = {
      {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_SECP256R1, TARN_DIGEST_GOSTR3411_94, 64,
       TARN_DIGEST_GOSTR3411_94_CRYPTOPRO},
      {TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A, TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, 64,
       TARN_DIGEST_GOSTR3411_94},
      {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_B, TARN_DIGEST_STREEBOG_256, 64,
       TARN_DIGEST_STREEBOG_512},
      {TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_A, TARN_DIGEST_STREEBOG_512, 128,
       TARN_DIGEST_STREEBOG_256},
  };
  for (const auto& [algorithm, parameter_set, digest, length, foreign] : cases) {
    SCOPED_TRACE(algorithm);
    const Key key = generated_key(algorithm, parameter_set);
    const Signer signer{TARN_SignNew(key.get())};
    ASSERT_TRUE(signer);
    EXPECT_EQ(TARN_SignGetDigestAlgorithm(signer.get()), digest);
    EXPECT_EQ(TARN_SignGetSignatureLength(signer.get()), length);
    EXPECT_FALSE(TARN_SignSetDigestAlgorithm(signer.get(), foreign));
    EXPECT_EQ(last_error(), 9);
    EXPECT_EQ(take_errors(), (Errors{{89, 194, 13}}));
    EXPECT_TRUE(TARN_SignSetDigestAlgorithm(signer.get(), digest));

    // An empty entry of the list matches 0, for which there is no Digest.
    EXPECT_FALSE(TARN_SignSetDigestAlgorithm(signer.get(), 0));
    // The call with 0 returned false, yet it replaced the digest set just before. The object is
    // now without one, and Init refuses it.
    EXPECT_EQ(TARN_SignGetDigestAlgorithm(signer.get()), -1);
    EXPECT_EQ(last_error(), 91);
    EXPECT_FALSE(TARN_SignInit(signer.get()));
    EXPECT_EQ(last_error(), 91);
    take_errors();
  }
}

TEST_F(Signing, ChecksLengthsAndKeepsTheHashForARetry) {
  const Key key = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  const Signer signer{TARN_SignNew(key.get())};
  ASSERT_TRUE(TARN_SignInit(signer.get()));
  ASSERT_TRUE(TARN_SignUpdate(signer.get(), message.data(), std::ssize(message)));

  Bytes signature(64);
  // One byte short: Final refuses, writes the 64 it needs into length, and keeps the hash. The
  // second Final can thus use the same variable and needs no new Update.
  int length = 63;
  EXPECT_FALSE(TARN_SignFinal(signer.get(), signature.data(), &length));
  EXPECT_EQ(length, 64);
  EXPECT_EQ(last_error(), 90);
  EXPECT_EQ(take_errors(), (Errors{{89, 188, 13}}));
  EXPECT_TRUE(TARN_SignFinal(signer.get(), signature.data(), &length));
  EXPECT_EQ(verifies(key.get(), message, signature, false), 1);

  // A 256-bit key signs a 32-byte hash, so 64 bytes are refused even though they would be a proper
  // hash for a 512-bit key.
  const Bytes long_hash(64, 1);
  EXPECT_FALSE(TARN_SignDigest(signer.get(), long_hash.data(), 64, signature.data(), &length));
  EXPECT_EQ(last_error(), 1);
  EXPECT_FALSE(TARN_SignUpdate(signer.get(), message.data(), -1));
  EXPECT_EQ(last_error(), 1);
  const Signer verifier{TARN_VerifyNew(key.get())};
  const Bytes long_signature(65);
  // The verifier has not been through Init, and 65 bytes are one more than a signature of this key
  // has. The error reported is that of the length.
  EXPECT_FALSE(TARN_VerifyFinal(verifier.get(), long_signature.data(), 65));
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 189, 13}, {89, 187, 13}, {89, 191, 13}}));
}

// Once a hash is finished, more data must be refused until the next Init. Otherwise the caller
// would believe that the added bytes are covered by a signature made from the old hash.
TEST_F(Signing, NeverSignsAFinishedHashUnderMoreData) {
  const Key key = generated_key(TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A);
  const Signer signer{TARN_SignNew(key.get())};
  Bytes signature(64);
  int length = 64;
  ASSERT_TRUE(TARN_SignInit(signer.get()));
  ASSERT_TRUE(TARN_SignUpdate(signer.get(), message.data(), std::ssize(message)));
  ASSERT_TRUE(TARN_SignFinal(signer.get(), signature.data(), &length));

  EXPECT_FALSE(TARN_SignUpdate(signer.get(), message.data(), std::ssize(message)));
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 187, 14}}));
  // The refused Update has not disturbed the finished hash, so Final may be repeated. The result
  // is verified and not compared with the first signature, because each signing draws on a fresh
  // nonce.
  ASSERT_TRUE(TARN_SignFinal(signer.get(), signature.data(), &length));
  EXPECT_EQ(verifies(key.get(), message, signature, false), 1) << "a second Final signs the same hash";

  const Bytes hash(32, 7);
  // Signing a ready hash also closes the object to Update, just as Final does, and the same holds
  // for the verifier below.
  ASSERT_TRUE(TARN_SignDigest(signer.get(), hash.data(), 32, signature.data(), &length));
  EXPECT_FALSE(TARN_SignUpdate(signer.get(), message.data(), std::ssize(message)));
  EXPECT_EQ(last_error(), 91);
  const Signer verifier{TARN_VerifyNew(key.get())};
  EXPECT_EQ(TARN_VerifyDigest(verifier.get(), hash.data(), 32, signature.data(), length), 1);
  EXPECT_FALSE(TARN_VerifyUpdate(verifier.get(), message.data(), std::ssize(message)));
  EXPECT_EQ(last_error(), 91);
  // Init opens the verifier again. The signature at hand was made over the 32 bytes of value 7, so
  // for the message it must give 0.
  ASSERT_TRUE(TARN_VerifyInit(verifier.get()));
  ASSERT_TRUE(TARN_VerifyUpdate(verifier.get(), message.data(), std::ssize(message)));
  EXPECT_EQ(TARN_VerifyFinal(verifier.get(), signature.data(), length), 0);
  take_errors();
}

TEST_F(Signing, ChecksTheKeyAtEachUse) {
  // Both objects are made while the key is a 256-bit one and see the change that follows, because
  // they work on this same key and not on a state fixed at their creation.
  const Key key = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  const Signer signer{TARN_SignNew(key.get())};
  const Signer verifier{TARN_VerifyNew(key.get())};
  ASSERT_TRUE(signer && verifier);
  ASSERT_TRUE(TARN_SignInit(signer.get()));
  ASSERT_TRUE(TARN_VerifyInit(verifier.get()));

  // A 512-bit key in its place would write 128 bytes into room for 64.
  ASSERT_TRUE(TARN_KeyPairGenerate(key.get(), TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_A));
  take_errors();
  Bytes signature(64);
  int length = 64;
  const Bytes hash(32, 7);
  // The refusal must come before anything is written, since the caller's buffer and length still
  // follow the old key. Init refuses as well, so starting over with the same object does not get
  // round the check.
  EXPECT_FALSE(TARN_SignDigest(signer.get(), hash.data(), 32, signature.data(), &length));
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 188, 14}}));
  EXPECT_FALSE(TARN_VerifyDigest(verifier.get(), hash.data(), 32, signature.data(), 64));
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 191, 14}}));
  EXPECT_FALSE(TARN_SignInit(signer.get()));
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 186, 14}}));
}

/// An export may leave the shared private value in the form that the PSE protects; the object made before
/// it must make the value clear again when it signs.
TEST_F(Signing, StillSignsAfterTheKeyWasExported) {
  const Owned<PSE_CTX> pse{TARN_PSENew()};
  ASSERT_TRUE(TARN_PSEGenerate(pse.get()));
  const Key key = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_B, pse.get());
  // The signer has to exist before the exports below; one made after them would not show whether
  // an older object copes with the changed private value.
  const Signer signer{TARN_SignNew(key.get())};
  ASSERT_TRUE(signer);
  const Key public_key{TARN_KeyPairGetPublicKey(key.get())};
  const Signer verifier{TARN_VerifyNew(public_key.get())};
  // Signs a fixed hash and verifies it with the separate public key, so a signature made with a
  // still protected value would be caught even if signing reported success. Neither object needs
  // Init for a ready hash.
  const auto signs = [&] {
    const Bytes hash(32, 7);
    Bytes signature(64);
    int length = 64;
    return TARN_SignDigest(signer.get(), hash.data(), 32, signature.data(), &length) &&
           TARN_VerifyDigest(verifier.get(), hash.data(), 32, signature.data(), 64) == 1;
  };

  ASSERT_FALSE(encoded_key(key.get(), TARN_ENCODING_PRIVATE_KEY).empty());
  EXPECT_TRUE(signs());
  ASSERT_FALSE(encoded_key(key.get(), TARN_ENCODING_RAW_PRIVATE_KEY).empty());
  EXPECT_TRUE(signs());
  // The exports may or may not leave the value protected, so this step forces that form and the
  // assertion after it confirms it. Without them the last check could pass on a value that was
  // clear all along.
  ASSERT_TRUE(EVP_PKEY_encrypt_opaque(PKEY_CTX_get_pkey(key.get())->key.get(), nullptr));
  ASSERT_TRUE(is_protected(key.get()));
  EXPECT_TRUE(signs());
  // Making the value clear again is part of normal signing and must leave no entry in the queue.
  EXPECT_EQ(take_errors(), Errors{});
}

class SigningOnAToken : public TokenKeyTest {};

/// The published signatures (s then r) of the token's known answers pin the toggled order of the message's
/// hash; the token's own signatures then verify in software.
TEST_F(SigningOnAToken, SignsThereAndVerifiesHere) {
  const std::vector<KnownAnswer> answers = token_answers();
  for (size_t i = 0; i < answers.size(); ++i) {
    const KnownAnswer& answer = answers[i];
    SCOPED_TRACE(answer.where);
    // The index serves as a name that differs for each answer.
    const Key key = token_key(std::to_string(i), answer);
    const Key public_key{TARN_KeyPairGetPublicKey(key.get())};
    ASSERT_TRUE(public_key);
    EXPECT_EQ(verifies(public_key.get(), answer.bytes("message"), swapped(answer.bytes("signature")), true),
              1);

    const Signer signer{TARN_SignNew(key.get())};
    ASSERT_TRUE(signer);
    // Signer and verifier get the same bytes here, so their agreement alone would not reveal a
    // wrong byte order. The published signature checked above does that.
    const Bytes hash = reversed(answer.bytes("digest"));
    // The length is asked of the signer because it depends on the key of each answer.
    Bytes signature(TARN_SignGetSignatureLength(signer.get()));
    int length = std::ssize(signature);
    ASSERT_TRUE(TARN_SignInit(signer.get()));
    ASSERT_TRUE(TARN_SignDigest(signer.get(), hash.data(), std::ssize(hash), signature.data(), &length));
    const Signer verifier{TARN_VerifyNew(public_key.get())};
    EXPECT_EQ(TARN_VerifyDigest(verifier.get(), hash.data(), std::ssize(hash), signature.data(), length), 1);
    // The whole path once more, from the message: hashed and signed with the token's key, then
    // verified with the public key alone, with the toggle set on both sides.
    EXPECT_EQ(verifies(public_key.get(), answer.bytes("message"),
                       signature_of(key.get(), answer.bytes("message"), true), true),
              1);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
