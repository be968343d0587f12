/*
 * Keeps the process-wide input and output character sets and converts text between them and
 * CP1251, UTF-8 or UCS-2. Each conversion reads one of the two settings and has `dispatch` find
 * that set's row in `converters` and call the converter in the requested column. A setting is
 * looked up on each call, so a change takes effect with the next conversion.
 */
#include "frame/text/symset.h"

#include <atomic>

#include "frame/text/convert.h"

namespace tarnwell {
namespace {

// Initialised at compile time, so both settings can be read even while other static objects are
// being constructed.
constinit std::atomic<Symset> insymset{SYMSET_KOI8};
constinit std::atomic<Symset> outsymset{SYMSET_KOI8};

// One set's converters. `to_` and `from_` are seen from that set: in the KOI8-R row `to_utf8`
// reads KOI8-R and `from_utf8` produces it.
struct Converters {
  Symset set;
  Converter* to_ansi;
  Converter* from_ansi;
  Converter* to_utf8;
  Converter* from_utf8;
  Converter* to_unicode;
  Converter* from_unicode;
};

constexpr Converters converters[] = {
    {SYMSET_ANSI, ansi2ansi, ansi2ansi, ansi2utf8, utf82ansi, ansi2unicode, unicode2ansi},
    {SYMSET_KOI8, koi82ansi, ansi2koi8, koi82utf8, utf82koi8, koi82unicode, unicode2koi8},
    {SYMSET_OEM, oem2ansi, ansi2oem, oem2utf8, utf82oem, oem2unicode, unicode2oem},
    {SYMSET_UNICODE, unicode2ansi, ansi2unicode, unicode2utf8, utf82unicode, unicode2unicode,
     unicode2unicode},
    {SYMSET_UTF8, utf82ansi, ansi2utf8, utf82utf8, utf82utf8, utf82unicode, unicode2utf8},
};

BUFFER* dispatch(Symset set, Converter* Converters::*direction, const void* text, int length) {
  for (const Converters& row : converters) {
    if (row.set == set) return (row.*direction)(text, length);
  }
  // The setters accept any code, so an unknown one shows up only here, as a null result without an
  // error entry.
  return nullptr;
}

}  // namespace

void X509_NAME_set_locale(Symset set) {
  // These are two separate stores: a thread that converts in between can see the new input set
  // with the old output set.
  insymset = set;
  outsymset = set;
}

void X509_NAME_set_insymset(Symset set) { insymset = set; }
void X509_NAME_set_outsymset(Symset set) { outsymset = set; }
Symset X509_NAME_get_insymset() { return insymset; }
Symset X509_NAME_get_outsymset() { return outsymset; }

BUFFER* convert_to_ansi(const void* text, int length) {
  return dispatch(insymset, &Converters::to_ansi, text, length);
}

BUFFER* convert_to_utf8(const void* text, int length) {
  return dispatch(insymset, &Converters::to_utf8, text, length);
}

BUFFER* convert_to_unicode(const void* text, int length) {
  return dispatch(insymset, &Converters::to_unicode, text, length);
}

BUFFER* convert_from_ansi(const void* text, int length) {
  return dispatch(outsymset, &Converters::from_ansi, text, length);
}

BUFFER* convert_from_utf8(const void* text, int length) {
  return dispatch(outsymset, &Converters::from_utf8, text, length);
}

BUFFER* convert_from_unicode(const void* text, int length) {
  return dispatch(outsymset, &Converters::from_unicode, text, length);
}

BUFFER* ansi2insymset(const void* text, int length) {
  // Goes against the usual direction of the input set: it produces text that `convert_to_ansi`
  // reads back under the same setting.
  return dispatch(insymset, &Converters::from_ansi, text, length);
}

BUFFER* outsymset2utf8(const void* text, int length) {
  return dispatch(outsymset, &Converters::to_utf8, text, length);
}

BUFFER* convert_to_internal(const void* text, int length) {
  // The length is settled before the converter is called, so the result for a length of 0 does not
  // depend on the set.
  return convert_counted_or_whole(convert_to_ansi, text, length);
}

BUFFER* convert_to_external(const void* text, int length) {
  return convert_counted_or_whole(convert_from_ansi, text, length);
}

}  // namespace tarnwell
