// Escaping of form text, after the application/x-www-form-urlencoded rules of HTML 4.01, 17.13.4, and the
// values that a form carries as escaped base64 (RFC 4648, 4): signatures and certificates.
//
// Letters and digits are those of ASCII, whatever locale the process has set: a JVM sets the user's, in
// which bytes above 0x7F may be letters. Text and bytes that these functions hand out are the caller's, to
// be freed with `CADB_free`; each is followed by a zero byte that its length does not count.
//
// Unescaping drops every '&', so the unescaped text of a form no longer shows where one field ends and the
// next begins: what was signed over unescaped text cannot tell 'a=1&b=2' from 'a=1b=2'. A caller that needs
// the fields should take them from the data that was verified, not split it again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/base/bytes.h"
#include "pki/x509/certificate.h"

namespace tarnwell {

/// `length` bytes as text: ASCII letters and digits, and the bytes of `safe` (null for none), as they are;
/// a space as '+'; every other byte as '%' and two upper-case hexadecimal digits. With
/// `keep_final_equals`, a final '=' stays too, as a name's does. Null for a negative length, or for null
/// bytes with a length.
char* escape(const void* bytes, int length, bool keep_final_equals, const char* safe);

/// The `*length` bytes of `text` with each '%' and two hexadecimal digits of either case turned into the
/// byte they denote, each '+' into a space, and each '&' dropped; a '%' without two digits after it inside
/// the length stays as it is. `*length` becomes the length of the result. Null for a negative length, or
/// for null text with a length.
uint8_t* FORM_unescape_data(const char* text, int* length);

/// Whether `character` is a hexadecimal digit of ASCII, in either case.
bool ishex(int character);

/// The base64 of `length` bytes in lines of 64 characters, each ended by a newline, escaped with no safe
/// characters: '+', '/', '=' and the newlines become "%2B", "%2F", "%3D" and "%0A". No bytes give "".
char* FORM_encode_value(const void* bytes, int length);

/// The bytes whose value `FORM_encode_value` gives: the `*length` bytes of `text` unescaped, then read as
/// base64 in libcrypto's way, which passes over white space and stops at a '-'. `*length` becomes the
/// number of bytes. Null when the text is no base64.
uint8_t* FORM_decode_value(const char* text, int* length);

/// The value of the certificate's DER; null for null, or when it cannot be written.
char* FORM_X509_encode(const X509* certificate);

/// The certificate whose value is `text`, which is zero-terminated and must hold nothing more.
X509* FORM_X509_decode(const char* text);

/// The text of `escape`.
std::string escaped(ByteView bytes, bool keep_final_equals, std::string_view safe);

/// The bytes of `FORM_unescape_data`.
Bytes unescaped(ByteView text);

/// The text of `FORM_encode_value`.
std::string encoded_value(ByteView bytes);

/// The bytes of `FORM_decode_value`, or none without an entry.
std::optional<Bytes> decoded_value(ByteView text);

}  // namespace tarnwell
