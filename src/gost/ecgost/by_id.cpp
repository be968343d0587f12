/*
 * Signs, verifies and agrees on keys for callers that pass a curve id and encoded points. A
 * signature context goes from init through updates to a final call, with the running hash and the
 * key as its state; a finished hash can also be verified without a context. For agreement, the
 * peer's point is decoded and the agreed x stays in the ECDH object, from which it is copied out
 * or hashed into a cipher key. That last step needs a successful agreement first.
 */
#include "gost/ecgost/by_id.h"

#include <algorithm>

#include "frame/encoding/copy_out.h"
#include "gost/ecgost/failure.h"
#include "gost/ecgost/signature.h"
#include "gost/selftest/elliptic.h"
#include "gost/selftest/ram.h"

namespace tarnwell {
namespace {

constexpr Nid raw_form = Nid::undef;
// Both agreement functions report through this, so a failure of the shared-secret call alone is
// also recorded under ECGOST_DH_compute_key.
constexpr ClosingFailure fail_to_agree{EcgostFunction::ECGOST_DH_compute_key, LastError::key_agreement};

using Hash = SecretArray<gosth_size>;

// Null covers a failed self-test, octets that do not decode on the curve, and a Q that the key
// refuses. Only the public half is set here, so signing needs a key filled elsewhere.
Owned<ECGOST> verifying_key(ECURVE& curve, const uint8_t* public_key, int length) {
  if (!ECGOST_check_verify()) return nullptr;
  const Owned<ECPOINT> Q{ECPOINT_bin2point(nullptr, public_key, length, &curve)};
  Owned<ECGOST> key{ECGOST_new(&curve)};
  return Q && key->set_Q(Q.get()) ? std::move(key) : nullptr;
}

std::optional<SecretBytes> shortest_form(const MaskedNumber& number) {
  SecretBytes bytes(number.digits.size());
  if (!number.unmask_into(bytes)) return std::nullopt;
  // Leading zero bytes go, so the length depends on the value: 00 00 12 34 becomes 12 34, and zero
  // becomes an empty string.
  bytes.erase(bytes.begin(), std::ranges::find_if(bytes, std::identity{}));
  return bytes;
}

}  // namespace

ECGOST_SIGN* ECGOST_SIGN_new() { return new_in_tested_ram<ECGOST_SIGN>(); }

void ECGOST_SIGN_clean(ECGOST_SIGN* ctx) {
  if (ctx == nullptr) return;
  GOSTH_clean(&ctx->hash);
  ECGOST_clean(ctx->key.get());
}

void ECGOST_SIGN_free(ECGOST_SIGN* ctx) { delete ctx; }

int ECGOST_verify_init(ECGOST_SIGN* ctx, CurveId curve_id, const uint8_t* public_key, int public_length,
                       SboxId sbox_id, const uint8_t* start_value) {
  const ClosingFailure fail{EcgostFunction::ECGOST_verify_init, LastError::verification};
  const Owned<ECURVE> curve{ECGOST_init(curve_id)};
  if (ctx == nullptr || public_key == nullptr || !curve) return fail.bad_argument();

  // Cleaning waits until the arguments have passed, so a bad argument leaves a message in progress
  // untouched, while a later failure has already ended it.
  ECGOST_SIGN_clean(ctx);
  const uint8_t* sbox = GOSTH_nid2sbox(sbox_id);
  if (sbox == nullptr) return fail();
  ctx->key = verifying_key(*curve, public_key, public_length);
  if (!ctx->key || !GOSTH_init(&ctx->hash, start_value, sbox)) return fail();
  return 1;
}

void ECGOST_update(ECGOST_SIGN* ctx, const void* data, int length) {
  // A length of 0 is refused like a negative one, but the running hash stays as it was and the
  // message can go on.
  if (ctx == nullptr || data == nullptr || length < 1) {
    ERR_set_last_error(LastError::bad_argument);
    return;
  }
  GOSTH_update(&ctx->hash, data, length);
}

int ECGOST_sign_final(ECGOST_SIGN* ctx, uint8_t* sig, int* sig_length) {
  const ClosingFailure fail{EcgostFunction::ECGOST_sign_final, LastError::signing};
  if (ctx == nullptr || !ctx->key || sig == nullptr || sig_length == nullptr) return fail.bad_argument();

  Hash hash{};
  if (!ECGOST_check() || !GOSTH_final(&ctx->hash, hash.data())) return fail();
  if (!ECGOST_sign(raw_form, ctx->key.get(), hash.data(), gosth_size, sig, sig_length)) {
    return fail(Reason::internal_error).with(LastError::signing);
  }
  return 1;
}

int ECGOST_verify_final(ECGOST_SIGN* ctx, const uint8_t* sig, int sig_length) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_verify_final};
  if (ctx == nullptr || !ctx->key || sig == nullptr) {
    return fail(EcgostReason::invalid_parameters).with(LastError::bad_argument);
  }

  Hash hash{};
  // The steps stop at the first failure. A wrong signature and a failed self-test both end below,
  // so the return value alone does not tell them apart.
  if (ECGOST_check_verify() && GOSTH_final(&ctx->hash, hash.data()) &&
      ECGOST_verify(raw_form, ctx->key.get(), hash.data(), gosth_size, sig, sig_length)) {
    return 1;
  }
  ERR_set_last_error_soft(LastError::verification);
  return fail(Lib::ecgost);
}

