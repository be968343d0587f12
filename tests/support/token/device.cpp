/*
 * Keeps the rules for sessions, login, the visibility of objects and failures made to order. None
 * of these methods locks, so the caller must hold `mutex`, as LockedDevice does. Session objects
 * share one list with those on the token and are told apart by their owner, which is
 * CK_INVALID_HANDLE for token objects.
 */
#include "support/token/device.h"

#include <algorithm>

namespace tarnwell::stand_in {

constinit std::mutex mutex;
constinit bool initialised = false;

// The device is never destroyed, so it can still be used while the process exits.
Device& device() {
  static Device& only = *new Device;
  return only;
}

CK_ULONG new_handle() {
  static CK_ULONG last = CK_INVALID_HANDLE;
  // The first handle is one above CK_INVALID_HANDLE. The count goes on after a reset, so old
  // handles do not come back.
  return ++last;
}

CK_RV Device::begin_call(std::string_view function) {
  ++calls[std::string{function}];
  // Calls of other functions do not use up the order. With `good_calls` 2 and `failing_calls` 1,
  // the third matching call fails and the fourth passes.
  if (fault.failing_calls == 0 || (!fault.function.empty() && fault.function != function)) return CKR_OK;
  if (fault.good_calls > 0) {
    --fault.good_calls;
    return CKR_OK;
  }
  --fault.failing_calls;
  fault.has_struck = true;
  return fault.result;
}

void Device::require_token(CK_SLOT_ID slot) const {
  // Slot 7 gives CKR_TOKEN_NOT_PRESENT, as does 42 while the token is out; another id gives
  // CKR_SLOT_ID_INVALID.
  require(slot == TokenControl::slot || slot == TokenControl::empty_slot, CKR_SLOT_ID_INVALID);
  require(slot == TokenControl::slot && present, CKR_TOKEN_NOT_PRESENT);
}

std::vector<CK_MECHANISM_TYPE> Device::mechanisms() const {
  std::vector<CK_MECHANISM_TYPE> types{CKM_GOSTR3410_KEY_PAIR_GEN,
                                       CKM_GOSTR3410,
                                       CKM_GOSTR3410_KEY_WRAP,
                                       CKM_GOSTR3410_DERIVE,
                                       CKM_GOSTR3410_512_KEY_PAIR_GEN,
                                       CKM_GOSTR3410_512,
                                       CKM_GOSTR3410_12_DERIVE,
                                       CKM_GOSTR3410_WITH_GOSTR3411_12_256,
                                       CKM_GOSTR3411,
                                       CKM_GOSTR3411_12_256,
                                       CKM_GOSTR3411_12_512};
  for (const CK_MECHANISM_TYPE type : withheld) std::erase(types, type);
  return types;
}

Session& Device::session(CK_SESSION_HANDLE handle) {
  require(present, CKR_DEVICE_REMOVED);
  require(sessions.contains(handle), CKR_SESSION_HANDLE_INVALID);
  return sessions.at(handle);
}

void Device::close_session(CK_SESSION_HANDLE handle) {
  sessions.erase(handle);
  // The handle must be a session's own: CK_INVALID_HANDLE would match the objects on the token.
  token.objects.remove_if([&](const StoredObject& stored) { return stored.owner == handle; });
  if (sessions.empty() && user) log_out();
}

void Device::close_all_sessions() {
  while (!sessions.empty()) close_session(sessions.begin()->first);
}

// PKCS #11 v2.40, 5.6: private session objects are destroyed, and the handles of the other private objects
// stay invalid even after a new login.
void Device::log_out() {
  user.reset();
  token.objects.remove_if([](const StoredObject& stored) {
    return stored.owner != CK_INVALID_HANDLE && flag_in(stored.values, CKA_PRIVATE);
  });
  // Private objects that are left here are on the token. Public ones keep their handles.
  for (StoredObject& stored : token.objects) {
    if (flag_in(stored.values, CKA_PRIVATE)) stored.handle = new_handle();
  }
}

bool Device::is_visible(const TokenObject& object) const {
  // The security officer's login does not reveal private objects, but a token without
  // CKF_LOGIN_REQUIRED shows them to everyone.
  return !flag_in(object, CKA_PRIVATE) || user == CKU_USER || (flags & CKF_LOGIN_REQUIRED) == 0;
}

TokenObject& Device::object(CK_OBJECT_HANDLE handle, CK_RV otherwise) {
  const auto found = std::ranges::find(token.objects, handle, &StoredObject::handle);
  // A hidden object gets the same answer as a missing one, so the caller cannot tell that it
  // exists.
  require(found != token.objects.end() && is_visible(found->values), otherwise);
  return found->values;
}

void Device::require_write_access(const Session& session, const TokenObject& object) const {
  require(session.read_write || !flag_in(object, CKA_TOKEN), CKR_SESSION_READ_ONLY);
  require(is_visible(object), CKR_USER_NOT_LOGGED_IN);
}

CK_OBJECT_HANDLE Device::add_object(CK_SESSION_HANDLE session, TokenObject object) {
  const CK_SESSION_HANDLE owner = flag_in(object, CKA_TOKEN) ? CK_INVALID_HANDLE : session;
  token.objects.push_back({new_handle(), owner, std::move(object)});
  return token.objects.back().handle;
}

}  // namespace tarnwell::stand_in
