#include "tsp/integer.h"

#include <algorithm>

#include "frame/asn1/string.h"

namespace tarnwell {
namespace {

constexpr uint8_t sign_bit = 0x80;

/// The bytes without the leading zeros that add nothing to a magnitude.
ByteView without_leading_zeros(ByteView bytes) {
  return bytes.subspan(std::ranges::find_if(bytes, [](uint8_t byte) { return byte != 0; }) - bytes.begin());
}

/// 2^(8n) - x for the n bytes of x: the negation in two's complement of the same width.
Bytes negated(ByteView bytes) {
  Bytes result(bytes.size());
  std::ranges::transform(bytes, result.begin(), [](uint8_t byte) { return static_cast<uint8_t>(~byte); });
  // The one added carries through the trailing 0xFF octets, which become zeros.
  auto octet = result.rbegin();
  for (; octet != result.rend() && *octet == 0xFF; ++octet) *octet = 0;
  if (octet != result.rend()) ++*octet;
  return result;
}

}  // namespace

Bytes integer_octets(const ASN1_INTEGER* integer) {
  if (integer == nullptr) return {};
  const ByteView magnitude = without_leading_zeros(bytes_of(*integer));
  if (magnitude.empty()) return {0};
  const bool negative = (integer->type & V_ASN1_NEG) != 0;
  Bytes octets = negative ? negated(magnitude) : Bytes(magnitude.begin(), magnitude.end());
  // X.690, 8.3.2: the first octet shows the sign, so one more is needed when it shows the other sign.
  if (((octets.front() & sign_bit) != 0) != negative) octets.insert(octets.begin(), negative ? 0xFF : 0x00);
  return octets;
}

Owned<ASN1_INTEGER> integer_from_octets(ByteView octets) {
  if (octets.empty()) return nullptr;
  const bool negative = (octets.front() & sign_bit) != 0;
  const Bytes magnitude = negative ? negated(octets) : Bytes(octets.begin(), octets.end());
  ByteView shortest = without_leading_zeros(magnitude);
  // libcrypto holds zero as one zero byte.
  if (shortest.empty()) shortest = ByteView(magnitude).last(1);
  return make_asn1_string(negative ? V_ASN1_NEG_INTEGER : V_ASN1_INTEGER, shortest);
}

std::optional<int> int_value(const ASN1_INTEGER* integer) {
  const Bytes octets = integer_octets(integer);
  if (octets.empty() || octets.size() > sizeof(int32_t)) return std::nullopt;
  int64_t value = (octets.front() & sign_bit) != 0 ? -1 : 0;
  for (const uint8_t octet : octets) value = value * 256 + octet;
  return static_cast<int>(value);
}

bool integers_equal(const ASN1_INTEGER* first, const ASN1_INTEGER* second) {
  return first != nullptr && second != nullptr && integer_octets(first) == integer_octets(second);
}

}  // namespace tarnwell
