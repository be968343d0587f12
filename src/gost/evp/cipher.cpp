/*
 * Drives a cipher over data that arrives in pieces. `EVP_CipherInit` sets cipher, direction, IV
 * and key; updates put out whole blocks and hold the rest in the context; `EVP_CipherFinal` adds
 * or removes the padding. `context.state` is the gate: while it is monostate there is no key, and
 * updates and the final call return 0. When one of them fails on a keyed context, the key and the
 * held bytes are dropped, so a new init with a key must follow. The ASN.1 functions carry
 * parameters such as the IV through the cipher's own hooks.
 */
#include "gost/evp/cipher.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "frame/asn1/string.h"
#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"

namespace tarnwell {
namespace {

/// The bytes that a step wrote; nothing when it failed.
using Written = std::optional<size_t>;

bool is_keyed(const EVP_CIPHER_CTX& context) {
  return !std::holds_alternative<std::monostate>(context.state);
}

void drop_held(EVP_CIPHER_CTX& context) {
  wipe(context.held.data(), context.held.size());
  context.held_length = 0;
}

void drop_key(EVP_CIPHER_CTX& context) {
  context.state = std::monostate{};
  drop_held(context);
}

void hold(EVP_CIPHER_CTX& context, ByteView bytes) {
  std::ranges::copy(bytes, context.held.begin() + context.held_length);
  context.held_length += bytes.size();
}

bool run(EVP_CIPHER_CTX& context, uint8_t* output, ByteView blocks) {
  return blocks.empty() || context.cipher->slots.do_cipher(context, output, blocks);
}

/// Runs the block that is held, which must be whole.
bool run_held(EVP_CIPHER_CTX& context, uint8_t* output) {
  const bool succeeded = run(context, output, bytes_at(context.held.data(), context.held_length));
  drop_held(context);
  return succeeded;
}

Written run_whole_blocks(EVP_CIPHER_CTX& context, uint8_t* output, ByteView input, bool keeps_last_block) {
  const int block_size = context.cipher->block_size;
  const int total = context.held_length + input.size();
  // With 8-byte blocks, 5 bytes held and 12 new ones, the total is 17 and 16 are due: 3 complete
  // the held block, 8 run straight from the input and 1 is held. A kept last block may turn out to
  // be the padding, so 8 bytes in then give 7 / 8 * 8 = 0 due, and 9 give 8.
  const int due = std::max(total - (keeps_last_block ? 1 : 0), 0) / block_size * block_size;

  SecretBytes copy;
  int done = 0;
  if (due > 0 && context.held_length > 0) {
    // The output now runs ahead of the input, and in place would overwrite bytes not yet read.
    if (output == input.data()) input = copy = SecretBytes(input.begin(), input.end());

    // Zero when a whole block was kept back by an earlier update; it then runs as it is.
    const int missing = block_size - context.held_length;
    hold(context, input.first(missing));
    input = input.subspan(missing);
    if (!run_held(context, output)) return std::nullopt;
    done = block_size;
  }
  if (!run(context, output + done, input.first(due - done))) return std::nullopt;
  hold(context, input.subspan(due - done));
  return due;
}

Written add_padding(EVP_CIPHER_CTX& context, uint8_t* output) {
  const int block_size = context.cipher->block_size;
  // From 1 to the block size: 5 held bytes of 8 get three bytes of value 3, and an empty buffer
  // gets a whole block of 8s. The last byte is thus a count that `remove_padding` can rely on.
  const int padding = block_size - context.held_length;
  std::fill_n(context.held.begin() + context.held_length, padding, padding);
  context.held_length = block_size;
  return run_held(context, output) ? Written{block_size} : std::nullopt;
}

/// Reads every byte whatever it finds, so that the time does not tell where the padding is wrong.
bool is_padded(ByteView block) {
  const size_t padding = block.back();
  // A count of 0 wraps around to a huge value, so this one comparison refuses both 0 and a count
  // larger than the block.
  unsigned wrong = padding - 1 >= block.size();
  for (size_t i = 0; i < block.size(); ++i) {
    // This is 1 for the last `padding` bytes: for 3 in a block of 8, at i = 5, 6 and 7.
    // Multiplying by it takes the place of a branch.
    const unsigned is_padding = block.size() - i <= padding;
    wrong |= is_padding * (block[i] ^ padding);
  }
  return wrong == 0;
}

Written remove_padding(EVP_CIPHER_CTX& context, uint8_t* output) {
  const Failure fail{Lib::evp, EvpFunction::EVP_DecryptFinal};
  const int block_size = context.cipher->block_size;
  // The updates must have kept back exactly one whole block; fewer bytes mean that the input was
  // empty or no multiple of the block size.
  if (context.held_length != block_size) return fail(EvpReason::wrong_final_block_length);

  // The block is decrypted into a local array, so the caller's buffer gets nothing before the
  // padding is checked, and then only data: 5 bytes for a count of 3 in 8, none for a count of 8.
  SecretArray<max_cipher_block_size> block;
  if (!run_held(context, block.data())) return std::nullopt;
  if (!is_padded(bytes_at(block.data(), block_size))) return fail(EvpReason::bad_decrypt);

  const int length = block_size - block[block_size - 1];
  std::copy_n(block.begin(), length, output);
  return length;
}

/// Runs a step of a keyed context and reports what it wrote. A failure drops the key.
int step(EVP_CIPHER_CTX* context, int* output_length, std::invocable auto&& body) {
  if (output_length != nullptr) *output_length = 0;
  if (context == nullptr || !is_keyed(*context)) return 0;

  // A null `output_length` counts as a failed step, so it costs a keyed context its key.
  const Written written = output_length != nullptr ? body() : std::nullopt;
  if (!written) {
    drop_key(*context);
    return 0;
  }
  *output_length = *written;
  return 1;
}

int update(EVP_CIPHER_CTX* context, uint8_t* output, int* output_length, const void* input, int length,
           bool padded) {
  return step(context, output_length, [&]() -> Written {
    if (length == 0) return 0;
    // The last test keeps the sum of held and new bytes in `run_whole_blocks` within an int. An
    // empty input has already succeeded above, whatever the pointers are.
    if (output == nullptr || input == nullptr || length < 0 || length > INT_MAX - context->held_length) {
      return std::nullopt;
    }
    const bool keeps_last_block =
        padded && context->cipher->block_size > 1 && context->direction == CipherDirection::decrypt;
    return run_whole_blocks(*context, output, bytes_at(input, length), keeps_last_block);
  });
}

}  // namespace

int EVP_CipherInit(EVP_CIPHER_CTX* context, const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv,
                   CipherDirection direction) {
  if (context == nullptr) return 0;
  if (cipher == nullptr) cipher = context->cipher;
  if (cipher == nullptr) return 0;

  // The cipher that is running serves no other record, nor the other direction.
  if (key != nullptr || cipher != context->cipher || direction != context->direction) drop_key(*context);
  // As a cleanup would: the S-box chosen for one record is no default of another.
  if (context->cipher != nullptr && cipher != context->cipher) context->sbox = nullptr;
  context->cipher = cipher;
  context->direction = direction;
  // The source may be the context's own IV, which `memmove` allows.
  if (iv != nullptr) std::memmove(context->iv.data(), iv, cipher->iv_len);
  if (context->sbox == nullptr && cipher->default_sbox != nullptr) context->sbox = cipher->default_sbox();

  // The cipher's init comes last, since it is handed a context that must already have its cipher,
  // direction, IV and S-box. Without a key the call succeeds, and a later call can supply one.
  if (key == nullptr || cipher->slots.init(*context, key)) return 1;
  drop_key(*context);
  return 0;
}

int EVP_CipherUpdate(EVP_CIPHER_CTX* context, uint8_t* output, int* output_length, const void* input,
                     int length) {
  return update(context, output, output_length, input, length, /*padded=*/true);
}

int _EVP_DecryptUpdate(EVP_CIPHER_CTX* context, uint8_t* output, int* output_length, const void* input,
                       int length) {
  // Only an incomplete block is held here, so the last whole block comes out at once, with any
  // padding still in it.
  return update(context, output, output_length, input, length, /*padded=*/false);
}

int EVP_CipherFinal(EVP_CIPHER_CTX* context, uint8_t* output, int* output_length) {
  return step(context, output_length, [&]() -> Written {
    if (context->cipher->block_size == 1) return 0;
    if (output == nullptr) return std::nullopt;
    return context->direction == CipherDirection::decrypt ? remove_padding(*context, output)
                                                          : add_padding(*context, output);
  });
}

void EVP_CIPHER_CTX_cleanup(EVP_CIPHER_CTX* context) {
  if (context != nullptr) *context = EVP_CIPHER_CTX{};
}

Nid EVP_CIPHER_type(const EVP_CIPHER* cipher) {
  switch (cipher->nid) {
    case Nid::rc2_40_cbc:
    case Nid::rc2_64_cbc: return Nid::rc2_cbc;
    case Nid::rc4_40: return Nid::rc4;
    default: return oid_of(cipher->nid).empty() ? Nid::undef : cipher->nid;
  }
}

int EVP_CIPHER_param_to_asn1(const EVP_CIPHER_CTX* context, ASN1_TYPE* parameters) {
  if (context == nullptr || context->cipher == nullptr) return 0;

  const auto set = context->cipher->parameters.set_asn1_parameters;
  const LibcryptoErrorScope scope;
  // A cipher without a hook has nothing to write, which counts as success even when `parameters`
  // is null.
  return set == nullptr || (parameters != nullptr && set(*context, parameters));
}

int EVP_CIPHER_asn1_to_param(EVP_CIPHER_CTX* context, const ASN1_TYPE* parameters) {
  if (context == nullptr || context->cipher == nullptr) return 0;
  // The key must be set after the parameters: a later `EVP_CipherInit` with a null cipher and a
  // null IV keeps the ones in the context.
  drop_key(*context);

  const auto get = context->cipher->parameters.get_asn1_parameters;
  const LibcryptoErrorScope scope;
  if (get == nullptr || (parameters != nullptr && get(*context, parameters))) return 1;
  EVP_CIPHER_CTX_cleanup(context);
  return 0;
}

bool EVP_CIPHER_set_asn1_iv(const EVP_CIPHER_CTX& context, ASN1_TYPE* parameters) {
  auto iv = context.iv;  // A copy, for libcrypto asks for bytes that it may write.
  return ::ASN1_TYPE_set_octetstring(parameters, iv.data(), context.cipher->iv_len);
}

bool EVP_CIPHER_get_asn1_iv(EVP_CIPHER_CTX& context, const ASN1_TYPE* parameters) {
  if (parameters->type != V_ASN1_OCTET_STRING) return false;

  const ByteView iv = bytes_of(*parameters->value.octet_string);
  // The length must match exactly: a shorter IV would leave old bytes at the end, and a longer one
  // would write past the cipher's IV length.
  if (std::ssize(iv) != context.cipher->iv_len) return false;
  std::ranges::copy(iv, context.iv.begin());
  return true;
}

}  // namespace tarnwell
