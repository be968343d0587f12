// The TARN interface against the layer below it: what a handle, a method record and the checks of every call
// cost on top of the algorithms.
#include <memory>

#include "api/tarn.h"
#include "bench.h"
#include "gost/cipher/goste_modes.h"
#include "gost/evp/signature_slots.h"
#include "gost/hash/gosth.h"
#include "gost/hash/streebog.h"
#include "keystore/key/context.h"
#include "keystore/random/gamma.h"

namespace tarnwell::bench {
namespace {

// Turns a release function into a deleter type. The int that the function returns is dropped.
template <class T, int (*release)(T*)>
struct Release {
  void operator()(T* handle) const { release(handle); }
};
template <class T, int (*release)(T*)>
std::shared_ptr<T> hold(T* handle) {
  // Null is refused before ownership is taken, so callers use the handle without a check of their
  // own.
  require(handle != nullptr);
  return {handle, Release<T, release>{}};
}

Setup tarn_digest(int algorithm) {
  return [algorithm]() -> Operation {
    const auto digest = hold<TARN_DIGEST, TARN_DigestFree>(TARN_DigestNew(algorithm));
    require(TARN_DigestInit(digest.get()));
    // Only the update is inside the operation, over one message that is never finished. The handle
    // is created and initialised once, outside it.
    return [digest, input = sample_bytes(call_size)] {
      require(TARN_DigestUpdate(digest.get(), input.data(), call_size));
    };
  };
}

Operation stribog_below() {
  // The counterpart of tarn_digest: the operation holds the context by value, where the interface
  // goes through a handle.
  STRIBOG context;
  require(STRIBOG256_Init(&context));
  return [context, input = sample_bytes(call_size)]() mutable {
    require(STRIBOG_Update(&context, input.data(), input.size()));
  };
}

Operation gosth_below() {
  GOSTH context;
  require(CP_GOSTH_hash_init(&context, nullptr, SboxId::hash_cryptopro));
  return [context, input = sample_bytes(call_size)]() mutable {
    require(GOSTH_update(&context, input.data(), call_size) == call_size);
  };
}

/// CFB with CryptoPro key meshing and S-box, the interface's defaults.
Operation tarn_cfb() {
  const auto data = sample_bytes(call_size);
  // Only the cipher handle goes into the operation. The key handle is released when this function
  // returns, so the init below must have taken what it needs from it.
  const auto key =
      hold<TARN_SECRET_KEY, TARN_SecretKeyFree>(TARN_SECRET_KEY_init(data.data(), goste_key_size));
  const auto cipher =
      hold<TARN_CIPHER, TARN_CipherFree>(TARN_CipherNew(TARN_CIPHER_GOST28147_89, TARN_MODE_CFB));
  require(TARN_CipherInitEncrypt(cipher.get(), key.get(), data.data()));
  return [cipher, data, out = data]() mutable {
    int length = 0;
    require(TARN_CipherUpdate(cipher.get(), out.data(), &length, data.data(), call_size));
  };
}

Operation cfb_below() {
  const auto data = sample_bytes(call_size);
  GOSTE context;
  // Mode, meshing and S-box are spelled out here and have to match the defaults that tarn_cfb
  // gets, or the two sides would do different work. Key, IV and input come from the same sample
  // bytes on both sides.
  require(GOSTE_init(&context, GosteMode::cryptopro_cfb | GosteMode::meshing, 1, data.data(), data.data(),
                     SboxId::cryptopro_a));
  return [context, data, out = data]() mutable {
    require(GOSTE_update(&context, data.data(), out.data(), call_size) == call_size);
  };
}

/// A GOST R 34.10-2012 key on TC26 256 A, kept in memory.
std::shared_ptr<PKEY_CTX> key_pair() {
  // The order matters: the generator is chosen, then seeded, and only then can a key be drawn from
  // it. Signing needs it too, as each GOST signature takes a fresh random number.
  RAND_set_rand_method(RAND_gamma());
  require(RAND_seed(sample_bytes(gamma_seed_size).data(), gamma_seed_size));
  auto key = hold<PKEY_CTX, TARN_KeyPairFree>(TARN_KeyPairNew());
  require(TARN_KeyPairGenerate(key.get(), TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A));
  return key;
}

Operation tarn_signing() {
  const auto key = key_pair();
  const auto sign = hold<TARN_SIGN_CTX, TARN_SignFree>(TARN_SignNew(key.get()));
  require(TARN_SignInit(sign.get()));
  // `key` is captured beside `sign` so that the key pair lives as long as the handle made from it.
  return [key, sign, hash = sample_bytes(32)] {
    uint8_t signature[64];
    // The length goes in as the room in the buffer, so it is set again for each call. A 256-bit
    // signature is two 32-byte numbers, 64 bytes in all.
    int length = sizeof signature;
    require(TARN_SignDigest(sign.get(), hash.data(), 32, signature, &length));
  };
}

Operation signing_below() {
  const auto key = key_pair();
  return [key, hash = sample_bytes(32)] {
    uint8_t signature[64];
    int length = sizeof signature;
    // This pointer is borrowed from the key record and not released here; the captured `key` keeps
    // it valid. Finding it is part of the operation.
    ECGOST* below = key_in<ECGOST>(PKEY_CTX_get_pkey(key.get())->key.get());
    require(ECGOST_signing(Nid::undef, hash.data(), 32, signature, &length, below));
  };
}

const Topic tarn_rows{[] {
  const auto below = [](Setup setup) { return std::vector<Peer>{{"the layer below", std::move(setup)}}; };
  // The signing row has `operations` where the others have `call_size`, since its work is counted
  // in signatures and not in bytes.
  return Rows{
      {"TARN Streebog-256", call_size, tarn_digest(TARN_DIGEST_STREEBOG_256), below(stribog_below), 0.95},
      {"TARN GOST R 34.11-94", call_size, tarn_digest(TARN_DIGEST_GOSTR3411_94_CRYPTOPRO), below(gosth_below),
       0.95},
      {"TARN 28147-89 CFB encryption", call_size, tarn_cfb, below(cfb_below), 0.95},
      {"TARN sign, TC26 256 A", operations, tarn_signing, below(signing_below), 0.95},
  };
}};

}  // namespace
}  // namespace tarnwell::bench
