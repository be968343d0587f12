#include "keystore/token/pse_parts.h"

#include "frame/error/codes/pkcs11.h"
#include "frame/error/mark.h"
#include "keystore/pse/master_key.h"
#include "keystore/token/login.h"
#include "keystore/token/search.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

/// Finds the masks whether they are private or not. Null for a file that is no part.
Owned<PKCS11_ATTRIBUTES> search_template(PseFile part) {
  const auto name = part <= PseFile::random_state ? path_in("", part) : std::nullopt;
  if (!name) return nullptr;
  Owned<PKCS11_ATTRIBUTES> list{PKCS11_ATTRIBUTES_pse_object()};
  list->set_text(CKA_LABEL, *name);
  if (part == PseFile::master_key) list->set_flag(CKA_PRIVATE, true);
  return list;
}

std::optional<ObjectHandles> find_part(PKCS11_OBJECT* object, PseFile part) {
  const auto list = search_template(part);
  return object != nullptr && list ? find_all(*object, *list) : std::nullopt;
}

bool create_part(PKCS11_OBJECT& object, PseFile part, ByteView value) {
  const auto list = search_template(part);
  const bool is_under_password = part == PseFile::masks && value.size() > share_size;
  if (is_under_password) list->set_flag(CKA_PRIVATE, true);
  return PKCS11_OBJECT_create(&object, &list->set(CKA_VALUE, value));
}

}  // namespace

Found pkcs11_pse_object_exists(PKCS11_OBJECT* object, PseFile part) {
  const auto list = search_template(part);
  return list ? PKCS11_OBJECT_find(object, list.get()) : Found::no;
}

int pkcs11_pse_object_read(PKCS11_OBJECT* object, PseFile part, uint8_t* destination, int* size) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_pse_object_read};
  if (pkcs11_pse_object_exists(object, part) != Found::yes) return fail(Reason::internal_error);
  if (!PKCS11_OBJECT_get_attribute(object, CKA_VALUE, destination, size)) return fail(Reason::out_of_memory);
  return 1;
}

int pkcs11_pse_object_write(PKCS11_OBJECT* object, PseFile part, const uint8_t* data, int length) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_pse_object_write};
  if (object == nullptr || data == nullptr) return fail(Reason::null_parameter);
  const auto old = length >= 0 ? find_part(object, part) : std::nullopt;
  if (!old) return fail(Reason::internal_error);

  if (!create_part(*object, part, bytes_at(data, length))) return fail(Reason::out_of_memory);
  return destroy_objects(*object, *old) ? 1 : fail(Reason::internal_error);
}

int pkcs11_pse_object_erase(PKCS11_OBJECT* object, PseFile part) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_pse_object_erase};
  const auto handles = find_part(object, part);
  return handles && destroy_objects(*object, *handles) ? 1 : fail(Reason::internal_error);
}

bool store_random_state(PKCS11_OBJECT& object, ByteView state) {
  const Found found = pkcs11_pse_object_exists(&object, PseFile::random_state);
  if (found == Found::error) return false;
  if (found == Found::yes) {
    // Some tokens, SoftHSM among them, never change the value of a data object.
    const ErrorMark mark;
    if (PKCS11_OBJECT_set_attribute(&object, &PKCS11_ATTRIBUTES{}.set(CKA_VALUE, state))) return true;
    mark.restore();
  }
  return pkcs11_pse_object_write(&object, PseFile::random_state, state.data(),
                                 static_cast<int>(state.size()));
}

int pkcs11_pse_exists(const char* path) {
  const auto token = log_in_to(path);
  return token && pkcs11_pse_object_exists(token.get(), PseFile::master_key) == Found::yes &&
         pkcs11_pse_object_exists(token.get(), PseFile::kek) == Found::yes;
}

}  // namespace tarnwell
