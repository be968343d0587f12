// PEM armour (RFC 7468, with the headers of RFC 1421), and the labels. Encryption is in gost/pem/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/base/secret.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

namespace pem_label {
inline constexpr const char* any_private_key = "ANY PRIVATE KEY";
inline constexpr const char* rsa_private_key = "RSA PRIVATE KEY";
inline constexpr const char* dsa_private_key = "DSA PRIVATE KEY";
inline constexpr const char* r3410_private_key = "R3410 PRIVATE KEY";
inline constexpr const char* ecgost_private_key = "ECGOST PRIVATE KEY";
inline constexpr const char* pkcs8 = "PRIVATE KEY";
inline constexpr const char* encrypted_pkcs8 = "ENCRYPTED PRIVATE KEY";
inline constexpr const char* dsa_parameters = "DSA PARAMETERS";
inline constexpr const char* r3410_parameters = "R3410 PARAMETERS";
inline constexpr const char* ecgost_parameters = "ECGOST PARAMETERS";
inline constexpr const char* certificate = "CERTIFICATE";
inline constexpr const char* certificate_request = "CERTIFICATE REQUEST";
inline constexpr const char* encrypted_data = "ENCRYPTED DATA";
inline constexpr const char* pkcs7 = "PKCS7";
}  // namespace pem_label

struct PemBlock {
  std::string label;
  std::string headers;  ///< Whole lines, or nothing.
  SecretBytes body;
};

/// The next block with that label; others, and any text between blocks, are skipped. A certificate, a
/// request and a PKCS #7 message are found under their older labels too (a message also under "CMS",
/// RFC 7468, 9), and `any_private_key` finds the six labels of private keys.
std::optional<PemBlock> read_armour(BIO* stream, std::string_view label);

bool write_armour(BIO* stream, const PemBlock& block);

}  // namespace tarnwell
