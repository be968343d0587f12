/*
 * Fills, encodes, decodes and reads a time-stamp response through the same record, whose
 * PKIStatusInfo holds the status, the strings and the failure bits. Setters make a missing part on
 * first use but need the PKIStatusInfo itself to be there. Decoding goes further than parsing: the
 * status decides whether a token must be present or absent, and a granted response also gets its
 * token decoded beside the raw octets. Text leaves through one conversion that picks the source
 * character set string by string. Failures return through a Failure object bound to the Lib and
 * function codes.
 */
#include "tsp/response.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "frame/asn1/numbers.h"
#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/encoding/copy_out.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "frame/text/symset.h"
#include "ossl/number.h"
#include "tsp/integer.h"
#include "tsp/token.h"

namespace tarnwell {
namespace {

/// PKIFailureInfo (RFC 3161, 2.4.2) as the bits of an int.
constexpr int fail_info_bits = 32;

/// PKIStatus granted (0) or grantedWithMods (1), the two that come with a token (RFC 3161, 2.4.2). The whole
/// INTEGER counts: 2^32 or -1 is neither, whatever an int would make of it.
bool granted(const ASN1_INTEGER* status) {
  // The content octets are compared, not a narrowed value: 2^32 has the octets 01 00 00 00 00 and
  // -1 has FF, so neither equals the single octet 00 or 01.
  const Bytes octets = integer_octets(status);
  return octets == Bytes{0} || octets == Bytes{1};
}

/// Whether the text is UTF-8 (RFC 3629).
bool is_utf8(ByteView text) {
  // `at` stands just past the lead octet while a character is examined. E2 82 AC, for example, has
  // lead E2 and two more octets, both within 80..BF, and `at` ends at 3.
  for (size_t at = 0; at < text.size();) {
    const uint8_t lead = text[at++];
    if (lead < 0x80) continue;
    // RFC 3629, 4: the lead octet tells how many follow and bounds the first of them, so that no character
    // is overlong, a surrogate or above U+10FFFF.
    size_t more = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of characters below
    // 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      // E0 A0 80 is U+0800, the first character that needs three octets; ED 9F BF is U+D7FF, the
      // last before the surrogates.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-octet range.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // What remains is a continuation octet without a lead (80..BF), C0, C1, or F5 and above.
      return false;
    }
    // `at` is at most the size here, so the difference cannot wrap. Text cut inside a character,
    // such as E2 82, is refused before anything past its end is read.
    if (text.size() - at < more) return false;
    // The narrowed bounds hold for the first following octet alone; the loop's step puts 80..BF
    // back for the rest.
    for (size_t i = 0; i < more; ++i, low = 0x80, high = 0xBF) {
      if (text[at + i] < low || text[at + i] > high) return false;
    }
    at += more;
  }
  return true;
}

/// A status string in the output character set. RFC 3161 makes it a UTF8String, but some authorities
/// write CP1251 into it: what is not UTF-8 is read as that.
Owned<BUFFER> external_text(const ASN1_UTF8STRING& string) {
  const ByteView text = bytes_of(string);
  // Callers take null for a failed conversion, so an empty string is answered with a buffer before
  // either conversion is tried.
  if (text.empty()) return make_buffer(text);
  // The CP1251 octets CF F0 show the choice: CF announces one more octet, F0 is outside 80..BF, so
  // the text is not UTF-8 and goes to the second conversion.
  if (is_utf8(text)) return Owned<BUFFER>{convert_from_utf8(text.data(), std::ssize(text))};
  return Owned<BUFFER>{convert_to_external(text.data(), std::ssize(text))};
}

}  // namespace

int TIME_STAMP_RESP_set_status(TIME_STAMP_RESP* response, int status) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_set_status};
  if (response == nullptr || !response->status) return fail(TspReason::missing_parameter);
  Owned<ASN1_INTEGER>& value = response->status->status;
  // The INTEGER is made once and overwritten by later calls.
  if (!value) value.reset(allocated(::ASN1_INTEGER_new()));
  const LibcryptoErrorScope scope;
  if (::ASN1_INTEGER_set(value.get(), status) != 1) return fail(Lib::asn1);
  return 1;
}

// Appends behind the strings already there, so the order of calls is the order that the `index` of
// the getter follows.
int TIME_STAMP_RESP_add_status_string(TIME_STAMP_RESP* response, const char* text, int length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_add_status_string};
  if (response == nullptr || !response->status || text == nullptr) return fail(TspReason::missing_parameter);
  Owned<STACK_OF(ASN1_UTF8STRING)>& strings = response->status->status_strings;
  if (!strings) strings.reset(allocated(sk_ASN1_UTF8STRING_new_null()));
  Owned<ASN1_STRING> string = make_asn1_string(V_ASN1_UTF8STRING, bytes_or_text_at(text, length));
  // The push gives the new number of strings, or 0 when it failed. `string` still owns the text
  // until this has been checked.
  completed(sk_ASN1_UTF8STRING_push(strings.get(), string.get()) > 0);
  // The stack holds the pointer now; without the release the string would be freed at return while
  // still listed.
  std::ignore = string.release();
  return 1;
}

