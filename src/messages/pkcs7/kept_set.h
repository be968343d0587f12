// A SET OF that keeps the bytes it was read from: the attributes, certificates and CRLs of a signer or a
// message (RFC 5652, 5.1 and 5.3).
//
// RFC 5652, 5.4 hashes the signed attributes in the DER that the signer wrote, and a receiver that sorts them
// again breaks every signature whose signer did not; a message is also written back as it came. So a set read
// keeps its bytes and is written from them, until its list is taken with `list_to_change`. A set that we
// build, or change, is written in the order of DER (X.690, 11.6). The elements are owned by the list.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "frame/asn1/values.h"
#include "frame/base/stack.h"
#include "ossl/libcrypto.h"
#include "pki/x509/certificate.h"
#include "pki/x509/crl.h"

namespace tarnwell {

inline void free_attributes(STACK_OF(X509_ATTRIBUTE) * attributes) {
  sk_X509_ATTRIBUTE_pop_free(attributes, ::X509_ATTRIBUTE_free);
}

/// What a set needs of its elements.
struct AttributeElements {
  using Element = X509_ATTRIBUTE;
  using List = STACK_OF(X509_ATTRIBUTE);
  static List* make() { return allocated(sk_X509_ATTRIBUTE_new_null()); }
  static void destroy(List* list) { free_attributes(list); }
  static int size(const List* list) { return sk_X509_ATTRIBUTE_num(list); }
  static const Element* at(const List* list, int index) { return sk_X509_ATTRIBUTE_value(list, index); }
  static void adopt(List* list, Element* element) {
    if (sk_X509_ATTRIBUTE_push(list, element) <= 0) {
      ::X509_ATTRIBUTE_free(element);
      throw std::bad_alloc{};
    }
  }
  static Element* decode(ByteView der) { return decode_whole(der, ::d2i_X509_ATTRIBUTE).release(); }
  static Der encode(const Element* element) { return der_of(::i2d_X509_ATTRIBUTE, element); }
};

template <class T, T* (*d2i)(T**, const uint8_t**, long), int (*i2d)(const T*, uint8_t**)>
struct StackElements {
  using Element = T;
  using List = Stack<T>;
  static List* make() { return StackOperations<T>::new_null(); }
  static void destroy(List* list) { Release<List>{}(list); }
  static int size(const List* list) { return StackOperations<T>::num(list); }
  static const Element* at(const List* list, int index) { return StackOperations<T>::value(list, index); }
  static void adopt(List* list, Element* element) { list->adopt(Owned<T>{element}); }
  static Element* decode(ByteView der) { return decode_whole(der, d2i).release(); }
  static Der encode(const Element* element) { return der_of(i2d, element); }
};

using CertificateElements = StackElements<X509, d2i_X509, i2d_X509>;
using CrlElements = StackElements<X509_CRL, d2i_X509_CRL, i2d_X509_CRL>;

template <class Elements>
struct KeptSet {
  using List = typename Elements::List;

  KeptSet() : list{Elements::make()} {}
  KeptSet(const KeptSet&) = delete;
  KeptSet& operator=(const KeptSet&) = delete;
  ~KeptSet() { Elements::destroy(list); }

  List* list;      ///< Never null.
  Bytes received;  ///< The SET as read, under its universal tag; empty for a set built or changed.
};

/// SET OF Attribute (RFC 5652, 5.3: SignedAttributes and UnsignedAttributes).
using PKCS7_ATTRIBUTES = KeptSet<AttributeElements>;
/// CertificateSet (RFC 5652, 10.2.3), of certificates alone.
using PKCS7_CERTIFICATES = KeptSet<CertificateElements>;
/// RevocationInfoChoices (RFC 5652, 10.2.1), of CRLs alone.
using PKCS7_CRLS = KeptSet<CrlElements>;

/// The list, to be changed: the bytes read are forgotten at once.
template <class Elements>
typename Elements::List* list_to_change(KeptSet<Elements>& set) {
  set.received.clear();
  return set.list;
}

/// The SET under its universal tag: the bytes read, or the DER of the list; empty when an element cannot be
/// written.
template <class Elements>
Der kept_set_der(const KeptSet<Elements>& set) {
  if (!set.received.empty()) return Der{set.received.begin(), set.received.end()};
  std::vector<Der> elements;
  for (int index = 0; index < Elements::size(set.list); ++index) {
    elements.push_back(Elements::encode(Elements::at(set.list, index)));
    if (elements.back().empty()) return {};
  }
  std::ranges::sort(elements, std::ranges::lexicographical_compare);
  Der contents;
  for (const Der& element : elements) contents.insert(contents.end(), element.begin(), element.end());
  return der_element(tag::set, contents);
}

/// The set read from the SET `der`, whose elements must fill it, with its bytes kept; null when it is not
/// one.
template <class Elements>
KeptSet<Elements>* read_kept_set(ByteView der) {
  BerReader outer{der};
  const auto set = outer.read(tag::set);
  if (!set || !outer.at_end()) return nullptr;
  auto made = std::make_unique<KeptSet<Elements>>();
  for (BerReader elements{set->contents}; !elements.at_end();) {
    const auto element = elements.read();
    typename Elements::Element* read = element ? Elements::decode(element->encoding) : nullptr;
    if (read == nullptr) return nullptr;
    Elements::adopt(made->list, read);
  }
  made->received.assign(der.begin(), der.end());
  return made.release();
}

/// How the engine's items of content.h read and write a set under an IMPLICIT tag. A set whose list is
/// empty and whose bytes are not kept is left out.
template <class Elements>
struct KeptSetCodec {
  static void* decode(ByteView der) { return read_kept_set<Elements>(der); }

  static std::optional<Der> encode(const void* value) {
    const auto& set = *static_cast<const KeptSet<Elements>*>(value);
    if (set.received.empty() && Elements::size(set.list) == 0) return Der{};
    Der der = kept_set_der(set);
    if (der.empty()) return std::nullopt;
    return der;
  }

  static void destroy(void* value) { delete static_cast<KeptSet<Elements>*>(value); }

  static constexpr UniversalCodec codec{decode, encode, destroy};
};

}  // namespace tarnwell
