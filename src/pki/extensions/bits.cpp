#include "pki/extensions/bits.h"

#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "pki/extensions/value_list.h"

namespace tarnwell {
namespace {

constexpr int end_of_table = -1;

/// Sets bit i of the string for each mask bit i below `count`.
bool set_bits(ASN1_BIT_STRING* bits, int mask, int count) {
  for (int bit = 0; bit < count; ++bit) {
    if ((mask >> bit & 1) == 0) continue;
    const LibcryptoErrorScope scope;
    if (::ASN1_BIT_STRING_set_bit(bits, bit, 1) == 0) return false;
  }
  return true;
}

constexpr int key_usage_bits = 9;
constexpr int ns_cert_type_bits = 8;

}  // namespace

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

ASN1_BIT_STRING* KEY_USAGE_new() { return allocated(::ASN1_BIT_STRING_new()); }

void KEY_USAGE_free(ASN1_BIT_STRING* bits) { ::ASN1_BIT_STRING_free(bits); }

ASN1_BIT_STRING* NETSCAPE_CERT_TYPE_new() { return allocated(::ASN1_BIT_STRING_new()); }

void NETSCAPE_CERT_TYPE_free(ASN1_BIT_STRING* bits) { ::ASN1_BIT_STRING_free(bits); }

int KEY_USAGE_set(ASN1_BIT_STRING* bits, int mask) {
  const Failure fail{Lib::x509v3, X509V3Function::KEY_USAGE_set};
  if (bits == nullptr || !set_bits(bits, mask, key_usage_bits)) return fail(Lib::x509);
  return 1;
}

int NETSCAPE_CERT_TYPE_set(ASN1_BIT_STRING* bits, int mask) {
  const Failure fail{Lib::x509v3, X509V3Function::NETSCAPE_CERT_TYPE_set};
  if (bits == nullptr || !set_bits(bits, mask, ns_cert_type_bits)) return fail(Lib::x509);
  return 1;
}

STACK_OF(CONF_VALUE) * i2v_ASN1_BIT_STRING(const X509V3_EXT_METHOD* method, const ASN1_BIT_STRING* bits,
                                           STACK_OF(CONF_VALUE) * list) {
  ValueList values{list};
  const auto* names = method == nullptr ? nullptr : static_cast<const NamedValue*>(method->usr_data);
  if (bits != nullptr && names != nullptr) {
    for (; names->value != end_of_table; ++names) {
      if (::ASN1_BIT_STRING_get_bit(bits, names->value) != 0) values.add(names->label, nullptr);
    }
  }
  return values.release();
}

}  // namespace tarnwell
