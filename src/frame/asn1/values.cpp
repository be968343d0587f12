#include "frame/asn1/values.h"

#include <limits>

#include "frame/object/registry.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

/// An INTEGER's sign, and the mark of an octet that does not end its arc in an OID (X.690, 8.3 and 8.19).
constexpr uint8_t top_bit = 0x80;

}  // namespace

Owned<BIGNUM> integer_from(ByteView contents) {
  if (!contents.empty() && (contents.front() & top_bit) != 0) return nullptr;
  return number_from_be(contents);
}

Owned<BIGNUM> read_integer(BerReader& reader) {
  const auto element = reader.read(tag::integer);
  return element ? integer_from(element->contents) : nullptr;
}

std::optional<int> int_from(const BIGNUM* number) {
  if (number == nullptr || ::BN_is_negative(number) ||
      ::BN_num_bits(number) > std::numeric_limits<int>::digits) {
    return std::nullopt;
  }
  return static_cast<int>(::BN_get_word(number));
}

std::optional<Nid> read_oid(BerReader& reader) {
  const auto element = reader.read(tag::object_identifier);
  if (!element || element->contents.empty() || (element->contents.back() & top_bit) != 0) return std::nullopt;
  return nid_of(element->contents);
}

bool read_null(BerReader& reader) {
  const auto element = reader.read(tag::null);
  return element && element->contents.empty();
}

std::optional<BerReader> read_sequence(BerReader& reader) {
  const auto element = reader.read(tag::sequence);
  if (!element) return std::nullopt;
  return BerReader{element->contents};
}

std::optional<AlgorithmView> read_algorithm(BerReader& reader) {
  auto members = read_sequence(reader);
  const auto nid = members ? read_oid(*members) : std::nullopt;
  if (!nid) return std::nullopt;

  const auto parameters = members->read();
  if (!members->at_end()) return std::nullopt;
  return AlgorithmView{*nid, parameters ? parameters->encoding : ByteView{}};
}

Der der_element(Tag tag, ByteView contents) {
  BerWriter writer;
  const ByteView bytes = writer.write(tag, contents).bytes();
  return {bytes.begin(), bytes.end()};
}

Der der_null() { return der_element(tag::null, {}); }

Der der_sequence(const std::vector<Der>& members) {
  SecretBytes contents;
  for (const Der& member : members) {
    if (member.empty()) return {};
    contents.insert(contents.end(), member.begin(), member.end());
  }
  return der_element(tag::sequence, contents);
}

Der der_integer(const BIGNUM* number) {
  if (number == nullptr || ::BN_is_negative(number)) return {};
  SecretBytes contents(::BN_num_bits(number) / 8 + 1);  // Room for a clear sign bit.
  ::BN_bn2binpad(number, contents.data(), static_cast<int>(contents.size()));
  return der_element(tag::integer, contents);
}

Der der_integer(uint32_t number) { return der_integer(new_number(number).get()); }

Der der_oid(Nid nid) {
  const ByteView oid = oid_of(nid);
  return oid.empty() ? Der{} : der_element(tag::object_identifier, oid);
}

}  // namespace tarnwell
