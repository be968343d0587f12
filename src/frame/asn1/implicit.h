// Members that libcrypto's template engine cannot tag IMPLICIT itself, declared for it all the same.
//
// The engine refuses an IMPLICIT tag on a CHOICE such as Time, which X.680 does not allow, and on a Name it
// writes the universal SEQUENCE tag in place of the member's own. Where a format tags them IMPLICIT none the
// less, and for members coded by functions of ours, an item declared here stands in: the engine finds the
// member by its tag and hands over the whole element, and the item reads it as its universal encoding and
// writes it from one, the first octet replaced either way. The input is never written.
//
//     constexpr int as_sequence[] = {V_ASN1_SEQUENCE};
//     using NameCodec = CodecOf<X509_NAME, ::d2i_X509_NAME, ::i2d_X509_NAME, ::X509_NAME_free>;
//     constexpr ImplicitCoding issuer_coding{TagClass::context, 3, as_sequence, NameCodec::codec};
//     TARNWELL_IMPLICIT_ITEM(ISSUER_NAME, issuer_coding)
//
//     ASN1_IMP_OPT(CERT_TEMPLATE, issuer, ISSUER_NAME, 3),   the same tag, for the engine to find it by
#pragma once

#include <optional>
#include <span>

#include "frame/asn1/values.h"

namespace tarnwell {

/// The element with its first octet replaced by one of the class and number, which must be below 31. The
/// constructed bit stays as the element has it.
Der retagged(ByteView element, TagClass tag_class, int number);

/// How a member's value travels as the universal encoding of its type.
struct UniversalCodec {
  /// Null for what it refuses, and unless the encoding takes all of `der`.
  void* (*decode)(ByteView der);
  /// None when the value cannot be written; empty when it is left out, as an empty list may be.
  std::optional<Der> (*encode)(const void* value);
  /// Accepts null.
  void (*destroy)(void* value);
};

/// The codec of a type with a `d2i_`, an `i2d_` and a `_free`, libcrypto's or ours.
template <class T, T* (*d2i)(T**, const uint8_t**, long), int (*i2d)(const T*, uint8_t**), void (*free)(T*)>
struct CodecOf {
  static void* decode(ByteView der) {
    const LibcryptoErrorScope scope;
    const uint8_t* next = der.data();
    T* value = d2i(nullptr, &next, std::ssize(der));
    if (value != nullptr && next == der.data() + der.size()) return value;
    if (value != nullptr) free(value);
    return nullptr;
  }

  static std::optional<Der> encode(const void* value) {
    Der der = der_of(i2d, static_cast<const T*>(value));
    if (der.empty()) return std::nullopt;
    return der;
  }

  static void destroy(void* value) {
    if (value != nullptr) free(static_cast<T*>(value));
  }

  static constexpr UniversalCodec codec{decode, encode, destroy};
};

struct ImplicitCoding {
  TagClass tag_class;  ///< Of the member's own tag.
  int number;
  /// The tag numbers that the element is read as, in turn, until one decodes.
  std::span<const int> universal;
  UniversalCodec codec;
};

namespace implicit_item {
// The engine's calls. They catch every exception, which must not cross into libcrypto.
int create(ASN1_VALUE** value, const ASN1_ITEM* item);
void destroy(ASN1_VALUE** value, const ASN1_ITEM* item);
void clear(ASN1_VALUE** value, const ASN1_ITEM* item);
int read(ASN1_VALUE** value, const uint8_t* element, int length, int, char*, const ASN1_ITEM* item);
int write(const ASN1_VALUE** value, uint8_t* out, int*, const ASN1_ITEM* item);
}  // namespace implicit_item

/// What the engine needs of an item for a member coded as `coding` says. An optional member starts absent.
constexpr ASN1_PRIMITIVE_FUNCS implicit_functions(const ImplicitCoding& coding) {
  return {.app_data = const_cast<ImplicitCoding*>(&coding),  // The engine hands it back, never writes it.
          .flags = 0,
          .prim_new = implicit_item::create,
          .prim_free = implicit_item::destroy,
          .prim_clear = implicit_item::clear,
          .prim_c2i = implicit_item::read,
          .prim_i2c = implicit_item::write,
          .prim_print = nullptr};
}

}  // namespace tarnwell

/// Defines the item `name` (its function `name_it`, local to the file) of a member coded as the
/// `ImplicitCoding` says. The engine hands the whole element to an item of type `V_ASN1_OTHER`, and writes
/// nothing of its own for it.
#define TARNWELL_IMPLICIT_ITEM(name, coding)                                                         \
  constexpr ASN1_PRIMITIVE_FUNCS name##_functions = implicit_functions(coding);                      \
  static_ASN1_ITEM_start(name) ASN1_ITYPE_PRIMITIVE, V_ASN1_OTHER, nullptr, 0, &name##_functions, 0, \
      #name ASN1_ITEM_end(name)
