// The character sets in which callers hand text in and get it back, and conversion from and to them.
#pragma once

#include <cstdint>

#include "frame/base/buffer.h"

namespace tarnwell {

enum class Symset : int32_t {
  SYMSET_ANSI = 1,     ///< CP1251, the internal form.
  SYMSET_KOI8 = 2,     ///< KOI8-R.
  SYMSET_OEM = 3,      ///< CP866.
  SYMSET_UNICODE = 4,  ///< UCS-2, big-endian.
  SYMSET_UTF8 = 5,
};
using enum Symset;

/// The two settings belong to the process, begin as KOI8-R and outlive a stop. Any code is stored;
/// `X509_NAME_set_locale` sets both.
void X509_NAME_set_locale(Symset set);
void X509_NAME_set_insymset(Symset set);
void X509_NAME_set_outsymset(Symset set);
Symset X509_NAME_get_insymset();
Symset X509_NAME_get_outsymset();

// Each function below picks a converter of frame/text/convert.h by the setting of the moment, and gives null
// for a setting that names no set. Between a set and itself that is a copy, which takes a length of 0 as "up
// to the first zero byte".

/// From the input set.
BUFFER* convert_to_ansi(const void* text, int length);
BUFFER* convert_to_utf8(const void* text, int length);
BUFFER* convert_to_unicode(const void* text, int length);

/// To the output set.
BUFFER* convert_from_ansi(const void* text, int length);
BUFFER* convert_from_utf8(const void* text, int length);
BUFFER* convert_from_unicode(const void* text, int length);

BUFFER* ansi2insymset(const void* text, int length);
BUFFER* outsymset2utf8(const void* text, int length);

/// `convert_to_ansi` and `convert_from_ansi`, where a length below 1 always means "up to the first zero
/// byte" and null text gives null without an entry.
BUFFER* convert_to_internal(const void* text, int length);
BUFFER* convert_to_external(const void* text, int length);

}  // namespace tarnwell
