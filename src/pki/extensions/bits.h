// Extensions whose value is a BIT STRING of named bits: keyUsage (RFC 5280, 4.2.1.3) and the Netscape
// certificate type, and the tables that name their bits.
//
// Bit i of a mask selects named bit i of the string, the first bit of its first octet being bit 0. A BIT
// STRING is written with its trailing zero bits dropped (X.690, 11.2.2).
#pragma once

#include <vector>

#include "pki/extensions/method.h"

namespace tarnwell {

/// One named bit of a BIT STRING, or one named value of an ENUMERATED. A table of them is the `usr_data`
/// of a method, and ends with a row whose `value` is `end_of_table`.
struct NamedValue {
  int value;
  const char* label;       ///< As printed: "Digital Signature".
  const char* short_name;  ///< As RFC 5280 names it: "digitalSignature".
};

constexpr int end_of_table = -1;

/// Bits 0-8: digitalSignature, nonRepudiation, keyEncipherment, dataEncipherment, keyAgreement, keyCertSign,
/// cRLSign, encipherOnly, decipherOnly.
extern const NamedValue key_usage_type_table[];
/// Bits 0-7: SSL client, SSL server, S/MIME, object signing, unused, SSL CA, S/MIME CA, object-signing CA.
extern const NamedValue ns_cert_type_table[];

/// Empty BIT STRINGs.
ASN1_BIT_STRING* KEY_USAGE_new();
void KEY_USAGE_free(ASN1_BIT_STRING* bits);
ASN1_BIT_STRING* NETSCAPE_CERT_TYPE_new();
void NETSCAPE_CERT_TYPE_free(ASN1_BIT_STRING* bits);

/// Sets the named bits that the mask selects, 0-8 and 0-7; bits set before stay set, and higher mask bits
/// are ignored. 1, or 0 with an entry.
int KEY_USAGE_set(ASN1_BIT_STRING* bits, int mask);
int NETSCAPE_CERT_TYPE_set(ASN1_BIT_STRING* bits, int mask);

/// Sets bit i of the string for each mask bit i that the table names; bits set before stay set. False when
/// libcrypto fails, which is for lack of memory.
bool set_named_bits(ASN1_BIT_STRING& bits, int mask, const NamedValue* table);

/// The label of each bit that is set and that the table names, in the order of the table.
std::vector<const char*> named_bits_of(const ASN1_BIT_STRING& bits, const NamedValue* table);

/// The label of each bit that is set and that the method's table names, in the order of the table, as a
/// name without a value.
STACK_OF(CONF_VALUE) * i2v_ASN1_BIT_STRING(const X509V3_EXT_METHOD* method, const ASN1_BIT_STRING* bits,
                                           STACK_OF(CONF_VALUE) * list);

}  // namespace tarnwell
