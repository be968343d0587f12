// Small pieces that the extension tests share: ASCII text in hex, runs of blanks, and certificates read
// from the DER that the openssl command issues.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "frame/base/bytes.h"
#include "pki/x509/certificate.h"
#include "support/hex.h"

namespace tarnwell {

/// The bytes of the text, in hexadecimal, as a string value's contents are written.
inline std::string ascii(std::string_view text) { return to_hex(bytes_of(text)); }

/// `count` blanks, as the printers indent.
inline std::string blanks(int count) { return std::string(count, ' '); }

/// Our record of the certificate, which must read.
inline Owned<X509> certificate_of(const std::string& der) {
  const uint8_t* next = reinterpret_cast<const uint8_t*>(der.data());
  Owned<X509> certificate{d2i_X509(nullptr, &next, std::ssize(der))};
  EXPECT_NE(certificate, nullptr);
  return certificate;
}

}  // namespace tarnwell
