// Keys that the OpenSSL GOST engine generates, read here too, so that both sides issue and check with the
// same ones, and the objects of both as the other side reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frame/asn1/values.h"
#include "frame/base/buffer.h"
#include "keystore/key/read.h"
#include "keystore/key/summary.h"
#include "pki/objects/certificate.h"
#include "support/hex.h"
#include "support/key_records.h"
#include "support/peers.h"
#include "support/random.h"
#include "support/scratch.h"

namespace tarnwell {

/// A kind of key: its type, curve and digest parameter set (RFC 4357, RFC 9215), and the digest that
/// issuing asks for, which GOST keys replace by their own. RSA keys come from `openssl genpkey`.
struct PeerKind {
  const char* name;
  int type;
  int curve;
  int digest_set;
  Nid digest;
};

inline const PeerKind peer_kinds[] = {
    {"GOST R 34.10-2001, CryptoPro A", 271, 283, 275, Nid::undef},
    {"GOST R 34.10-2012 256, CryptoPro A", 388, 283, 391, Nid::undef},
    {"GOST R 34.10-2012 256, CryptoPro B", 388, 284, 391, Nid::undef},
    {"GOST R 34.10-2012 256, TC26 A", 388, 419, 0, Nid::undef},
    {"GOST R 34.10-2012 512, TC26 A", 389, 407, 392, Nid::undef},
    {"RSA 2048", 6, 0, 0, Nid::sha256},
    {"GOST R 34.10-2012 512, TC26 C", 389, 420, 0, Nid::undef},
};

/// A new key, here and in the PEM of PKCS #8 for the engine.
struct PeerKey {
  std::string pem;
  Owned<PKEY> key;
};

inline PeerKey peer_key(const PeerKind& kind) {
  static uint32_t keys_made = 0;
  Owned<EVP_PKEY> record;
  PeerKey made;
  if (kind.type == 6) {
    const Bytes pem = ask_gost_engine("genpkey", "-algorithm RSA -pkeyopt rsa_keygen_bits:2048", {});
    made.pem.assign(pem.begin(), pem.end());
    record.reset(EVP_PKEY_read_buffer(made.pem.data(), std::ssize(made.pem), nullptr, nullptr, nullptr));
  } else {
    // Below the order of every curve here, 256 TC26 A's (0x40...) and 512 TC26 C's (0x3FFF...) included.
    Bytes d = TestRandom{++keys_made}.bytes(kind.type == 389 ? 64 : 32);
    d[0] &= 0x1F;
    record = elliptic_record(kind.type, kind.curve, kind.digest_set, to_hex(d));
    const std::string der = pkcs8_of(record.get());
    made.pem = "-----BEGIN PRIVATE KEY-----\n" + output_of("openssl base64", text_of(from_hex(der))) +
               "-----END PRIVATE KEY-----\n";
  }
  EXPECT_TRUE(record) << kind.name;
  made.key.reset(PKEY_split(record.get(), nullptr));
  EXPECT_TRUE(made.key) << kind.name;
  ERR_clear_error();  // The split of an RSA key leaves an entry, though it succeeds.
  return made;
}

/// The base64 of an SPKAC that the engine signs with the key, as `openssl spkac` writes it after "SPKAC=".
inline std::string spkac_by_engine(const PeerKind& kind, const PeerKey& key, const std::string& challenge) {
  const char* digest = kind.type == 271   ? "md_gost94"
                       : kind.type == 388 ? "md_gost12_256"
                       : kind.type == 389 ? "md_gost12_512"
                                          : "sha256";
  const ScratchDirectory scratch;
  const Bytes said = ask_gost_engine(
      "spkac",
      "-key " + scratch.write("key.pem", key.pem) + " -digest " + digest + " -challenge '" + challenge + "'",
      {});
  std::string line{said.begin(), said.end()};
  EXPECT_TRUE(line.starts_with("SPKAC=") && line.ends_with("\n")) << line;
  return line.substr(6, line.size() - 7);
}

inline std::string text_of_buffer(const BUFFER* buffer) {
  return buffer == nullptr ? std::string{} : std::string{buffer->text()};
}

/// The output of `openssl <command> -engine gost <options>`, and its standard error, whatever its exit code.
inline std::string engine_says(const std::string& command, const std::string& options) {
  const Bytes said = ask_gost_engine(command, options + " 2>&1; true", {});
  return {said.begin(), said.end()};
}

/// The DER of a SubjectPublicKeyInfo, in hexadecimal, to compare the key a certificate took with the one
/// asked for.
inline std::string key_info_of(const X509_PUBKEY* info) { return to_hex(der_of(i2d_X509_PUBKEY, info)); }

/// The certificate in PEM, as the engine's commands read it.
inline std::string pem_of(const CERT* cert) {
  return text_of_buffer(Owned<BUFFER>{CERT_get(cert, Format::pem)}.get());
}

/// `openssl verify` of the certificate under the root, with no CRLs.
inline std::string verified_by_engine(const CERT* root, const CERT* cert) {
  const ScratchDirectory scratch;
  return engine_says("verify", "-check_ss_sig -CAfile " + scratch.write("root.pem", pem_of(root)) + " " +
                                   scratch.write("cert.pem", pem_of(cert)));
}

}  // namespace tarnwell
