#include "pki/store/matching.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pki/store/issued_path.h"
#include "pki/store/lookup.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

struct Issued {
  IssuedPath path = issue_path();
  Owned<X509> root = read(path.root);
  Owned<X509> authority = read(path.authority);
  Owned<X509> end = read(path.end);
  Owned<X509> revoked = read(path.revoked);
  Owned<X509> reissued = read(path.authority_reissued);
  Owned<X509> named = read(path.named_by_issuer);
  Owned<X509> look_alike = read(path.root_look_alike);
  Owned<X509_CRL> root_crl = crl_in(path.root_crl);
  Owned<X509_CRL> authority_crl = crl_in(path.authority_crl);
  Owned<X509_CRL> look_alike_crl = crl_in(path.root_look_alike_crl);

  static Owned<X509> read(ByteView der) {
    Owned<X509> certificate = certificate_in(der);
    if (!certificate) throw std::runtime_error{"unreadable certificate"};
    return certificate;
  }
};

/// A candidate against the issuer name and extensions of a child.
int candidate_for(const X509* candidate, const X509* child) {
  return X509_name_keyid_cmp(candidate, X509_get_issuer_name(child), X509_get0_extensions(child));
}

TEST(Matching, TakesAnIssuerByNameAndTheKeyOrSerialThatTheChildNames) {
  const Issued issued;
  // Self-signed "CN=Tarnwell Store CA, O=Tarnwell" under the authority's serial 0B: the right name and
  // serial, but issued by another name than the root's.
  const std::string other_issuer =
      output_of("openssl req -x509 -engine gost -newkey gost2012_256 -pkeyopt paramset:A -nodes -keyout "
                "/dev/null -outform "
                "DER -set_serial 0x0B -subj '/CN=Tarnwell Store CA/O=Tarnwell' 2>/dev/null");
  const Owned<X509> elsewhere = Issued::read(bytes_of(other_issuer));

  const struct {
    const char* what;
    const X509* candidate;
    const X509* child;
    int expected;
  } cases[] = {
      {"the authority of the end certificate", issued.authority.get(), issued.end.get(), 0},
      {"the root of the authority", issued.root.get(), issued.authority.get(), 0},
      {"the root, whose name is not the end's issuer", issued.root.get(), issued.end.get(), 1},
      {"the look-alike root, whose key the authority does not name", issued.look_alike.get(),
       issued.authority.get(), 1},
      {"the end certificate, which has the wrong name", issued.end.get(), issued.end.get(), 1},
      {"the authority, whose serial the named child gives", issued.authority.get(), issued.named.get(), 0},
      {"the authority reissued under another serial", issued.reissued.get(), issued.named.get(), 1},
      {"a namesake issued by another name", elsewhere.get(), issued.named.get(), 1},
      {"the reissued authority, by its key", issued.reissued.get(), issued.end.get(), 0},
      {"no candidate", nullptr, issued.end.get(), 1},
  };
  for (const auto& [what, candidate, child, expected] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(candidate_for(candidate, child), expected);
  }

  // Without extensions the names alone decide.
  const X509_NAME* authority_name = X509_get_issuer_name(issued.end.get());
  EXPECT_EQ(X509_name_keyid_cmp(elsewhere.get(), authority_name, nullptr), 0);
  const Owned<STACK_OF(X509_EXTENSION)> none{sk_X509_EXTENSION_new_null()};
  EXPECT_EQ(X509_name_keyid_cmp(elsewhere.get(), authority_name, none.get()), 0);
  EXPECT_EQ(X509_name_keyid_cmp(issued.root.get(), authority_name, nullptr), 1);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(Matching, TakesTheCrlsOfACertificatesIssuerUnderTheKeyThatSignedIt) {
  const Issued issued;
  // A CRL without extensions of the authority's name: the names alone decide.
  const Owned<X509_CRL> bare{X509_CRL_new()};
  X509_CRL_set_issuer_name(bare.get(), X509_get_subject_name(issued.authority.get()));

  const struct {
    const char* what;
    const X509_CRL* crl;
    const X509* certificate;
    int expected;
  } cases[] = {
      {"the authority's CRL of the end certificate", issued.authority_crl.get(), issued.end.get(), 0},
      {"the authority's CRL of the revoked one", issued.authority_crl.get(), issued.revoked.get(), 0},
      // The authority's own subject is the CRL's issuer, but the root issued it.
      {"the authority's CRL of the authority", issued.authority_crl.get(), issued.authority.get(), 1},
      {"the root's CRL of the authority", issued.root_crl.get(), issued.authority.get(), 0},
      {"the root's CRL of the root", issued.root_crl.get(), issued.root.get(), 0},
      {"the root's CRL of the end certificate", issued.root_crl.get(), issued.end.get(), 1},
      {"the look-alike's CRL of the authority", issued.look_alike_crl.get(), issued.authority.get(), 1},
      {"the look-alike's CRL of the root", issued.look_alike_crl.get(), issued.root.get(), 1},
      {"the look-alike's CRL of the look-alike", issued.look_alike_crl.get(), issued.look_alike.get(), 0},
      {"a CRL without extensions", bare.get(), issued.end.get(), 0},
      {"a CRL without extensions, of another name", bare.get(), issued.authority.get(), 1},
      {"no CRL", nullptr, issued.end.get(), 1},
      {"no certificate", issued.authority_crl.get(), nullptr, 1},
  };
  for (const auto& [what, crl, certificate, expected] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(X509_CRL_name_keyid_cmp(crl, certificate), expected);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
