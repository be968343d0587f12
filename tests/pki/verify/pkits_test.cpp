// NIST's Public Key Interoperability Test Suite (PKITS, version 1.0.1), as Debian's
// python3-cryptography-vectors ships it: each test's certificates and CRLs, named after the test's title,
// read where the package lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/errors.h"
#include "support/scratch.h"
#include "verification.h"

namespace tarnwell {
namespace {

/// Where the package put the suite, as dpkg knows it; a missing package fails the test.
std::string pkits_directory() {
  // The directory is derived from the one file whose place in the suite is known. A listing of
  // "/x/PKITS_data/ReadMe.txt" loses the 21 characters of `read_me` and gets the directory name
  // back, which gives "/x/PKITS_data/" with the trailing slash that the callers rely on.
  const std::string read_me = "PKITS_data/ReadMe.txt";
  std::string path = output_of("dpkg -L python3-cryptography-vectors | grep '/" + read_me + "$'");
  // Drops the newline that ends the command's output. When nothing was printed, `find_last_not_of`
  // gives `npos`, which wraps to 0 after the addition, so the string stays empty and the next
  // check reports it.
  path.erase(path.find_last_not_of('\n') + 1);
  // This check also guards the subtraction below, which would wrap around for a path shorter than
  // `read_me`.
  if (!path.ends_with(read_me)) throw std::runtime_error{"python3-cryptography-vectors lacks PKITS"};
  return path.substr(0, path.size() - read_me.size()) + "PKITS_data/";
}

// Reads a whole file as bytes, with no conversion: the suite's .crt and .crl files already hold
// DER, so their content goes straight to `cert_of` and `crl_of`.
Bytes file_bytes(const std::string& path) {
  const std::string content = content_of(path);
  return {content.begin(), content.end()};
}

// One row of the table: the material handed to a verification and the outcome expected of it. The
// trust anchor and its CRL belong to every row and are therefore not listed in any. The last
// member has a default, so a row that is valid, or whose fault lies on the end certificate, can
// leave it out.
struct PkitsTest {
  const char* number;
  // The authorities between the anchor and the end certificate, and nothing else, since the test
  // derives the expected path length from their number. Empty when the anchor itself issued the
  // end certificate, as in 4.8.15.
  std::vector<const char*> certificates;  ///< Files under certs/, without ".crt".
  // Spelled out rather than derived from the certificates, because the suite's names do not always
  // correspond: NameOrderingCACert goes with NameOrderCACRL, and 4.4.7 has two CRLs for one
  // authority.
  std::vector<const char*> crls;          ///< Files under crls/, without ".crl".
  // The "Valid" or "Invalid" in the name is the suite's own verdict and is not read here; 4.15.5
  // names a "Valid" file and still expects a code. Two rows may also share a file, as 4.1.1 and
  // 4.8.1 do.
  const char* end;                        ///< The end certificate, under certs/.
  // Zero also selects the branch of the test that demands an empty list of findings and a complete
  // path.
  int rejected_with;                      ///< The code that makes it invalid; 0 when it is valid.
  // Depth counts upwards from the end certificate at 0. In 4.4.2 the revoked certificate is
  // RevokedsubCACert, the issuer of the end certificate, so the row expects code 23 at depth 1,
  // while GoodCACert above it is at depth 2.
  int at_depth = 0;                       ///< That of the certificate it is recorded on.
};

// These two serve the many rows whose path runs through this one authority. They have to stay
// above `suite`, which copies them: objects at namespace scope in one source file are initialised
// in the order of their definitions.
const std::vector<const char*> good{"GoodCACert"};
const std::vector<const char*> good_crl{"GoodCACRL"};

// Sections 4.1-4.4, 4.6-4.8 and 4.14-4.16 of the suite, as far as the checks go: pathLenConstraint, name
// constraints, policies, cRLSign and the scope of a CRL are not checked, so the tests of those are left out.
const PkitsTest suite[] = {
    {"4.1.1", good, good_crl, "ValidCertificatePathTest1EE", 0},
    {"4.1.2", {"BadSignedCACert"}, {"BadSignedCACRL"}, "InvalidCASignatureTest2EE", 7, 1},
    {"4.1.3", good, good_crl, "InvalidEESignatureTest3EE", 7},
    {"4.1.4", {"DSACACert"}, {"DSACACRL"}, "ValidDSASignaturesTest4EE", 0},
    {"4.1.6", {"DSACACert"}, {"DSACACRL"}, "InvalidDSASignatureTest6EE", 7},

    {"4.2.1", {"BadnotBeforeDateCACert"}, {"BadnotBeforeDateCACRL"}, "InvalidCAnotBeforeDateTest1EE", 9, 1},
    {"4.2.2", good, good_crl, "InvalidEEnotBeforeDateTest2EE", 9},
    {"4.2.3", good, good_crl, "Validpre2000UTCnotBeforeDateTest3EE", 0},
    {"4.2.4", good, good_crl, "ValidGeneralizedTimenotBeforeDateTest4EE", 0},
    {"4.2.5", {"BadnotAfterDateCACert"}, {"BadnotAfterDateCACRL"}, "InvalidCAnotAfterDateTest5EE", 10, 1},
    {"4.2.6", good, good_crl, "InvalidEEnotAfterDateTest6EE", 10},
    {"4.2.7", good, good_crl, "Invalidpre2000UTCEEnotAfterDateTest7EE", 10},
    {"4.2.8", good, good_crl, "ValidGeneralizedTimenotAfterDateTest8EE", 0},

    {"4.3.1", good, good_crl, "InvalidNameChainingTest1EE", 20},
    {"4.3.2", {"NameOrderingCACert"}, {"NameOrderCACRL"}, "InvalidNameChainingOrderTest2EE", 20},
    {"4.3.3", good, good_crl, "ValidNameChainingWhitespaceTest3EE", 0},
    {"4.3.4", good, good_crl, "ValidNameChainingWhitespaceTest4EE", 0},
    {"4.3.5", good, good_crl, "ValidNameChainingCapitalizationTest5EE", 0},
    {"4.3.6", {"UIDCACert"}, {"UIDCACRL"}, "ValidNameUIDsTest6EE", 0},
    {"4.3.7",
     {"RFC3280MandatoryAttributeTypesCACert"},
     {"RFC3280MandatoryAttributeTypesCACRL"},
     "ValidRFC3280MandatoryAttributeTypesTest7EE",
     0},
    {"4.3.8",
     {"RFC3280OptionalAttributeTypesCACert"},
     {"RFC3280OptionalAttributeTypesCACRL"},
     "ValidRFC3280OptionalAttributeTypesTest8EE",
     0},
    {"4.3.9",
     {"UTF8StringEncodedNamesCACert"},
     {"UTF8StringEncodedNamesCACRL"},
     "ValidUTF8StringEncodedNamesTest9EE",
     0},
    {"4.3.10",
     {"RolloverfromPrintableStringtoUTF8StringCACert"},
     {"RolloverfromPrintableStringtoUTF8StringCACRL"},
     "ValidRolloverfromPrintableStringtoUTF8StringTest10EE",
     0},
    {"4.3.11",
     {"UTF8StringCaseInsensitiveMatchCACert"},
     {"UTF8StringCaseInsensitiveMatchCACRL"},
     "ValidUTF8StringCaseInsensitiveMatchTest11EE",
     0},

    {"4.4.1", {"NoCRLCACert"}, {}, "InvalidMissingCRLTest1EE", 3},
    {"4.4.2",
     {"GoodCACert", "RevokedsubCACert"},
     {"GoodCACRL", "RevokedsubCACRL"},
     "InvalidRevokedCATest2EE",
     23,
     1},
    {"4.4.3", good, good_crl, "InvalidRevokedEETest3EE", 23},
    {"4.4.4", {"BadCRLSignatureCACert"}, {"BadCRLSignatureCACRL"}, "InvalidBadCRLSignatureTest4EE", 8},
    {"4.4.5", {"BadCRLIssuerNameCACert"}, {"BadCRLIssuerNameCACRL"}, "InvalidBadCRLIssuerNameTest5EE", 3},
    {"4.4.6", {"WrongCRLCACert"}, {"WrongCRLCACRL"}, "InvalidWrongCRLTest6EE", 3},
    {"4.4.7", {"TwoCRLsCACert"}, {"TwoCRLsCAGoodCRL", "TwoCRLsCABadCRL"}, "ValidTwoCRLsTest7EE", 0},
    {"4.4.8",
     {"UnknownCRLEntryExtensionCACert"},
     {"UnknownCRLEntryExtensionCACRL"},
     "InvalidUnknownCRLEntryExtensionTest8EE",
     23},
    {"4.4.9",
     {"UnknownCRLExtensionCACert"},
     {"UnknownCRLExtensionCACRL"},
     "InvalidUnknownCRLExtensionTest9EE",
     23},
    {"4.4.11", {"OldCRLnextUpdateCACert"}, {"OldCRLnextUpdateCACRL"}, "InvalidOldCRLnextUpdateTest11EE", 12},
    {"4.4.12",
     {"pre2000CRLnextUpdateCACert"},
     {"pre2000CRLnextUpdateCACRL"},
     "Invalidpre2000CRLnextUpdateTest12EE",
     12},
    {"4.4.13",
     {"GeneralizedTimeCRLnextUpdateCACert"},
     {"GeneralizedTimeCRLnextUpdateCACRL"},
     "ValidGeneralizedTimeCRLnextUpdateTest13EE",
     0},
    {"4.4.14",
     {"NegativeSerialNumberCACert"},
     {"NegativeSerialNumberCACRL"},
     "ValidNegativeSerialNumberTest14EE",
     0},
    {"4.4.15",
     {"NegativeSerialNumberCACert"},
     {"NegativeSerialNumberCACRL"},
     "InvalidNegativeSerialNumberTest15EE",
     23},
    {"4.4.16", {"LongSerialNumberCACert"}, {"LongSerialNumberCACRL"}, "ValidLongSerialNumberTest16EE", 0},
    {"4.4.17", {"LongSerialNumberCACert"}, {"LongSerialNumberCACRL"}, "ValidLongSerialNumberTest17EE", 0},
    {"4.4.18", {"LongSerialNumberCACert"}, {"LongSerialNumberCACRL"}, "InvalidLongSerialNumberTest18EE", 23},

    {"4.6.1",
     {"MissingbasicConstraintsCACert"},
     {"MissingbasicConstraintsCACRL"},
     "InvalidMissingbasicConstraintsTest1EE",
     28,
     1},
    {"4.6.2",
     {"basicConstraintsCriticalcAFalseCACert"},
     {"basicConstraintsCriticalcAFalseCACRL"},
     "InvalidcAFalseTest2EE",
     28,
     1},
    {"4.6.3",
     {"basicConstraintsNotCriticalcAFalseCACert"},
     {"basicConstraintsNotCriticalcAFalseCACRL"},
     "InvalidcAFalseTest3EE",
     28,
     1},
    {"4.6.4",
     {"basicConstraintsNotCriticalCACert"},
     {"basicConstraintsNotCriticalCACRL"},
     "ValidbasicConstraintsNotCriticalTest4EE",
     0},
    {"4.6.7", {"pathLenConstraint0CACert"}, {"pathLenConstraint0CACRL"}, "ValidpathLenConstraintTest7EE", 0},
    {"4.6.8", {"pathLenConstraint0CACert"}, {"pathLenConstraint0CACRL"}, "ValidpathLenConstraintTest8EE", 0},
    {"4.6.13",
     {"pathLenConstraint6CACert", "pathLenConstraint6subCA4Cert", "pathLenConstraint6subsubCA41Cert",
      "pathLenConstraint6subsubsubCA41XCert"},
     {"pathLenConstraint6CACRL", "pathLenConstraint6subCA4CRL", "pathLenConstraint6subsubCA41CRL",
      "pathLenConstraint6subsubsubCA41XCRL"},
     "ValidpathLenConstraintTest13EE",
     0},
    {"4.6.14",
     {"pathLenConstraint6CACert", "pathLenConstraint6subCA4Cert", "pathLenConstraint6subsubCA41Cert",
      "pathLenConstraint6subsubsubCA41XCert"},
     {"pathLenConstraint6CACRL", "pathLenConstraint6subCA4CRL", "pathLenConstraint6subsubCA41CRL",
      "pathLenConstraint6subsubsubCA41XCRL"},
     "ValidpathLenConstraintTest14EE",
     0},

    {"4.7.1",
     {"keyUsageCriticalkeyCertSignFalseCACert"},
     {"keyUsageCriticalkeyCertSignFalseCACRL"},
     "InvalidkeyUsageCriticalkeyCertSignFalseTest1EE",
     27,
     1},
    {"4.7.2",
     {"keyUsageNotCriticalkeyCertSignFalseCACert"},
     {"keyUsageNotCriticalkeyCertSignFalseCACRL"},
     "InvalidkeyUsageNotCriticalkeyCertSignFalseTest2EE",
     27,
     1},
    {"4.7.3",
     {"keyUsageNotCriticalCACert"},
     {"keyUsageNotCriticalCACRL"},
     "ValidkeyUsageNotCriticalTest3EE",
     0},

    {"4.8.1", good, good_crl, "ValidCertificatePathTest1EE", 0},
    {"4.8.2", {"NoPoliciesCACert"}, {"NoPoliciesCACRL"}, "AllCertificatesNoPoliciesTest2EE", 0},
    {"4.8.3",
     {"GoodCACert", "PoliciesP2subCACert"},
     {"GoodCACRL", "PoliciesP2subCACRL"},
     "DifferentPoliciesTest3EE",
     0},
    {"4.8.4", {"GoodCACert", "GoodsubCACert"}, {"GoodCACRL", "GoodsubCACRL"}, "DifferentPoliciesTest4EE", 0},
    {"4.8.5",
     {"GoodCACert", "PoliciesP2subCA2Cert"},
     {"GoodCACRL", "PoliciesP2subCA2CRL"},
     "DifferentPoliciesTest5EE",
     0},
    {"4.8.6",
     {"PoliciesP1234CACert", "PoliciesP1234subCAP123Cert", "PoliciesP1234subsubCAP123P12Cert"},
     {"PoliciesP1234CACRL", "PoliciesP1234subCAP123CRL", "PoliciesP1234subsubCAP123P12CRL"},
     "OverlappingPoliciesTest6EE",
     0},
    {"4.8.7",
     {"PoliciesP123CACert", "PoliciesP123subCAP12Cert", "PoliciesP123subsubCAP12P1Cert"},
     {"PoliciesP123CACRL", "PoliciesP123subCAP12CRL", "PoliciesP123subsubCAP12P1CRL"},
     "DifferentPoliciesTest7EE",
     0},
    {"4.8.8",
     {"PoliciesP12CACert", "PoliciesP12subCAP1Cert", "PoliciesP12subsubCAP1P2Cert"},
     {"PoliciesP12CACRL", "PoliciesP12subCAP1CRL", "PoliciesP12subsubCAP1P2CRL"},
     "DifferentPoliciesTest8EE",
     0},
    {"4.8.9",
     {"PoliciesP123CACert", "PoliciesP123subCAP12Cert", "PoliciesP123subsubCAP12P2Cert",
      "PoliciesP123subsubsubCAP12P2P1Cert"},
     {"PoliciesP123CACRL", "PoliciesP123subCAP12CRL", "PoliciesP123subsubCAP2P2CRL",
      "PoliciesP123subsubsubCAP12P2P1CRL"},
     "DifferentPoliciesTest9EE",
     0},
    {"4.8.10", {"PoliciesP12CACert"}, {"PoliciesP12CACRL"}, "AllCertificatesSamePoliciesTest10EE", 0},
    {"4.8.11", {"anyPolicyCACert"}, {"anyPolicyCACRL"}, "AllCertificatesanyPolicyTest11EE", 0},
    {"4.8.12", {"PoliciesP3CACert"}, {"PoliciesP3CACRL"}, "DifferentPoliciesTest12EE", 0},
    {"4.8.13", {"PoliciesP123CACert"}, {"PoliciesP123CACRL"}, "AllCertificatesSamePoliciesTest13EE", 0},
    {"4.8.14", {"anyPolicyCACert"}, {"anyPolicyCACRL"}, "AnyPolicyTest14EE", 0},
    {"4.8.15", {}, {}, "UserNoticeQualifierTest15EE", 0},
    {"4.8.16", good, good_crl, "UserNoticeQualifierTest16EE", 0},
    {"4.8.17", good, good_crl, "UserNoticeQualifierTest17EE", 0},
    {"4.8.18", {"PoliciesP12CACert"}, {"PoliciesP12CACRL"}, "UserNoticeQualifierTest18EE", 0},
    {"4.8.19", {}, {}, "UserNoticeQualifierTest19EE", 0},
    {"4.8.20", good, good_crl, "CPSPointerQualifierTest20EE", 0},

    {"4.14.15",
     {"onlySomeReasonsCA1Cert"},
     {"onlySomeReasonsCA1compromiseCRL", "onlySomeReasonsCA1otherreasonsCRL"},
     "InvalidonlySomeReasonsTest15EE",
     23},
    {"4.14.16",
     {"onlySomeReasonsCA1Cert"},
     {"onlySomeReasonsCA1compromiseCRL", "onlySomeReasonsCA1otherreasonsCRL"},
     "InvalidonlySomeReasonsTest16EE",
     23},
    {"4.14.20",
     {"onlySomeReasonsCA4Cert"},
     {"onlySomeReasonsCA4compromiseCRL", "onlySomeReasonsCA4otherreasonsCRL"},
     "InvalidonlySomeReasonsTest20EE",
     23},
    {"4.14.21",
     {"onlySomeReasonsCA4Cert"},
     {"onlySomeReasonsCA4compromiseCRL", "onlySomeReasonsCA4otherreasonsCRL"},
     "InvalidonlySomeReasonsTest21EE",
     23},

    {"4.15.1",
     {"deltaCRLIndicatorNoBaseCACert"},
     {"deltaCRLIndicatorNoBaseCACRL"},
     "InvaliddeltaCRLIndicatorNoBaseTest1EE",
     3},
    {"4.15.2", {"deltaCRLCA1Cert"}, {"deltaCRLCA1CRL", "deltaCRLCA1deltaCRL"}, "ValiddeltaCRLTest2EE", 0},
    {"4.15.3", {"deltaCRLCA1Cert"}, {"deltaCRLCA1CRL", "deltaCRLCA1deltaCRL"}, "InvaliddeltaCRLTest3EE", 23},
    {"4.15.4", {"deltaCRLCA1Cert"}, {"deltaCRLCA1CRL", "deltaCRLCA1deltaCRL"}, "InvaliddeltaCRLTest4EE", 23},
    // The suite takes 4.15.5 and 4.15.7 as valid: a delta CRL lists the serial with reason removeFromCRL,
    // lifting a hold of the complete CRL in the first. A listed serial is revoked here whatever its reason.
    {"4.15.5", {"deltaCRLCA1Cert"}, {"deltaCRLCA1CRL", "deltaCRLCA1deltaCRL"}, "ValiddeltaCRLTest5EE", 23},
    {"4.15.6", {"deltaCRLCA1Cert"}, {"deltaCRLCA1CRL", "deltaCRLCA1deltaCRL"}, "InvaliddeltaCRLTest6EE", 23},
    {"4.15.7", {"deltaCRLCA1Cert"}, {"deltaCRLCA1CRL", "deltaCRLCA1deltaCRL"}, "ValiddeltaCRLTest7EE", 23},
    {"4.15.8", {"deltaCRLCA2Cert"}, {"deltaCRLCA2CRL", "deltaCRLCA2deltaCRL"}, "ValiddeltaCRLTest8EE", 0},
    {"4.15.9", {"deltaCRLCA2Cert"}, {"deltaCRLCA2CRL", "deltaCRLCA2deltaCRL"}, "InvaliddeltaCRLTest9EE", 23},
    {"4.15.10",
     {"deltaCRLCA3Cert"},
     {"deltaCRLCA3CRL", "deltaCRLCA3deltaCRL"},
     "InvaliddeltaCRLTest10EE",
     12},

    {"4.16.1", {}, {}, "ValidUnknownNotCriticalCertificateExtensionTest1EE", 0},
    {"4.16.2", {}, {}, "InvalidUnknownCriticalCertificateExtensionTest2EE", 25},
};

// Puts the findings into one line for a failure message, code first and depth after it: a finding
// of code 7 at depth 1 becomes " 7@1". No findings give an empty string.
std::string listed(const std::vector<Found>& found) {
  std::string text;
  for (const auto& [depth, code] : found) text += " " + std::to_string(code) + "@" + std::to_string(depth);
  return text;
}

// Runs the whole table against one anchor store. The row's authorities and CRLs are passed beside
// the store as lists, so the store is given nothing but the root and its CRL. Expectations are not
// fatal here, so one wrong row does not keep the later ones from being checked.
TEST(VerifyPkits, GivesEachTestItsVerdict) {
  const std::string directory = pkits_directory();
  const auto certificate = [&](const char* name) {
    return cert_of(file_bytes(directory + "certs/" + name + ".crt"));
  };
  const auto crl = [&](const char* name) { return crl_of(file_bytes(directory + "crls/" + name + ".crl")); };

  TwoListStore anchor;
  const Owned<CERT> root = certificate("TrustAnchorRootCertificate");
  const Owned<CRL> root_crl = crl("TrustAnchorRootCRL");
  anchor.trust(*root);
  // The root's CRL covers the certificates that the root issued. No row lists it, and for a row
  // without authorities, such as 4.16.1, it is the only CRL there is.
  anchor.trust(*root_crl);
  // A fixed moment keeps the outcomes independent of the day the test runs. The rows about
  // validity periods and nextUpdate hold relative to this date, so moving it can change their
  // verdicts.
  const tm at = utc(2020, 1, 1);

  for (const PkitsTest& test : suite) {
    // All rows share the same assertions, so the section number is what tells in a failure message
    // which row it came from.
    SCOPED_TRACE(test.number);
    std::vector<Owned<CERT>> certificates;
    // Parsed anew for each row although many name the same file, because a verification records
    // its results on the `CERT` objects and those of one row must not show up in the next.
    for (const char* name : test.certificates) certificates.push_back(certificate(name));
    std::vector<Owned<CRL>> crls;
    for (const char* name : test.crls) crls.push_back(crl(name));
    // The vectors are moved into the lists and must not be used after this; the length check below
    // counts the names in `test` instead.
    const Owned<Stack<CERT>> untrusted = list_of(std::move(certificates));
    const Owned<Stack<CRL>> lists = list_of(std::move(crls));

    const Owned<CERT> end = certificate(test.end);
    // The row's CRLs go in as the fourth argument. The zero after them is the ignore mask, so no
    // finding is masked out.
    const int valid = _CERT_verify(end.get(), anchor.store.get(), untrusted.get(), lists.get(), 0, &at);
    const std::vector<Found> found = found_on_path(*end);
    // Checked for both outcomes: a rejection is told by the return value and the findings, and it
    // too must leave no errors behind.
    EXPECT_EQ(take_errors(), Errors{});
    if (test.rejected_with == 0) {
      EXPECT_EQ(valid, 1) << listed(found);
      EXPECT_EQ(found, std::vector<Found>{});
      // The whole path hangs on the end certificate, up to the anchor.
      const std::vector<const CERT*> path = path_of(*end);
      // The two added are the end certificate and the anchor. With its four authorities 4.6.13
      // gives a path of 6, and 4.8.15 with none gives 2.
      EXPECT_EQ(path.size(), test.certificates.size() + 2);
      // Compares the pointers and not the contents, so the path must end in the very certificate
      // object that was put into the store.
      EXPECT_EQ(path.back()->certificate.get(), root->certificate.get());
      EXPECT_TRUE(std::ranges::all_of(path, [](const CERT* link) { return link->validity == 1; }));
    } else {
      EXPECT_EQ(valid, 0);
      // The expected finding has to be among those recorded, but others may stand beside it.
      // Looking for the pair of depth and code keeps a row from passing when the path is rejected
      // for another reason or on another certificate: 4.1.2 needs code 7 at depth 1, and the same
      // code at depth 0 would fail it.
      EXPECT_NE(std::ranges::find(found, Found{test.at_depth, test.rejected_with}), found.end())
          << listed(found);
    }
  }
}

}  // namespace
}  // namespace tarnwell
