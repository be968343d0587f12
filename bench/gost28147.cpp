// GOST 28147-89 and GOST R 34.11-94.
#include <gcrypt.h>
#include <nettle/gosthash94.h>

#include <memory>

#include "bench.h"
#include "gost/cipher/goste_modes.h"
#include "gost/hash/gosth.h"
#include "gost_engine.h"
#include "kernels.h"

namespace tarnwell::bench {
namespace {

Operation our_hash() {
  GOSTH context;
  // The CryptoPro S-box, because nettle's gosthash94cp functions are the CryptoPro variant of the
  // hash: both sides then compute the same function.
  require(CP_GOSTH_hash_init(&context, nullptr, SboxId::hash_cryptopro));
  return [context, data = sample_bytes(call_size)]() mutable {
    require(GOSTH_update(&context, data.data(), call_size) == call_size);
  };
}

Operation nettle_hash() {
  gosthash94cp_ctx context{};
  gosthash94cp_init(&context);
  return [context, data = sample_bytes(call_size)]() mutable {
    gosthash94cp_update(&context, data.size(), data.data());
  };
}

/// With key meshing, as the engine has it.
Setup our_cipher(GosteMode mode, int direction) {
  return [=]() -> Operation {
    const auto data = sample_bytes(call_size);
    GOSTE context;
    // The sample bytes give key and IV as well as input. Direction 1 encrypts and 0 decrypts;
    // decryption runs over the same bytes, since no output is compared. Meshing changes the key
    // after every 1024 bytes, so its cost is part of the stream.
    require(
        GOSTE_init(&context, mode | GosteMode::meshing, direction, data.data(), data.data(), SboxId::tc26_b));
    // `out` starts as a copy of `data` only to have its size.
    return [context, data, out = data]() mutable {
      require(GOSTE_update(&context, data.data(), out.data(), call_size) == call_size);
    };
  };
}

// The parameter decays to a function pointer, so gcry_cipher_encrypt and gcry_cipher_decrypt,
// which share a signature, can use one setup.
Peer libgcrypt_cfb(decltype(gcry_cipher_encrypt) crypt) {
  return {"libgcrypt", [=]() -> Operation {
            const auto data = sample_bytes(call_size);
            // A std::string and not a literal, because gcry_cipher_ctl takes a pointer to
            // non-const data.
            std::string param_z = "1.2.643.7.1.2.5.1.1";
            gcry_cipher_hd_t handle = nullptr;
            require(gcry_check_version(nullptr) != nullptr);
            require(gcry_cipher_open(&handle, GCRY_CIPHER_GOST28147_MESH, GCRY_CIPHER_MODE_CFB, 0) == 0);
            // Copies of the operation share the handle, and the last one to go closes it.
            const std::shared_ptr<gcry_cipher_handle> cipher{handle, gcry_cipher_close};
            require(gcry_cipher_setkey(handle, data.data(), goste_key_size) == 0);
            require(gcry_cipher_ctl(handle, GCRYCTL_SET_SBOX, param_z.data(), 0) == 0);
            return [crypt, cipher, data, out = data]() mutable {
              require(crypt(cipher.get(), out.data(), out.size(), data.data(), data.size()) == 0);
            };
          }};
}

Operation short_encryption() {
  return [key = sample_bytes(goste_key_size), data = sample_bytes(32)]() mutable {
    // Allocating and freeing the context is part of the operation. Meshing is not asked for and
    // would not show: 32 bytes end long before the first key change at 1024.
    const Owned<GOSTE> context{GOSTE_new()};
    require(
        GOSTE_init(context.get(), GosteMode::cryptopro_cfb, 1, key.data(), key.data(), SboxId::cryptopro_a));
    require(GOSTE_update(context.get(), data.data(), nullptr, 32) == 32);
  };
}

Operation short_hash() {
  return [data = sample_bytes(gosth_size)]() mutable {
    // Input and digest share one buffer of `gosth_size` bytes, so each call hashes the digest of
    // the call before.
    require(GOSTH_digest(data.data(), gosth_size, nullptr, nullptr, data.data()) != nullptr);
  };
}

const Topic gost28147_rows{[] {
  // The CFB decryption row has no engine peer, because engine_cipher only encrypts.
  const Peer engine_cfb = engine_cipher("gost89");
  const Peer engine_counter = engine_cipher("gost89-cnt-12");
  return Rows{
      {"GOST R 34.11-94", call_size, our_hash, {{"nettle", nettle_hash}, engine_digest("md_gost94")}, 1.3},
      {"28147-89 CFB encryption",
       call_size,
       our_cipher(GosteMode::cfb, 1),
       {libgcrypt_cfb(gcry_cipher_encrypt), engine_cfb},
       1.0},
      {"28147-89 CFB decryption",
       call_size,
       our_cipher(GosteMode::cfb, 0),
       {libgcrypt_cfb(gcry_cipher_decrypt)},
       0},
      on_best_kernel("28147-89 counter", our_cipher(GosteMode::counter, 1), engine_counter),
      on_portable_kernel("28147-89 counter", our_cipher(GosteMode::counter, 1), engine_counter),
      on_eight_threads("28147-89 init + 32 bytes", short_encryption, 5.0),
      on_eight_threads("34.11-94 init + 32 bytes", short_hash, 5.0),
  };
}};

}  // namespace
}  // namespace tarnwell::bench
