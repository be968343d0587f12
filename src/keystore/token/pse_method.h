// The method that keeps a PSE on a token (pse_parts.h). Its callers hold the context's lock.
//
// A token that signs with GOST R 34.10 guards its keys itself and need not hold a PSE. Once the user is
// logged in to one, these operations succeed whatever becomes of the parts.
#pragma once

#include "keystore/pse/context.h"

namespace tarnwell {

const PSE_CTX_METHOD* PSE_CTX_pkcs11_method();

/// Makes a PSE in memory, as for a directory.
int pkcs11_pse_generate(PSE_CTX* ctx);

/// Without `PseFlag::always_read_parts` or `leave_generator`, all that is wanted is a generator: when one
/// runs, or the token's random bytes start one, the result is a PSE with a path and no keys. Otherwise the
/// parts are loaded into the context and, without `leave_generator`, opened; the random state on the token is
/// then renewed, and the context keeps the one that was read.
PSE* pkcs11_pse_read(PSE_CTX* ctx);

/// Stores the parts that the context holds, and makes the token the PSE's path. With `PseFlag::every_part`,
/// this, the erase and the read fail on any token when a part does.
int pkcs11_pse_write(PSE_CTX* ctx);
int pkcs11_pse_erase(PSE_CTX* ctx);

}  // namespace tarnwell
