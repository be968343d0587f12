#include "frame/asn1/numbers.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "frame/asn1/ber.h"
#include "frame/asn1/string.h"
#include "frame/encoding/printout.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

constexpr uint8_t sequence_octet = 0x30;
constexpr size_t max_length_octets = 4;

/// libcrypto's text of a number, which it allocates.
std::string text_of_number(char* text) {
  if (text == nullptr) throw std::bad_alloc{};
  std::string copy{text};
  ::OPENSSL_free(text);
  return copy;
}

std::string pairs(ByteView bytes, bool upper_case, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += separator;
    text += upper_case ? formatted("%02X", bytes[i]) : formatted("%02x", bytes[i]);
  }
  return text;
}

std::string magnitude_text(ByteView magnitude, IntegerForm form) {
  switch (form) {
    case IntegerForm::decimal: return text_of_number(::BN_bn2dec(number_from_be(magnitude).get()));
    case IntegerForm::hex_number:
    case IntegerForm::upper_hex: {
      std::string digits = text_of_number(::BN_bn2hex(number_from_be(magnitude).get()));
      digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
      if (form == IntegerForm::hex_number) {
        std::ranges::transform(digits, digits.begin(),
                               [](char c) { return c >= 'A' && c <= 'F' ? c + 32 : c; });
      }
      return "0x" + digits;
    }
    case IntegerForm::hex_pairs: return pairs(magnitude, false, ":");
    case IntegerForm::upper_pairs: return pairs(magnitude, true, "");
  }
  return {};
}

/// The bits of a byte in the opposite order: X.680 numbers them from the top.
uint32_t reflected(uint8_t byte) {
  uint32_t bits = 0;
  for (int i = 0; i < CHAR_BIT; ++i) bits |= (byte >> i & 1U) << (CHAR_BIT - 1 - i);
  return bits;
}

bool is_hex_digit(char c) { return ::OPENSSL_hexchar2int(static_cast<unsigned char>(c)) >= 0; }

}  // namespace

std::string integer_text(const ASN1_INTEGER* integer, IntegerForm form) {
  if (integer == nullptr) return {};
  const bool negative = integer->type == V_ASN1_NEG_INTEGER;
  return (negative ? "-" : "") + magnitude_text(bytes_of(*integer), form);
}

std::string magnitude_text(const ASN1_INTEGER* integer, IntegerForm form) {
  return integer == nullptr ? std::string{} : magnitude_text(bytes_of(*integer), form);
}

std::string version_text(const ASN1_INTEGER* version, IntegerForm hex) {
  const Owned<ASN1_STRING> zero = make_asn1_string(V_ASN1_INTEGER, {});
  const ASN1_INTEGER* value = version != nullptr ? version : zero.get();
  const LibcryptoErrorScope scope;
  const Owned<BIGNUM> shown{allocated(::ASN1_INTEGER_to_BN(value, nullptr))};
  completed(::BN_add_word(shown.get(), 1));
  return text_of_number(::BN_bn2dec(shown.get())) + " (" + integer_text(value, hex) + ')';
}

long small_integer(const ASN1_INTEGER* integer) {
  const LibcryptoErrorScope scope;
  return ::ASN1_INTEGER_get(integer);
}

std::string signature_lines(const ASN1_BIT_STRING* signature, int indent) {
  constexpr size_t bytes_per_line = 18;
  return hex_lines(signature != nullptr ? bytes_of(*signature) : ByteView{}, bytes_per_line, indent);
}

int BIO_print_ASN1_INTEGER(BIO* stream, const ASN1_INTEGER* integer) {
  return integer != nullptr && write_text(stream, integer_text(integer, IntegerForm::hex_pairs));
}

BUFFER* ASN1_INTEGER_buffer_print(const ASN1_INTEGER* integer) {
  if (integer == nullptr) return nullptr;
  return make_buffer(bytes_of(integer_text(integer, IntegerForm::hex_pairs))).release();
}

int b2i_ASN1_INTEGER(ASN1_INTEGER* integer, const char* text, int length) {
  const Failure fail{Lib::asn1, Asn1Function::b2i_ASN1_INTEGER};
  if (integer == nullptr || text == nullptr) return fail(Reason::null_parameter);
  integer->type = V_ASN1_INTEGER;

  std::string_view digits = text_of(bytes_or_text_at(text, length));
  digits = digits.substr(0, std::ranges::find_if_not(digits, is_hex_digit) - digits.begin());
  if (digits.size() < 2) return fail(Asn1Reason::short_line);
  if (digits.starts_with("00")) digits.remove_prefix(2);
  if (digits.size() % 2 != 0) return fail(Asn1Reason::odd_number_of_chars);

  Bytes bytes(digits.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = ::OPENSSL_hexchar2int(digits[2 * i]) << 4 | ::OPENSSL_hexchar2int(digits[2 * i + 1]);
  }
  set_asn1_string(*integer, V_ASN1_INTEGER, bytes);
  return 1;
}

BIGNUM* BN_buffer2bn(const BUFFER* text) {
  const Failure fail{Lib::cadb, CadbFunction::str2bn};
  if (text == nullptr) return fail(Lib::cadb);
  std::string digits{text->text()};
  std::erase(digits, ':');

  const Owned<ASN1_STRING> integer = make_asn1_string(V_ASN1_INTEGER, {});
  if (!b2i_ASN1_INTEGER(integer.get(), digits.c_str(), static_cast<int>(digits.size()))) {
    return fail(Lib::cadb);
  }
  return number_from_be(bytes_of(*integer)).release();
}

BUFFER* ASN1_INTEGER_buffer_copy(const ASN1_INTEGER* integer) {
  return integer == nullptr ? nullptr : make_buffer(bytes_of(*integer)).release();
}

BUFFER* UTCTIME_buffer_copy(const ASN1_TIME* time) {
  return time == nullptr ? nullptr : make_buffer(bytes_of(*time)).release();
}

uint32_t ASN1_BIT_STRING_get_word(const ASN1_BIT_STRING* bits) {
  if (bits == nullptr) return 0;
  const ByteView bytes = bytes_of(*bits).first(std::min<size_t>(bits->length, sizeof(uint32_t)));
  uint32_t word = 0;
  for (size_t i = 0; i < bytes.size(); ++i) word |= reflected(bytes[i]) << (CHAR_BIT * i);
  return word;
}

BUFFER* CERT_get_serial_number(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Owned<BUFFER> serial{BUFFER_new()};
  for (const uint32_t value : {a, b, c, d}) {
    uint8_t bytes[sizeof value];
    store_be(bytes, value);
    const auto significant = static_cast<uint8_t>(std::max<int>((std::bit_width(value) + 7) / CHAR_BIT, 1));
    serial->append(ByteView{&significant, 1});
    serial->append(ByteView{bytes}.last(significant));
  }
  return serial.release();
}

int X509_get_object_length(const uint8_t* der, int length) {
  if (der == nullptr || length < 2 || der[0] != sequence_octet) return 0;
  const auto header = read_ber_header(bytes_at(der, length));
  if (!header || !header->length || header->size > 2 + max_length_octets) return 0;
  if (*header->length > static_cast<size_t>(INT_MAX) - header->size) return 0;
  return static_cast<int>(header->size + *header->length);
}

}  // namespace tarnwell
