// PKEY_CTX, the handle through which a private key is generated, read and written, wherever it is kept.
//
// Say where the key lives and what unlocks it, then either read it, or generate and write it. Threads may
// share a context, but must not use its key while another of them replaces it. A null context fails.
#pragma once

#include "frame/base/lock.h"
#include "frame/base/type_tag.h"
#include "frame/file/token.h"
#include "keystore/key/encoding.h"
#include "ossl/progress.h"

namespace tarnwell {

struct PKEY_CTX;

/// Where keys are kept. An empty slot does nothing and succeeds.
struct PKEY_CTX_METHOD {
  const char* name = nullptr;
  int (*generate_key_pair)(PKEY_CTX* ctx, Nid algorithm, Nid parameter_set) = nullptr;
  int (*private_key_read)(PKEY_CTX* ctx) = nullptr;
  int (*private_key_write)(PKEY_CTX* ctx, Format format, KeyForm form) = nullptr;
};

/// The method that keeps them in files, under the PSE.
///
/// It reads the buffer, else the path, else the PSE's first key file. It writes only to the path, through
/// `replace_together`, so no failure or crash loses the old key, and refuses a form from which the key would
/// not come back (see `PKEY_set_params_type`). A password wins over the callback.
const PKEY_CTX_METHOD* PKEY_CTX_get_default_method();

/// For keys on a token; the default method ignores them.
enum class KeyContextFlag : uint32_t { none = 0, fresh_login = 1, public_key_only = 2 };
TARNWELL_FLAGS(KeyContextFlag);

/// It is counted.
struct PKEY_CTX {
  TypeTag tag = TypeTag::pkey_ctx;
  CRYPTO_LOCK_DATA lock;
  const PKEY_CTX_METHOD* method = PKEY_CTX_get_default_method();
  KeyContextFlag flags{};

  // At most one of these two is set.
  Owned<BUFFER> buffer;  ///< An encoded key.
  Owned<BUFFER> path;

  Shared<PSE> pse;
  Shared<PKEY> pkey;

  Owned<BUFFER> password;
  pem_password_cb* password_callback = nullptr;
  void* user_data = nullptr;  ///< For the password callback, and a token's PIN callback.
  KeygenCallback keygen_callback = nullptr;
  DeviceCallback device_callback = nullptr;
  void* device_user_data = nullptr;

  ReferenceCount references;
};

PKEY_CTX* PKEY_CTX_new();

/// Drops one reference; null is ignored.
void PKEY_CTX_free(PKEY_CTX* ctx);
TARNWELL_OWNED(PKEY_CTX, PKEY_CTX_free);

/// A new key, which lasts only if it is written; a failure keeps the old one. For the default method the
/// number of `parameter_set` is the `size` of `PKEY_generate_ex`, so one that does not fit is REPLACED.
int PKEY_CTX_generate_key_pair(PKEY_CTX* ctx, Nid algorithm, Nid parameter_set);

/// This and the write first wait for the path's token (`CADB_device_present`). When the method then fails,
/// the context holds no key.
int PKEY_CTX_read(PKEY_CTX* ctx);

/// Stores the key as `PKEY_get` encodes it, over any other and without asking.
int PKEY_CTX_write(PKEY_CTX* ctx, Format format, KeyForm form);

/// The key, or null. The reference stays the context's.
PKEY* PKEY_CTX_get_pkey(PKEY_CTX* ctx);

/// These copy; a negative length means up to the zero byte, and null clears. Each of the first two clears the
/// other. A path also chooses the method anew, by the PSE's path and never by its own.
int PKEY_CTX_set_buffer(PKEY_CTX* ctx, const void* bytes, int length);
int PKEY_CTX_set_path(PKEY_CTX* ctx, const char* path);
int PKEY_CTX_set_passwd(PKEY_CTX* ctx, const void* password, int length);

/// Takes a reference of its own; null clears. A PSE on a token selects the token's method, and no other PSE
/// changes the method back.
int PKEY_CTX_set_PSE(PKEY_CTX* ctx, PSE* pse);

int PKEY_CTX_set_flags(PKEY_CTX* ctx, KeyContextFlag flags);
int PKEY_CTX_set_passwd_callback(PKEY_CTX* ctx, pem_password_cb* callback);
int PKEY_CTX_set_user_data(PKEY_CTX* ctx, void* user_data);
int PKEY_CTX_set_keygen_callback(PKEY_CTX* ctx, KeygenCallback callback);
int PKEY_CTX_set_device_callback(PKEY_CTX* ctx, DeviceCallback callback);
int PKEY_CTX_set_device_user_data(PKEY_CTX* ctx, void* user_data);

}  // namespace tarnwell
