// Converters between the five character sets of names, passwords and labels.
//
// "ansi" is CP1251, the form in which text is held inside; "koi8" is KOI8-R, "oem" CP866 and "unicode"
// UCS-2, big-endian. Each converter takes `length` bytes (negative: up to the first zero byte) and returns
// a new buffer. It gives null for null text, and for text that is malformed or has no form in the other set.
#pragma once

#include "frame/base/buffer.h"

namespace tarnwell {

using Converter = BUFFER*(const void* text, int length);

/// The rule of the copying functions: a length of 0, too, means "up to the first zero byte".
inline ByteView counted_or_whole_text(const void* text, int length) {
  return bytes_or_text_at(text, length > 0 ? length : -1);
}

/// Calls `convert` under that rule. Null text gives null without an entry.
inline BUFFER* convert_counted_or_whole(Converter& convert, const void* text, int length) {
  return text == nullptr ? nullptr : convert(text, counted_or_whole_text(text, length).size());
}

/// Copies, under the rule of `counted_or_whole_text`.
BUFFER* str_dup(const void* text, int length);
BUFFER* ansi2ansi(const void* text, int length);
BUFFER* utf82utf8(const void* text, int length);
BUFFER* unicode2unicode(const void* text, int length);

/// These move the 66 Cyrillic letters and the numero sign, and copy every other byte. KOI8-R lacks that sign:
/// 0xBF, properly the copyright sign, stands for it.
BUFFER* koi82ansi(const void* text, int length);
BUFFER* ansi2koi8(const void* text, int length);
BUFFER* oem2ansi(const void* text, int length);
BUFFER* ansi2oem(const void* text, int length);

/// By way of CP1251, and so with the numero sign at 0xBF.
BUFFER* koi82utf8(const void* text, int length);
BUFFER* utf82koi8(const void* text, int length);

/// Converts between two sets, named as iconv names them.
BUFFER* convert_encoding(const void* text, int length, const char* from_set, const char* to_set);

/// These are `convert_encoding`.
BUFFER* ansi2utf8(const void* text, int length);
BUFFER* utf82ansi(const void* text, int length);
BUFFER* ansi2unicode(const void* text, int length);
BUFFER* unicode2ansi(const void* text, int length);
BUFFER* unicode2utf8(const void* text, int length);
BUFFER* utf82unicode(const void* text, int length);
BUFFER* unicode2koi8(const void* text, int length);
BUFFER* koi82unicode(const void* text, int length);
BUFFER* unicode2oem(const void* text, int length);
BUFFER* oem2unicode(const void* text, int length);
BUFFER* oem2utf8(const void* text, int length);
BUFFER* utf82oem(const void* text, int length);

}  // namespace tarnwell
