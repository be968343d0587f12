// The slots of a method record, made from the typed functions of a value type: each casts the `void*` that
// passes through the record to the type and back.
//
//     extern const X509V3_EXT_METHOD v3_subj_dir_attrs = {
//         .ext_nid = Nid::subject_directory_attributes,
//         .ext_new = new_slot<SUBJECT_DIRECTORY_ATTRIBUTES, SUBJECT_DIRECTORY_ATTRIBUTES_new>,
//         ...
//         .i2r = i2r_slot<SUBJECT_DIRECTORY_ATTRIBUTES, i2r_sda>};
#pragma once

#include "frame/asn1/item.h"
#include "pki/extensions/method.h"

namespace tarnwell {

template <class T, T* (*create)()>
void* new_slot() {
  return create();
}

template <class T, void (*destroy)(T*)>
void free_slot(void* value) {
  destroy(static_cast<T*>(value));
}

template <class T, T* (*d2i)(T**, const uint8_t**, long)>
void* d2i_slot(void** slot, const uint8_t** in, long length) {
  return d2i(reinterpret_cast<T**>(slot), in, length);
}

/// The d2i slot of a value of libcrypto's type `item`, which leaves no error entry: the record's caller
/// reports. libcrypto's reader frees a caller's value when it fails, so a value read replaces the caller's
/// instead.
template <const ASN1_ITEM* (*item)()>
void* read_item_slot(void** slot, const uint8_t** in, long length) {
  ASN1_VALUE* read = nullptr;
  {
    const LibcryptoErrorScope scope;
    read = ::ASN1_item_d2i(nullptr, in, length, item());
  }
  if (read != nullptr && slot != nullptr) {
    if (*slot != nullptr) free_item(*slot, item());
    *slot = read;
  }
  return read;
}

template <class T, int (*i2d)(const T*, uint8_t**)>
int i2d_slot(const void* value, uint8_t** out) {
  return i2d(static_cast<const T*>(value), out);
}

template <class T, STACK_OF(CONF_VALUE) * (*i2v)(const X509V3_EXT_METHOD*, const T*, STACK_OF(CONF_VALUE) *)>
    STACK_OF(CONF_VALUE) *
    i2v_slot(const X509V3_EXT_METHOD* method, void* value, STACK_OF(CONF_VALUE) * list) {
  return i2v(method, static_cast<const T*>(value), list);
}

template <class T, int (*i2r)(const X509V3_EXT_METHOD*, const T*, BIO*, int)>
int i2r_slot(const X509V3_EXT_METHOD* method, void* value, BIO* out, int indent) {
  return i2r(method, static_cast<const T*>(value), out, indent);
}

/// The record of a value type of our own that is made, freed, read, written and printed by its typed
/// functions and has no other slot.
template <class T, T* (*create)(), void (*destroy)(T*), T* (*d2i)(T**, const uint8_t**, long),
          int (*i2d)(const T*, uint8_t**), int (*i2r)(const X509V3_EXT_METHOD*, const T*, BIO*, int)>
constexpr X509V3_EXT_METHOD printed_method(Nid nid, ExtFlag flags = ExtFlag::none,
                                           const void* usr_data = nullptr) {
  return {.ext_nid = nid,
          .ext_flags = flags,
          .ext_new = new_slot<T, create>,
          .ext_free = free_slot<T, destroy>,
          .d2i = d2i_slot<T, d2i>,
          .i2d = i2d_slot<T, i2d>,
          .i2r = i2r_slot<T, i2r>,
          .usr_data = usr_data};
}

}  // namespace tarnwell
