/*
 * Converts text between character sets by two routes. KOI8-R and CP866 are exchanged with CP1251
 * through byte tables built at compile time, which cannot fail on a character; the other pairs go
 * through iconv, which can. KOI8-R and UTF-8 are joined by chaining both routes through CP1251.
 * Each successful call hands the caller a new buffer to own.
 */
#include "frame/text/convert.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

// Shared by both routes, so a table converter, too, reports its errors under `convert_encoding`.
constexpr Failure fail{Lib::x509, X509Function::convert_encoding};

constexpr char cp1251[] = "CP1251";
constexpr char koi8_r[] = "KOI8-R";
constexpr char cp866[] = "CP866";
constexpr char ucs2[] = "UCS-2BE";
constexpr char utf8[] = "UTF-8";

/// The codes that a set gives to А-Я, а-я, Ё, ё and №, in that order.
using Alphabet = std::array<uint8_t, 67>;

// The first 48 codes are А-Я and а-п, the last 16 р-я. They are given apart because CP866 breaks
// the run there: п is 0xAF and р is 0xE0, where CP1251 goes straight on from 0xEF to 0xF0.
constexpr Alphabet alphabet(uint8_t first_48_from, uint8_t last_16_from, std::array<uint8_t, 3> others) {
  Alphabet codes{};
  std::iota(codes.begin(), codes.begin() + 48, first_48_from);
  std::iota(codes.begin() + 48, codes.begin() + 64, last_16_from);
  std::ranges::copy(others, codes.begin() + 64);
  return codes;
}

constexpr Alphabet ansi_alphabet = alphabet(0xC0, 0xF0, {0xA8, 0xB8, 0xB9});
constexpr Alphabet oem_alphabet = alphabet(0x80, 0xE0, {0xF0, 0xF1, 0xFC});

// RFC 1489.
// clang-format off
constexpr Alphabet koi8_alphabet = {
    0xE1, 0xE2, 0xF7, 0xE7, 0xE4, 0xE5, 0xF6, 0xFA, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0,
    0xF2, 0xF3, 0xF4, 0xF5, 0xE6, 0xE8, 0xE3, 0xFE, 0xFB, 0xFD, 0xFF, 0xF9, 0xF8, 0xFC, 0xE0, 0xF1,
    0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xD6, 0xDA, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0,
    0xD2, 0xD3, 0xD4, 0xD5, 0xC6, 0xC8, 0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1,
    0xB3, 0xA3, 0xBF};
// clang-format on

using ByteTable = std::array<uint8_t, 256>;

// Starts from the identity and then redirects the 67 codes of `from`. From KOI8-R to CP1251, entry
// 0xE1 (А) becomes 0xC0. The map need not be one to one: from CP1251 to CP866, 0xC0 becomes 0x80
// while 0x80 stays 0x80, so a round trip restores only text without such bytes.
constexpr ByteTable byte_table(const Alphabet& from, const Alphabet& to) {
  ByteTable table{};
  std::iota(table.begin(), table.end(), 0);
  for (size_t letter = 0; letter < from.size(); ++letter) table[from[letter]] = to[letter];
  return table;
}

template <const Alphabet& From, const Alphabet& To>
BUFFER* translate(const void* text, int length) {
  static constexpr ByteTable table = byte_table(From, To);
  if (text == nullptr) return fail(Reason::internal_error);

  Owned<BUFFER> result = make_buffer(bytes_or_text_at(text, length));
  for (uint8_t& byte : result->mutable_bytes()) byte = table[byte];
  return result.release();
}

// Runs the second step of a chain. A null from the first passes through, its entry already made.
// The length is passed on, so zero bytes within the text do not cut it short.
BUFFER* convert_again(const Owned<BUFFER>& text, Converter& convert) {
  return text ? convert(text->data, text->length) : nullptr;
}

/// Converts all of `input` into `output` and returns the size produced. It must not throw while it holds
/// the descriptor.
std::optional<size_t> run_iconv(ByteView input, MutableByteView output, const char* from_set,
                                const char* to_set) noexcept {
  // iconv_open names the target set first. A descriptor opened for each call leaves no conversion
  // state to share between threads.
  iconv_t descriptor = iconv_open(to_set, from_set);
  if (reinterpret_cast<intptr_t>(descriptor) == -1) return std::nullopt;

  // iconv takes a non-const pointer but does not write to the input.
  char* in = const_cast<char*>(text_of(input).data());
  char* out = reinterpret_cast<char*>(output.data());
  size_t unread = input.size();
  size_t room = output.size();
  // iconv also returns -1 for a sequence cut off at the end, such as an odd number of UCS-2 bytes.
  const bool converted = iconv(descriptor, &in, &unread, &out, &room) != static_cast<size_t>(-1);
  iconv_close(descriptor);
  if (!converted) return std::nullopt;
  // iconv lowers `room` by what it writes, so the difference is the size produced.
  return output.size() - room;
}

}  // namespace

