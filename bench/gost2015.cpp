// Streebog, Kuznyechik and Magma.
#include <gcrypt.h>
#include <nettle/streebog.h>

#include <memory>

#include "bench.h"
#include "gost/cipher/kuznyechik.h"
#include "gost/cipher/magma.h"
#include "gost/hash/streebog.h"
#include "gost/modes/gostr3413.h"
#include "gost_engine.h"
#include "kernels.h"

namespace tarnwell::bench {
namespace {

// The operation owns a copy of the initialised context, and each call carries the same message on.
// The message is never finished, so neither init nor padding is measured.
Operation our_streebog() {
  STRIBOG context;
  require(STRIBOG256_Init(&context));
  return [context, input = sample_bytes(call_size)]() mutable {
    require(STRIBOG_Update(&context, input.data(), input.size()));
  };
}

Operation nettle_streebog() {
  ::streebog256_ctx context;
  ::streebog256_init(&context);
  return [context, input = sample_bytes(call_size)]() mutable {
    ::streebog256_update(&context, input.size(), input.data());
  };
}

Operation gcrypt_streebog() {
  // libgcrypt initialises itself in gcry_check_version, which has to run before its other
  // functions.
  require(::gcry_check_version(nullptr) != nullptr);
  // Unlike the two streams above, each call hashes a complete message, finalisation included.
  return [input = sample_bytes(call_size)] {
    uint8_t digest[32];
    ::gcry_md_hash_buffer(GCRY_MD_STRIBOG256, digest, input.data(), input.size());
  };
}

Operation short_streebog() {
  return [input = sample_bytes(32)] {
    // A fresh context in each call: init, one update and the final step are all part of the
    // operation.
    STRIBOG context;
    uint8_t digest[32];
    int length = 0;
    require(STRIBOG256_Init(&context) && STRIBOG_Update(&context, input.data(), input.size()) &&
            STRIBOG_Final(&context, digest, &length));
  };
}

// Key and IV are both read from the start of `key_and_iv`, which must therefore hold the longer of
// the two.
void start(GOSTR3413* context, Gostr3413Mode mode, const std::vector<uint8_t>& key_and_iv) {
  // The sizes are passed in bits: 64 for Magma's 8-byte block, 128 for Kuznyechik's 16.
  const int block_bits = 8 * context->method->block_len;
  require(GOSTR3413_init(context, key_and_iv.data(), key_and_iv.data(), 1, mode, block_bits, block_bits));
}

/// One stream, `call_size` bytes an operation.
Setup our_stream(const GOSTR3413_METHOD* method, Gostr3413Mode mode) {
  return [=]() -> Operation {
    const std::shared_ptr<GOSTR3413> context{GOSTR3413_new(method), GOSTR3413_free};
    start(context.get(), mode, sample_bytes(method->key_len));
    return [context, input = sample_bytes(call_size), output = sample_bytes(call_size)]() mutable {
      // The count returned must be the whole `call_size`, so a mode that held bytes back would
      // fail here.
      require(context->update(context.get(), input.data(), call_size, output.data(), nullptr) == call_size);
    };
  };
}

/// An init and 32 bytes an operation.
Setup short_messages(const GOSTR3413_METHOD* method) {
  return [=]() -> Operation {
    const std::shared_ptr<GOSTR3413> context{GOSTR3413_new(method), GOSTR3413_free};
    return [context, text = sample_bytes(32)]() mutable {
      // The context is allocated once and keyed again for each message. `text` is key, IV and
      // input at once: 32 bytes are the key length of both ciphers, and make four Magma blocks or
      // two of Kuznyechik.
      start(context.get(), Gostr3413Mode::ctr, text);
      require(context->update(context.get(), text.data(), 32, nullptr, nullptr) == 32);
    };
  };
}

const Topic gost2015{[] {
  const GOSTR3413_METHOD* kuznyechik = GOSTR3413_kuznyechik();
  const GOSTR3413_METHOD* magma = GOSTR3413_magma();
  // The two Magma CTR rows share one setup, but the second forces the portable kernel around each
  // operation. On a processor without AVX2 both have the target 2.
  return Rows{
      {"Streebog",
       call_size,
       our_streebog,
       {{"nettle", nettle_streebog}, {"libgcrypt", gcrypt_streebog}, engine_digest("md_gost12_256")},
       1.05},
      on_best_kernel("Magma CTR", our_stream(magma, Gostr3413Mode::ctr), engine_cipher("magma-ctr")),
      on_portable_kernel("Magma CTR", our_stream(magma, Gostr3413Mode::ctr), engine_cipher("magma-ctr")),
      {"Kuznyechik CTR",
       call_size,
       our_stream(kuznyechik, Gostr3413Mode::ctr),
       {engine_cipher("kuznyechik-ctr")},
       2.5},
      {"Kuznyechik CBC encryption",
       call_size,
       our_stream(kuznyechik, Gostr3413Mode::cbc),
       {engine_cipher("kuznyechik-cbc")},
       1.2},
      on_eight_threads("Streebog init + 32 bytes", short_streebog, 5),
      on_eight_threads("Magma init + 32 bytes", short_messages(magma), 5),
      on_eight_threads("Kuznyechik init + 32 bytes", short_messages(kuznyechik), 5),
  };
}};

}  // namespace
}  // namespace tarnwell::bench
