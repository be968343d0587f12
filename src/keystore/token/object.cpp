#include "keystore/token/object.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "frame/error/codes/pkcs11.h"
#include "keystore/token/path.h"

namespace tarnwell {
namespace {

constinit std::atomic<PinCallback> default_password_callback{nullptr};

int set_text(PKCS11_OBJECT* object, std::string PKCS11_OBJECT::*member, const char* text,
             const Failure& fail) {
  if (object == nullptr || text == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  object->*member = text;
  return 1;
}

bool bind_module(PKCS11_OBJECT& object) {
  const auto path = pkcs11_path_split(object.pse_path.c_str());
  if (path) object.module.reset(PKCS11_MODULE_get_by_name(path->module_name.c_str()));
  return object.module != nullptr;
}

}  // namespace

void PKCS11_set_default_password_callback(PinCallback callback) { default_password_callback = callback; }

void CADB_set_token_passwd_callback(PinCallback callback) { PKCS11_set_default_password_callback(callback); }

PKCS11_OBJECT::~PKCS11_OBJECT() {
  if (module) close_session(*module, session);
}

PKCS11_OBJECT* PKCS11_OBJECT_new() {
  return new PKCS11_OBJECT{.password_callback = default_password_callback};
}

void PKCS11_OBJECT_free(PKCS11_OBJECT* object) { delete object; }

int PKCS11_OBJECT_set_pse_path(PKCS11_OBJECT* object, const char* path) {
  return set_text(object, &PKCS11_OBJECT::pse_path, path,
                  {Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_set_pse_path});
}

int PKCS11_OBJECT_set_obj_id(PKCS11_OBJECT* object, const char* id) {
  return set_text(object, &PKCS11_OBJECT::obj_id, id,
                  {Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_set_obj_id});
}

int PKCS11_OBJECT_set_user_data(PKCS11_OBJECT* object, void* user_data) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_set_user_data};
  if (object == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  object->user_data = user_data;
  return 1;
}

int PKCS11_OBJECT_open_session(PKCS11_OBJECT* object) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_open_session};
  ERR_set_last_token_error(CKR_OK, TokenErrorSource::pkcs11);
  if (object == nullptr) return fail(Reason::null_parameter);

  const std::scoped_lock lock{object->lock};
  if (object->pse_path.empty()) return fail(Reason::null_parameter);
  if (!object->module && !bind_module(*object)) return fail(Reason::internal_error);
  close_session(*object->module, object->session);

  if (!pkcs11_token_present(object->pse_path.c_str(), &object->slot_id))
    return fail(Pkcs11Reason::token_not_present);
  if (!succeeded(object->cryptoki().C_GetTokenInfo(object->slot_id, &object->token_info))) {
    return fail(Pkcs11Reason::token_info_error);
  }
  if (!open_session(*object->module, object->slot_id, object->session))
    return fail(Pkcs11Reason::open_session_error);
  return 1;
}

Owned<PKCS11_OBJECT> open_token(const char* path, void* user_data) {
  Owned<PKCS11_OBJECT> object{PKCS11_OBJECT_new()};
  object->user_data = user_data;
  if (!PKCS11_OBJECT_set_pse_path(object.get(), path) || !PKCS11_OBJECT_open_session(object.get()))
    return nullptr;
  return object;
}

int PKCS11_OBJECT_create(PKCS11_OBJECT* object, const PKCS11_ATTRIBUTES* list) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_create};
  if (object == nullptr || list == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return 0;

  CK_OBJECT_HANDLE created = CK_INVALID_HANDLE;
  if (!succeeded(object->cryptoki().C_CreateObject(object->session, list->data(), list->size(), &created))) {
    return fail(Reason::internal_error);
  }
  object->current = created;
  return 1;
}

int PKCS11_OBJECT_destroy(PKCS11_OBJECT* object) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_destroy};
  if (object == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_current_object(*object, fail)) return 0;

  if (!succeeded(object->cryptoki().C_DestroyObject(object->session, object->current)))
    return fail(Reason::internal_error);
  object->current = CK_INVALID_HANDLE;
  return 1;
}

bool destroy_objects(PKCS11_OBJECT& object, std::span<const CK_OBJECT_HANDLE> handles) {
  const std::scoped_lock lock{object.lock};
  for (const CK_OBJECT_HANDLE handle : handles) {
    object.current = handle;
    if (!PKCS11_OBJECT_destroy(&object)) return false;
  }
  return true;
}

std::optional<std::vector<CK_MECHANISM_TYPE>> list_mechanisms(PKCS11_OBJECT& object) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_find_mechanism};
  const std::scoped_lock lock{object.lock};
  if (!has_session(object, fail)) return std::nullopt;

  auto mechanisms = list_from_module([&](CK_MECHANISM_TYPE* types, CK_ULONG* count) {
    return object.cryptoki().C_GetMechanismList(object.slot_id, types, count);
  });
  if (!mechanisms) fail(Reason::internal_error);
  return mechanisms;
}

Found PKCS11_OBJECT_find_mechanism(PKCS11_OBJECT* object, CK_MECHANISM_TYPE mechanism) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_find_mechanism};
  if (object == nullptr) return fail(Reason::null_parameter).returning(Found::error);
  const auto mechanisms = list_mechanisms(*object);
  if (!mechanisms) return Found::error;
  return std::ranges::count(*mechanisms, mechanism) > 0 ? Found::yes : Found::no;
}

int PKCS11_OBJECT_generate_random(PKCS11_OBJECT* object, uint8_t* buffer, int length) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_generate_random};
  if (object == nullptr || buffer == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return 0;

  const GlobalLock token_lock{Lock::pkcs11};
  if (length < 0 || !succeeded(object->cryptoki().C_GenerateRandom(object->session, buffer, length))) {
    return fail(Reason::internal_error);
  }
  return 1;
}

bool has_session(const PKCS11_OBJECT& object, const Failure& fail) {
  if (!object.module) return fail(Reason::null_parameter);
  if (object.session == CK_INVALID_HANDLE) return fail(Reason::internal_error);
  return true;
}

bool has_current_object(const PKCS11_OBJECT& object, const Failure& fail) {
  if (!has_session(object, fail)) return false;
  if (object.current == CK_INVALID_HANDLE) return fail(Reason::internal_error);
  return true;
}

}  // namespace tarnwell
