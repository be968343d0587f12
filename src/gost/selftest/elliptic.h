// The self-tests of the elliptic-curve signature and key agreement. Each gives 1 or 0.
#pragma once

namespace tarnwell {

/// Conditional tests (see `ConditionalTest`): the curves' integrity check, then on secp112r2 a known
/// signature, its verification, and an agreement between two throw-away keys. None needs a generator.
int ECGOST_check();
int ECGOST_check_verify();
int ECGOST_DH_check();

/// A signature of a random value, and an agreement, on the example curve of GOST R 34.10-2001. They run at
/// every call, need a generator, and push no entry of their own.
int ECGOST_test();
int ECGOST_DH_test();

}  // namespace tarnwell
