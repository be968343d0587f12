// GOST R 34.10-2012: signing, verifying and VKO. We decode the other party's key for every operation, as one
// does with a certificate; the peers are spared that.
#include <nettle/bignum.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecdsa.h>
#include <nettle/gostdsa.h>
#include <nettle/knuth-lfib.h>

#include <memory>

#include "bench.h"
#include "gost/curve/built_in.h"
#include "gost/ecgost/signature.h"
#include "gost/ecgost/vko.h"
#include "gost_engine.h"
#include "keystore/random/gamma.h"

namespace tarnwell::bench {
namespace {

constexpr Nid signature_type = Nid::gost3410_2012_256_with_digest;
constexpr int ukm_size = 8;

struct Curve {
  const char* name;
  CurveId id;
  // Bytes of the digest and of one coordinate. A signature and an encoded public point take twice
  // that, so 32 means 64 bytes of each.
  int size;
  // Read together with the algorithm that engine_key picks from `size`, so "A" can name a 32-byte
  // curve in one entry and a 64-byte one in another.
  const char* engine_paramset;
  const ecc_curve* (*nettle_curve)();  ///< Null where nettle lacks it.
  double sign_target;
  double verify_target;
};

// The table has static storage, which the setups made by `on` and `peers` rely on: they refer to
// an entry and run after the topic has returned its rows.
constexpr Curve curves[] = {
    {"CryptoPro A", CurveId::cp256a, 32, "A", nettle_get_gost_gc256b, 1.5, 1.5},
    {"TC26 512 A", CurveId::tc26_512_a, 64, "A", nettle_get_gost_gc512a, 1.5, 1.3},
    {"TC26 256 A", CurveId::tc26_256_a, 32, "TCA", nullptr, 1.2, 0.9},
    {"TC26 512 C", CurveId::tc26_512_c, 64, "C", nullptr, 1.2, 0.9},
};

Shared<ECGOST> blank_key(const Curve& curve) {
  const Owned<ECURVE> made{ECGOST_init(curve.id)};
  return Shared<ECGOST>{ECGOST_new(made.get())};
}

Shared<ECGOST> our_key(const Curve& curve) {
  Shared<ECGOST> key = blank_key(curve);
  require(ECGOST_key_pair_generation(key.get()));
  return key;
}

Bytes encoded_public_key(const ECGOST& key) {
  const Owned<BUFFER> point{CP_ECPOINT_point2bin(key.Q())};
  return {point->bytes().begin(), point->bytes().end()};
}

// Runs inside the timed operations of verifying and agreeing. The encoding must have 2 * size
// bytes, for both coordinates.
Shared<ECGOST> decoded_public_key(const Curve& curve, const Bytes& encoded) {
  Shared<ECGOST> key = blank_key(curve);
  const Owned<ECPOINT> Q{CP_ECPOINT_bin2point(nullptr, encoded.data(), 2 * curve.size, key->curve())};
  require(Q && key->set_Q(Q.get()));
  return key;
}

void sign_into(Bytes& signature, ECGOST& key, const Bytes& digest) {
  int length = 0;
  require(ECGOST_sign(signature_type, &key, digest.data(), std::ssize(digest), signature.data(), &length));
}

// The key, digest and buffer are made in the capture list, so once for each setup. The lambda is
// mutable because each call writes over the captured buffer.
Operation our_signing(const Curve& curve) {
  return [key = our_key(curve), digest = sample_bytes(curve.size),
          signature = Bytes(2 * curve.size)]() mutable { sign_into(signature, *key, digest); };
}

Operation our_verifying(const Curve& curve) {
  const Shared<ECGOST> key = our_key(curve);
  const Bytes digest = sample_bytes(curve.size);
  Bytes signature(2 * curve.size);
  sign_into(signature, *key, digest);
  // The initializer of `encoded` runs here, once, and the key itself is not captured: each call
  // has just the encoded point and must decode it.
  return [=, encoded = encoded_public_key(*key)] {
    require(ECGOST_verify(signature_type, decoded_public_key(curve, encoded).get(), digest.data(), curve.size,
                          signature.data(), 2 * curve.size));
  };
}

Operation our_agreeing(const Curve& curve) {
  return [curve, own = our_key(curve), peer = encoded_public_key(*our_key(curve)),
          ukm = sample_bytes(ukm_size), secret = Bytes(curve.size)]() mutable {
    const Owned<ECDH> ecdh{ECGOST_dup_ECDH(own.get())};
    // The decoded key is a temporary that lives until the whole call ends, so the point taken from
    // it stays valid while vko uses it.
    require(vko(ecdh.get(), decoded_public_key(curve, peer)->Q(), ukm, VkoHash::streebog256, secret.data()));
  };
}

using EngineKey = std::shared_ptr<::EVP_PKEY>;
using EngineContext = std::shared_ptr<::EVP_PKEY_CTX>;

// The parameter set has to be chosen between keygen_init and keygen. Ownership is shared because
// an Operation is a std::function, whose target must be copyable.
EngineKey engine_key(const Curve& curve) {
  const int algorithm = curve.size == 32 ? NID_id_GostR3410_2012_256 : NID_id_GostR3410_2012_512;
  const EngineContext context{::EVP_PKEY_CTX_new_id(algorithm, gost_engine()), ::EVP_PKEY_CTX_free};
  ::EVP_PKEY* key = nullptr;
  require(::EVP_PKEY_keygen_init(context.get()) == 1 &&
          ::EVP_PKEY_CTX_ctrl_str(context.get(), "paramset", curve.engine_paramset) == 1 &&
          ::EVP_PKEY_keygen(context.get(), &key) == 1);
  return {key, ::EVP_PKEY_free};
}

// `init` fixes the one operation that the context serves. The context takes its own reference to
// the key, so callers may pass a temporary.
EngineContext engine_context(const EngineKey& key, int (*init)(::EVP_PKEY_CTX*)) {
  const EngineContext context{::EVP_PKEY_CTX_new(key.get(), gost_engine()), ::EVP_PKEY_CTX_free};
  require(init(context.get()) == 1);
  return context;
}

void sign_into(Bytes& signature, const EngineContext& context, const Bytes& digest) {
  size_t length = signature.size();
  require(::EVP_PKEY_sign(context.get(), signature.data(), &length, digest.data(), digest.size()) == 1);
}

Operation engine_signing(const Curve& curve) {
  return
      [context = engine_context(engine_key(curve), ::EVP_PKEY_sign_init), digest = sample_bytes(curve.size),
       signature = Bytes(2 * curve.size)]() mutable { sign_into(signature, context, digest); };
}

Operation engine_verifying(const Curve& curve) {
  const EngineKey key = engine_key(curve);
  const Bytes digest = sample_bytes(curve.size);
  Bytes signature(2 * curve.size);
  sign_into(signature, engine_context(key, ::EVP_PKEY_sign_init), digest);
  return [=, context = engine_context(key, ::EVP_PKEY_verify_init)] {
    require(::EVP_PKEY_verify(context.get(), signature.data(), signature.size(), digest.data(),
                              digest.size()) == 1);
  };
}

Operation engine_agreeing(const Curve& curve) {
  const EngineContext context = engine_context(engine_key(curve), ::EVP_PKEY_derive_init);
  // The peer and the UKM are set once, outside the timing, so a call is the derivation alone,
  // while ours decodes the peer's key each time.
  require(::EVP_PKEY_derive_set_peer(context.get(), engine_key(curve).get()) == 1 &&
          ::EVP_PKEY_CTX_ctrl_str(context.get(), "ukmhex", "1d80603c8544c727") == 1);
  return [context, secret = Bytes(curve.size)]() mutable {
    // Set afresh for each call, because the derivation overwrites it with the length it wrote.
    size_t length = secret.size();
    require(::EVP_PKEY_derive(context.get(), secret.data(), &length) == 1);
  };
}

// Serves both nettle rows. Its C structures own memory that the destructor clears, so an object
// must not be copied; `peers` keeps it behind a shared_ptr.
class NettleSigner {
 public:
  explicit NettleSigner(const Curve& curve) : digest_{sample_bytes(curve.size)} {
    // Must come before the key pair, which draws from this generator. The seed is fixed, so every
    // signer on a curve gets the same key.
    knuth_lfib_init(&generator_, 1);
    ecc_point_init(&public_key_, curve.nettle_curve());
    ecc_scalar_init(&private_key_, curve.nettle_curve());
    dsa_signature_init(&signature_);
    ecdsa_generate_keypair(&public_key_, &private_key_, &generator_, draw);
    // Leaves a signature behind, so that verify() can be timed without a sign() before it.
    sign();
  }
  ~NettleSigner() {
    dsa_signature_clear(&signature_);
    ecc_scalar_clear(&private_key_);
    ecc_point_clear(&public_key_);
  }

