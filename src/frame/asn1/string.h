// ASN.1 strings: their bytes, lists of them, and the codecs that libcrypto lacks.
#pragma once

#include "frame/base/bytes.h"
#include "frame/base/stack.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

TARNWELL_STACK(ASN1_STRING);

inline ByteView bytes_of(const ASN1_STRING& string) { return bytes_at(string.data, string.length); }

/// `type` is a universal tag number: `V_ASN1_UTF8STRING` and its kin.
Owned<ASN1_STRING> make_asn1_string(int type, ByteView value);

/// Replaces the type and the value.
void set_asn1_string(ASN1_STRING& string, int type, ByteView value);

/// Writes the string as a NumericString, whatever its type; 0 for null.
int i2d_ASN1_NUMERICSTRING(const ASN1_STRING* string, uint8_t** out);

/// Reads a NumericString and nothing else. A string at `*slot` is filled, and kept as it was on failure.
ASN1_STRING* d2i_ASN1_NUMERICSTRING(ASN1_STRING** slot, const uint8_t** in, long length);

/// X.520: PostalAddress ::= SEQUENCE OF DirectoryString. Each line is written as its own type; 0 for null.
int i2d_postalAddress(const Stack<ASN1_STRING>* lines, uint8_t** out);

/// The lines of an encoded PostalAddress; null when it is not a SEQUENCE of character strings.
Owned<Stack<ASN1_STRING>> read_postal_address(ByteView encoding);

}  // namespace tarnwell
