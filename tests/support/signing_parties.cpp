/*
 * Makes the signers by running the openssl command line, then reads its files back into the
 * library's objects. The constructor writes the content and adds a party for each kind, in order;
 * after that the list does not change. A command that fails throws, while a certificate that
 * cannot be parsed is recorded as a test failure and leaves its party out.
 */
#include "support/signing_parties.h"

#include <algorithm>
#include <stdexcept>

#include "frame/encoding/stream.h"
#include "support/hex.h"
#include "support/key_records.h"

namespace tarnwell {
namespace {

/// Adds the party, or records why it could not be made.
void add_party(std::vector<SigningParty>& parties, const ScratchDirectory& directory, const std::string& name,
               const PeerKind& kind) {
  SigningParty party;
  party.name = name;
  party.key = peer_key(kind);
  party.digest = kind.type == 271   ? "md_gost94"
                 : kind.type == 388 ? "md_gost12_256"
                 : kind.type == 389 ? "md_gost12_512"
                                    : "sha256";
  // The key file must exist before the openssl command below reads it.
  party.key_path = directory.write(name + ".key", party.key.pem);
  party.certificate_path = directory / (name + ".pem");
  output_of("openssl req -engine gost -x509 -new -key " + party.key_path + " -" + party.digest +
            " -subj /CN=Tarnwell-" + name + " -days 2 -out " + party.certificate_path + " 2>/dev/null");
  const std::string pem = content_of(party.certificate_path);
  party.cert.reset(CERT_read(pem.data(), static_cast<int>(pem.size())));
  party.certificate.reset(PEM_read_bio_X509(stream_of(bytes_of(pem)).get(), nullptr));
  // ASSERT_TRUE returns from this function, so a party that lacks either object is not added, and
  // `at` throws for its name.
  ASSERT_TRUE(party.certificate && party.cert) << name;
  party.der =
      to_hex(bytes_of(output_of("openssl x509 -outform DER -in " + party.certificate_path + " 2>/dev/null")));
  // Bouncy Castle reads our PKCS #8 of GOST keys, not the engine's.
  party.pkcs8 = kind.type == 6
                    ? to_hex(bytes_of(output_of("openssl pkey -outform DER -in " + party.key_path)))
                    : pkcs8_of(party.key.key->key.get());
  // Drops what the steps above may have left in the library's error queue, so that a test does not
  // find it there.
  ERR_clear_error();
  parties.push_back(std::move(party));
}

}  // namespace

// `directory` is declared before `data_path`, so it exists when the content is written.
SigningParties::SigningParties(std::string_view content,
                               std::initializer_list<std::pair<std::string, int>> kinds)
    : data_path{directory.write("data", content)} {
  for (const auto& [name, index] : kinds) add_party(parties_, directory, name, peer_kinds[index]);
}

const SigningParty& SigningParties::at(std::string_view name) const {
  const auto found = std::ranges::find(parties_, name, &SigningParty::name);
  if (found == parties_.end()) throw std::out_of_range{"no party " + std::string{name}};
  return *found;
}

std::unique_ptr<TwoListStore> SigningParties::trusting(std::initializer_list<const char*> names) const {
  auto store = std::make_unique<TwoListStore>();
  for (const char* name : names) store->trust(*at(name).cert);
  return store;
}

}  // namespace tarnwell
