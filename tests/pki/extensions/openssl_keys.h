// Certificates that the openssl command issues itself for new keys, with the subject key identifiers that
// it computes for them (RFC 5280, 4.2.1.2, method 1).
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

#include "frame/base/bytes.h"
#include "ossl/libcrypto.h"
#include "support/hex.h"
#include "support/scratch.h"

namespace tarnwell {

/// The key options of a few kinds of key for `openssl req -newkey`.
inline const char* const openssl_key_kinds[] = {
    "-newkey ec -pkeyopt ec_paramgen_curve:P-256",
    "-newkey ed25519",
    "-engine gost -newkey gost2012_256 -pkeyopt paramset:A",
    "-engine gost -newkey gost2012_512 -pkeyopt paramset:C",
};

struct PeerCertificate {
  Bytes der;       ///< Self-signed, with subjectKeyIdentifier=hash and the extensions asked for.
  Bytes key_info;  ///< Its SubjectPublicKeyInfo.
  Bytes key_id;    ///< As `openssl x509 -ext subjectKeyIdentifier` prints it.
};

/// `extensions` are more -addext options.
inline PeerCertificate issued_by_openssl(const std::string& key_options, const std::string& extensions = {}) {
  PeerCertificate issued;
  const std::string der =
      output_of("openssl req -x509 -nodes -keyout /dev/null -subj /CN=Tarnwell -outform DER "
                "-addext subjectKeyIdentifier=hash " +
                extensions + " " + key_options);
  issued.der.assign(der.begin(), der.end());

  std::string printed = output_of("openssl x509 -inform DER -noout -ext subjectKeyIdentifier", der);
  printed.erase(0, printed.find('\n'));
  std::erase_if(printed, [](char c) { return c == ':' || std::isspace(static_cast<unsigned char>(c)) != 0; });
  issued.key_id = from_hex(printed);

  // libcrypto reads the certificate as a black box, whatever the key.
  const uint8_t* next = issued.der.data();
  ::X509* certificate = ::d2i_X509(nullptr, &next, std::ssize(issued.der));
  uint8_t* key_info = nullptr;
  const int length = ::i2d_X509_PUBKEY(::X509_get_X509_PUBKEY(certificate), &key_info);
  issued.key_info.assign(key_info, key_info + std::max(length, 0));
  ::OPENSSL_free(key_info);
  ::X509_free(certificate);
  return issued;
}

}  // namespace tarnwell
