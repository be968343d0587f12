// The ASN.1 values of extensions as plain values: bytes, text, numbers, identifiers and times.
//
// Each converter gives a new value that the caller owns, and null for null.
#pragma once

#include <ctime>
#include <memory>

#include "frame/base/buffer.h"
#include "frame/object/oid_record.h"
#include "frame/text/attribute.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// A copy of the bytes.
BUFFER* OCTET_STRING_parse(const ASN1_OCTET_STRING* octets);

/// The INTEGER's magnitude as libcrypto keeps it, big-endian, without its sign.
BUFFER* ASN1_INTEGER_parse(const ASN1_INTEGER* integer);

/// One node {`Nid::undef`, the text of the string, its type}. The text is what the printers show: the value
/// of a text type in the output character set, or the bytes of another in hexadecimal
/// (frame/text/value_text.h). Null, with an entry, when that cannot be made, as for a character that CP1251
/// lacks.
ATTRIBUTE* ASN1_STRING_parse(const ASN1_STRING* string);

/// One node {the attribute's type, the text of its value as above, its type}. Null for an attribute that has
/// not exactly one value, or whose value is not one of the seven text types of frame/text/string_type.h.
ATTRIBUTE* X509_ATTRIBUTE_parse(const X509_ATTRIBUTE* attribute);

/// "10.0.0.1" for four bytes; "10.0.0.0/255.0.0.0" for eight, an address and its mask (RFC 5280, 4.2.1.10).
/// Null for any other length.
BUFFER* IP_ADDRESS_parse(const ASN1_OCTET_STRING* address);

/// The registry's `Nid` and names, and the dotted text. Null for an object without an OID.
CADB_OID* ASN1_OBJECT_parse(const ASN1_OBJECT* object);

/// A UTCTime or a GeneralizedTime in UTC, as frame/time/asn1_time.h reads it, for the caller to `delete`.
/// Null for text that is no time.
tm* ASN1_TIME_parse(const ASN1_TIME* time);
using OwnedTime = std::unique_ptr<tm>;

/// The value of an INTEGER or ENUMERATED; one that an `int` cannot hold gives `INT_MAX` or `INT_MIN`, so the
/// result is the same in every build.
int int_of(const ASN1_INTEGER* integer);
int int_of_enumerated(const ASN1_ENUMERATED* enumerated);

}  // namespace tarnwell