BUFFER* str_dup(const void* text, int length) {
  return text == nullptr ? nullptr : make_buffer(counted_or_whole_text(text, length)).release();
}

BUFFER* ansi2ansi(const void* text, int length) { return str_dup(text, length); }
BUFFER* utf82utf8(const void* text, int length) { return str_dup(text, length); }
// Give UCS-2 text a positive length: the copy otherwise ends at the first zero byte, which in
// big-endian ASCII text is the very first.
BUFFER* unicode2unicode(const void* text, int length) { return str_dup(text, length); }

BUFFER* koi82ansi(const void* text, int length) {
  return translate<koi8_alphabet, ansi_alphabet>(text, length);
}
BUFFER* ansi2koi8(const void* text, int length) {
  return translate<ansi_alphabet, koi8_alphabet>(text, length);
}
BUFFER* oem2ansi(const void* text, int length) {
  return translate<oem_alphabet, ansi_alphabet>(text, length);
}
BUFFER* ansi2oem(const void* text, int length) {
  return translate<ansi_alphabet, oem_alphabet>(text, length);
}

// The table step is what carries the numero sign: 0xBF becomes 0xB9 in CP1251, and then E2 84 96
// in UTF-8.
BUFFER* koi82utf8(const void* text, int length) {
  return convert_again(Owned<BUFFER>{koi82ansi(text, length)}, ansi2utf8);
}
BUFFER* utf82koi8(const void* text, int length) {
  return convert_again(Owned<BUFFER>{utf82ansi(text, length)}, ansi2koi8);
}

BUFFER* convert_encoding(const void* text, int length, const char* from_set, const char* to_set) {
  // Enough for every pair below: a CP1251 byte or a UCS-2 unit takes at most 3 bytes in UTF-8, and
  // an ASCII byte takes 2 in UCS-2.
  constexpr size_t max_growth = 4;
  if (text == nullptr || from_set == nullptr || to_set == nullptr) return fail(Reason::internal_error);
  const ByteView input = bytes_or_text_at(text, length);
  // Keeps the product within an `int`: 536,870,911 * 4 is 2,147,483,644.
  if (input.size() > INT32_MAX / max_growth) return fail(Reason::out_of_memory);

  Owned<BUFFER> result = make_buffer(max_growth * input.size());
  const auto size = run_iconv(input, result->mutable_bytes(), from_set, to_set);
  if (!size) return fail(Reason::internal_error);
  // Cuts the buffer from its upper bound to the real size: three Cyrillic letters in CP1251
  // reserve 12 bytes and fill 6 in UTF-8.
  result->resize(*size);
  return result.release();
}

BUFFER* ansi2utf8(const void* text, int length) { return convert_encoding(text, length, cp1251, utf8); }
BUFFER* utf82ansi(const void* text, int length) { return convert_encoding(text, length, utf8, cp1251); }
BUFFER* ansi2unicode(const void* text, int length) { return convert_encoding(text, length, cp1251, ucs2); }
BUFFER* unicode2ansi(const void* text, int length) { return convert_encoding(text, length, ucs2, cp1251); }
BUFFER* unicode2utf8(const void* text, int length) { return convert_encoding(text, length, ucs2, utf8); }
BUFFER* utf82unicode(const void* text, int length) { return convert_encoding(text, length, utf8, ucs2); }
BUFFER* unicode2koi8(const void* text, int length) { return convert_encoding(text, length, ucs2, koi8_r); }
BUFFER* koi82unicode(const void* text, int length) { return convert_encoding(text, length, koi8_r, ucs2); }
BUFFER* unicode2oem(const void* text, int length) { return convert_encoding(text, length, ucs2, cp866); }
BUFFER* oem2unicode(const void* text, int length) { return convert_encoding(text, length, cp866, ucs2); }
// Goes straight from CP866, so box-drawing characters, which CP1251 lacks, are kept.
BUFFER* oem2utf8(const void* text, int length) { return convert_encoding(text, length, cp866, utf8); }
BUFFER* utf82oem(const void* text, int length) { return convert_encoding(text, length, utf8, cp866); }

}  // namespace tarnwell
