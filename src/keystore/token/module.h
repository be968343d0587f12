// PKCS #11 modules, loaded by name once and shared. `Lock::pkcs11` guards all that changes in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keystore/token/cryptoki.h"
#include "ossl/owned.h"

namespace tarnwell {

struct PKCS11_SLOT {
  CK_SLOT_ID id = 0;

  /// The session that logs in. It stays open, so that the login outlives the object that asked for it.
  CK_SESSION_HANDLE shared_session = CK_INVALID_HANDLE;
};

struct PKCS11_MODULE {
  std::string name;
  void* library = nullptr;
  const CK_FUNCTION_LIST* functions = nullptr;
  std::vector<PKCS11_SLOT> slots;  ///< As they were when it was loaded.
  int32_t references = 1;
  bool initialised_here = false;  ///< Else it has another user in the process, who will finalise it.
  bool cached = false;            ///< Whether one of the references is the cache's.
  PKCS11_MODULE* next = nullptr;  ///< In the list of loaded modules.
};

/// A reference to the module in "lib<name>.so", which the dynamic loader must be able to find. It stays
/// loaded until the library stops. A failed load leaves nothing behind.
PKCS11_MODULE* PKCS11_MODULE_get_by_name(const char* name);

/// Drops one reference; the last unloads the module. Null is ignored.
void PKCS11_MODULE_free(PKCS11_MODULE* module);
TARNWELL_OWNED(PKCS11_MODULE, PKCS11_MODULE_free);

/// Drops the cache's references.
void PKCS11_MODULE_list_free();

/// The place of that slot in `slots`, or -1.
int PKCS11_MODULE_slot_find(const PKCS11_MODULE* module, CK_SLOT_ID slot_id);

/// The slots that the module has now, empty ones too, in its order.
std::optional<std::vector<CK_SLOT_ID>> list_slots(const PKCS11_MODULE& module);

/// Opens a read-write session, and changes `session` only then. A failure sets the token error.
bool open_session(const PKCS11_MODULE& module, CK_SLOT_ID slot_id, CK_SESSION_HANDLE& session);

/// Closes and forgets the session, if one is open.
void close_session(const PKCS11_MODULE& module, CK_SESSION_HANDLE& session) noexcept;

/// The same for the slot's shared session. The login ends with the token's last session.
void close_shared_session(PKCS11_MODULE& module, CK_SLOT_ID slot_id);

}  // namespace tarnwell