// The hash comes without a length, so the caller must supply gosth_size readable bytes.
int ECGOST_verify_digest(CurveId curve_id, const uint8_t* public_key, int public_length, const uint8_t* hash,
                         const uint8_t* sig, int sig_length) {
  const ClosingFailure fail{EcgostFunction::ECGOST_verify_digest, LastError::verification};
  const Owned<ECURVE> curve{ECGOST_init(curve_id)};
  if (public_key == nullptr || hash == nullptr || sig == nullptr || !curve) return fail.bad_argument();

  const Owned<ECGOST> key = verifying_key(*curve, public_key, public_length);
  if (!key) return fail();
  if (!ECGOST_verify(raw_form, key.get(), hash, gosth_size, sig, sig_length)) return fail(Lib::ecgost);
  return 1;
}

ECDH* ECGOST_DH_new(CurveId curve_id) {
  const ClosingFailure fail{EcgostFunction::ECGOST_DH_init, LastError::key_agreement};
  const Owned<ECURVE> curve{ECGOST_init(curve_id)};
  if (!curve || !ECGOST_DH_check()) return fail();
  // The new object takes its own share of the curve, so it outlasts the local owner.
  return ECDH_new(curve.get(), EcdhMode::compatible);
}

int ECGOST_DH_compute_shared_secret(ECDH* ecdh, const uint8_t* peer, int peer_length) {
  if (ecdh == nullptr || peer == nullptr) return fail_to_agree.bad_argument();
  if (!ECGOST_DH_check()) return fail_to_agree();

  ecdh->shared_secret = nullptr;  // An unreadable point must not leave the last peer's secret in its place.
  const Owned<ECPOINT> point{ECPOINT_bin2point(nullptr, peer, peer_length, ecdh->curve.get())};
  if (!point || !ECDH_compute_key(point.get(), ecdh)) return fail_to_agree();
  return 1;
}

int ECGOST_DH_compute_key(ECDH* ecdh, const uint8_t* peer, int peer_length, uint8_t* out, int* out_length) {
  if (ecdh == nullptr || peer == nullptr || out == nullptr || out_length == nullptr) {
    return fail_to_agree.bad_argument();
  }
  if (!ECGOST_DH_compute_shared_secret(ecdh, peer, peer_length)) return fail_to_agree(Lib::ecgost);

  // The call above has just set the secret, so it can be dereferenced. It stays in the object even
  // when copying out fails.
  const std::optional<SecretBytes> x = shortest_form(*ecdh->shared_secret);
  if (!x) return fail_to_agree(Reason::internal_error);
  if (!copy_out_quietly(*x, out, out_length)) return fail_to_agree();
  return 1;
}

GOSTE_KEY* ECGOST_DH_get_secret_key(const ECDH* ecdh, SboxId sbox_id) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECGOST_DH_get_secret_key};
  if (ecdh == nullptr || !ecdh->shared_secret) {
    return fail(EcgostReason::invalid_parameters).with(LastError::bad_argument);
  }

  const uint8_t* sbox = GOSTH_nid2sbox(sbox_id);
  // Both parties must hash the same bytes: a 32-byte x with one leading zero byte is hashed as 31
  // bytes, and the full width would give another key.
  const std::optional<SecretBytes> x = shortest_form(*ecdh->shared_secret);
  Hash hash{};
  if (sbox == nullptr || !x ||
      GOSTH_digest(x->data(), static_cast<int>(x->size()), nullptr, sbox, hash.data()) == nullptr) {
    return fail(Reason::internal_error);
  }
  Owned<GOSTE_KEY> key{GOSTE_KEY_new()};
  if (!key || !GOSTE_KEY_init(key.get(), hash.data())) return fail(Reason::internal_error);
  return key.release();
}

}  // namespace tarnwell
