/*
 * Checks which certificates and CRLs count as those of a given child's issuer, with 0 for a match
 * and 1 for a mismatch. Each test issues a whole path anew, parses it into one set of objects and
 * runs a table of cases through the comparison. The telling cases are near misses that share the
 * right name but differ in key, serial or issuer. Each test ends by requiring that the comparisons
 * left no errors.
 */
#include "pki/store/matching.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "frame/object/registry.h"
#include "pki/store/lookup.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/openssl_authority.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// The initializers run in order of declaration, so `path` must stay first: the objects below are
// parsed from its bytes. Each instance has keys of its own, and the raw pointers that the tables
// take from it are valid only while it lives.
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
    // Throwing ends the test at once. A null candidate would otherwise be compared and give 1,
    // which passes wherever a mismatch is expected.
    if (!certificate) throw std::runtime_error{"unreadable certificate"};
    return certificate;
  }
};

/// A candidate against the issuer name and extensions of a child.
int candidate_for(const X509* candidate, const X509* child) {
  // Splits the child into the two parts that the comparison takes. The candidate may be null,
  // which gives 1; the child may not, since both accessors read it.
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

  // The end certificate names its issuer by key, so both issues of the authority fit it. The named
  // child gives the root's name and serial 0B instead, so the reissue under 1B fails, and so does
  // the namesake, whose 0B comes from another issuer.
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
  // An empty stack must act like null: neither asks for a key or serial, so even the namesake that
  // the named child refused fits by its subject.
  const Owned<STACK_OF(X509_EXTENSION)> none{sk_X509_EXTENSION_new_null()};
  EXPECT_EQ(X509_name_keyid_cmp(elsewhere.get(), authority_name, none.get()), 0);
  EXPECT_EQ(X509_name_keyid_cmp(issued.root.get(), authority_name, nullptr), 1);
  EXPECT_EQ(take_errors(), Errors{});
}

/// Extensions of a child that hold the deprecated authority key identifier (2.5.29.1) alone, of that value.
Owned<STACK_OF(X509_EXTENSION)> deprecated_identifier(const std::string& value) {
  // `value` is hexadecimal text; its bytes become the content of the OCTET STRING that holds an
  // extension's value.
  const Bytes der = from_hex(value);
  const Owned<ASN1_OCTET_STRING> data{::ASN1_OCTET_STRING_new()};
  ::ASN1_OCTET_STRING_set(data.get(), der.data(), static_cast<int>(der.size()));
  Owned<STACK_OF(X509_EXTENSION)> extensions{sk_X509_EXTENSION_new_null()};
  ::sk_X509_EXTENSION_push(
      extensions.get(),
      ::X509_EXTENSION_create_by_OBJ(nullptr, OBJ_nid2obj(Nid::authority_key_identifier_deprecated).get(), 0,
                                     data.get()));
  return extensions;
}

TEST(Matching, ReadsTheDeprecatedCertIssuerAsGeneralNamesOnly) {
  const Issued issued;
  // The authority, serial 0B, was issued by the root: its issuer is the name that the child gives.
  const std::string root_name = encoded(::i2d_X509_NAME, X509_get_issuer_name(issued.authority.get()));
  const std::string other_name = encoded(::i2d_X509_NAME, X509_get_subject_name(issued.authority.get()));
  // [1] IMPLICIT: GeneralNames holding a directoryName [4], or the content of a bare Name.
  const auto names = [](const std::string& name) { return tlv("a1", tlv("a4", name)); };
  // The first four hexadecimal digits are the tag and one length byte, so dropping them leaves the
  // content of the Name. The two assertions below make sure of that: tag 30, and a length under
  // 0x80, which takes a single byte.
  const std::string bare_name = tlv("a1", root_name.substr(4));
  ASSERT_EQ(root_name.substr(0, 2), "30");
  ASSERT_LT(std::stoi(root_name.substr(2, 2), nullptr, 16), 0x80);

  // "82010b" is the serial field: tag [2], one byte, 0B as in the authority itself. With 0c the
  // name still fits and the serial alone causes the refusal.
  const struct {
    const char* what;
    std::string value;
    int expected;
  } cases[] = {
      {"the issuer's name among GeneralNames, and the serial", sequence(names(root_name) + "82010b"), 0},
      {"the serial alone", sequence("82010b"), 0},
      {"another name among GeneralNames", sequence(names(other_name) + "82010b"), 1},
      {"the issuer's name, and another serial", sequence(names(root_name) + "82010c"), 1},
      // X.509 (1988) meant a Name, which no certificate in use carries there.
      {"the issuer's name as a Name", sequence(bare_name + "82010b"), 1},
  };
  // The authority's subject equals this name in every case, so the result depends on the extension
  // alone.
  const X509_NAME* authority_name = X509_get_issuer_name(issued.end.get());
  for (const auto& [what, value, expected] : cases) {
    SCOPED_TRACE(what);
    const Owned<STACK_OF(X509_EXTENSION)> extensions = deprecated_identifier(value);
    EXPECT_EQ(X509_name_keyid_cmp(issued.authority.get(), authority_name, extensions.get()), expected);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(Matching, TakesTheCrlsOfACertificatesIssuerUnderTheKeyThatSignedIt) {
  const Issued issued;
  // A CRL without extensions of the authority's name: the names alone decide.
  const Owned<X509_CRL> bare{X509_CRL_new()};
  X509_CRL_set_issuer_name(bare.get(), X509_get_subject_name(issued.authority.get()));

  // Issuer name and key must both fit. The authority's key identifier tells the root's CRL from
  // the look-alike's, though both bear the same name. The two self-signed certificates have no
  // authority key identifier, so there the certificate's own key must separate the CRLs.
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
