// The codecs of our own SEQUENCE types, declared with libcrypto's template engine or read with a `BerReader`,
// and the one error entry that each of their decoders leaves.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "frame/asn1/ber.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/failure.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// Pushes (Lib::asn1, the decoder's function, reason) with the data "address=" and " offset=": where the
/// input lies, in decimal, and how far into it the part lies that failed (the contents, where the engine
/// does not tell which member). The reasons:
/// - `bad_asn1_object_header`: the header cannot be read, or promises more than there is;
/// - `expecting_an_asn1_sequence`: the element is no SEQUENCE;
/// - `missing_asn1_eos`: an indefinite length has no end-of-contents;
/// - `asn1_length_mismatch`: the members do not fill the contents exactly;
/// - `nested_asn1_error`: a member could not be read.
class DecodeFailure {
 public:
  DecodeFailure(Asn1Function function, const uint8_t* input) : fail_{Lib::asn1, function}, input_{input} {}

  Failed operator()(Cause reason, size_t offset) const noexcept;

 private:
  Failure fail_;
  const uint8_t* input_;
};

/// The reason why the SEQUENCE at the start of `input` cannot be read as a whole, none when it can.
std::optional<Reason> sequence_fault(ByteView input);

/// Why the element at the start of `input`, of any tag, cannot be read: `missing_asn1_eos` for an indefinite
/// length without its end-of-contents, else `bad_asn1_object_header`.
Reason element_fault(ByteView input);

/// The SEQUENCE at the start of `input`, or none after the entry for why it cannot be read.
std::optional<BerElement> read_sequence_element(ByteView input, const DecodeFailure& fail);

/// `der` read with `d2i`, which must take all of it.
template <class T>
Owned<T> decode_whole(ByteView der, T* (*d2i)(T**, const uint8_t**, long)) {
  const LibcryptoErrorScope scope;
  const uint8_t* next = der.data();
  Owned<T> value{d2i(nullptr, &next, std::ssize(der))};
  if (next != der.data() + der.size()) return nullptr;
  return value;
}

/// The next element of `members`, read with `d2i`, which must take all of it. A failure consumes nothing.
template <class T>
Owned<T> decode_element(BerReader& members, T* (*d2i)(T**, const uint8_t**, long)) {
  BerReader ahead = members;
  const auto element = ahead.read();
  Owned<T> value = element ? decode_whole(element->encoding, d2i) : nullptr;
  if (value) members = ahead;
  return value;
}

/// The last step of a `d2i_` written by hand, after `*in` has moved: the record at `*slot`, if there is one,
/// takes the members read; otherwise a new record does, and goes to `*slot` unless that is null.
template <class T>
T* deliver_decoded(T read, T** slot) {
  if (slot != nullptr && *slot != nullptr) {
    **slot = std::move(read);
    return *slot;
  }
  auto* made = new T{std::move(read)};
  return slot == nullptr ? made : *slot = made;
}

/// The same for a counted record `T`, which is its `Content` and a count: the caller's record takes the
/// members read and keeps its count, and a new record starts with a count of its own.
template <class T, class Content>
T* deliver_decoded_content(Content read, T** slot) {
  T* target = slot != nullptr && *slot != nullptr ? *slot : new T;
  static_cast<Content&>(*target) = std::move(read);  // Moving the members throws nothing.
  if (slot != nullptr) *slot = target;
  return target;
}

/// An `i2d_` through the engine: the length, 0 for null and for what cannot be written.
int encode_item(const void* record, uint8_t** out, const ASN1_ITEM* item);

/// A new record through the engine, or null after a `DecodeFailure`; `*in` moves past it.
ASN1_VALUE* read_item(const uint8_t** in, long length, const ASN1_ITEM* item, Asn1Function function);

/// A `d2i_` through the engine: the record at `*slot`, if there is one, takes the members of the one read,
/// in place; otherwise the new record is the result and, unless `slot` is null, goes to `*slot`. A failure
/// leaves the caller's record as it was.
template <class T>
T* decode_item(T** slot, const uint8_t** in, long length, const ASN1_ITEM* item, Asn1Function function) {
  auto* read = reinterpret_cast<T*>(read_item(in, length, item, function));
  if (read == nullptr || slot == nullptr) return read;
  if (*slot == nullptr) return *slot = read;
  std::swap(**slot, *read);
  ::ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(read), item);
  return *slot;
}

/// A new record with the members that the engine makes; `std::bad_alloc` when memory runs out.
template <class T>
T* new_item(const ASN1_ITEM* item) {
  return reinterpret_cast<T*>(allocated(::ASN1_item_new(item)));
}

inline void free_item(void* record, const ASN1_ITEM* item) {
  ::ASN1_item_free(static_cast<ASN1_VALUE*>(record), item);
}

}  // namespace tarnwell

/// Defines the four codec operations of the type `T` declared with the engine; `d2i_T` reports under the
/// function `Asn1Function::d2i_T`.
#define TARNWELL_ITEM_FUNCTIONS(T)                                                           \
  T* T##_new() { return new_item<T>(T##_it()); }                                             \
  void T##_free(T* record) { free_item(record, T##_it()); }                                  \
  int i2d_##T(const T* record, uint8_t** out) { return encode_item(record, out, T##_it()); } \
  T* d2i_##T(T** slot, const uint8_t** in, long length) {                                    \
    return decode_item(slot, in, length, T##_it(), Asn1Function::d2i_##T);                   \
  }                                                                                          \
  static_assert(std::is_standard_layout_v<T>, "the engine lays the record out as C would")
