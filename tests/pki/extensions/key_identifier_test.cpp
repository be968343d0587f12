/*
 * Computes key identifiers from the public key bits of certificates that openssl issues and
 * compares them with the identifier in each certificate and with the answers of Bouncy Castle. The
 * GOST method is instead compared with a direct call of the hash beneath it.
 */
#include "pki/extensions/key_identifier.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "gost/hash/gosth.h"
#include "gost/key/public_key_info.h"
#include "pki/extensions/openssl_keys.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"

namespace tarnwell {
namespace {

// Gives the identifier in hexadecimal, cut to the length the call reports, as methods differ in
// size. The word failed is no hexadecimal, so it cannot match an expected identifier.
std::string key_id(KeyIdMethod method, ByteView data) {
  uint8_t output[max_key_id_size] = {};
  int length = -1;
  if (!V3EXT_get_keyid(method, data.data(), std::ssize(data), output, &length)) return "failed";
  return to_hex(ByteView{output}.first(length));
}

/// The bytes of the key's subjectPublicKey BIT STRING.
Bytes public_key_bits(const Bytes& key_info) {
  const uint8_t* next = key_info.data();
  const Owned<X509_PUBKEY> info{d2i_X509_PUBKEY(nullptr, &next, std::ssize(key_info))};
  const ByteView bits = bytes_of(*info->public_key);
  // The view points into the parsed key, which is freed on return, so the bytes are copied out.
  return {bits.begin(), bits.end()};
}

TEST(KeyIdentifier, IsComputedAsOpensslAndBouncyCastleComputeIt) {
  std::vector<PeerCertificate> keys;
  std::vector<Question> questions;
  for (const char* kind : openssl_key_kinds) {
    keys.push_back(issued_by_openssl(kind));
    // Two questions are asked for each key, so the answers for key n stand at 2n, full, and 2n +
    // 1, truncated. Changing the order here means changing the indices below.
    questions.push_back({"KeyIdentifiers.full", to_hex(keys.back().key_info)});
    questions.push_back({"KeyIdentifiers.truncated", to_hex(keys.back().key_info)});
  }
  const std::vector<Bytes> answers = ask_bouncy_castle(questions);

  for (size_t index = 0; index < keys.size(); ++index) {
    SCOPED_TRACE(openssl_key_kinds[index]);
    const Bytes bits = public_key_bits(keys[index].key_info);
    EXPECT_EQ(key_id(KeyIdMethod::sha1, bits), to_hex(keys[index].key_id));
    EXPECT_EQ(key_id(KeyIdMethod::sha1, bits), to_hex(answers[2 * index]));
    EXPECT_EQ(key_id(KeyIdMethod::sha1_truncated, bits), to_hex(answers[2 * index + 1]));
  }
}

TEST(KeyIdentifier, OfTheGostMethodIsTheHashWithOurOwnSbox) {
  // Nothing is published for our own S-box; the hash beneath is pinned by its own tests. Its digest comes
  // most significant byte first, as `EVP_rus_hash` gives it.
  const Bytes data = public_key_bits(issued_by_openssl(openssl_key_kinds[2]).key_info);
  uint8_t digest[gosth_size] = {};
  ASSERT_NE(GOSTH_digest(data.data(), std::ssize(data), nullptr, GOSTH_get_sbox(), digest), nullptr);
  EXPECT_EQ(key_id(KeyIdMethod::gost94, data), to_hex(digest));
}

TEST(KeyIdentifier, RefusesAnUnknownMethod) {
  uint8_t output[max_key_id_size] = {};
  int length = -1;
  EXPECT_EQ(V3EXT_get_keyid(KeyIdMethod{3}, output, 1, output, &length), 0);
  // A refused method leaves the caller's length as it was.
  EXPECT_EQ(length, -1);
  EXPECT_EQ(take_errors(), (Errors{{34, 148, 143}, {34, 148, 11}}));
}

}  // namespace
}  // namespace tarnwell
