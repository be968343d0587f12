// Finding a key again after its token has been out, or its login has ended.
#pragma once

#include "gost/key/key.h"
#include "keystore/token/object.h"

namespace tarnwell {

/// 1 when a call's result says that the session, the login or the key's handle is gone, and the token is
/// there to try again.
int pkcs11_rebind_required(PKCS11_OBJECT* token, CK_RV result);

/// Opens a new session, logs in and finds the pair, by its id or, before it has one, by the temporary labels.
/// Its public key must be the record's. After a failure the token object has no current object, so no other
/// key can sign in this one's place.
int pkcs11_rebind_private_key(const EVP_PKEY* record);

}  // namespace tarnwell
