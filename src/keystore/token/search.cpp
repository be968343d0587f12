#include "keystore/token/search.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "frame/encoding/text.h"
#include "frame/error/codes/pkcs11.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

/// More than any token holds. It ends the search of a module that would never run dry.
constexpr size_t max_matches = 1 << 16;

/// The bytes that lower-case hexadecimal text spells; null for any other.
Owned<BUFFER> bytes_spelt_by(std::string_view id) {
  if (id.empty() || id.size() % 2 != 0 || id.find_first_not_of("0123456789abcdef") != std::string_view::npos)
    return nullptr;
  return Owned<BUFFER>{BUFFER_hex2bin(id.data(), static_cast<int>(id.size()))};
}

bool is_for_keys_or_certificates(const PKCS11_ATTRIBUTES& list) {
  constexpr CK_OBJECT_CLASS classes[] = {CKO_PRIVATE_KEY, CKO_PUBLIC_KEY, CKO_CERTIFICATE};
  const CK_ATTRIBUTE* entry = list.find(CKA_CLASS);
  return entry != nullptr && std::ranges::any_of(classes, [&](const CK_OBJECT_CLASS& object_class) {
           return std::ranges::equal(value_of(*entry), bytes_at(&object_class, sizeof object_class));
         });
}

/// The first `limit` matches.
std::optional<ObjectHandles> search(PKCS11_OBJECT& object, const PKCS11_ATTRIBUTES& list, size_t limit) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_find};
  const std::scoped_lock lock{object.lock};
  if (!PKCS11_OBJECT_find_init(&object, &list)) return fail(Reason::internal_error);

  const CK_OBJECT_HANDLE before = object.current;
  ObjectHandles matches;
  Found next = Found::no;
  while (matches.size() < limit && (next = PKCS11_OBJECT_find_next(&object)) == Found::yes) {
    matches.push_back(std::exchange(object.current, before));
  }
  if (!PKCS11_OBJECT_find_final(&object) || next == Found::error) return std::nullopt;
  return matches;
}

Found find_first(PKCS11_OBJECT& object, const PKCS11_ATTRIBUTES& list) {
  const auto matches = search(object, list, 1);
  if (!matches) return Found::error;
  if (matches->empty()) return Found::no;
  object.current = matches->front();
  return Found::yes;
}

using Kind = PKCS11_ATTRIBUTES*();

Found find_of_kind(PKCS11_OBJECT* object, Kind& kind, const char* id, const char* label,
                   Pkcs11Function function) {
  const Failure fail{Lib::pkcs11, function};
  if (object == nullptr) return fail(Reason::null_parameter).returning(Found::error);
  const Owned<PKCS11_ATTRIBUTES> list{kind()};
  if (id != nullptr) list->set_text(CKA_ID, id);
  if (label != nullptr) list->set_text(CKA_LABEL, label);
  return PKCS11_OBJECT_find(object, list.get());
}

bool destroy_of_kind(PKCS11_OBJECT& object, Kind& kind, const char* id,
                     std::span<const CK_OBJECT_HANDLE> spared) {
  auto matches = find_all_with_id(object, *Owned<PKCS11_ATTRIBUTES>{kind()}, id);
  if (!matches) return false;
  for (const CK_OBJECT_HANDLE handle : spared) std::erase(*matches, handle);
  return destroy_objects(object, *matches);
}

}  // namespace

int PKCS11_OBJECT_find_init(PKCS11_OBJECT* object, const PKCS11_ATTRIBUTES* list) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_find_init};
  if (object == nullptr || list == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return 0;

  if (!succeeded(object->cryptoki().C_FindObjectsInit(object->session, list->data(), list->size()))) {
    return fail(Reason::internal_error);
  }
  return 1;
}

Found PKCS11_OBJECT_find_next(PKCS11_OBJECT* object) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_find_next};
  if (object == nullptr) return fail(Reason::null_parameter).returning(Found::error);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return Found::error;

  CK_OBJECT_HANDLE match = CK_INVALID_HANDLE;
  CK_ULONG count = 0;
  if (!succeeded(object->cryptoki().C_FindObjects(object->session, &match, 1, &count))) {
    return fail(Reason::internal_error).returning(Found::error);
  }
  if (count == 0) return Found::no;
  object->current = match;
  return Found::yes;
}

