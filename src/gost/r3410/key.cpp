/*
 * Creates, empties and releases the key record, computes its public key, and prepares the part of
 * a signature that does not depend on the message. `GOSTS_sign_setup` clears the earlier k, r and
 * x * r, and `prepare_signature` stores new ones only once all three are found. Both computations
 * refuse an opaque x, which is ciphertext, and take their powers through `secret_power`.
 */
#include "gost/r3410/key.h"

#include <algorithm>

#include "frame/error/codes/gosts.h"
#include "frame/error/codes/r3410.h"
#include "gost/curve/modular.h"
#include "gost/r3410/parameter_data.h"
#include "gost/r3410/power.h"
#include "gost/selftest/r3410.h"
#include "gost/selftest/ram.h"
#include "gost/signature/draw.h"
#include "gost/signature/value.h"

namespace tarnwell {
namespace {

/// With sound parameters r is as good as never 0; with others it may always be.
constexpr int max_nonces = 64;

int size_in(SignatureForm form, const GOSTS* key) {
  return key == nullptr || !key->q ? 0 : signature_size(form, BN_num_bytes(key->q.get()));
}

Failed not_prepared(Cause cause) {
  ERR_set_last_error_soft(LastError::signing);
  return Failure{Lib::gosts, GostsFunction::GOSTS_sign_setup}(cause);
}

bool prepare_signature(GOSTS& key, const uint8_t* k_bytes, int k_length) {
  if (!key.has_parameters() || !key.x || key.opaque_mac) return not_prepared(Reason::internal_error);
  const Owned<BIGNUM> x{BN_unmask(key.x.get())};
  if (!x || !is_positive(x.get()) || !is_positive(key.q.get())) return not_prepared(Reason::internal_error);

  const Modulo modulo_q{key.q.get()};
  for (int attempt = 0; attempt < max_nonces; ++attempt) {
    // Of given bytes, a `k_length` beyond 32 is cut to 32 and a negative one raised to 0, which
    // gives k = 0 and is refused below.
    const Owned<BIGNUM> k =
        k_bytes == nullptr
            ? draw_below(key.q.get())
            : modulo_q.reduced(
                  number_from_be(bytes_at(k_bytes, std::clamp(k_length, 0, r3410_q_size))).get());
    if (!k) return false;
    if (::BN_is_zero(k.get())) return not_prepared(GostsReason::invalid_k);

    const Owned<BIGNUM> power = secret_power(key.a.get(), k.get(), key.p.get());
    if (!power) return false;
    Owned<BIGNUM> r = modulo_q.reduced(power.get());
    if (::BN_is_zero(r.get())) {
      // A given k would yield the same r again; only a random one is worth another draw.
      if (k_bytes != nullptr) return not_prepared(GostsReason::invalid_k);
      continue;
    }

    // This overwrites x with the product, unreduced modulo q, so the loop must not go round again
    // after it. The product is stored masked because r is part of the signature, and the two
    // together would give x away.
    completed(::BN_mul(x.get(), x.get(), r.get(), new_number_context().get()));
    key.k.reset(BN_mask(k.get()));
    key.xr.reset(BN_mask(x.get()));
    key.r = std::move(r);
    return true;
  }
  return false;
}

}  // namespace

GOSTS* GOSTS_new() {
  GOSTS* key = new_in_tested_ram<GOSTS>({Lib::goste, GostsFunction::GOSTS_new});
  if (key == nullptr) return nullptr;
  key->params_flag = true;
  key->write_params = true;
  key->param_nid = Nid::gost3410_94_a;
  key->hash_param_nid = Nid::gost3411_94_cryptopro_params;
  return key;
}

void GOSTS_clean(GOSTS* key) {
  // Only the base part is assigned, so the reference count survives for other holders. The flags
  // and ids go back to false and undef, not to the values that `GOSTS_new` sets.
  if (key != nullptr) static_cast<GostsContent&>(*key) = {};
}

int GOSTS_free(GOSTS* key) { return drop_reference(key); }

int GOSTS_size(const GOSTS* key) { return size_in(SignatureForm::der, key); }

int CP_R3410_size(const GOSTS* key) { return size_in(SignatureForm::cryptopro, key); }

int R3410_generate_pubkey(GOSTS* key) {
  const Failure fail{Lib::r3410, R3410Function::R3410_generate_pubkey};
  if (key == nullptr || !key->has_parameters() || !key->x || key->opaque_mac) {
    return fail(Reason::internal_error);
  }

  const Owned<BIGNUM> x{BN_unmask(key->x.get())};
  if (!x) return fail(Reason::internal_error);
  if (!is_positive(x.get()) || ::BN_cmp(x.get(), key->q.get()) >= 0) {
    return fail(R3410Reason::invalid_private_key, Reason::internal_error);
  }

  if (!is_usable_group(key->p.get(), key->q.get())) return fail(Lib::bn, Reason::internal_error);
  key->y = secret_power(key->a.get(), x.get(), key->p.get());
  return 1;
}

int GOSTS_sign_setup(GOSTS* key, const uint8_t* k_bytes, int k_length) {
  if (key == nullptr) {
    not_prepared(Reason::internal_error);
  } else {
    // Dropped before anything can fail, so that an old k cannot serve a second signature: two
    // signatures with one k would reveal it, and then x.
    key->k.reset();
    key->r.reset();
    key->xr.reset();
    if (GOSTS_sign_check() && prepare_signature(*key, k_bytes, k_length)) return 1;
  }
  return not_prepared(Lib::bn);
}

}  // namespace tarnwell
