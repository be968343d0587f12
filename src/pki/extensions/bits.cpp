/*
 * Turns integer masks into ASN.1 BIT STRINGs, and BIT STRINGs into readable labels, by tables of
 * bit numbers. Each table closes with end_of_table, which is what stops the loops over it. The key
 * usage and Netscape setters differ in the table they pass and the function they report, while
 * i2v_ASN1_BIT_STRING takes its table from the method's usr_data.
 */
#include "pki/extensions/bits.h"

#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "pki/extensions/value_list.h"

namespace tarnwell {

// RFC 5280, 4.2.1.3.
constinit const NamedValue key_usage_type_table[] = {
    {0, "Digital Signature", "digitalSignature"},
    {1, "Non Repudiation", "nonRepudiation"},
    {2, "Key Encipherment", "keyEncipherment"},
    {3, "Data Encipherment", "dataEncipherment"},
    {4, "Key Agreement", "keyAgreement"},
    {5, "Certificate Sign", "keyCertSign"},
    {6, "CRL Sign", "cRLSign"},
    {7, "Encipher Only", "encipherOnly"},
    {8, "Decipher Only", "decipherOnly"},
    {end_of_table, nullptr, nullptr},
};

// Netscape Certificate Extensions, netscape-cert-type; the short names are those of OpenSSL's configuration.
constinit const NamedValue ns_cert_type_table[] = {
    {0, "SSL Client", "client"},      {1, "SSL Server", "server"},       {2, "S/MIME", "email"},
    {3, "Object Signing", "objsign"}, {4, "Unused", "reserved"},         {5, "SSL CA", "sslCA"},
    {6, "S/MIME CA", "emailCA"},      {7, "Object Signing CA", "objCA"}, {end_of_table, nullptr, nullptr},
};

bool set_named_bits(ASN1_BIT_STRING& bits, int mask, const NamedValue* table) {
  // Mask bit n sets string bit n, counted from the high end of the first byte. Mask 0x60 has bits
  // 5 and 6, so an empty key usage becomes the byte 06 with one unused bit. Bits already set stay
  // set, and mask bits that the table lacks are ignored.
  for (; table->value != end_of_table; ++table) {
    if ((mask >> table->value & 1) == 0) continue;
    // Also drops the trailing zero bits, as DER wants (X.690, 11.2.2).
    const LibcryptoErrorScope scope;
    if (::ASN1_BIT_STRING_set_bit(&bits, table->value, 1) == 0) return false;
  }
  return true;
}

std::vector<const char*> named_bits_of(const ASN1_BIT_STRING& bits, const NamedValue* table) {
  // The pointers refer to the table's own text, so the table must outlive the result. A bit past
  // the end of the string reads as 0.
  std::vector<const char*> labels;
  for (; table->value != end_of_table; ++table) {
    if (::ASN1_BIT_STRING_get_bit(&bits, table->value) != 0) labels.push_back(table->label);
  }
  return labels;
}

ASN1_BIT_STRING* KEY_USAGE_new() { return allocated(::ASN1_BIT_STRING_new()); }

void KEY_USAGE_free(ASN1_BIT_STRING* bits) { ::ASN1_BIT_STRING_free(bits); }

ASN1_BIT_STRING* NETSCAPE_CERT_TYPE_new() { return allocated(::ASN1_BIT_STRING_new()); }

void NETSCAPE_CERT_TYPE_free(ASN1_BIT_STRING* bits) { ::ASN1_BIT_STRING_free(bits); }

int KEY_USAGE_set(ASN1_BIT_STRING* bits, int mask) {
  const Failure fail{Lib::x509v3, X509V3Function::KEY_USAGE_set};
  if (bits == nullptr || !set_named_bits(*bits, mask, key_usage_type_table)) return fail(Lib::x509);
  return 1;
}

int NETSCAPE_CERT_TYPE_set(ASN1_BIT_STRING* bits, int mask) {
  const Failure fail{Lib::x509v3, X509V3Function::NETSCAPE_CERT_TYPE_set};
  if (bits == nullptr || !set_named_bits(*bits, mask, ns_cert_type_table)) return fail(Lib::x509);
  return 1;
}

STACK_OF(CONF_VALUE) * i2v_ASN1_BIT_STRING(const X509V3_EXT_METHOD* method, const ASN1_BIT_STRING* bits,
                                           STACK_OF(CONF_VALUE) * list) {
  ValueList values{list};
  const auto* names = method == nullptr ? nullptr : static_cast<const NamedValue*>(method->usr_data);
  // Without a value or a table nothing is added to the list, and that is not an error. Each label
  // goes in as a name without a value.
  if (bits != nullptr && names != nullptr) {
    for (const char* label : named_bits_of(*bits, names)) values.add(label, nullptr);
  }
  return values.release();
}

}  // namespace tarnwell
