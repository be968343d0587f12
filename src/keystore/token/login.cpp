#include "keystore/token/login.h"

#include <algorithm>
#include <mutex>

#include "frame/error/codes/pkcs11.h"
#include "frame/text/symset.h"

namespace tarnwell {
namespace {

int max_pin_length(const CK_TOKEN_INFO& token) {
  constexpr int when_unstated = 16;
  constexpr CK_ULONG cap = 4096;  // A token may say `CK_UNAVAILABLE_INFORMATION`, which is all ones.
  return token.ulMaxPinLen == 0 ? when_unstated : static_cast<int>(std::min(token.ulMaxPinLen, cap));
}

bool is_logged_in(const PKCS11_OBJECT& object) {
  CK_SESSION_INFO info{};
  return object.cryptoki().C_GetSessionInfo(object.session, &info) == CKR_OK &&
         (info.state == CKS_RW_USER_FUNCTIONS || info.state == CKS_RW_SO_FUNCTIONS);
}

bool log_out(const PKCS11_OBJECT& object, CK_SESSION_HANDLE session) {
  return succeeded(object.cryptoki().C_Logout(session), CKR_USER_NOT_LOGGED_IN);
}

/// The slot's shared session, opened anew because the token may have been out since. A slot that came after
/// the module was loaded has none, and the record's own session serves.
std::optional<CK_SESSION_HANDLE> open_login_session(PKCS11_OBJECT& object) {
  PKCS11_MODULE& module = *object.module;
  const int index = PKCS11_MODULE_slot_find(&module, object.slot_id);
  if (index < 0) return object.session;

  CK_SESSION_HANDLE& shared = module.slots[index].shared_session;
  close_session(module, shared);
  return open_session(module, object.slot_id, shared) ? std::optional{shared} : std::nullopt;
}

/// In UTF-8. A token with a keypad of its own gets a buffer without data.
Owned<BUFFER> user_pin(const PKCS11_OBJECT& object, const Failure& fail) {
  if (object.password_callback == nullptr) {
    note_token_error(CKR_PIN_INCORRECT);
    return fail(Reason::null_parameter);
  }
  if ((object.token_info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0) return Owned<BUFFER>{BUFFER_new()};

  const Owned<BUFFER> given =
      ask_for_pin(object.password_callback, object.token_info, PinOf::user, object.user_data);
  if (!given) {
    note_token_error(CKR_PIN_INCORRECT);
    return fail(Reason::internal_error);
  }
  Owned<BUFFER> pin{convert_to_utf8(given->data, given->length)};
  if (!pin) fail(Reason::internal_error);
  return pin;
}

}  // namespace

Owned<BUFFER> ask_for_pin(PinCallback callback, const CK_TOKEN_INFO& token, PinOf owner, void* user_data) {
  const int capacity = max_pin_length(token);
  const Owned<BUFFER> room = make_buffer(capacity);
  const int length = callback(reinterpret_cast<char*>(room->data), capacity, number_of(owner), user_data);
  return length < 0 || length > capacity ? nullptr : make_buffer(room->bytes().first(length));
}

int PKCS11_OBJECT_login(PKCS11_OBJECT* object, int fresh) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_login};
  if (object == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return 0;

  const GlobalLock token_lock{Lock::pkcs11};
  if (!fresh && is_logged_in(*object)) return 1;
  const auto session = open_login_session(*object);
  if (!session) return fail(Reason::internal_error);
  if ((object->token_info.flags & CKF_LOGIN_REQUIRED) == 0) return 1;

  const Owned<BUFFER> pin = user_pin(*object, fail);
  if (!pin) return 0;
  if (fresh && !log_out(*object, *session)) return fail(Reason::internal_error);
  if (!succeeded(object->cryptoki().C_Login(*session, CKU_USER, pin->data, pin->length),
                 CKR_USER_ALREADY_LOGGED_IN)) {
    return fail(Pkcs11Reason::login_failed);
  }
  return 1;
}

Owned<PKCS11_OBJECT> log_in_to(const char* path, void* user_data) {
  Owned<PKCS11_OBJECT> object = open_token(path, user_data);
  return object && PKCS11_OBJECT_login(object.get(), 0) ? std::move(object) : nullptr;
}

int PKCS11_OBJECT_logout(PKCS11_OBJECT* object) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_logout};
  if (object == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return 0;

  const GlobalLock token_lock{Lock::pkcs11};
  if (!log_out(*object, object->session)) return fail(Reason::internal_error);
  return 1;
}

int PKCS11_OBJECT_change_pin(PKCS11_OBJECT* object, const char* old_pin, const char* new_pin) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_change_pin};
  if (object == nullptr || old_pin == nullptr || new_pin == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return 0;

  const Owned<BUFFER> from{convert_to_utf8(old_pin, -1)};
  const Owned<BUFFER> to{convert_to_utf8(new_pin, -1)};
  if (!from || !to) return fail(Reason::internal_error);

  const GlobalLock token_lock{Lock::pkcs11};
  if (!succeeded(
          object->cryptoki().C_SetPIN(object->session, from->data, from->length, to->data, to->length))) {
    return fail(Reason::internal_error);
  }
  return 1;
}

int PKCS11_OBJECT_pin_required(PKCS11_OBJECT* object) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_login};
  if (object == nullptr) return fail(Reason::null_parameter).returning(1);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return 1;

  const GlobalLock token_lock{Lock::pkcs11};
  return !is_logged_in(*object);
}

}  // namespace tarnwell