  void sign() { gostdsa_sign(&private_key_, &generator_, draw, digest_.size(), digest_.data(), &signature_); }
  void verify() { require(gostdsa_verify(&public_key_, digest_.size(), digest_.data(), &signature_)); }

 private:
  static void draw(void* generator, size_t length, uint8_t* output) {
    knuth_lfib_random(static_cast<knuth_lfib_ctx*>(generator), length, output);
  }

  Bytes digest_;
  knuth_lfib_ctx generator_;
  ecc_point public_key_;
  ecc_scalar private_key_;
  dsa_signature signature_;
};

Setup on(const Curve& curve, Operation (*setup)(const Curve&)) {
  return [&curve, setup] { return setup(curve); };
}

// Entries with a null nettle_curve, such as TC26 256 A, get the engine alone. The nettle signer is
// made when its setup is called, and the bound operation keeps it alive.
std::vector<Peer> peers(const Curve& curve, Operation (*engine)(const Curve&),
                        void (NettleSigner::*nettle)()) {
  std::vector<Peer> all{{"engine", on(curve, engine)}};
  if (curve.nettle_curve != nullptr) {
    all.push_back(
        {"nettle", [&curve, nettle] { return std::bind(nettle, std::make_shared<NettleSigner>(curve)); }});
  }
  return all;
}

const Topic elliptic_curves{[] {
  // This body runs when the harness asks for the rows, after CADB_init. The generator has to be in
  // place before a setup makes a key.
  RAND_set_rand_method(RAND_gamma());
  require(RAND_seed(sample_bytes(gamma_seed_size).data(), gamma_seed_size));
  Rows rows;
  for (const Curve& curve : curves) {
    const std::string name = std::string{"GOST R 34.10, "} + curve.name;
    rows.push_back({name + ", sign", operations, on(curve, our_signing),
                    peers(curve, engine_signing, &NettleSigner::sign), curve.sign_target});
    rows.push_back({name + ", verify", operations, on(curve, our_verifying),
                    peers(curve, engine_verifying, &NettleSigner::verify), curve.verify_target});
    rows.push_back(
        {name + ", VKO", operations, on(curve, our_agreeing), {{"engine", on(curve, engine_agreeing)}}, 1.0});
  }
  // The summed rate of eight threads must be five times that of one: 1000 signatures a second on
  // one thread ask for 5000.
  rows.push_back(on_eight_threads("GOST R 34.10, CryptoPro A, sign", on(curves[0], our_signing), 5));
  return rows;
}};

}  // namespace
}  // namespace tarnwell::bench
