#include "frame/text/oneline.h"

#include <algorithm>
#include <limits>
#include <string>

#include "frame/base/memory.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/convert.h"
#include "frame/text/name.h"
#include "frame/text/symset.h"

namespace tarnwell {
namespace {

constexpr std::string_view no_name = "NO X509_NAME";
constexpr size_t max_label_size = 80;

/// Some encoders put four-byte characters into a GeneralString. Gives their low bytes if that is all they
/// have.
std::optional<std::string> narrowed(ByteView value) {
  if (value.size() % sizeof(uint32_t) != 0) return std::nullopt;
  std::string text;
  for (size_t at = 0; at < value.size(); at += sizeof(uint32_t)) {
    const auto character = load_be<uint32_t>(&value[at]);
    if (character > UINT8_MAX) return std::nullopt;
    text += static_cast<char>(character);
  }
  return text;
}

/// The string in CP1251, or its own bytes where it has no such form.
std::string ansi_text(const ASN1_STRING& string) {
  const ByteView value = bytes_of(string);
  if (string.type == V_ASN1_GENERALSTRING) {
    if (auto text = narrowed(value)) return *text;
  }
  Owned<BUFFER> text;
  if (string.type == V_ASN1_BMPSTRING) text.reset(unicode2ansi(string.data, string.length));
  if (string.type == V_ASN1_UTF8STRING) text.reset(utf82ansi(string.data, string.length));
  return std::string{text_of(text ? text->bytes() : value)};
}

bool needs_escape(uint8_t byte, Symset set) {
  constexpr std::string_view signs = "\xA8\xAB\xB8\xB9\xBB";  // Ё « ё № »
  constexpr uint8_t first_letter = 0xC0;                      // А
  if (byte >= ' ' && byte <= '~') return false;
  if (set == Symset{}) return true;
  if (set == SYMSET_ANSI || set == SYMSET_KOI8 || set == SYMSET_OEM) {
    return byte < first_letter && signs.find(byte) == signs.npos;
  }
  return byte == 0;  // It would end the line, and so hide the rest of the name.
}

void append_escaped(std::string& line, std::string_view value, Symset set) {
  constexpr char digits[] = "0123456789ABCDEF";
  for (const uint8_t byte : value) {
    if (needs_escape(byte, set)) {
      line += {'\\', 'x', digits[byte / 16], digits[byte % 16]};
    } else {
      line += static_cast<char>(byte);
    }
  }
}

std::string entry_text(const X509_NAME_ENTRY* entry, Symset set) {
  std::string text =
      '/' + short_name_or_oid(::X509_NAME_ENTRY_get_object(entry)).substr(0, max_label_size) + '=';
  const auto lines = lines_of(entry);
  for (const ASN1_STRING* line : *lines) append_escaped(text, ansi_text(*line), set);
  return text;
}

/// As many whole entries as fit in `room` bytes.
std::string ansi_line(const X509_NAME* name, size_t room, Symset set) {
  if (name == nullptr) return std::string{no_name.substr(0, room)};
  std::string line;
  for (int index = 0; index < ::X509_NAME_entry_count(name); ++index) {
    const std::string entry = entry_text(::X509_NAME_get_entry(name, index), set);
    if (entry.size() > room - line.size()) break;
    line += entry;
  }
  return line;
}

/// A line ends with one zero byte, so it cannot be given in UCS-2.
Converter& converter_to(Symset set) {
  if (set == SYMSET_KOI8) return ansi2koi8;
  if (set == SYMSET_OEM) return ansi2oem;
  return set == SYMSET_UTF8 ? ansi2utf8 : ansi2ansi;
}

}  // namespace

char* X509_NAME_oneline(const X509_NAME* name, char* destination, int size) {
  const Failure fail{Lib::x509, X509Function::X509_NAME_oneline};
  if (destination != nullptr && size < 1) return fail(Reason::out_of_memory);
  const size_t room = destination != nullptr ? size - 1 : std::numeric_limits<int>::max();
  const Symset set = X509_NAME_get_outsymset();

  const std::string line = ansi_line(name, room, set);
  const Owned<BUFFER> text{converter_to(set)(line.c_str(), line.size())};
  if (!text || text->bytes().size() > room) return fail(Reason::out_of_memory);

  if (destination == nullptr) return allocate_text(text->text());
  std::copy_n(text->c_str(), text->length + 1, destination);
  return destination;
}

}  // namespace tarnwell
