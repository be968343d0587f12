// SET OF and SEQUENCE OF over a typed stack, coded element by element with the element type's own codec.
#pragma once

#include <algorithm>
#include <vector>

#include "frame/asn1/values.h"
#include "frame/base/stack.h"

namespace tarnwell {

/// X.690, 11.6: DER writes the elements of a SET OF in the order of their encodings; those of a SEQUENCE OF
/// keep their order.
enum class SetOrder : int { as_given = 0, sorted = 1 };

/// Writes the elements inside one element of the tag; the stack itself is left as it is. Returns the length
/// as an `i2d_` does: 0 for a null stack, and for one of whose elements cannot be written.
template <class T>
int i2d_ASN1_SET(const Stack<T>* stack, uint8_t** out, int (*i2d)(const T*, uint8_t**), Tag tag,
                 SetOrder order) {
  if (stack == nullptr) return 0;
  std::vector<Der> elements;
  for (const T* item : *stack) {
    Der element(std::max(i2d(item, nullptr), 0));
    uint8_t* next = element.data();
    if (element.empty() || i2d(item, &next) != std::ssize(element)) return 0;
    elements.push_back(std::move(element));
  }
  // Shorter first where one encoding is the start of another, as if the shorter were padded with zeros.
  if (order == SetOrder::sorted) std::ranges::sort(elements, std::ranges::lexicographical_compare);

  Der contents;
  for (const Der& element : elements) contents.insert(contents.end(), element.begin(), element.end());
  return emit(BerWriter{}.write(tag, contents).bytes(), out);
}

/// Reads one element of the tag, of either length form, and each element inside it with `d2i`, which must
/// take the whole of it. On success `*in` moves past the element and the stack at `*slot`, if there is one,
/// gives its old elements to `free` and takes the new ones; otherwise a new stack is made. A failure changes
/// nothing and pushes no entry of its own. `free` must accept null.
template <class T>
Stack<T>* d2i_ASN1_SET(Stack<T>** slot, const uint8_t** in, long length,
                       T* (*d2i)(T**, const uint8_t**, long), void (*free)(T*), Tag tag) {
  BerReader reader = reader_at(in, length);
  const auto set = reader.read(tag);
  if (!set) return nullptr;

  struct Items {  // Frees the elements that it still holds.
    std::vector<T*> held;
    void (*free)(T*);
    ~Items() {
      for (T* item : held) free(item);
    }
  } read{{}, free};
  for (BerReader elements{set->contents}; !elements.at_end();) {
    const auto element = elements.read();
    if (!element) return nullptr;
    const uint8_t* next = element->encoding.data();
    read.held.push_back(nullptr);  // Room first, so that a decoded element is never lost.
    read.held.back() = d2i(nullptr, &next, std::ssize(element->encoding));
    if (read.held.back() == nullptr || next != element->encoding.data() + element->encoding.size()) {
      return nullptr;
    }
  }

  Stack<T>* stack = slot != nullptr && *slot != nullptr ? *slot : new Stack<T>;
  std::swap(stack->items, read.held);
  *in = set->encoding.data() + set->encoding.size();
  if (slot != nullptr) *slot = stack;
  return stack;
}

/// The two above for a SEQUENCE OF, as an `i2d_` and a `d2i_` by themselves, for a list that is a member.
template <class T, int (*i2d)(const T*, uint8_t**)>
int i2d_sequence_of(const Stack<T>* stack, uint8_t** out) {
  return i2d_ASN1_SET<T>(stack, out, i2d, tag::sequence, SetOrder::as_given);
}

template <class T, T* (*d2i)(T**, const uint8_t**, long), void (*free)(T*)>
Stack<T>* d2i_sequence_of(Stack<T>** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET<T>(slot, in, length, d2i, free, tag::sequence);
}

}  // namespace tarnwell

/// Declares `i2d_ASN1_SET_OF_T` and `d2i_ASN1_SET_OF_T`, the forms of the two above for a stack of `T`.
#define TARNWELL_ASN1_SET_OF(T)                                \
  inline constexpr auto i2d_ASN1_SET_OF_##T = i2d_ASN1_SET<T>; \
  inline constexpr auto d2i_ASN1_SET_OF_##T = d2i_ASN1_SET<T>
