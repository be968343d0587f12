#include "frame/asn1/implicit.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "frame/base/flags.h"

namespace tarnwell {
namespace {

constexpr uint8_t constructed_bit = 0x20;  // X.690, 8.1.2.5

/// The engine lets a primitive fail only while it reads. While it writes, a length that no encoding around
/// the member can hold makes that encoding fail: every SEQUENCE and SEQUENCE OF measures its members before
/// it writes any of them. So the items serve inside those, never as the top item nor in a CHOICE at the top.
constexpr int unwritable = INT_MAX;

const ImplicitCoding& coding_of(const ASN1_ITEM* item) {
  const auto* functions = static_cast<const ASN1_PRIMITIVE_FUNCS*>(item->funcs);
  return *static_cast<const ImplicitCoding*>(functions->app_data);
}

void* decode(const ImplicitCoding& coding, ByteView element) {
  if (element.empty()) return nullptr;
  const bool constructed = (element.front() & constructed_bit) != 0;
  for (const int number : coding.universal) {
    // X.690, 8.9.1 and 8.11.1: a SEQUENCE or SET is constructed, though libcrypto reads one that is not.
    if (!constructed && (number == V_ASN1_SEQUENCE || number == V_ASN1_SET)) continue;
    if (void* value = coding.codec.decode(retagged(element, TagClass::universal, number))) return value;
  }
  return nullptr;
}

int encode(const ImplicitCoding& coding, const ASN1_VALUE* value, uint8_t* out) {
  const auto der = coding.codec.encode(value);
  if (!der) return unwritable;
  if (der->empty()) return -1;  // The engine's word for a member left out.

  const Der tagged = retagged(*der, coding.tag_class, coding.number);
  if (out != nullptr) std::ranges::copy(tagged, out);
  return static_cast<int>(tagged.size());
}

}  // namespace

Der retagged(ByteView element, TagClass tag_class, int number) {
  Der der{element.begin(), element.end()};
  if (!der.empty()) der.front() = number_of(tag_class) | (der.front() & constructed_bit) | number;
  return der;
}

namespace implicit_item {

int create(ASN1_VALUE** value, const ASN1_ITEM*) {
  *value = nullptr;
  return 1;
}

void destroy(ASN1_VALUE** value, const ASN1_ITEM* item) {
  coding_of(item).codec.destroy(std::exchange(*value, nullptr));
}

void clear(ASN1_VALUE** value, const ASN1_ITEM*) { *value = nullptr; }

int read(ASN1_VALUE** value, const uint8_t* element, int length, int, char*, const ASN1_ITEM* item) {
  try {
    void* decoded = decode(coding_of(item), bytes_at(element, length));
    if (decoded == nullptr) return 0;
    destroy(value, item);
    *value = static_cast<ASN1_VALUE*>(decoded);
    return 1;
  } catch (...) {
    return 0;
  }
}

int write(const ASN1_VALUE** value, uint8_t* out, int*, const ASN1_ITEM* item) {
  if (*value == nullptr) return -1;
  try {
    return encode(coding_of(item), *value, out);
  } catch (...) {
    return unwritable;
  }
}

}  // namespace implicit_item
}  // namespace tarnwell
