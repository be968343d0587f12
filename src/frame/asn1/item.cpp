#include "frame/asn1/item.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tarnwell {
namespace {

/// Room for the decimal digits of any 64-bit number.
constexpr size_t decimal_size = 21;

std::string_view decimal(uint64_t number, char (&text)[decimal_size]) {
  return {text, std::to_chars(text, text + decimal_size, number).ptr};
}

}  // namespace

Failed DecodeFailure::operator()(Cause reason, size_t offset) const noexcept {
  char address[decimal_size];
  char place[decimal_size];
  return fail_(reason).with_data({"address=", decimal(reinterpret_cast<uintptr_t>(input_), address),
                                  " offset=", decimal(offset, place)});
}

std::optional<Reason> sequence_fault(ByteView input) {
  const auto header = read_ber_header(input);
  if (!header) return Reason::bad_asn1_object_header;
  if (header->tag != tag::sequence) return Reason::expecting_an_asn1_sequence;
  if (BerReader{input}.read()) return std::nullopt;
  return element_fault(input);
}

Reason element_fault(ByteView input) {
  const auto header = read_ber_header(input);
  return header && !header->length ? Reason::missing_asn1_eos : Reason::bad_asn1_object_header;
}

std::optional<BerElement> read_sequence_element(ByteView input, const DecodeFailure& fail) {
  if (const auto fault = sequence_fault(input)) return fail(*fault, 0);
  return BerReader{input}.read();
}

int encode_item(const void* record, uint8_t** out, const ASN1_ITEM* item) {
  if (record == nullptr) return 0;
  const LibcryptoErrorScope scope;
  return std::max(::ASN1_item_i2d(static_cast<const ASN1_VALUE*>(record), out, item), 0);
}

ASN1_VALUE* read_item(const uint8_t** in, long length, const ASN1_ITEM* item, Asn1Function function) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{function, input.data()};
  if (!read_sequence_element(input, fail)) return nullptr;

  const LibcryptoErrorScope scope;
  const uint8_t* next = input.data();
  ASN1_VALUE* record = ::ASN1_item_d2i(nullptr, &next, std::ssize(input), item);
  if (record == nullptr) {
    // The engine's last entry is its own reason only when the fault lies in this SEQUENCE rather than in a
    // member, and a sound frame leaves only that one to it.
    const bool unfilled = ::ERR_GET_REASON(::ERR_peek_last_error()) == ASN1_R_SEQUENCE_LENGTH_MISMATCH;
    return fail(unfilled ? Reason::asn1_length_mismatch : Reason::nested_asn1_error,
                read_ber_header(input)->size);
  }
  *in = next;
  return record;
}

}  // namespace tarnwell
