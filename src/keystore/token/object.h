// PKCS11_OBJECT: a session on one token and, within it, the object last found or made.
//
// Each operation, here and in login.h, search.h and values.h, holds the record's lock. A value that the
// module refuses with becomes the thread's token error, unless there is one already.
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frame/base/lock.h"
#include "frame/error/failure.h"
#include "keystore/token/attributes.h"
#include "keystore/token/call.h"
#include "keystore/token/module.h"

namespace tarnwell {

/// Puts a PIN of at most `size` bytes, in the input character set, into `buffer` and returns its length, or a
/// negative number. It runs under `Lock::pkcs11`, so it must not wait for another thread that uses a token.
using PinCallback = int (*)(char* buffer, int size, int read_write, void* user_data);

/// The callback of the records made from now on.
void PKCS11_set_default_password_callback(PinCallback callback);

/// The same.
void CADB_set_token_passwd_callback(PinCallback callback);

struct PKCS11_OBJECT {
  ~PKCS11_OBJECT();

  /// The module's functions, once a session has been opened.
  const CK_FUNCTION_LIST& cryptoki() const { return *module->functions; }

  std::string pse_path;  ///< The token path; empty when none is set.
  std::string obj_id;    ///< The id of the key or certificate that it stands for; empty when none is set.
  PinCallback password_callback = nullptr;
  void* user_data = nullptr;  ///< For the callback; not owned.

  // Set when the session is opened.
  Owned<PKCS11_MODULE> module;
  CK_SLOT_ID slot_id = 0;
  CK_TOKEN_INFO token_info{};
  CK_SESSION_HANDLE session = CK_INVALID_HANDLE;

  CK_OBJECT_HANDLE current = CK_INVALID_HANDLE;  ///< What is read, changed and destroyed.

  /// The public key that was generated with the current object, until the pair has an id to be found by.
  CK_OBJECT_HANDLE generated_public_key = CK_INVALID_HANDLE;

  mutable CRYPTO_LOCK_DATA lock;
};

/// Makes another object the current one while it lives, and holds the record's lock as long.
class CurrentObject {
 public:
  CurrentObject(PKCS11_OBJECT& object, CK_OBJECT_HANDLE handle)
      : lock_{object.lock}, object_{object}, before_{std::exchange(object.current, handle)} {}
  ~CurrentObject() { object_.current = before_; }
  CurrentObject(const CurrentObject&) = delete;
  CurrentObject& operator=(const CurrentObject&) = delete;

 private:
  std::scoped_lock<CRYPTO_LOCK_DATA> lock_;
  PKCS11_OBJECT& object_;
  CK_OBJECT_HANDLE before_;
};

PKCS11_OBJECT* PKCS11_OBJECT_new();

/// Closes its session; a login stays. Null is ignored.
void PKCS11_OBJECT_free(PKCS11_OBJECT* object);
TARNWELL_OWNED(PKCS11_OBJECT, PKCS11_OBJECT_free);

int PKCS11_OBJECT_set_pse_path(PKCS11_OBJECT* object, const char* path);
int PKCS11_OBJECT_set_obj_id(PKCS11_OBJECT* object, const char* id);
int PKCS11_OBJECT_set_user_data(PKCS11_OBJECT* object, void* user_data);

/// Opens a read-write session, in place of any that it has, on the token that its path names. It first clears
/// the thread's token error.
int PKCS11_OBJECT_open_session(PKCS11_OBJECT* object);

/// A new record with an open session on the token of `path`; null after the entries of the step that failed.
Owned<PKCS11_OBJECT> open_token(const char* path, void* user_data = nullptr);

/// The new object becomes the current one.
int PKCS11_OBJECT_create(PKCS11_OBJECT* object, const PKCS11_ATTRIBUTES* list);

/// Destroys the current object.
int PKCS11_OBJECT_destroy(PKCS11_OBJECT* object);

/// Destroys these in turn, and stops at the first failure.
bool destroy_objects(PKCS11_OBJECT& object, std::span<const CK_OBJECT_HANDLE> handles);

/// All that the token offers.
std::optional<std::vector<CK_MECHANISM_TYPE>> list_mechanisms(PKCS11_OBJECT& object);
Found PKCS11_OBJECT_find_mechanism(PKCS11_OBJECT* object, CK_MECHANISM_TYPE mechanism);

int PKCS11_OBJECT_generate_random(PKCS11_OBJECT* object, uint8_t* buffer, int length);

/// The checks with which the operations begin, under the record's lock. They push the entry when they fail.
bool has_session(const PKCS11_OBJECT& object, const Failure& fail);
bool has_current_object(const PKCS11_OBJECT& object, const Failure& fail);

}  // namespace tarnwell
