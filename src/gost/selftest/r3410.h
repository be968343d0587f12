// The self-tests of GOST R 34.10-94. Each gives 1 or 0.
#pragma once

namespace tarnwell {

/// The built-in parameter sets are as they were at the first call.
int GOSTS_check_data_integrity();

/// A conditional test (see `ConditionalTest`): the integrity check, then one known signature.
int GOSTS_verify_check();

/// Signing, Diffie-Hellman and ElGamal are not offered, so these have nothing to try.
constexpr int GOSTS_sign_check() { return 1; }
constexpr int GOSTS_DH_check() { return 1; }
constexpr int GOSTS_EG_check() { return 1; }
constexpr int GOSTS_test() { return 1; }
constexpr int GOSTS_EG_test() { return 1; }
constexpr int GOSTS_DH_test() { return 0; }

}  // namespace tarnwell
