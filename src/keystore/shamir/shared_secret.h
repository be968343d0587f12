// Sharing a secret of 8 to 32 bytes among holders, any `threshold` of whom can recover it.
//
// The sharing side publishes the parameters and gives each holder a point; the recovering side reads the
// parameters and then points. Both travel as DER (records.h). The parameters hold a check value of the
// secret, so a secret that can be guessed is not safe from whoever reads them.
#pragma once

#include "frame/base/buffer.h"
#include "keystore/shamir/scheme.h"

namespace tarnwell {

/// Shares the secret, which must not be all zeros, or a random one when it is null. A threshold below 2
/// means 2.
SHAMIR_SHARED_SECRET* SHARED_SECRET_init(const void* secret, int length, int threshold);

/// Fails on the recovering side until the secret has been recovered.
BUFFER* SHARED_SECRET_get_params(const SHAMIR_SHARED_SECRET* state);

/// A recovering state, without points.
SHAMIR_SHARED_SECRET* SHARED_SECRET_read_params(const void* der, int length);

/// A fresh point. A recovering state can give them too, once it holds enough.
BUFFER* SHARED_SECRET_get_point(SHAMIR_SHARED_SECRET* state);

/// Points beyond the threshold are ignored.
int SHARED_SECRET_read_point(SHAMIR_SHARED_SECRET* state, const void* der, int length);

/// Null unless enough points are held and what they give matches the check value.
BUFFER* SHARED_SECRET_get_secret(SHAMIR_SHARED_SECRET* state);

inline void SHARED_SECRET_free(SHAMIR_SHARED_SECRET* state) { SHAMIR_SHARED_SECRET_free(state); }

}  // namespace tarnwell
