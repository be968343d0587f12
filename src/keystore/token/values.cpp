#include "keystore/token/values.h"

#include <algorithm>
#include <mutex>

#include "frame/encoding/text.h"
#include "frame/error/codes/pkcs11.h"
#include "frame/error/mark.h"
#include "frame/text/convert.h"

namespace tarnwell {
namespace {

constexpr Failure fail_to_get{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_get_attribute};

/// More than any token stores in one attribute. It also refuses `CK_UNAVAILABLE_INFORMATION`.
constexpr CK_ULONG max_value_length = 1 << 24;

bool is_id_character(char16_t character) {
  switch (character >> 8) {
    case 0x00: return character >= u' ' && character <= u'~';
    case 0x04: return character == u'Ё' || character == u'ё' || (character >= u'А' && character <= u'я');
    default: return true;
  }
}

bool reads_as_text(ByteView id) {
  const ErrorMark mark;
  const Owned<BUFFER> wide{utf82unicode(id.data(), static_cast<int>(id.size()))};
  const Owned<BUFFER> back{wide ? unicode2utf8(wide->data, wide->length) : nullptr};
  mark.restore();
  if (!back || back->text() != text_of(id)) return false;

  for (int i = 0; i + 1 < wide->length; i += 2) {
    if (!is_id_character(wide->data[i] << 8 | wide->data[i + 1])) return false;
  }
  return true;
}

/// One `C_GetAttributeValue`, into `room` or, when that is empty, for the length alone.
struct Reading {
  Reading(const PKCS11_OBJECT& object, CK_ATTRIBUTE_TYPE type, MutableByteView room = {}) {
    CK_ATTRIBUTE entry{type, room.empty() ? nullptr : room.data(), room.size()};
    result = object.cryptoki().C_GetAttributeValue(object.session, object.current, &entry, 1);
    length = entry.ulValueLen;
  }

  bool finds_no_value() const {
    return result == CKR_OK ? length == 0
                            : result == CKR_ATTRIBUTE_TYPE_INVALID || result == CKR_ATTRIBUTE_SENSITIVE;
  }

  bool is_good() const { return succeeded(result) && length > 0 && length <= max_value_length; }

  CK_RV result;
  CK_ULONG length;
};

/// The stored value, if it fits `capacity` bytes.
Owned<BUFFER> read_value(const PKCS11_OBJECT& object, CK_ATTRIBUTE_TYPE type, size_t capacity) {
  Owned<BUFFER> value = make_buffer(capacity);
  const Reading reading{object, type, value->mutable_bytes()};
  if (!reading.is_good()) return fail_to_get(Reason::internal_error);
  if (reading.length > capacity) return fail_to_get(Pkcs11Reason::buffer_too_small);
  value->resize(reading.length);
  return value;
}

Owned<BUFFER> presented(CK_ATTRIBUTE_TYPE type, Owned<BUFFER> value) {
  return value && type == CKA_ID ? make_buffer(bytes_of(presented_id(value->bytes()))) : std::move(value);
}

Owned<BUFFER> read_whole(PKCS11_OBJECT& object, CK_ATTRIBUTE_TYPE type, bool may_be_absent) {
  const std::scoped_lock lock{object.lock};
  if (!has_current_object(object, fail_to_get)) return nullptr;
  const Reading query{object, type};
  if (may_be_absent && query.finds_no_value()) return make_buffer(ByteView{});
  if (!query.is_good()) return fail_to_get(Reason::internal_error);
  return read_value(object, type, query.length);
}

}  // namespace

std::string presented_id(ByteView id) {
  if (id.empty() || reads_as_text(id)) return std::string{text_of(id)};
  std::string digits{Owned<BUFFER>{BUFFER_bin2hex(make_buffer(id).get())} -> text()};
  std::erase(digits, ':');
  return digits;
}

int PKCS11_OBJECT_get_attribute(PKCS11_OBJECT* object, CK_ATTRIBUTE_TYPE type, void* destination, int* size) {
  if (object == nullptr || size == nullptr) return fail_to_get(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_current_object(*object, fail_to_get)) return 0;

  if (destination == nullptr) {
    const Reading query{*object, type};
    if (!query.is_good()) return fail_to_get(Reason::internal_error);
    *size = static_cast<int>(type == CKA_ID ? 2 * query.length : query.length);
    return 1;
  }

  const Owned<BUFFER> value = presented(type, read_value(*object, type, std::max(*size, 0)));
  if (!value) return 0;
  if (value->length > *size) return fail_to_get(Pkcs11Reason::buffer_too_small);
  std::memcpy(destination, value->data, value->length);
  *size = value->length;
  return 1;
}

int PKCS11_OBJECT_set_attribute(PKCS11_OBJECT* object, const PKCS11_ATTRIBUTES* list) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_OBJECT_set_attribute};
  if (object == nullptr || list == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{object->lock};
  if (!has_current_object(*object, fail)) return 0;

  if (!succeeded(object->cryptoki().C_SetAttributeValue(object->session, object->current, list->data(),
                                                        list->size()))) {
    return fail(Reason::internal_error);
  }
  return 1;
}

Owned<BUFFER> read_attribute(PKCS11_OBJECT& object, CK_ATTRIBUTE_TYPE type) {
  return presented(type, read_whole(object, type, false));
}

Owned<BUFFER> read_optional_attribute(PKCS11_OBJECT& object, CK_ATTRIBUTE_TYPE type) {
  return presented(type, read_whole(object, type, true));
}

Owned<BUFFER> read_stored_id(PKCS11_OBJECT& object) { return read_whole(object, CKA_ID, true); }

std::optional<CK_ULONG> number_in(const BUFFER* value) {
  CK_ULONG number = 0;
  if (value == nullptr || value->bytes().size() != sizeof number) return std::nullopt;
  std::memcpy(&number, value->data, sizeof number);
  return number;
}

}  // namespace tarnwell
