/*
 * Turns bytes into text that can travel in a form field, and back. Encoding a value runs in two
 * stages: base64 in newline-ended lines, then percent escaping; decoding undoes them in the
 * reverse order. The inner functions work on views and return strings or byte vectors, while the
 * exported ones check pointers and lengths, report failures through a `Failure` and copy the
 * result into an allocation for the caller. The certificate functions add a DER step at the outer
 * end of the same path. No state is kept between calls.
 */
#include "messages/form/encoding.h"

#include <algorithm>
#include <climits>

#include "frame/asn1/item.h"
#include "frame/base/memory.h"
#include "frame/error/codes/form.h"
#include "frame/error/failure.h"
#include "ossl/libcrypto.h"

namespace tarnwell {
namespace {

// libcrypto's encoder ends a line after every 64 characters, which 48 bytes make.
constexpr size_t line_bytes = 48;
constexpr size_t line_characters = 64;

constexpr bool is_ascii_alphanumeric(uint8_t byte) {
  return ('0' <= byte && byte <= '9') || ('A' <= byte && byte <= 'Z') || ('a' <= byte && byte <= 'z');
}

// Expects a digit that `ishex` has accepted; other bytes give a meaningless value.
constexpr uint8_t hex_value(uint8_t digit) {
  return digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;  // 0x20 turns 'A'-'F' into 'a'-'f'.
}

uint8_t* allocate_bytes(ByteView bytes) { return reinterpret_cast<uint8_t*>(allocate_text(text_of(bytes))); }

/// RFC 4648, 4, in the lines of libcrypto's encoder: each, the last too, ends in a newline.
std::string base64_lines(ByteView bytes) {
  std::string text;
  // Rounds up to whole lines, so a short last line is over-reserved: 100 bytes reserve 3 * 65 =
  // 195 characters and use 65 + 65 + 9 = 139.
  text.reserve((bytes.size() + line_bytes - 1) / line_bytes * (line_characters + 1));
  for (size_t at = 0; at < bytes.size(); at += line_bytes) {
    const ByteView line = bytes.subspan(at, std::min(line_bytes, bytes.size() - at));
    uint8_t characters[line_characters + 1];  // And the zero that the encoder adds.
    // 48 is a multiple of three, so '=' padding can arise only in the last line. `written` leaves
    // out the encoder's closing zero.
    const int written = ::EVP_EncodeBlock(characters, line.data(), static_cast<int>(line.size()));
    text += text_of(ByteView{characters}.first(written));
    text += '\n';
  }
  return text;
}

std::optional<Bytes> base64_decoded(ByteView text) {
  if (text.size() > INT_MAX) return std::nullopt;  // More than the decoder takes in one call.
  const Owned<EVP_ENCODE_CTX> context{allocated(::EVP_ENCODE_CTX_new())};
  Bytes bytes(text.size() / 4 * 3);  // Four characters give three bytes, and white space none.
  int written = 0;
  int finished = 0;
  ::EVP_DecodeInit(context.get());
  // Update gives 0 once it has met the end of the data and 1 when more may follow, so only a
  // negative result is an error. Final must come second, as it continues at `written`.
  const bool read = ::EVP_DecodeUpdate(context.get(), bytes.data(), &written, text.data(),
                                       static_cast<int>(text.size())) >= 0 &&
                    ::EVP_DecodeFinal(context.get(), bytes.data() + written, &finished) >= 0;
  if (!read) return std::nullopt;
  // Padding and white space make the first size an upper bound; this cuts it to the bytes really
  // decoded.
  bytes.resize(written + finished);
  return bytes;
}

}  // namespace

std::string escaped(ByteView bytes, bool keep_final_equals, std::string_view safe) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = bytes[i];
    // Only the very last byte qualifies: "a=b=" becomes "a%3Db=".
    const bool final_equals = keep_final_equals && byte == '=' && i + 1 == bytes.size();
    // A view finds no zero byte in a safe set given as zero-terminated text, where strchr would.
    if (final_equals || is_ascii_alphanumeric(byte) || safe.find(static_cast<char>(byte)) != safe.npos) {
      text += static_cast<char>(byte);
    } else if (byte == ' ') {
      text += '+';
    } else {
      const char escape[] = {'%', digits[byte >> 4], digits[byte & 0x0F]};
      text.append(escape, sizeof escape);
    }
  }
  return text;
}