int PKCS11_OBJECT_find_final(PKCS11_OBJECT* object) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_find_final};
  if (object == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_session(*object, fail)) return 0;

  if (!succeeded(object->cryptoki().C_FindObjectsFinal(object->session))) return fail(Reason::internal_error);
  return 1;
}

Found PKCS11_OBJECT_find(PKCS11_OBJECT* object, const PKCS11_ATTRIBUTES* list) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_find};
  if (object == nullptr || list == nullptr) return fail(Reason::null_parameter).returning(Found::error);
  const std::scoped_lock lock{object->lock};

  const Found found = find_first(*object, *list);
  const CK_ATTRIBUTE* id = list->find(CKA_ID);
  if (found != Found::no || id == nullptr || !is_for_keys_or_certificates(*list)) return found;
  const Owned<BUFFER> spelt = bytes_spelt_by(text_of(value_of(*id)));
  return spelt ? find_first(*object, PKCS11_ATTRIBUTES{*list}.set(CKA_ID, spelt->bytes())) : Found::no;
}

Found PKCS11_OBJECT_private_key_find(PKCS11_OBJECT* object, const char* id, const char* label) {
  return find_of_kind(object, PKCS11_ATTRIBUTES_private_key, id, label,
                      Pkcs11Function::PKCS11_OBJECT_private_key_find);
}

Found PKCS11_OBJECT_public_key_find(PKCS11_OBJECT* object, const char* id, const char* label) {
  return find_of_kind(object, PKCS11_ATTRIBUTES_public_key, id, label,
                      Pkcs11Function::PKCS11_OBJECT_public_key_find);
}

Found PKCS11_OBJECT_certificate_find(PKCS11_OBJECT* object, const char* id, const char* label) {
  return find_of_kind(object, PKCS11_ATTRIBUTES_certificate, id, label,
                      Pkcs11Function::PKCS11_OBJECT_certificate_find);
}

std::optional<ObjectHandles> find_all(PKCS11_OBJECT& object, const PKCS11_ATTRIBUTES& list) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_find};
  auto matches = search(object, list, max_matches + 1);
  if (matches && matches->size() > max_matches) return fail(Reason::internal_error);
  return matches;
}

std::optional<ObjectHandles> find_all_with_id(PKCS11_OBJECT& object, const PKCS11_ATTRIBUTES& kind,
                                              std::string_view id) {
  auto matches = find_all(object, PKCS11_ATTRIBUTES{kind}.set_text(CKA_ID, id));
  const Owned<BUFFER> spelt = bytes_spelt_by(id);
  if (!matches || !spelt || presented_id(spelt->bytes()) != id) return matches;

  const auto binary = find_all(object, PKCS11_ATTRIBUTES{kind}.set(CKA_ID, spelt->bytes()));
  if (!binary) return std::nullopt;
  matches->insert(matches->end(), binary->begin(), binary->end());
  return matches;
}

int PKCS11_OBJECT_key_pair_destroy(PKCS11_OBJECT* object, const char* id,
                                   std::span<const CK_OBJECT_HANDLE> spared) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_key_pair_destroy};
  if (object == nullptr || id == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!destroy_of_kind(*object, PKCS11_ATTRIBUTES_private_key, id, spared) ||
      !destroy_of_kind(*object, PKCS11_ATTRIBUTES_public_key, id, spared)) {
    return fail(Reason::internal_error);
  }
  return 1;
}

int PKCS11_OBJECT_certificate_destroy(PKCS11_OBJECT* object, const char* id,
                                      std::span<const CK_OBJECT_HANDLE> spared) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_certificate_destroy};
  if (object == nullptr || id == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!destroy_of_kind(*object, PKCS11_ATTRIBUTES_certificate, id, spared))
    return fail(Reason::internal_error);
  return 1;
}

}  // namespace tarnwell
