/*
 * Checks signatures over a ready digest or over a message that arrives in pieces. Both ways end in
 * GOSTS_verify, which decodes r and s, tests their range, computes the expected r and compares.
 * For a message in pieces, a GOSTS_SIGN carries the running hash and the key from
 * GOSTS_verify_init through GOSTS_update to GOSTS_verify_final. The calls for built-in sets put an
 * entry of their own on top of a failure from further down.
 */
#include "gost/r3410/verify.h"

#include "frame/error/codes/gosts.h"
#include "gost/curve/modular.h"
#include "gost/r3410/power.h"
#include "gost/selftest/r3410.h"
#include "gost/selftest/ram.h"
#include "gost/signature/value.h"

namespace tarnwell {
namespace {

// The reader is given the address of the local parameter, so the caller's pointer stays where it
// was. A null result means that the bytes could not be read in the chosen form.
Owned<R3410_SIG> decode(Nid type, const uint8_t* signature, int length) {
  const auto read = type == Nid::undef                          ? d2i_GOSTS_SIG_TLS
                    : type == Nid::gost3410_94_with_gost3411_94 ? d2i_CP_R3410_SIG
                                                                : d2i_R3410_SIG;
  return Owned<R3410_SIG>{read(nullptr, &signature, length)};
}

// Both r and s must lie between 1 and q - 1. The first test that fails decides the reason, and r
// is looked at before s. The caller must have made sure that q is present.
bool is_in_range(const R3410_SIG& value, const BIGNUM* q, const Failure& fail) {
  if (::BN_is_zero(value.r.get())) return fail(GostsReason::zero_r);
  if (::BN_cmp(value.r.get(), q) >= 0) return fail(GostsReason::r_is_too_big);
  if (::BN_is_zero(value.s.get())) return fail(GostsReason::zero_s);
  if (::BN_cmp(value.s.get(), q) >= 0) return fail(GostsReason::s_is_too_big);
  return true;
}

/// u of GOST R 34.10-94, section 6, which a valid signature has as r. Null when the parameters are unusable.
Owned<BIGNUM> expected_r(const GOSTS& key, ByteView digest, const R3410_SIG& value) {
  // The modulus test comes before any arithmetic, since the key may hold parameters from outside
  // and the Montgomery power below needs an odd p.
  if (!is_usable_group(key.p.get(), key.q.get())) return nullptr;
  const Modulo modulo_q{key.q.get()};
  // With q = 11 and a digest number of 5, v is 9, because 5 * 9 = 45 = 4 * 11 + 1. The group test
  // does not show that q is prime, so a missing inverse has to be handled.
  const Owned<BIGNUM> v = modulo_q.inverse(number_to_sign(digest, key.q.get()).get());
  if (!v) return nullptr;
  const Owned<BIGNUM> z1 = modulo_q.product(value.s.get(), v.get());
  // Uses q - r in place of -r, which keeps the exponent from going below zero. Continuing with r =
  // 5 and s = 2: z1 = 2 * 9 mod 11 = 7 and z2 = 6 * 9 mod 11 = 10.
  const Owned<BIGNUM> z2 = modulo_q.product(modulo_q.difference(key.q.get(), value.r.get()).get(), v.get());

  const Owned<BIGNUM> u = new_number();
  // Computes a^z1 * y^z2 mod p in one pass. The exponents come from the signature, the digest and
  // q, none of them secret, so this need not be secret_power. With p = 23, a = 2 and y = 8 the
  // product is 13 * 3 mod 23 = 16, and 16 mod 11 = 5, which equals r.
  completed(::BN_mod_exp2_mont(u.get(), key.a.get(), z1.get(), key.y.get(), z2.get(), key.p.get(),
                               new_number_context().get(), nullptr));
  return modulo_q.reduced(u.get());
}

// Reads exactly r3410_p_size bytes at public_key, so callers test it for null first. An id without
// a q, that of the Diffie-Hellman set, fails here.
bool load_public_key(GOSTS& key, ParamSetId id, const uint8_t* public_key) {
  if (!GOSTS_nid2params(&key, id)) return false;
  key.y = number_from_be(bytes_at(public_key, r3410_p_size));
  return true;
}

bool start(GOSTS_SIGN& context, ParamSetId id, const uint8_t* public_key, SboxId sbox_id,
           const uint8_t* start_vector) {
  // Cleaning first means that nothing of an earlier message or key survives, even when a later
  // step fails.
  GOSTS_SIGN_clean(&context);
  if (!GOSTS_verify_check() || !load_public_key(*context.key, id, public_key)) return false;
  const uint8_t* sbox = GOSTH_nid2sbox(sbox_id);
  // GOSTH_init can also be called with a null S-box, as the integrity check does, so an unknown id
  // has to be stopped here rather than passed on.
  return sbox != nullptr && GOSTH_init(&context.hash, start_vector, sbox);
}

/// Closes a failed call of the interface for built-in parameter sets.
Failed not_verified(const Failure& fail, Cause cause = Lib::gosts) {
  ERR_set_last_error_soft(LastError::verification);
  return fail(cause);
}

}  // namespace

int GOSTS_verify(Nid type, const GOSTS* key, const uint8_t* digest, int digest_length,
                 const uint8_t* signature, int signature_length) {
  const Failure fail{Lib::gosts, GostsFunction::GOSTS_verify};
  const Owned<R3410_SIG> value = decode(type, signature, signature_length);
  if (!value || !GOSTS_verify_check()) return fail(Lib::bn);
  // These tests must precede the range check and the arithmetic, which use q and y without looking
  // for null.
  if (key == nullptr || !key->has_parameters() || !key->y || digest == nullptr || digest_length < 0) {
    return fail(Reason::internal_error, Lib::bn);
  }
  if (!is_in_range(*value, key->q.get(), fail)) return fail(Lib::bn);

  const Owned<BIGNUM> u = expected_r(*key, bytes_at(digest, digest_length), *value);
  if (!u) return fail(Lib::bn);
  // Only this outcome sets signature_mismatch, which lets a caller tell a wrong signature from one
  // that is malformed or out of range.
  if (::BN_cmp(u.get(), value->r.get()) != 0) return fail(Lib::bn).with(LastError::signature_mismatch);
  return 1;
}

int GOSTS_verify_digest(ParamSetId id, const uint8_t* public_key, const uint8_t* digest,
                        const uint8_t* signature, int signature_length) {
  const Failure fail{Lib::gosts, GostsFunction::GOSTS_verify_digest};
  if (public_key == nullptr || digest == nullptr || signature == nullptr) {
    return fail(GostsReason::invalid_parameters).with(LastError::bad_argument);
  }
  GOSTS key;
  if (!GOSTS_verify_check() || !load_public_key(key, id, public_key) ||
      !GOSTS_verify(Nid::undef, &key, digest, gosth_size, signature, signature_length)) {
    return not_verified(fail);
  }
  return 1;
}

GOSTS_SIGN* GOSTS_SIGN_new() {
  Owned<GOSTS_SIGN> context{new_in_tested_ram<GOSTS_SIGN>({Lib::goste, GostsFunction::GOSTS_SIGN_new})};
  if (!context) return nullptr;
  context->key.reset(GOSTS_new());
  // Ownership passes to the caller only once the key exists too; otherwise the Owned context frees
  // itself on return.
  return context->key ? context.release() : nullptr;
}

// The key is emptied but stays allocated, because the next GOSTS_verify_init loads into that same
// object.
void GOSTS_SIGN_clean(GOSTS_SIGN* context) {
  if (context == nullptr) return;
  GOSTH_clean(&context->hash);
  GOSTS_clean(context->key.get());
}

void GOSTS_SIGN_free(GOSTS_SIGN* context) { delete context; }

int GOSTS_verify_init(GOSTS_SIGN* context, ParamSetId id, const uint8_t* public_key, SboxId sbox_id,
                      const uint8_t* start_vector) {
  const Failure fail{Lib::gosts, GostsFunction::GOSTS_verify_init};
  if (context == nullptr || public_key == nullptr) {
    return fail(GostsReason::invalid_parameters).with(LastError::bad_argument);
  }
  if (!start(*context, id, public_key, sbox_id, start_vector)) return not_verified(fail);
  return 1;
}

int GOSTS_update(GOSTS_SIGN* context, const void* data, int length) {
  // Since a length of 0 is refused, a return of 0 can only mean failure.
  if (context == nullptr || data == nullptr || length <= 0) return fail_with(LastError::bad_argument);
  return GOSTH_update(&context->hash, data, length);
}

int GOSTS_verify_final(GOSTS_SIGN* context, const uint8_t* signature, int signature_length) {
  const Failure fail{Lib::gosts, GostsFunction::GOSTS_verify_final};
  if (context == nullptr || signature == nullptr) {
    return fail(GostsReason::invalid_parameters).with(LastError::bad_argument);
  }
  SecretArray<gosth_size> digest{};
  // The digest goes on in the byte order in which GOSTH_final wrote it. The key must have been
  // loaded by GOSTS_verify_init; GOSTS_verify refuses one without parameters or y.
  if (!GOSTS_verify_check() || !GOSTH_final(&context->hash, digest.data()) ||
      !GOSTS_verify(Nid::undef, context->key.get(), digest.data(), gosth_size, signature, signature_length)) {
    return not_verified(fail);
  }
  return 1;
}

}  // namespace tarnwell
