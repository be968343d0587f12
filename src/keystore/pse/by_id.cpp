/*
 * Signs and makes key pairs for private keys that cross the interface in protected form.
 * unwrapped_key turns such bytes into a working key on the named curve, on which the signing and
 * public key calls then run; ECGOST_generate_key goes the other way and wraps a key it has just
 * made. The calls that sign or make an elliptic pair must pass ECGOST_check or ECGOST_DH_check
 * before a private key is touched. Working keys have owners, so an early return releases them.
 */
#include "keystore/pse/by_id.h"

#include <algorithm>

#include "frame/encoding/copy_out.h"
#include "frame/error/codes/gosts.h"
#include "gost/ecgost/failure.h"
#include "gost/ecgost/signature.h"
#include "gost/selftest/elliptic.h"
#include "gost/selftest/r3410.h"
#include "keystore/pse/opaque_key.h"

namespace tarnwell {
namespace {

// The protected form is the private value followed in size by a MAC: 36 bytes less 4 leave 32,
// which is a 256-bit value.
constexpr int private_value_size = opaque_size - goste_mac_size;
constexpr Failure generation_failure{Lib::ecgost, EcgostFunction::ECGOST_generate_key};

/// Null for a null curve, and for one whose private values have another size.
Owned<ECGOST> new_key_on(ECURVE* curve) {
  // Callers pass the result of ECGOST_init untested, so an unknown curve id ends here as a null
  // key. A curve with 64-byte private values is turned away as well, since 64 is not 32.
  if (curve == nullptr || curve->order_size() != private_value_size) return nullptr;
  return Owned<ECGOST>{ECGOST_new(curve)};
}

Owned<ECGOST> unwrapped_key(ECURVE* curve, const uint8_t* opaque_key, PSE* pse) {
  Owned<ECGOST> key = new_key_on(curve);
  if (!key) return nullptr;
  // Reads exactly opaque_size bytes, so the caller must have ruled out a null or shorter area.
  set_protected_form(*key, bytes_at(opaque_key, opaque_size));
  return ECGOST_decrypt_opaque(key.get(), pse) ? std::move(key) : nullptr;
}

Owned<ECGOST> clear_key(ECURVE* curve, const uint8_t* private_value) {
  Owned<ECGOST> key = new_key_on(curve);
  // The clear counterpart of unwrapped_key: it reads 32 bytes and not 36, and needs no PSE.
  if (key) key->d.reset(new MaskedNumber{bytes_at(private_value, private_value_size)});
  return key;
}

bool give_out_point(const ECPOINT* point, uint8_t* out, int* length, EcgostFlag flags) {
  const PointForm form = has(flags, EcgostFlag::compressed) ? PointForm::compressed : PointForm::uncompressed;
  const Owned<BUFFER> octets{ECPOINT_point2bin(point, form)};
  // With a null area the copy is not reached, so *length keeps its value. On a 256-bit curve the
  // usual encodings take 33 bytes compressed and 65 uncompressed.
  return octets && out != nullptr && copy_out_quietly(octets->bytes(), out, length);
}

Failed refuse_generation() {
  return generation_failure(EcgostReason::invalid_parameters, Lib::ecgost).with(LastError::bad_argument);
}

/// Leaves the object alone unless both halves are good.
bool load_pair(ECDH& ecdh, PSE* pse, const uint8_t* opaque_key, const uint8_t* public_key,
               int public_length) {
  ECURVE* curve = ecdh.curve.get();
  // The PSE decides how opaque_key is read, as 36 protected bytes or as 32 clear ones. A caller
  // that passes the wrong kind gets no warning from the types.
  const Owned<ECGOST> key =
      pse != nullptr ? unwrapped_key(curve, opaque_key, pse) : clear_key(curve, opaque_key);
  Owned<MaskedNumber> d = key ? key->usable_d() : nullptr;
  // The point is decoded only once there is a usable private value, so a single test of point
  // covers every failure above it.
  Owned<ECPOINT> point{d ? ECPOINT_bin2point(nullptr, public_key, public_length, curve) : nullptr};
  if (!point) return false;
  ecdh.d = std::move(d);
  ecdh.public_point = std::move(point);
  return true;
}

bool write_public_key(PSE* pse, ParamSetId id, const uint8_t* opaque_key, uint8_t* public_key) {
  const Owned<GOSTS> key{GOSTS_new()};
  if (!key || !GOSTS_nid2params(key.get(), id)) return false;
  set_protected_form(*key, bytes_at(opaque_key, opaque_size));
  // The order is fixed: the private value must be decrypted before y can be computed, and y must
  // exist before it is written out in r3410_p_size bytes.
  return R3410_decrypt_opaque(key.get(), pse) && R3410_generate_pubkey(key.get()) &&
         BN_bn2bin_n(key->y.get(), public_key, r3410_p_size) != 0;
}

}  // namespace

int ECGOST_sign_init(ECGOST_SIGN* ctx, PSE* pse, CurveId curve_id, const uint8_t* opaque_key, SboxId sbox_id,
                     const uint8_t* start_value, EcgostFlag flags) {
  const ClosingFailure fail{EcgostFunction::ECGOST_sign_init, LastError::signing};
  const Owned<ECURVE> curve{ECGOST_init(curve_id)};
  if (ctx == nullptr || pse == nullptr || !curve || opaque_key == nullptr) return fail.bad_argument();

  // Bad arguments are refused before this line and leave the context as it was. After it, a
  // failure leaves the context without the message it held.
  ECGOST_SIGN_clean(ctx);
  const uint8_t* sbox = GOSTH_nid2sbox(sbox_id);
  if (sbox == nullptr || !ECGOST_check()) return fail();
  // The context takes over the key, which therefore lives on after this call for the signing that
  // follows.
  ctx->key = unwrapped_key(curve.get(), opaque_key, pse);
  if (!ctx->key || !GOSTH_init(&ctx->hash, start_value, sbox)) return fail();

  if (has(flags, EcgostFlag::prepare_nonce) && !ECGOST_sign_setup(ctx->key.get(), nullptr, 0)) {
    return fail(Reason::internal_error).with(LastError::signing);
  }
  return 1;
}

int ECGOST_sign_digest(PSE* pse, CurveId curve_id, const uint8_t* opaque_key, const uint8_t* hash,
                       uint8_t* sig, int* sig_length) {
  const ClosingFailure fail{EcgostFunction::ECGOST_sign_digest, LastError::signing};
  if (pse == nullptr || opaque_key == nullptr || hash == nullptr || sig == nullptr || sig_length == nullptr) {
    return fail.bad_argument();
  }
  const Owned<ECURVE> curve{ECGOST_init(curve_id)};
  if (!curve || !ECGOST_check()) return fail();

  const Owned<ECGOST> key = unwrapped_key(curve.get(), opaque_key, pse);
  if (!key) return fail();
  if (!ECGOST_sign(Nid::undef, key.get(), hash, gosth_size, sig, sig_length)) {
    return fail(Reason::internal_error);
  }
  return 1;
}

int ECGOST_generate_key(PSE* pse, CurveId curve_id, uint8_t* opaque_key, uint8_t* public_key,
                        int* public_length, EcgostFlag flags) {
  // Done before the arguments are tested, so that even a refused call leaves zeros and not an old
  // key. The area needs room for opaque_size bytes whenever it is not null.
  if (opaque_key != nullptr) std::fill_n(opaque_key, opaque_size, 0);
  if (pse == nullptr || opaque_key == nullptr || public_key == nullptr || public_length == nullptr) {
    return refuse_generation();
  }
  const Owned<ECURVE> curve{ECGOST_init(curve_id)};
  const Owned<ECGOST> key = new_key_on(curve.get());
  if (!key || !ECGOST_DH_check() || !ECGOST_key_pair_generation(key.get())) {
    return generation_failure(Lib::ecgost);
  }

  // The key is wrapped first, since get_protected_form reads what ECGOST_encrypt_opaque made. The
  // copy into opaque_key comes last: if public_key has too little room, say 33 bytes for an
  // uncompressed point of 65, the call stops with opaque_key still zero.
  if (!ECGOST_encrypt_opaque(key.get(), pse) || !give_out_point(key->Q(), public_key, public_length, flags) ||
      !get_protected_form(*key, mutable_bytes_at(opaque_key, opaque_size))) {
    return generation_failure(Lib::ecgost);
  }
  return 1;
}

int ECGOST_generate_public_key(PSE* pse, CurveId curve_id, const uint8_t* opaque_key, uint8_t* public_key,
                               int* public_length, EcgostFlag flags) {
  if (pse == nullptr || opaque_key == nullptr || public_key == nullptr || public_length == nullptr) {
    return refuse_generation();
  }
  const Owned<ECURVE> curve{ECGOST_init(curve_id)};
  const Owned<ECGOST> key = unwrapped_key(curve.get(), opaque_key, pse);
  // The protected form carries no public point, so it is computed from the unwrapped private value
  // before key->Q() is given out.
  if (!key || !ECGOST_generate_pubkey(key.get()) ||
      !give_out_point(key->Q(), public_key, public_length, flags)) {
    return generation_failure(Lib::ecgost);
  }
  return 1;
}

int ECGOST_DH_generate_key(ECDH* ecdh, PSE* pse, const uint8_t* opaque_key, const uint8_t* public_key,
                           int public_length, uint8_t* out, int* out_length, EcgostFlag flags) {
  const ClosingFailure fail{EcgostFunction::ECGOST_DH_generate_key, LastError::key_agreement};
  if (ecdh == nullptr || out_length == nullptr) return fail.bad_argument();
  if (!ECGOST_DH_check()) return fail();

  // The old pair and the secret derived from it go together, so a secret never stays beside a pair
  // it does not belong to. A failure from here on does not bring them back.
  ecdh->d = nullptr;
  ecdh->public_point = nullptr;
  ecdh->shared_secret = nullptr;
  // One half alone counts as no pair: with opaque_key given and public_key null, both are ignored
  // and a new pair is made.
  const bool pair_given = opaque_key != nullptr && public_key != nullptr;
  if (pair_given && !load_pair(*ecdh, pse, opaque_key, public_key, public_length)) return fail();
  // The point is given out after the pair is in place, so when only the copy fails, for want of
  // room, the call returns 0 while ecdh holds the pair.
  if (!ECDH_generate_key(ecdh) || !give_out_point(ecdh->public_point.get(), out, out_length, flags)) {
    return fail();
  }
  return 1;
}

int GOSTS_generate_public_key(PSE* pse, ParamSetId id, const uint8_t* opaque_key, uint8_t* public_key) {
  const Failure fail{Lib::gosts, GostsFunction::GOSTS_generate_key};
  if (pse == nullptr || opaque_key == nullptr || public_key == nullptr) {
    return fail(GostsReason::invalid_parameters).with(LastError::bad_argument);
  }
  if (GOSTS_DH_check() && write_public_key(pse, id, opaque_key, public_key)) return 1;
  ERR_set_last_error_soft(LastError::key_agreement);
  return fail(Lib::gosts);
}

}  // namespace tarnwell
