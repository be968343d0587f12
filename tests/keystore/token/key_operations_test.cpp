/*
 * Runs signing, digesting, key agreement and key unwrapping with keys held on a token and compares
 * the results with known answers, then repeats some of them with wrong peers, false lengths and
 * failing calls. A key pair is imported, read back into a context, and the record in that context
 * is handed to the operation. The helpers turn a failure into an empty result, so a test can
 * compare values directly and look at the queued errors afterwards. Several tests also count
 * sessions or secret keys, because an operation must leave neither behind on the token.
 */
#include "keystore/token/key/operations.h"

#include "keystore/token/token_keys.h"

namespace tarnwell {
namespace {

/// The peer of a known answer, as its SubjectPublicKeyInfo would bring it, on another curve if one is named.
Owned<EVP_PKEY> peer_of(const KnownAnswer& answer, const std::string& curve = {}) {
  std::string info = to_hex(answer.bytes("public_key_info"));
  const std::string point = to_hex(answer.bytes("peer_value"));
  // The public point ends the encoding, and the peer's point is as long, so overwriting the tail
  // keeps the lengths inside the encoding right.
  info.replace(info.size() - point.size(), point.size(), point);
  // As many characters are replaced as the new identifier has, so both identifiers must be equally
  // long. If the curve is not found, replace() throws.
  if (!curve.empty()) info.replace(info.find(answer.text("curve")), curve.size(), curve);
  return key_in_public_info(info);
}

/// The key-encryption key; empty after a failure.
Bytes kek_of(const EVP_PKEY* key, const EVP_PKEY* peer, const KnownAnswer& answer) {
  const Bytes ukm = answer.bytes("ukm");
  Bytes kek(token_secret_size);
  // Goes in as the room in the buffer and comes back as the number of bytes made; it is used only
  // after a success.
  int length = std::ssize(kek);
  const bool is_made = pkcs11_kek_generate(key, peer, ukm.data(), kek.data(), &length);
  kek.resize(is_made ? length : 0);
  return kek;
}

/// Empty after a failure.
Bytes digest_of(const EVP_PKEY* key, ByteView message) {
  // The call is not told the size of the buffer, so this has to hold the longest digest, 512 bits
  // or 64 bytes.
  Bytes digest(64);
  int length = 0;
  const bool is_made = pkcs11_digest(key, message.data(), std::ssize(message), digest.data(), &length);
  digest.resize(is_made ? length : 0);
  return digest;
}

std::vector<TokenObject> secret_keys(const LoadedToken& token) {
  return token->objects({{CKA_CLASS, number_value(CKO_SECRET_KEY)}});
}

TEST(TokenInterface, HasThePublishedNumbersAndRecords) {
  const KnownAnswer numbers = known_answers("pkcs11-gost.txt", "tc26 numbers").front();
  const std::pair<const char*, CK_ULONG> ours[] = {
      {"CKK_GOSTR3410_512", CKK_GOSTR3410_512},
      {"CKM_GOSTR3410_512_KEY_PAIR_GEN", CKM_GOSTR3410_512_KEY_PAIR_GEN},
      {"CKM_GOSTR3410_512", CKM_GOSTR3410_512},
      {"CKM_GOSTR3410_12_DERIVE", CKM_GOSTR3410_12_DERIVE},
      {"CKM_GOSTR3410_WITH_GOSTR3411_12_256", CKM_GOSTR3410_WITH_GOSTR3411_12_256},
      {"CKM_GOSTR3410_WITH_GOSTR3411_12_512", CKM_GOSTR3410_WITH_GOSTR3411_12_512},
      {"CKM_GOSTR3411_12_256", CKM_GOSTR3411_12_256},
      {"CKM_GOSTR3411_12_512", CKM_GOSTR3411_12_512}};
  for (const auto& [name, value] : ours)
    EXPECT_EQ(load_be<uint32_t>(numbers.bytes(name).data()), value) << name;

  // The stand-in takes the sizes from our header too, so only this shows a slip in it.
  const KnownAnswer records = known_answers("pkcs11-gost.txt", "parameter records").front();
  const size_t size = records.number(sizeof(void*) == 4 ? "size_ilp32" : "size_lp64");
  EXPECT_EQ(sizeof(CK_GOSTR3410_DERIVE_PARAMS), size);
  EXPECT_EQ(sizeof(CK_GOSTR3410_KEY_WRAP_PARAMS), size);
}

TEST_F(TokenKeys, GiveTheKnownAnswers) {
  const std::vector<KnownAnswer> answers = token_answers();
  for (size_t i = 0; i < answers.size(); ++i) {
    const KnownAnswer& answer = answers[i];
    SCOPED_TRACE(answer.where);
    import_key_pair(std::to_string(i), answer);
    const Owned<PKEY_CTX> ctx = read(std::to_string(i));
    const Owned<PKEY_CTX> public_key = read(std::to_string(i), KeyContextFlag::public_key_only);
    const EVP_PKEY* key = record_of(ctx);
    ASSERT_TRUE(key && record_of(public_key));
    EXPECT_EQ(public_info_of(record_of(public_key)), to_hex(answer.bytes("public_key_info")));

    // The published signature pins our verifier, which then judges the token's.
    const Bytes hash = reversed(answer.bytes("digest"));
    EXPECT_TRUE(verifies(record_of(public_key), hash, answer.bytes("signature")));
    EXPECT_TRUE(verifies(record_of(public_key), hash, sign(key, hash)));

    // In the order of our own hash functions, which reverse GOST R 34.11-94 alone.
    const bool is_2001 = key->type == Nid::gost3410_2001;
    EXPECT_EQ(digest_of(key, answer.bytes("message")), is_2001 ? hash : answer.bytes("digest"));

    const Owned<EVP_PKEY> peer = peer_of(answer);
    EXPECT_EQ(kek_of(key, peer.get(), answer), answer.bytes("derived_value"));
    const Bytes wrapped = answer.bytes("wrapped_key");
    Bytes cek(token_secret_size);
    int length = std::ssize(cek);
    ASSERT_TRUE(pkcs11_cek_decrypt(key, peer.get(), wrapped.data(), std::ssize(wrapped), nullptr, cek.data(),
                                   &length));
    EXPECT_EQ(cek, answer.bytes("unwrapped_value"));
    // Agreement and unwrapping both make keys on the token, and these must be gone once their
    // values have been read.
    EXPECT_TRUE(secret_keys(token).empty());
  }
  // One login serves all the keys, since it belongs to the token and not to the context of a key.
  EXPECT_EQ(pin_requests, 1);
}

TEST_F(TokenKeys, AgreeOnlyWithAPeerOnTheirOwnCurve) {
  const std::vector<KnownAnswer> answers = token_answers();
  const KnownAnswer identifiers = known_answers("pkcs11-gost.txt", "object identifiers").front();
  import_key_pair("key", answers[0]);
  const Owned<PKEY_CTX> ctx = read("key");

  // CryptoPro's exchange curve XchA is its signature curve A under another name.
  EXPECT_EQ(
      kek_of(record_of(ctx), peer_of(answers[0], identifiers.text("curve_cryptopro_xcha")).get(), answers[0]),
      answers[0].bytes("derived_value"));
  const Owned<EVP_PKEY> strangers[] = {peer_of(answers[2]), peer_of(answers[3]), sample_record(6)};
  for (const Owned<EVP_PKEY>& peer : strangers) {
    EXPECT_EQ(kek_of(record_of(ctx), peer.get(), answers[0]), Bytes{});
    EXPECT_EQ(take_errors(), (Errors{{81, 157, 12}}));
  }
  // The one derivation is that of the peer under the other curve name. The three strangers were
  // turned away before the token was asked to derive.
  EXPECT_EQ(token->calls("C_DeriveKey"), 1);
}

TEST_F(TokenKeys, ADerivedKeyThatCannotBeDestroyedEndsWithItsSession) {
  const KnownAnswer answer = token_answers()[1];
  import_key_pair("key", answer);
  const Owned<PKEY_CTX> ctx = read("key");
  const Owned<EVP_PKEY> peer = peer_of(answer);
  // The first pass fails the destruction and the second fails nothing, which shows that the
  // context still works after the session was given up.
  for (const int failing : {1, 0}) {
    if (failing != 0) token->fail_call(failing, CKR_DEVICE_ERROR, "C_DestroyObject");
    EXPECT_EQ(kek_of(record_of(ctx), peer.get(), answer), answer.bytes("derived_value"));
    EXPECT_EQ(token->stop_failing(), failing != 0);
    EXPECT_TRUE(secret_keys(token).empty());
    // The value had already been derived when the destruction failed, so the caller gets it and no
    // error is queued.
    EXPECT_EQ(take_errors(), Errors{});
  }
}

TEST_F(TokenKeys, TrustNoLengthThatTheTokenGives) {
  // A point has two coordinates of the curve's size, and a key of each size gets points of the other.
  const std::vector<KnownAnswer> answers = token_answers();
  // Each entry is the index of an answer and a false length. Answer 1 has a 256-bit key, whose
  // point takes 64 bytes, so 63 and 65 miss by one and 128 is the size for the other keys. Answer
  // 3 needs 128, so 64 and 129 are wrong.
  const std::pair<int, size_t> points[] = {{1, 63}, {1, 65}, {1, 128}, {3, 64}, {3, 129}};
  for (const auto& [which, size] : points) {
    TokenKeyPair pair = key_pair_of(answers[which]);
    // Cuts the point or fills it up with zeros, so that nothing but its length gives it away.
    pair.public_value.resize(size);
    const std::string id = std::to_string(which) + '-' + std::to_string(size);
    token.import_key_pair(id, pair);
    for (const KeyContextFlag flags : {KeyContextFlag::none, KeyContextFlag::public_key_only}) {
      EXPECT_FALSE(record_of(read(id, flags))) << id;
      EXPECT_EQ(take_errors(), (Errors{{81, 111, 12}, {81, 112, 12}, {81, 113, 12}})) << id;
    }
  }

  import_key_pair("key", answers[1]);
  const Owned<PKEY_CTX> ctx = read("key");
  const Owned<PKEY_CTX> public_key = read("key", KeyContextFlag::public_key_only);
  const Bytes hash(32, 0x5A);
  const int sessions = token->open_sessions();
  // The token now gives its results as longer than they should be. The signature and the digest
  // must come back empty rather than cut to fit.
  token->pad_results(1);
  EXPECT_EQ(sign(record_of(ctx), hash), Bytes{});
  EXPECT_EQ(ERR_get_last_token_error(), CKR_BUFFER_TOO_SMALL);
  EXPECT_EQ(take_errors(), (Errors{{81, 141, 12}}));
  EXPECT_EQ(digest_of(record_of(ctx), hash), Bytes{});
  EXPECT_EQ(ERR_get_last_token_error(), CKR_BUFFER_TOO_SMALL);
  EXPECT_EQ(take_errors(), (Errors{{81, 182, 12}}));

  token->pad_results(0);
  EXPECT_TRUE(verifies(record_of(public_key), hash, sign(record_of(ctx), hash)));
  EXPECT_EQ(digest_of(record_of(ctx), hash).size(), 32U);
  // The operations that were refused must have closed or given back their sessions like those that
  // succeeded.
  EXPECT_EQ(token->open_sessions(), sessions);
}

TEST_F(TokenKeys, EachFailingCallOfASignatureIsReportedAndTheNextOneWorks) {
  import_key_pair("key", token_answers()[1]);
  const Owned<PKEY_CTX> ctx = read("key");
  const Owned<PKEY_CTX> public_key = read("key", KeyContextFlag::public_key_only);
  const Bytes hash(32, 0x5A);
  const int sessions = token->open_sessions();
  int failures = 0;
  // Each pass fails one call later than the last, until a signature needs fewer than nth calls and
  // the failure stays unused.
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    // The key has to be found again first, which takes most of the calls.
    token->remove();
    token->insert();
    token->fail_call(nth);
    const Bytes signature = sign(record_of(ctx), hash);
    if (!token->stop_failing()) break;
    if (signature.empty()) {
      ++failures;
      EXPECT_EQ(ERR_get_last_token_error(), CKR_DEVICE_ERROR);
      const Errors errors = take_errors();
      ASSERT_FALSE(errors.empty());
      // The errors before this one depend on the call that failed, but the last has to come from
      // the signature as a whole.
      EXPECT_EQ(errors.back(), (std::array{81, 141, 12}));
    } else {
      EXPECT_TRUE(verifies(record_of(public_key), hash, signature));
    }
    // Only the closing of the two sessions and the question whether it is logged in may fail unreported.
    EXPECT_GE(failures, nth - 3);
    // The token is not inserted again here, so the context must recover by itself from whatever
    // state the failure left it in.
    EXPECT_TRUE(verifies(record_of(public_key), hash, sign(record_of(ctx), hash)));
    EXPECT_LE(token->open_sessions(), sessions);
  }
  // Shows that the failures really ran through the search for the key and not only through the
  // signing calls.
  EXPECT_GT(failures, 30);
}

}  // namespace
}  // namespace tarnwell
