#include "frame/asn1/ber.h"

#include <algorithm>
#include <climits>

#include "frame/base/flags.h"

namespace tarnwell {
namespace {

// X.690, 8.1.2: identifier octets.
constexpr uint8_t class_bits = 0xC0;
constexpr uint8_t constructed_bit = 0x20;
constexpr uint8_t number_bits = 0x1F;  // All set: the number follows, seven bits an octet.

// X.690, 8.1.3: length octets. The same top bit says that more octets of a tag number follow.
constexpr uint8_t long_form = 0x80;
constexpr uint8_t low_seven_bits = 0x7F;
constexpr uint8_t reserved_length = 0xFF;

// X.690, 8.1.5.
constexpr uint8_t end_of_contents[] = {0, 0};

std::optional<uint8_t> take_octet(ByteView& input) {
  if (input.empty()) return std::nullopt;
  const uint8_t octet = input.front();
  input = input.subspan(1);
  return octet;
}

std::optional<int> take_long_tag_number(ByteView& input) {
  int number = 0;
  while (const auto octet = take_octet(input)) {
    if (number > INT_MAX >> 7) break;
    number = number << 7 | (*octet & low_seven_bits);
    if ((*octet & long_form) == 0) return number;
  }
  return std::nullopt;
}

std::optional<Tag> take_tag(ByteView& input) {
  const auto first = take_octet(input);
  if (!first) return std::nullopt;
  const int short_number = *first & number_bits;
  const auto number = short_number == number_bits ? take_long_tag_number(input) : short_number;
  if (!number) return std::nullopt;
  return Tag{*number, (*first & constructed_bit) != 0, static_cast<TagClass>(*first & class_bits)};
}

/// Lengths end at `INT_MAX`, as everywhere in the interface.
std::optional<size_t> take_definite_length(ByteView& input, uint8_t first) {
  if (first < long_form) return first;
  if (first == reserved_length) return std::nullopt;

  size_t length = 0;
  for (int count = first & low_seven_bits; count > 0; --count) {
    const auto octet = take_octet(input);
    if (!octet || length > INT_MAX >> 8) return std::nullopt;
    length = length << 8 | *octet;
  }
  return length;
}

/// The size of the indefinite-length contents at the start of `input`, up to the octets that close them.
std::optional<size_t> indefinite_length(ByteView input) {
  ByteView rest = input;
  for (int depth = 1; depth <= BerReader::max_depth;) {
    const auto header = read_ber_header(rest);
    if (!header || header->length.value_or(0) > rest.size() - header->size) return std::nullopt;

    if (!header->length) ++depth;
    if (std::ranges::equal(rest.first(header->size), end_of_contents)) --depth;
    if (depth == 0) return input.size() - rest.size();
    rest = rest.subspan(header->size + header->length.value_or(0));
  }
  return std::nullopt;
}

}  // namespace

std::optional<BerHeader> read_ber_header(ByteView input) {
  ByteView rest = input;
  const auto tag = take_tag(rest);
  const auto first = tag ? take_octet(rest) : std::nullopt;
  if (!first) return std::nullopt;

  const bool indefinite = *first == long_form;
  const auto length = indefinite ? std::nullopt : take_definite_length(rest, *first);
  if (indefinite ? !tag->constructed : !length) return std::nullopt;
  return BerHeader{*tag, length, input.size() - rest.size()};
}

std::optional<BerElement> BerReader::read() {
  const auto header = read_ber_header(rest_);
  if (!header) return std::nullopt;
  const ByteView body = rest_.subspan(header->size);
  const auto length = header->length ? header->length : indefinite_length(body);
  if (!length || *length > body.size()) return std::nullopt;

  const size_t size = header->size + *length + (header->length ? 0 : sizeof end_of_contents);
  const BerElement element{header->tag, body.first(*length), rest_.first(size)};
  rest_ = rest_.subspan(size);
  return element;
}

bool BerReader::next_is(Tag expected) const {
  const auto header = read_ber_header(rest_);
  return header && header->tag == expected;
}

std::optional<BerElement> BerReader::read(Tag expected) { return next_is(expected) ? read() : std::nullopt; }

BerWriter& BerWriter::write(Tag tag, ByteView contents) {
  write_identifier(tag);
  write_length(contents.size());
  bytes_.insert(bytes_.end(), contents.begin(), contents.end());
  return *this;
}

void BerWriter::write_identifier(Tag tag) {
  const unsigned number = tag.number;
  bytes_.push_back(number_of(tag.tag_class) | (tag.constructed ? constructed_bit : 0) |
                   std::min<unsigned>(number, number_bits));
  if (number < number_bits) return;
  for (int shift = (std::bit_width(number) - 1) / 7 * 7; shift >= 0; shift -= 7) {
    bytes_.push_back((number >> shift & low_seven_bits) | (shift > 0 ? long_form : 0));
  }
}

void BerWriter::write_length(size_t length) {
  const int count = length < long_form ? 0 : (std::bit_width(length) + 7) / 8;
  bytes_.push_back(count == 0 ? length : long_form | count);
  for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) bytes_.push_back(length >> shift);
}

int emit(ByteView der, uint8_t** out) {
  if (out == nullptr) return static_cast<int>(der.size());
  // libcrypto's engine would allocate for a null `*out`; these writers take the caller's room alone.
  if (*out == nullptr) return 0;
  *out = std::ranges::copy(der, *out).out;
  return static_cast<int>(der.size());
}

}  // namespace tarnwell
