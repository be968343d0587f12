// ECGOST, a key of GOST R 34.10-2001 or 2012: a private value d, a public point Q = d * P, or both.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "gost/curve/curve.h"
#include "gost/curve/encoding.h"
#include "gost/mask/masked_number.h"

namespace tarnwell {

struct PSE;

/// How the key's encodings name its curve.
enum class ParameterMode : int32_t { named_curve = 0, explicit_values = 1, null = 2 };

/// The half of a signature that does not depend on the message.
struct Nonce {
  MaskedNumber k;
  SecretBytes r;  ///< x(k * P) modulo q, big-endian.
};

/// A key is counted. Any number of threads may sign, verify and agree with it, and wrap or unwrap d
/// meanwhile; every other change needs the key to itself.
struct ECGOST {
 public:
  /// Without d or Q. The curve is never null, though it may have no values yet.
  explicit ECGOST(Shared<ECURVE> curve) : curve_{std::move(curve)} {}

  ECURVE* curve() const { return curve_.get(); }

  /// Q moves to the new curve with its coordinates as they are, and the nonce is dropped.
  void set_curve(Shared<ECURVE> curve);

  /// Null when absent. It is kept affine, so that writing it never changes it under another thread.
  const ECPOINT* Q() const { return Q_.get(); }

  /// Takes a copy onto the key's curve; null removes Q. Fails, changing nothing, where `ECPOINT::affine`
  /// does.
  bool set_Q(const ECPOINT* point);

  /// Whether d is wrapped under a PSE, and of no use until it is unwrapped.
  bool is_opaque() const { return opaque_mac != nullptr; }

  /// A masked copy of d, taken under the lock; null when d is absent, zero or opaque.
  Owned<MaskedNumber> usable_d() const;

  int32_t version = 0;
  ParameterMode parameter_mode = ParameterMode::named_curve;
  PointForm point_form = PointForm::uncompressed;

  // On a shared key these four are guarded by `Lock::ecgost`.

  /// May be absent. In an opaque key it is the ciphertext, to be padded with leading zeros to the length of
  /// q.
  Owned<MaskedNumber> d;
  Owned<BIGNUM> opaque_mac;  ///< The 4 tag bytes of an opaque key, read big-endian.
  std::shared_ptr<PSE> pse;
  std::optional<Nonce> nonce;  ///< From `ECGOST_sign_setup` until the next signature.

  Owned<BUFFER> encoded_point;  ///< What a decoder has read, until the curve is known.
  Nid param_nid = Nid::undef;
  Nid hash_param_nid = Nid::undef;
  Nid cipher_param_nid = Nid::undef;

  mutable std::atomic<bool> has_verified{false};  ///< Q earns a table only when it is used again.
  ReferenceCount references;

 private:
  Shared<ECURVE> curve_;
  Owned<ECPOINT> Q_;
};

/// A key with a reference to `curve`, or else on a new default curve; d is zero and Q at infinity. Whatever
/// the curve, the parameter sets are CryptoPro A and the CryptoPro hash's.
ECGOST* ECGOST_new(ECURVE* curve);

/// A key for a decoder to fill: a curve without values, no d, no Q and no parameter sets.
ECGOST* ECGOST_new_null();

/// Drops one reference; null is ignored.
void ECGOST_free(ECGOST* key);
TARNWELL_OWNED(ECGOST, ECGOST_free);

/// Wipes and removes d, its MAC, Q and the nonce; null is ignored.
void ECGOST_clean(ECGOST* key);

/// Moves the key to a new default curve.
int ECGOST_assign_parameters(ECGOST* key);

/// Draws d uniformly from 1 to q - 1 and computes Q. The key is then clear; a failure leaves it as it was.
int ECGOST_key_pair_generation(ECGOST* key);

/// Computes Q from a clear d.
int ECGOST_generate_pubkey(ECGOST* key);

}  // namespace tarnwell