int TIME_STAMP_RESP_set_fail_info(TIME_STAMP_RESP* response, int bits) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_set_fail_info};
  if (response == nullptr || !response->status) return fail(TspReason::missing_parameter);
  Owned<ASN1_BIT_STRING>& fail_info = response->status->fail_info;
  // A fresh BIT STRING replaces the earlier one, so bits of two calls do not add up.
  fail_info.reset(allocated(::ASN1_BIT_STRING_new()));
  // Unsigned, so that bit 31 of a negative `bits` shifts like the others; -1 sets all 32.
  const auto word = static_cast<uint32_t>(bits);
  const LibcryptoErrorScope scope;
  for (int bit = 0; bit < fail_info_bits; ++bit) {
    // Named bit 0 is the highest bit of the first octet: `bits` 5 sets the named bits 0 and 2,
    // which gives the octet A0.
    if ((word >> bit & 1) != 0 && ::ASN1_BIT_STRING_set_bit(fail_info.get(), bit, 1) != 1)
      return fail(Lib::asn1);
  }
  return 1;
}

int TIME_STAMP_RESP_set_token(TIME_STAMP_RESP* response, const void* token, int length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_set_token};
  if (response == nullptr || token == nullptr || length < 0) return fail(TspReason::missing_parameter);
  // Only the encoding is replaced; `decoded_token` stays as it was.
  response->token = make_asn1_string(V_ASN1_SEQUENCE, bytes_at(token, length));
  return 1;
}

int TIME_STAMP_RESP_encode(const TIME_STAMP_RESP* response, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_encode};
  if (response == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  const Der der = der_of(i2d_TIME_STAMP_RESP, response);
  // A response that encodes has at least a tag and a length, so no octets means failure.
  if (der.empty()) return fail(Lib::asn1);
  return copy_out_quietly(der, destination, length);
}

TIME_STAMP_RESP* TIME_STAMP_RESP_decode(const void* der, int length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_decode};
  if (der == nullptr || length < 0) return fail(TspReason::missing_parameter);
  // d2i moves the pointer it is given past what it read, hence a pointer of its own.
  const auto* in = static_cast<const uint8_t*>(der);
  Owned<TIME_STAMP_RESP> response{d2i_TIME_STAMP_RESP(nullptr, &in, length)};
  if (!response) return fail(Reason::nested_asn1_error);

  if (!granted(response->status->status.get())) {
    // A token beside status 2, for example, makes the whole decoding fail.
    if (response->token) return fail(TspReason::unexpected_token);
    // `decoded_token` stays null on this way out.
    return response.release();
  }
  if (!response->token) return fail(TspReason::missing_token);
  const ByteView token = bytes_of(*response->token);
  // The record then holds the token twice: the octets as they came, which
  // TIME_STAMP_RESP_get_token hands out, and the decoded object.
  response->decoded_token.reset(TIME_STAMP_TOKEN_decode(token.data(), std::ssize(token)));
  if (!response->decoded_token) return fail(Lib::tsp);
  return response.release();
}

int TIME_STAMP_RESP_get_status(const TIME_STAMP_RESP* response, int* status) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_get_status};
  if (response == nullptr || status == nullptr) return fail(TspReason::missing_parameter);
  if (!response->status || !response->status->status) return fail(TspReason::illegal_state);
  // Narrowed, 2^32 would read as granted: a status that an int cannot hold is refused.
  const std::optional<int> value = int_value(response->status->status.get());
  // `*status` is not written when the value does not fit.
  if (!value) return fail(Lib::asn1);
  *status = *value;
  return 1;
}

int TIME_STAMP_RESP_get_status_string(const TIME_STAMP_RESP* response, void* destination, int* length,
                                      int index) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_get_status_strings};
  if (response == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  const STACK_OF(ASN1_UTF8STRING)* strings =
      response->status ? response->status->status_strings.get() : nullptr;
  // The count of a null stack is -1, so without a list index 0 also ends here.
  if (index < 0 || index >= sk_ASN1_UTF8STRING_num(strings)) return copy_out_quietly({}, destination, length);
  const Owned<BUFFER> text = external_text(*sk_ASN1_UTF8STRING_value(strings, index));
  if (!text) return fail(Reason::invalid_parameter);
  return copy_out_quietly(text->bytes(), destination, length);
}

int TIME_STAMP_RESP_get_status_strings(const TIME_STAMP_RESP* response, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_get_status_strings};
  if (response == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  const STACK_OF(ASN1_UTF8STRING)* strings =
      response->status ? response->status->status_strings.get() : nullptr;
  // Each string is followed by a line feed, the last by a zero.
  const int count = sk_ASN1_UTF8STRING_num(strings);
  // With no strings this stays empty and has no closing zero either.
  Bytes joined;
  for (int index = 0; index < count; ++index) {
    const Owned<BUFFER> text = external_text(*sk_ASN1_UTF8STRING_value(strings, index));
    if (!text) return fail(Reason::invalid_parameter);
    joined.insert(joined.end(), text->bytes().begin(), text->bytes().end());
    // "ab" and "c" become 61 62 0A 63 00, length 5.
    joined.push_back(index + 1 < count ? '\n' : '\0');
  }
  return copy_out_quietly(joined, destination, length);
}

int TIME_STAMP_RESP_get_fail_info(const TIME_STAMP_RESP* response, int* bits) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_get_fail_info};
  if (response == nullptr || bits == nullptr) return fail(TspReason::missing_parameter);
  // An absent PKIStatusInfo and an absent bit string both read as 0, the same as an empty one.
  const ASN1_BIT_STRING* fail_info = response->status ? response->status->fail_info.get() : nullptr;
  *bits = static_cast<int>(ASN1_BIT_STRING_get_word(fail_info));
  return 1;
}

int TIME_STAMP_RESP_get_token(const TIME_STAMP_RESP* response, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_RESP_get_token};
  if (response == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  return copy_out_quietly(response->token ? bytes_of(*response->token) : ByteView{}, destination, length);
}

}  // namespace tarnwell
