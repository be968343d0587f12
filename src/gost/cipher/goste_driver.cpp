/*
 * Runs an update of a cipher mode or the MAC along one path: check the arguments, take a clear
 * copy of the key and check it, copy the input to the output, work there in place and renew the
 * mask. The `Mode` passed in supplies the work, while registers, position and byte count stay in
 * the context between calls. With meshing, the data is cut where the key must change. `start` has
 * to succeed first, since the work needs both table and key.
 */
#include "gost/cipher/goste_driver.h"

#include "frame/base/hex_constant.h"
#include "frame/error/failure.h"
#include "gost/mask/stack.h"
#include "gost/selftest/symmetric.h"

namespace tarnwell::gost28147 {
namespace {

// RFC 4357 section 2.3.2.
constexpr int meshing_interval = 1024;
constexpr auto meshing_constant =
    hex_constant("6900722264c904238d3adb9646e92ac418feac9400ed0712c086dcc2ef4ca92b");

// `key` is changed in place, so `mode.work` sees the new words at once. With a count of 1000 and
// 100 bytes, the chunks are 24 and 76, with a new key between them.
void work_with_meshing(const Mode& mode, GOSTE& context, ClearKey& key, MutableByteView data) {
  bool meshed = false;
  while (!data.empty()) {
    const MutableByteView chunk = take(data, meshing_interval - context.meshing_count);
    mode.work(context, key.words, chunk);
    context.meshing_count = (context.meshing_count + static_cast<int>(chunk.size())) % meshing_interval;
    if (context.meshing_count == 0) {
      mesh(context, key);
      meshed = true;
    }
  }
  // However often the key changed, only the last one has to reach the context.
  if (meshed) GOSTE_KEY_init(&context, key.data());
}

/// A byte mode that ran on the context before may have left the next change of key inside a block.
bool cuts_a_block(const GOSTE& context, int64_t length, bool meshing) {
  // A count of 1020 would hand a block mode a chunk of 4 bytes.
  return length % goste_block_size != 0 || (meshing && context.meshing_count % goste_block_size != 0);
}

bool run(const Mode& mode, GOSTE* context, const void* in, void* out, int64_t length, bool meshing) {
  if (context == nullptr || in == nullptr || length <= 0) return fail_with(LastError::bad_argument);
  const bool whole_blocks = mode.unit == Unit::block;
  if (whole_blocks && cuts_a_block(*context, length, meshing)) return fail_with(LastError::bad_argument);

  ClearKey key{*context};
  if (!usable(*context, key, mode.function)) {
    if (whole_blocks) Failure{Lib::goste, mode.function}(Lib::goste);
    return false;
  }

  const MutableByteView data = mutable_bytes_at(out != nullptr ? out : const_cast<void*>(in), length);
  if (data.data() != in) std::memmove(data.data(), in, data.size());
  if (meshing) {
    work_with_meshing(mode, *context, key, data);
  } else {
    mode.work(*context, key.words, data);
  }
  renew_mask(*context);
  return true;
}

}  // namespace

bool start(GOSTE* context, GosteMode mode, const uint8_t* key, const uint8_t* sbox) {
  if (context == nullptr || key == nullptr) {
    GOSTE_key_destroy(context);
    return fail_with(LastError::bad_argument);
  }
  if (!GOSTE_check()) {
    GOSTE_key_destroy(context);
    return false;
  }
  // A mode word set beforehand, as `GOSTE_init_with_sbox` does, keeps its meshing flags.
  if (context->mode == GosteMode{}) context->mode = mode;
  return GOSTE_form_stable(context, sbox) && GOSTE_form_ksu(context, key);
}

bool usable(GOSTE& context, const ClearKey& key, GosteFunction function) {
  if (key && context.table) return true;
  GOSTE_key_destroy(&context);
  return Failure{Lib::goste, function}(Reason::internal_error).with(LastError::internal);
}

int update(const Mode& mode, GOSTE* context, const void* in, void* out, int length) {
  return run(mode, context, in, out, length, false) ? length : 0;
}

int update_blocks(const Mode& mode, GOSTE* context, const void* in, void* out, int blocks) {
  // The product has 64 bits: 2^28 blocks make 2^31 bytes, one more than a 32-bit `int` holds.
  return run(mode, context, in, out, int64_t{blocks} * goste_block_size, false) ? blocks : 0;
}

int _GOSTE_update(const Mode& mode, GOSTE* context, const void* in, void* out, int length) {
  if (context == nullptr || in == nullptr) return 0;
  const bool meshing = has(context->mode, GosteMode::meshing);
  if (meshing && length == 0) return 0;
  return run(mode, context, in, out, length, meshing) ? length : 0;
}

void mesh(GOSTE& context, ClearKey& key) {
  SecretArray<goste_key_size> next;
  // Goes to a separate buffer, because the old key is in use until the last of the four blocks.
  crypt_blocks_portable({*context.table, key.words, Direction::decrypt}, meshing_constant.data(), next.data(),
                        next.size() / block_size);
  wipe_stack();
  std::memcpy(key.words.data(), next.data(), next.size());
  if (!has(context.mode, GosteMode::mesh_register)) return;

  // In counter mode `block` holds gamma, and the stream goes on from `counter`.
  const bool counting = (context.mode & GosteMode::mode_byte) == GosteMode::counter;
  encrypt_register(context, key.words, counting ? context.counter : context.block);
}

}  // namespace tarnwell::gost28147
