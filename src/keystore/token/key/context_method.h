// The method of PKEY_CTX that keeps GOST R 34.10-2001 and 2012 keys on a token.
//
// The PSE's path names the token, and the context's own path gives only the id. The key record that results
// has the public key, a method of operations.h and a logged-in session, which keeps the context's user data
// for the PIN callback.
#pragma once

#include "keystore/key/context.h"

namespace tarnwell {

const PKEY_CTX_METHOD* PKEY_CTX_pkcs11_method();

/// `Nid::undef` asks for the algorithm's default set. Until it is written the pair is temporary: it has no
/// id, and the next generation on that token destroys it, whereupon the write fails.
int pkcs11_generate_key_pair(PKEY_CTX* ctx, Nid algorithm, Nid parameter_set);

/// With `KeyContextFlag::public_key_only` it needs no login, and the record has neither method nor session.
int pkcs11_private_key_read(PKEY_CTX* ctx);

/// Gives a key on the token the id of the context's path, which it must not have already, and imports any
/// other key. Pairs with that id are replaced, as replacement.h describes. Format and form are ignored.
int pkcs11_private_key_write(PKEY_CTX* ctx, Format format, KeyForm form);

/// The import, of a clear key. The context's key stays one in memory. A public key that the token has already
/// is reused, unless it belongs to another pair.
int pkcs11_external_key_pair_write(PKEY_CTX* ctx);

/// The PSE's path, or null.
const char* token_path_of(const PKEY_CTX& ctx);

/// Whether the context has a token, a path and a key.
bool is_ready_to_write(const PKEY_CTX& ctx);

}  // namespace tarnwell
