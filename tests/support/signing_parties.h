// Signers that both sides read: a key made here and, for each, a self-signed certificate that the OpenSSL
// GOST engine issues, kept as files for the engine, as objects for the library and as hexadecimal DER for
// Bouncy Castle.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages/cms/cms.h"
#include "messages/pkcs7/builder.h"
#include "pki/objects/certificate.h"
#include "pki/verify/verification.h"
#include "support/peer_keys.h"
#include "support/scratch.h"

namespace tarnwell {

/// A signer with its key and its certificate.
struct SigningParty {
  std::string name;
  PeerKey key;
  Shared<X509> certificate;
  Owned<CERT> cert;
  std::string certificate_path;
  std::string key_path;
  std::string digest;  ///< The engine's name of the key's digest.
  std::string pkcs8;   ///< Hexadecimal DER, for Bouncy Castle.
  std::string der;     ///< Of the certificate, hexadecimal.
};

/// A signedData in the making that carries the party's certificate and a signer by its key (SHA-256 for RSA),
/// ready for its content. Signing takes a generator, which the caller holds until `CMS_final`.
inline Owned<CMS> signing_as(const SigningParty& party, CmsFlag flags) {
  Owned<CMS> cms{CMS_new()};
  EXPECT_EQ(CMS_set_type(cms.get(), Nid::pkcs7_signed, flags), 1);
  EXPECT_EQ(PKCS7_add_certificate(cms->message.get(), party.certificate.get()), 1);
  EXPECT_EQ(_CMS_add_signature(cms.get(), party.certificate.get(), party.key.key->key.get(), Nid::sha256), 1);
  return cms;
}

/// The signers of a test suite, in a scratch directory of their own that also holds the content they sign.
/// The suite makes them in its first test: the library starts with each test, not before the suite.
class SigningParties {
 public:
  /// One party a name, with the key of that index in `peer_kinds`, in the order given.
  SigningParties(std::string_view content, std::initializer_list<std::pair<std::string, int>> kinds);

  /// Throws for a name that is not there, as for a party that could not be made.
  const SigningParty& at(std::string_view name) const;

  std::vector<SigningParty>::const_iterator begin() const { return parties_.begin(); }
  std::vector<SigningParty>::const_iterator end() const { return parties_.end(); }

  /// A store that trusts the certificates of the parties named.
  std::unique_ptr<TwoListStore> trusting(std::initializer_list<const char*> names) const;

  const ScratchDirectory directory;
  const std::string data_path;  ///< The content, for the engine.

 private:
  std::vector<SigningParty> parties_;
};

}  // namespace tarnwell
