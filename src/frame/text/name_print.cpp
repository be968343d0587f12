/*
 * Prints names and single ASN.1 string values for people. `name_text` builds the one-line form
 * that the stream, file and buffer functions share, taking the strings of each entry from
 * `lines_of` and converting them with `value_text`; mode 1 of the buffer function uses
 * `X509_NAME_oneline` instead. The output character set is a process-wide setting read anew for
 * each string, so changing it during a call can mix sets in one text.
 */
#include "frame/text/name_print.h"

#include <array>

#include "frame/encoding/printout.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/name.h"
#include "frame/text/oneline.h"
#include "frame/text/value_text.h"

namespace tarnwell {
namespace {

constexpr Failure fail_to_print{Lib::x509, X509Function::X509_NAME_print};
constexpr size_t max_label_size = 79;
constexpr int oneline_size = 2048;

/// The characters that RFC 4514, 2.4 escapes, and blanks that a reader would drop or fold.
bool needs_quotes(std::string_view value) {
  // The count is explicit so that the final zero byte belongs to the set; a view made from the
  // bare literal would end before it.
  constexpr std::string_view specials{",+=\"\n<>#;\\\0", 11};
  return value.find_first_of(specials) != value.npos || value.starts_with(' ') || value.ends_with(' ') ||
         value.find("  ") != value.npos;
}

/// The lines of a postal address one after another, as one value.
std::optional<std::string> value_of(const X509_NAME_ENTRY* entry) {
  std::string text;
  const auto lines = lines_of(entry);
  for (const ASN1_STRING* line : *lines) {
    const Owned<BUFFER> converted = value_text(line->type, bytes_of(*line), X509_NAME_get_outsymset());
    if (!converted) return std::nullopt;
    text += converted->text();
  }
  return text;
}

}  // namespace

int BIO_write_asn1_string_ex(BIO* stream, int type, const uint8_t* value, int length, Symset set) {
  if (stream == nullptr || length < 0 || (value == nullptr && length > 0)) {
    return fail_to_print(Reason::null_parameter);
  }
  const Owned<BUFFER> text = value_text(type, bytes_at(value, length), set);
  // No entry is added here, since `value_text` has already recorded the failure.
  if (!text) return 0;
  if (!write_text(stream, text->text())) return fail_to_print(Lib::buf);
  return 1;
}

int BIO_write_asn1_string(BIO* stream, int type, const uint8_t* value, int length) {
  return BIO_write_asn1_string_ex(stream, type, value, length, X509_NAME_get_outsymset());
}

std::optional<std::string> name_text(const X509_NAME* name) {
  if (name == nullptr) return fail_to_print(Reason::null_parameter);
  std::string text;
  const int count = ::X509_NAME_entry_count(name);
  for (int index = 0; index < count; ++index) {
    const X509_NAME_ENTRY* entry = ::X509_NAME_get_entry(name, index);
    text += short_name_or_oid(::X509_NAME_ENTRY_get_object(entry)).substr(0, max_label_size) + '=';

    const std::optional<std::string> value = value_of(entry);
    if (!value) return std::nullopt;
    // Hexadecimal values end with a blank, so they are quoted as well: the bytes 0A FF appear as
    // "0A FF " with the quotes.
    text += needs_quotes(*value) ? '"' + *value + '"' : *value;

    if (index + 1 < count) {
      // libcrypto numbers the relative distinguished names, and entries of the same one share a
      // number: four entries numbered 0, 1, 1, 2 are joined by ", ", "+" and ", ".
      const bool same_rdn =
          ::X509_NAME_ENTRY_set(::X509_NAME_get_entry(name, index + 1)) == ::X509_NAME_ENTRY_set(entry);
      text += same_rdn ? "+" : ", ";
    }
  }
  return text;
}

int X509_NAME_print(BIO* stream, const X509_NAME* name, int indent) {
  if (stream == nullptr) return fail_to_print(Reason::null_parameter);
  const std::optional<std::string> text = name_text(name);
  if (!text) return 0;
  // The whole text exists before anything is written, so a value that cannot be converted leaves
  // the stream untouched.
  if (!write_text(stream, spaces(indent) + *text)) return fail_to_print(Lib::buf);
  return 1;
}

int X509_NAME_print_fp(FILE* file, const X509_NAME* name) {
  const Owned<BIO> stream = stream_of(file);
  if (!stream) return Failure{Lib::x509, X509Function::X509_print_fp}(Lib::buf);
  return X509_NAME_print(stream.get(), name, 0);
}

BUFFER* X509_NAME_buffer_print_ex(const X509_NAME* name, int mode) {
  const Failure fail{Lib::cadb, CadbFunction::x2der};
  // Without this check mode 1 would succeed for a null name, as `X509_NAME_oneline` gives a fixed
  // text for it.
  if (name == nullptr) return fail(Reason::null_parameter, Lib::cadb);
  // The modes differ when the output set is UCS-2: this one falls back to CP1251, while
  // `name_text` fails at the first value of a text type.
  if (mode == 1) {
    std::array<char, oneline_size> line{};
    if (X509_NAME_oneline(name, line.data(), line.size()) == nullptr) return fail(Lib::cadb);
    return make_buffer(bytes_of(line.data())).release();
  }
  const std::optional<std::string> text = name_text(name);
  if (!text) return fail(Lib::cadb);
  return make_buffer(bytes_of(*text)).release();
}

BUFFER* X509_NAME_buffer_print(const X509_NAME* name) { return X509_NAME_buffer_print_ex(name, 0); }

}  // namespace tarnwell
