/*
 * Builds attribute templates whose entries point into copies that the list owns. The typed setters
 * and the free functions that add a value all end in `set`, which keeps the two vectors in step:
 * entry i points to value i. PKCS11_ATTRIBUTES_add and PKCS11_ATTRIBUTES_get report a null list as
 * an error.
 */
#include "keystore/token/attributes.h"

#include <algorithm>

#include "frame/error/codes/pkcs11.h"
#include "frame/error/failure.h"

namespace tarnwell {

PKCS11_ATTRIBUTES::PKCS11_ATTRIBUTES(const PKCS11_ATTRIBUTES& other) {
  // Plain copies of the entries would still point into `other`, so each value is set anew.
  for (const CK_ATTRIBUTE& entry : other.entries_) set(entry.type, value_of(entry));
}

PKCS11_ATTRIBUTES& PKCS11_ATTRIBUTES::set(CK_ATTRIBUTE_TYPE type, ByteView value) {
  // Copied before anything changes, since `value` may be a view into this list, even of the value
  // being replaced.
  SecretBytes copy{value.begin(), value.end()};
  const size_t index = std::ranges::find(entries_, type, &CK_ATTRIBUTE::type) - entries_.begin();
  if (index == entries_.size()) {
    // Growth moves the earlier values while their entries keep the old pointers, so moving a
    // SecretBytes must keep its buffer.
    values_.resize(index + 1);
    entries_.resize(index + 1);
  }
  values_[index] = std::move(copy);
  entries_[index] = {type, value.empty() ? nullptr : values_[index].data(), value.size()};
  return *this;
}

PKCS11_ATTRIBUTES& PKCS11_ATTRIBUTES::set_text(CK_ATTRIBUTE_TYPE type, std::string_view text) {
  return set(type, bytes_of(text));
}

PKCS11_ATTRIBUTES& PKCS11_ATTRIBUTES::set_number(CK_ATTRIBUTE_TYPE type, CK_ULONG number) {
  return set(type, bytes_at(&number, sizeof number));
}

PKCS11_ATTRIBUTES& PKCS11_ATTRIBUTES::set_flag(CK_ATTRIBUTE_TYPE type, bool flag) {
  const CK_BBOOL value = flag ? CK_TRUE : CK_FALSE;
  return set(type, bytes_at(&value, sizeof value));
}

const CK_ATTRIBUTE* PKCS11_ATTRIBUTES::find(CK_ATTRIBUTE_TYPE type) const {
  const auto entry = std::ranges::find(entries_, type, &CK_ATTRIBUTE::type);
  return entry == entries_.end() ? nullptr : &*entry;
}

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_new() { return new PKCS11_ATTRIBUTES; }

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_copy(const PKCS11_ATTRIBUTES* list) {
  return list == nullptr ? nullptr : new PKCS11_ATTRIBUTES{*list};
}

void PKCS11_ATTRIBUTES_free(PKCS11_ATTRIBUTES* list) { delete list; }

int PKCS11_ATTRIBUTES_add(PKCS11_ATTRIBUTES* list, CK_ATTRIBUTE_TYPE type, const void* value,
                          CK_ULONG length) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_ATTRIBUTES_add};
  if (list == nullptr) return fail(Reason::null_parameter);
  // The temporary zero bytes last until the end of the statement, and `set` has copied them by
  // then.
  list->set(type, value == nullptr ? ByteView{Bytes(length)} : bytes_at(value, length));
  return 1;
}

int PKCS11_ATTRIBUTES_set(PKCS11_ATTRIBUTES* list, CK_ATTRIBUTE_TYPE type, const void* value,
                          CK_ULONG length) {
  return PKCS11_ATTRIBUTES_add(list, type, value, length);
}

const CK_ATTRIBUTE* PKCS11_ATTRIBUTES_get(const PKCS11_ATTRIBUTES* list, CK_ATTRIBUTE_TYPE type) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_ATTRIBUTES_get};
  if (list == nullptr) return fail(Reason::null_parameter);
  // An absent type gives null without an error, unlike a null list.
  return list->find(type);
}

}  // namespace tarnwell
