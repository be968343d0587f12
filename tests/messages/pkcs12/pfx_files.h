// PKCS #12 files beside the openssl command and keytool: an RSA pair that openssl makes, the objects of its
// DER, a file of ours that holds it, and the texts that the checks compare.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gost/key/pkcs8.h"
#include "messages/pkcs12/pfx.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {

/// An RSA key and its self-signed certificate, made by the openssl command, in DER.
struct PeerPair {
  std::string certificate;                           ///< DER.
  std::string key;                                   ///< PKCS #8 PrivateKeyInfo, DER.
  std::string directory_key, directory_certificate;  ///< The same in PEM files.
};

inline PeerPair openssl_pair(const ScratchDirectory& scratch, const std::string& name) {
  PeerPair pair;
  pair.directory_key = scratch / (name + ".key");
  pair.directory_certificate = scratch / (name + ".crt");
  output_of("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=" + name + " -keyout " +
            pair.directory_key + " -out " + pair.directory_certificate + " 2>/dev/null");
  pair.certificate = output_of("openssl x509 -outform DER -in " + pair.directory_certificate);
  pair.key = output_of("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + pair.directory_key);
  return pair;
}

inline Owned<CERT> cert_of(const std::string& der) {
  return Owned<CERT>{CERT_read(der.data(), std::ssize(der))};
}

inline Owned<PKEY> pkey_of(const std::string& der) {
  const Owned<PKCS8_PRIV_KEY_INFO> info = decode_whole(bytes_of(der), d2i_PKCS8_PRIV_KEY_INFO);
  const Owned<EVP_PKEY> key{info ? EVP_PKCS82PKEY(info.get()) : nullptr};
  return Owned<PKEY>{key ? PKEY_split_light(key.get()) : nullptr};
}

/// Writes our file of the pair, both items under one friendly name, protected by the password "secret" in the
/// default way, and returns its path; empty, with the failure recorded, when a step fails.
inline std::string write_ours(const ScratchDirectory& scratch, const std::string& file_name,
                              const PeerPair& pair, const char* friendly_name) {
  const Owned<CERT> cert = cert_of(pair.certificate);
  const Owned<PKEY> key = pkey_of(pair.key);
  const Owned<PFX> pfx{PFX_new()};
  const bool filled = cert && key && PFX_set_password(pfx.get(), "secret", 0) &&
                      PFX_add_CERT(pfx.get(), cert.get(), friendly_name, 1) &&
                      PFX_add_PKEY(pfx.get(), key.get(), nullptr, friendly_name);
  EXPECT_TRUE(filled) << testing::PrintToString(take_errors());
  const Owned<BUFFER> file{filled ? PFX_get(pfx.get()) : nullptr};
  EXPECT_TRUE(file);
  return file ? scratch.write(file_name, file->text()) : std::string{};
}

inline Owned<PFX> read_pfx(const std::string& der, const char* password,
                           PfxReadFlag flags = PfxReadFlag::none) {
  return Owned<PFX>{PFX_read_ex(der.data(), std::ssize(der), password, 0, nullptr, flags)};
}

inline std::string text_of_buffer(const Owned<BUFFER>& buffer) {
  return buffer ? std::string{buffer->text()} : "(none)";
}

inline std::string der_of_key(const PKEY& key) {
  const Owned<PKCS8_PRIV_KEY_INFO> info{EVP_PKEY2PKCS8(key.key.get())};
  Bytes der(i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr));
  uint8_t* out = der.data();
  i2d_PKCS8_PRIV_KEY_INFO(info.get(), &out);
  return std::string{text_of(der)};
}

/// The items of a certificate and of its key, as a read gives them, hold these DER encodings.
inline void expect_pair(const PFX_OBJ& certificate, const PFX_OBJ& key, const std::string& certificate_der,
                        const std::string& key_der) {
  ASSERT_EQ(certificate.kind, PfxObjKind::certificate);
  ASSERT_EQ(key.kind, PfxObjKind::key);
  const auto& cert = std::get<Owned<CERT>>(certificate.object);
  const auto& pkey = std::get<Owned<PKEY>>(key.object);
  EXPECT_EQ(text_of_buffer(Owned<BUFFER>{CERT_get(cert.get(), Format::der)}), certificate_der);
  EXPECT_EQ(der_of_key(*pkey), key_der);
  EXPECT_EQ(CERT_PKEY_is_pair(cert.get(), pkey.get()), 1);
}

}  // namespace tarnwell
