// Distinguished names and the values of ASN.1 strings, printed for people into libcrypto streams.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "frame/base/buffer.h"
#include "frame/text/symset.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// Writes the `length` bytes of a string of the universal type `type` as `value_text` gives them in `set`
/// (frame/text/value_text.h): a text type converted, any other type in hexadecimal, "0A FF ". 1, or 0 with
/// an entry for a set that cannot hold text, text without a CP1251 form, or a failed write.
int BIO_write_asn1_string_ex(BIO* stream, int type, const uint8_t* value, int length, Symset set);

/// The same in the output character set.
int BIO_write_asn1_string(BIO* stream, int type, const uint8_t* value, int length);

/// The name as one line, after `indent` spaces: "C=RU, O=Bank+OU=Staff, CN="Smith, John"". Entries stand in
/// DER order under their short names, else their dotted OIDs; values are in the output character set. A
/// value that would read as more than one (RFC 4514, 2.4) is put between quotes, but nothing in it is
/// escaped: the text is for people, not for parsing. 1, or 0 with an entry.
int X509_NAME_print(BIO* stream, const X509_NAME* name, int indent);

/// `X509_NAME_print` into the file, without indent.
int X509_NAME_print_fp(FILE* file, const X509_NAME* name);

/// The text that `X509_NAME_print` writes without indent; none, with an entry, where it fails.
std::optional<std::string> name_text(const X509_NAME* name);

/// Mode 1 gives the line of `X509_NAME_oneline`, "/C=RU/CN=Smith", of at most 2047 bytes; any other mode the
/// text of `X509_NAME_print`. Null, with entries, on failure.
BUFFER* X509_NAME_buffer_print_ex(const X509_NAME* name, int mode);

/// Mode 0.
BUFFER* X509_NAME_buffer_print(const X509_NAME* name);

}  // namespace tarnwell
