#include "keystore/random/gamma.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "frame/error/codes/rand.h"
#include "frame/error/failure.h"
#include "frame/random/block_reader.h"
#include "gost/cipher/goste_modes.h"
#include "keystore/random/entropy.h"
#include "keystore/random/time_stamp.h"

namespace tarnwell {
namespace {

constexpr int output_block_size = 4096;
constexpr int kernel_share_size = 32;
constexpr int expected_events = 45;

struct Generator {
  GOSTE cipher;
  Secret<BlockReader<output_block_size>> reader;
};

// Guarded by Lock::rand, and null until seeded. It is no `unique_ptr`, which would be destroyed at exit.
Generator* generator = nullptr;

/// Waits, early in a boot, until the kernel's generator is ready.
bool draw_from_kernel(MutableByteView out) {
  ssize_t drawn = 0;
  do {
    drawn = ::getrandom(out.data(), out.size(), 0);
  } while (drawn < 0 && errno == EINTR);
  return drawn == std::ssize(out);
}

/// The kernel's share keeps whoever has seen a stored seed, or supplied it, from working out the key.
std::unique_ptr<Generator> make_generator(ByteView seed) {
  const Failure fail{Lib::pse, RandFunction::GRAND_rand_init};
  BUFFER material{seed};
  material.resize(seed.size() + kernel_share_size);
  if (!draw_from_kernel(material.mutable_bytes().last(kernel_share_size))) return nullptr;
  const auto derive = [&](MutableByteView out) {
    return PRF(material.data, material.length, out.data(), std::ssize(out)) != 0;
  };

  auto fresh = std::make_unique<Generator>();
  SecretArray<goste_key_size> key;
  SecretArray<goste_block_size> iv;
  if (!derive(key) || !derive(iv) || !derive(fresh->reader.block)) return nullptr;
  if (!GOSTE_gamma_init(&fresh->cipher, key.data(), iv.data(), CP_GOSTE_get_sbox_A())) return fail(Lib::rand);
  return fresh;
}

/// Bytes are wiped as they are handed out, so from the second block on this gives the key stream itself.
bool refill(GOSTE& cipher, MutableByteView block) {
  return PRF(cipher.block.data(), goste_block_size, cipher.block.data(), goste_block_size) &&
         GOSTE_gamma_update(&cipher, block.data(), block.data(), output_block_size) == output_block_size;
}

// The entries below carry the framework's function codes under Lib::pse.

int gamma_rand_bytes(uint8_t* output, int length) {
  const Failure fail{Lib::pse, RandFunction::GRAND_rand_bytes};
  if (generator == nullptr) return 0;
  const int delivered = generator->reader.read(mutable_bytes_at(output, length),
                                               [](auto& block) { return refill(generator->cipher, block); });
  if (delivered != length) return fail(Lib::rand);
  return length;
}

int gamma_rand_cleanup() {
  delete std::exchange(generator, nullptr);
  return 1;
}

int gamma_rand_seed(void* seed, int length) {
  const Failure fail{Lib::pse, RandFunction::GRAND_gamma_rand_seed};
  if (generator != nullptr) return 1;
  if (seed == nullptr || length < 0) return fail(Lib::rand);

  generator = make_generator(bytes_at(seed, length)).release();
  if (generator != nullptr && gamma_rand_bytes(static_cast<uint8_t*>(seed), length) == length) return 1;
  gamma_rand_cleanup();
  return fail(Lib::rand);
}

int gamma_rand_init(uint8_t* output, const KeyPressPrompt* prompt) {
  const Failure fail{Lib::pse, RandFunction::GRAND_gamma_rand_init};
  const auto [callback, user_data] = prompt != nullptr ? *prompt : KeyPressPrompt{};
  Secret<EntropyRecord> record;
  static_assert(sizeof record.accumulator == gamma_seed_size);

  if (!RAND_entropy_gathering(&record, expected_events, callback, user_data, RAND_entropy_update) ||
      !RAND_entropy_enough(&record) || !gamma_rand_seed(record.accumulator.data(), gamma_seed_size)) {
    return fail(Reason::internal_error, Lib::rand);
  }
  if (output != nullptr) std::ranges::copy(record.accumulator, output);
  return 1;
}

int gamma_rand_info(void* /*argument*/) { return 1; }

constexpr RAND_METHOD rand_gamma_meth{
    .seed = gamma_rand_seed,
    .bytes = gamma_rand_bytes,
    .cleanup = gamma_rand_cleanup,
    .init = gamma_rand_init,
    .info = gamma_rand_info,
};

}  // namespace

const RAND_METHOD* RAND_gamma() { return &rand_gamma_meth; }

}  // namespace tarnwell