Bytes unescaped(ByteView text) {
  Bytes bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t character = text[i];
    // At least two characters must follow the '%', so a text ending in "%4" keeps both characters.
    if (character == '%' && text.size() - i > 2 && ishex(text[i + 1]) && ishex(text[i + 2])) {
      // "%2b" gives 2 << 4 | 11 = 0x2B. The result is not examined again, so "%26" yields an '&'
      // that stays, unlike a bare one.
      bytes.push_back(hex_value(text[i + 1]) << 4 | hex_value(text[i + 2]));
      i += 2;
    } else if (character == '+') {
      bytes.push_back(' ');
    } else if (character != '&') {
      bytes.push_back(character);
    }
  }
  return bytes;
}

bool ishex(int character) {
  return ('0' <= character && character <= '9') || ('A' <= character && character <= 'F') ||
         ('a' <= character && character <= 'f');
}

// The '+' of base64 has to be escaped, because unescaping would turn a bare one into a space,
// which the decoder skips.
std::string encoded_value(ByteView bytes) { return escaped(bytes_of(base64_lines(bytes)), false, {}); }

std::optional<Bytes> decoded_value(ByteView text) { return base64_decoded(unescaped(text)); }

char* escape(const void* bytes, int length, bool keep_final_equals, const char* safe) {
  const Failure fail{Lib::form, FormFunction::FORM_escape_value};
  if (length < 0) return fail(Reason::invalid_parameter);
  if (bytes == nullptr && length > 0) return fail(Reason::null_parameter);
  // A `string_view` must not be built from a null pointer, hence the empty text.
  return allocate_text(escaped(bytes_at(bytes, length), keep_final_equals, safe == nullptr ? "" : safe));
}

uint8_t* FORM_unescape_data(const char* text, int* length) {
  const Failure fail{Lib::form, FormFunction::FORM_unescape_data};
  if (length == nullptr || (text == nullptr && *length > 0)) return fail(Reason::null_parameter);
  if (*length < 0) return fail(Reason::invalid_parameter);

  // Unescaping never lengthens the text, so the new length fits an `int` as the old one did.
  const Bytes bytes = unescaped(bytes_at(text, *length));
  uint8_t* result = allocate_bytes(bytes);
  *length = static_cast<int>(bytes.size());
  return result;
}

char* FORM_encode_value(const void* bytes, int length) {
  const Failure fail{Lib::form, FormFunction::FORM_encode_value};
  if (length < 0) return fail(Reason::invalid_parameter);
  if (bytes == nullptr && length > 0) return fail(Reason::null_parameter);
  return allocate_text(encoded_value(bytes_at(bytes, length)));
}

uint8_t* FORM_decode_value(const char* text, int* length) {
  const Failure fail{Lib::form, FormFunction::FORM_decode_value};
  if (length == nullptr || (text == nullptr && *length > 0)) return fail(Reason::null_parameter);
  if (*length < 0) return fail(Reason::invalid_parameter);

  const auto bytes = decoded_value(bytes_at(text, *length));
  if (!bytes) return fail(Reason::invalid_parameter);
  uint8_t* result = allocate_bytes(*bytes);
  *length = static_cast<int>(bytes->size());
  return result;
}

char* FORM_X509_encode(const X509* certificate) {
  const Failure fail{Lib::form, FormFunction::FORM_X509_encode};
  if (certificate == nullptr) return fail(Reason::null_parameter);

  // The first call only measures; a negative error result becomes 0, which the emptiness test
  // below catches.
  Bytes der(std::max(i2d_X509(certificate, nullptr), 0));
  // `i2d_X509` advances the pointer it is given, so it gets a copy.
  uint8_t* out = der.data();
  if (der.empty() || i2d_X509(certificate, &out) != std::ssize(der)) return fail(Reason::internal_error);
  return allocate_text(encoded_value(der));
}

X509* FORM_X509_decode(const char* text) {
  const Failure fail{Lib::form, FormFunction::FORM_decode_value};
  if (text == nullptr) return fail(Reason::null_parameter);

  const auto der = decoded_value(bytes_of(text));
  if (!der) return fail(Reason::invalid_parameter);
  const uint8_t* next = der->data();
  Owned<X509> certificate{d2i_X509(nullptr, &next, std::ssize(*der))};
  if (!certificate) return fail(Lib::asn1);
  // `d2i_X509` stops after one element and moves `next` there; bytes left over are refused, and
  // the owner frees the certificate.
  if (next != der->data() + der->size()) return fail(Reason::asn1_length_mismatch);
  return certificate.release();
}

}  // namespace tarnwell
