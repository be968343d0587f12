// The published GOST certificates and CRLs of RFC 4491, 4 and RFC 9215, D, and their texts.
#pragma once

#include <string>
#include <string_view>

#include "support/known_answers.h"
#include "support/scratch.h"

namespace tarnwell {

namespace sample {
inline constexpr std::string_view rfc4491_94 = "rfc4491-4.1-gost-r-34.10-94";
inline constexpr std::string_view rfc4491_2001 = "rfc4491-4.2-gost-r-34.10-2001";
inline constexpr std::string_view rfc9215_d1 = "rfc9215-D.1-gost-r-34.10-2012-256-test-curve";
inline constexpr std::string_view rfc9215_d2 = "rfc9215-D.2-gost-r-34.10-2012-256-paramSetA";
inline constexpr std::string_view rfc9215_d3 = "rfc9215-D.3-gost-r-34.10-2012-512-test-curve";
}  // namespace sample

/// A field of a sample, such as its "certificate" or "crl".
inline Bytes sample_bytes(std::string_view section, const std::string& field) {
  return known_answers("gost-certificates.txt", section).at(0).bytes(field);
}

/// Base64 as `openssl base64` writes it: lines of 64 characters, each ended; or, with `one_line`, a single
/// line without an end.
inline std::string base64_of(ByteView bytes, bool one_line = false) {
  return output_of(one_line ? "openssl base64 -e -A" : "openssl base64 -e", text_of(bytes));
}

/// A PEM block (RFC 7468) under the label.
inline std::string pem_of(ByteView der, std::string_view label) {
  const std::string name{label};
  return "-----BEGIN " + name + "-----\n" + base64_of(der) + "-----END " + name + "-----\n";
}

}  // namespace tarnwell
