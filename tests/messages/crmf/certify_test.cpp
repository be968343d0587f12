// Issuing for a CRMF request, with the OpenSSL GOST engine as the peer that checks the certificate.
#include "messages/crmf/certify.h"

#include <gtest/gtest.h>

#include "pki/issuing/certificate.h"
#include "support/codecs.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/names.h"
#include "support/peer_keys.h"

namespace tarnwell {
namespace {

// The reference points into the request, which must outlive it; nothing on the way is checked for
// null.
const CRMF_CERT_TEMPLATE& template_of(const CRMF& request) { return *request.message->certReq->certTemplate; }

// Runs for each kind of peer key: a self-signed root issues a certificate for a request, first
// under the subject in the template and then under a name given by the caller.
TEST(CrmfCertify, IssuesForTheTemplatesKeyAndSubject) {
  const Owned<BUFFER> serial{make_buffer(from_hex("0102"))};
  const ScriptedRandom generator = ample_random();
  for (const PeerKind& kind : peer_kinds) {
    SCOPED_TRACE(kind.name);
    // Root and request get separate keys, so a certificate that carried the issuer's key by
    // mistake would fail the comparison below.
    const PeerKey root_key = peer_key(kind);
    const PeerKey key = peer_key(kind);
    // No issuer is passed, so the root is signed with its own key.
    const Owned<CERT> root{PKEY_certify(name_of("Root").get(), root_key.key.get(), nullptr, nullptr,
                                        kind.digest, nullptr, nullptr, 30, serial.get(), nullptr, 1)};
    ASSERT_TRUE(root);

    // Never signed: the proof of possession is the caller's to check, not the issuer's.
    const Owned<CRMF> request{CRMF_new()};
    ASSERT_EQ(CRMF_set_subject(request.get(), name_of("Requested").get()), 1);
    ASSERT_EQ(CRMF_set_pubkey_PKEY(request.get(), key.key.get(), 1), 1);

    // The null name makes the issuer fall back on the subject in the template.
    const Owned<CERT> cert{CRMF_certify(nullptr, request.get(), root.get(), root_key.key.get(), kind.digest,
                                        nullptr, nullptr, 30, serial.get(), nullptr, 1)};
    ASSERT_TRUE(cert);
    EXPECT_EQ(key_info_of(X509_get_X509_PUBKEY(cert->certificate.get())),
              key_info_of(template_of(*request).publicKey));
    EXPECT_EQ(::X509_NAME_cmp(X509_get_subject_name(cert->certificate.get()), template_of(*request).subject),
              0);
    // The engine checks the signature against the root independently of the library under test,
    // and its output has ": OK" when the chain verifies.
    EXPECT_NE(verified_by_engine(root.get(), cert.get()).find(": OK"), std::string::npos);

    // A name from the caller takes precedence over the template, which still says "Requested".
    const Owned<X509_NAME> chosen = name_of("Chosen");
    const Owned<CERT> renamed{CRMF_certify(chosen.get(), request.get(), root.get(), root_key.key.get(),
                                           kind.digest, nullptr, nullptr, 30, serial.get(), nullptr, 1)};
    ASSERT_TRUE(renamed);
    EXPECT_EQ(::X509_NAME_cmp(X509_get_subject_name(renamed->certificate.get()), chosen.get()), 0);
  }
}

TEST(CrmfCertify, NeedsRequestKeyAndIssuer) {
  const PeerKind& kind = peer_kinds[0];
  const ScriptedRandom generator = ample_random();
  const PeerKey root_key = peer_key(kind);
  const Owned<BUFFER> serial{make_buffer(from_hex("01"))};
  const Owned<CERT> root{PKEY_certify(name_of("Root").get(), root_key.key.get(), nullptr, nullptr,
                                      kind.digest, nullptr, nullptr, 30, serial.get(), nullptr, 1)};
  // This request has a subject but no public key. It also serves in the cases without an issuer or
  // issuer key, where reason 12 rather than 124 shows that missing arguments are noticed before
  // the template is examined.
  const Owned<CRMF> keyless{CRMF_new()};
  ASSERT_EQ(CRMF_set_subject(keyless.get(), name_of("Requested").get()), 1);

  struct Case {
    const char* name;
    const CRMF* request;
    const CERT* issuer;
    const PKEY* issuer_key;
    // The whole queue in order, oldest first, each entry being library, function and reason. Every
    // refusal here leaves two entries, the specific reason followed by 66.
    Errors last;
  };
  // Each case lacks one thing the call needs. The pointers are borrowed from the objects above,
  // which live until the test ends.
  const Case cases[] = {
      {"no request", nullptr, root.get(), root_key.key.get(), {{66, 325, 12}, {66, 325, 66}}},
      {"no issuer", keyless.get(), nullptr, root_key.key.get(), {{66, 325, 12}, {66, 325, 66}}},
      {"no issuer key", keyless.get(), root.get(), nullptr, {{66, 325, 12}, {66, 325, 66}}},
      {"no key in the template",
       keyless.get(),
       root.get(),
       root_key.key.get(),
       {{66, 325, 124}, {66, 325, 66}}},
  };
  for (const auto& [name, request, issuer, issuer_key, last] : cases) {
    SCOPED_TRACE(name);
    // Empties the queue so that the comparison below sees the errors of this one call and nothing
    // from the setup.
    take_errors();
    // The owner frees a certificate that was issued against expectation, so a failing test does
    // not leak it.
    EXPECT_FALSE(Owned<CERT>{CRMF_certify(nullptr, request, issuer, issuer_key, kind.digest, nullptr, nullptr,
                                          30, serial.get(), nullptr, 1)});
    EXPECT_EQ(take_errors(), last);
  }
}

}  // namespace
}  // namespace tarnwell
