// CRMF members spelt out in hexadecimal from RFC 4211's module and X.690, and their records.
#pragma once

#include <string>
#include <string_view>

#include "frame/asn1/string.h"
#include "support/codecs.h"
#include "support/names.h"

namespace tarnwell {

inline std::string text(std::string_view characters) { return to_hex(bytes_of(characters)); }

/// The contents of the Name CN=<common_name>, a UTF8String: the one RDN's SET.
inline std::string name_contents(std::string_view common_name) {
  return tlv("31", sequence(tlv("06", "550403") + tlv("0c", text(common_name))));
}

inline std::string name_der(std::string_view common_name) { return tlv("30", name_contents(common_name)); }

inline ASN1_TIME* time_of(int type, std::string_view time_text) {
  return make_asn1_string(type, bytes_of(time_text)).release();
}

inline ASN1_INTEGER* integer_of(long value) {
  ASN1_INTEGER* integer = ::ASN1_INTEGER_new();
  ::ASN1_INTEGER_set(integer, value);
  return integer;
}

/// The DER of libcrypto's `i2d_`.
template <class T>
std::string der_hex(int (*i2d)(const T*, uint8_t**), const T* value) {
  uint8_t* der = nullptr;
  const int length = i2d(value, &der);
  const std::string hex = length > 0 ? to_hex(bytes_at(der, length)) : "";
  ::OPENSSL_free(der);
  return hex;
}

/// A record that libcrypto reads from the hexadecimal.
template <class T>
T* read_hex(T* (*d2i)(T**, const uint8_t**, long), const std::string& hex) {
  const Bytes der = from_hex(hex);
  const uint8_t* in = der.data();
  return d2i(nullptr, &in, der.size());
}

// GOST R 34.10-2012 with 256 bits as a signature algorithm (1.2.643.7.1.1.3.2) and as a key
// (1.2.643.7.1.1.1.1).
inline const std::string signing_algorithm = sequence(tlv("06", "2a85030701010302"));
inline const std::string public_key_info =
    sequence(sequence(tlv("06", "2a85030701010101")) + tlv("03", "00" + tlv("04", "0102030405060708")));

/// RFC 5280, 4.2.1.9: basicConstraints, critical, cA.
inline const std::string ca_extension =
    sequence(tlv("06", "551d13") + "0101ff" + tlv("04", sequence("0101ff")));

}  // namespace tarnwell
