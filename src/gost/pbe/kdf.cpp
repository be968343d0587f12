#include "gost/pbe/kdf.h"

#include <algorithm>

#include "frame/base/flags.h"
#include "gost/evp/hmac.h"
#include "ossl/pkcs12.h"

namespace tarnwell {
namespace {

using Hash = SecretArray<max_digest_size>;

bool are_usable(const KdfParameters& parameters) {
  return parameters.digest != nullptr && parameters.iterations >= 1 &&
         parameters.iterations <= max_iterations;
}

/// Fills the front of `output` with as much of `block` as fits, and moves past that.
void deliver(ByteView block, MutableByteView& output) {
  const size_t length = std::min(block.size(), output.size());
  std::copy_n(block.begin(), length, output.begin());
  output = output.subspan(length);
}

/// Hashes the two parts, and then the hash, as often as the count says in all.
bool iterate_hash(const KdfParameters& parameters, ByteView first, ByteView second, Hash& hash) {
  const EVP_MD* digest = parameters.digest;
  EVP_MD_CTX context;
  bool succeeded = EVP_DigestInit(&context, digest) &&
                   EVP_DigestUpdate(&context, first.data(), first.size()) &&
                   EVP_DigestUpdate(&context, second.data(), second.size()) &&
                   EVP_DigestFinal(&context, hash.data(), nullptr);
  for (int i = 1; succeeded && i < parameters.iterations; ++i) {
    succeeded = EVP_Digest(hash.data(), digest->md_size, hash.data(), nullptr, digest);
  }
  return succeeded;
}

/// The HMAC of the two parts. It copies only the two states that one message needs.
bool hmac(const HMAC_CTX& keyed, ByteView first, ByteView second, Hash& mac) {
  HMAC_CTX context{.inner = {}, .outer = keyed.outer, .working = keyed.inner};
  return HMAC_Update(&context, first.data(), first.size()) &&
         HMAC_Update(&context, second.data(), second.size()) && HMAC_Final(&context, mac.data(), nullptr);
}

/// The function F of RFC 8018.
bool pbkdf2_block(const KdfParameters& parameters, const HMAC_CTX& keyed, uint32_t index, Hash& sum) {
  uint8_t counter[sizeof index];
  store_be(counter, index);
  if (!hmac(keyed, parameters.salt, counter, sum)) return false;

  const size_t size = parameters.digest->md_size;
  Hash link = sum;
  for (int i = 1; i < parameters.iterations; ++i) {
    if (!hmac(keyed, bytes_at(link.data(), size), {}, link)) return false;
    xor_bytes(sum.data(), link.data(), sum.data(), size);
  }
  return true;
}

/// Empty on failure.
SecretBytes bmp_string(ByteView password) {
  const LibcryptoErrorScope scope;
  int length = 0;
  uint8_t* text = ::OPENSSL_utf82uni(text_of(password).data(), password.size(), nullptr, &length);
  if (text == nullptr) return {};

  const auto release = [length](uint8_t* memory) { ::OPENSSL_clear_free(memory, length); };
  const std::unique_ptr<uint8_t, decltype(release)> owner{text, release};
  return {text, text + length};
}

/// Appends copies of `pattern`, the last perhaps cut, to fill the fewest blocks that hold one.
void append_repeated(SecretBytes& bytes, ByteView pattern, size_t block_size) {
  const size_t length = (pattern.size() + block_size - 1) / block_size * block_size;
  for (size_t i = 0; i < length; ++i) bytes.push_back(pattern[i % pattern.size()]);
}

/// Step 6C: each big-endian block grows by one more than the hash, repeated to the length of a block.
void add_to_blocks(SecretBytes& blocks, ByteView hash, size_t block_size) {
  for (size_t start = 0; start < blocks.size(); start += block_size) {
    unsigned carry = 1;
    for (size_t i = block_size; i-- > 0; carry >>= 8) {
      carry += blocks[start + i] + hash[i % hash.size()];
      blocks[start + i] = static_cast<uint8_t>(carry);
    }
  }
}

}  // namespace

bool pbkdf1(const KdfParameters& parameters, ByteView password, MutableByteView output) {
  Hash hash;
  if (!are_usable(parameters) || std::ssize(output) > parameters.digest->md_size ||
      !iterate_hash(parameters, password, parameters.salt, hash)) {
    return false;
  }
  deliver(hash, output);
  return true;
}

bool pbkdf2(const KdfParameters& parameters, ByteView password, MutableByteView output) {
  HMAC_CTX keyed;
  if (!are_usable(parameters) || !HMAC_Init(&keyed, password.data(), password.size(), parameters.digest)) {
    return false;
  }
  for (uint32_t index = 1; !output.empty(); ++index) {
    Hash block{};
    if (!pbkdf2_block(parameters, keyed, index, block)) return false;
    deliver(bytes_at(block.data(), parameters.digest->md_size), output);
  }
  return true;
}

bool pkcs12_kdf(const KdfParameters& parameters, ByteView password, Pkcs12Purpose purpose,
                MutableByteView output) {
  const SecretBytes bmp_password = bmp_string(password);
  if (!are_usable(parameters) || bmp_password.empty()) return false;

  const size_t block_size = parameters.digest->block_size;
  const Bytes diversifier(block_size, number_of(purpose));
  SecretBytes input;
  append_repeated(input, parameters.salt, block_size);
  append_repeated(input, bmp_password, block_size);

  while (!output.empty()) {
    Hash hash;
    if (!iterate_hash(parameters, diversifier, input, hash)) return false;
    const ByteView block = bytes_at(hash.data(), parameters.digest->md_size);
    deliver(block, output);
    add_to_blocks(input, block, block_size);
  }
  return true;
}

}  // namespace tarnwell
