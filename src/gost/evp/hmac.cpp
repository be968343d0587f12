/*
 * Computes an HMAC with two digest contexts that have already taken the padded key, so the key
 * itself is not kept. HMAC_Init copies the inner one into the working one, HMAC_Update feeds that,
 * and HMAC_Final passes its result through the outer one. An inner context without a digest marks
 * a context that has no key.
 */
#include "gost/evp/hmac.h"

#include <algorithm>

namespace tarnwell {
namespace {

constexpr uint8_t inner_pad = 0x36;
constexpr uint8_t outer_pad = 0x5C;

using KeyBlock = SecretArray<max_digest_block_size>;

// The block comes by value because the XOR changes it: the outer pad must start from the key, not
// from the key under the inner pad.
bool start_with_pad(EVP_MD_CTX& context, const EVP_MD* digest, KeyBlock block, uint8_t pad) {
  for (uint8_t& byte : block) byte ^= pad;
  return EVP_DigestInit(&context, digest) && EVP_DigestUpdate(&context, block.data(), digest->block_size);
}

bool set_key(HMAC_CTX& context, const void* key, int length, const EVP_MD* digest) {
  if (digest == nullptr || length < 0 || (key == nullptr && length > 0)) return false;

  // Zeros fill up a short key. With a 64-byte block, a 20-byte key is followed by 44 zeros, and a
  // 65-byte key is replaced by its digest.
  KeyBlock block{};
  if (length <= digest->block_size) {
    std::ranges::copy(bytes_at(key, length), block.begin());
  } else if (!EVP_Digest(key, length, block.data(), nullptr, digest)) {
    return false;
  }
  return start_with_pad(context.inner, digest, block, inner_pad) &&
         start_with_pad(context.outer, digest, block, outer_pad);
}

bool has_key(const HMAC_CTX& context) { return context.inner.digest != nullptr; }

}  // namespace

int HMAC_Init(HMAC_CTX* context, const void* key, int key_length, const EVP_MD* digest) {
  if (context == nullptr) return 0;

  const bool keeps_key = key == nullptr && digest == nullptr;
  if (keeps_key ? has_key(*context) : set_key(*context, key, key_length, digest)) {
    return EVP_MD_CTX_copy(&context->working, &context->inner);
  }
  HMAC_cleanup(context);
  return 0;
}

int HMAC_Update(HMAC_CTX* context, const void* data, size_t length) {
  return context != nullptr && EVP_DigestUpdate(&context->working, data, length);
}

int HMAC_Final(HMAC_CTX* context, uint8_t* output, int* length) {
  if (length != nullptr) *length = 0;
  if (context == nullptr) return 0;

  SecretArray<max_digest_size> inner_hash;
  int inner_length = 0;
  const bool finished = EVP_DigestFinal(&context->working, inner_hash.data(), &inner_length) &&
                        EVP_DigestUpdate(&context->outer, inner_hash.data(), inner_length) &&
                        EVP_DigestFinal(&context->outer, output, length);
  // The outer context is used up by now, so another message needs the key again.
  HMAC_cleanup(context);
  return finished;
}

int HMAC_copy(HMAC_CTX* destination, const HMAC_CTX* source) {
  if (destination == nullptr || source == nullptr || !has_key(*source)) return 0;
  *destination = *source;
  return 1;
}

void HMAC_cleanup(HMAC_CTX* context) {
  if (context == nullptr) return;
  for (EVP_MD_CTX* part : {&context->inner, &context->outer, &context->working}) EVP_MD_CTX_cleanup(part);
}

}  // namespace tarnwell
