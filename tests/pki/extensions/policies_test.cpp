/*
 * Checks that certificate policies are built, read and printed as the openssl command does it. A
 * policy is made from its identifier, gets its qualifiers, and is then pushed to a list that takes
 * it over, so the qualifiers have to be added before the push. Texts go into the builders in
 * CP1251, and the type passed beside them decides how they are stored. The smaller tests look
 * inside a single policy to check how notice numbers are parsed, when a notice reference is made
 * and what is refused.
 */
#include "pki/extensions/policies.h"

#include <gtest/gtest.h>

#include <sstream>

#include "frame/asn1/numbers.h"
#include "frame/asn1/string.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/symset.h"

namespace tarnwell {

// Tells Owned how to release a list. The pushed policies have no other owner, so the tests count
// on this function to free them too.
TARNWELL_OWNED(CERTIFICATEPOLICIES, CERT_POLICIES_free);

namespace {

// "Привет" in CP1251.
constexpr char greeting[] = "\xcf\xf0\xe8\xe2\xe5\xf2";

// The identifier may be dotted or a known name such as anyPolicy. The check inside does not end
// the calling test, which goes on with the policy as it is.
Owned<POLICYINFO> policy(const char* oid) {
  Owned<POLICYINFO> made{::POLICYINFO_new()};
  EXPECT_EQ(POLICYINFO_set_oid(made.get(), oid), 1) << oid;
  return made;
}

void push(CERTIFICATEPOLICIES* policies, Owned<POLICYINFO> made) {
  // The raw pointer is needed because the push takes its address and sets it to null once the list
  // owns the policy. Without the release, both the list and `made` would free it.
  POLICYINFO* pushed = made.release();
  ASSERT_EQ(POLICYINFO_push(policies, &pushed), 1);
  EXPECT_EQ(pushed, nullptr);
}

/// The notice of the policy's only qualifier.
const USERNOTICE& notice_of(const POLICYINFO& made) {
  // The reference points into the policy and lives no longer than it. The qualifier must be a user
  // notice, because `d` is a union and its other members share the same storage.
  EXPECT_EQ(sk_POLICYQUALINFO_num(made.qualifiers), 1);
  return *sk_POLICYQUALINFO_value(made.qualifiers, 0)->d.usernotice;
}

/// "1,2,3".
std::string numbers_of(const USERNOTICE& notice) {
  std::string numbers;
  // The notice must have a reference; one made without an organization or without numbers has none
  // to follow.
  const STACK_OF(ASN1_INTEGER)* read = notice.noticeref->noticenos;
  for (int i = 0; i < sk_ASN1_INTEGER_num(read); ++i) {
    // Comparing decimal text leaves room for numbers that fit no built-in integer type.
    numbers += (i > 0 ? "," : "") + integer_text(sk_ASN1_INTEGER_value(read, i), IntegerForm::decimal);
  }
  return numbers;
}

/// The lines of the text without the blanks before them.
std::vector<std::string> trimmed_lines(const std::string& text) {
  // Turns "      CPS: x" into "CPS: x". Each line needs a character other than a blank, since
  // substr throws when the search finds none.
  std::vector<std::string> lines;
  std::istringstream stream{text};
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line.substr(line.find_first_not_of(' ')));
  return lines;
}

TEST(CertificatePolicies, EqualWhatOpensslBuildsFromTheSameInputs) {
  const Owned<CERTIFICATEPOLICIES> policies{CERT_POLICIES_new()};
  push(policies.get(), policy("1.2.3.4"));
  Owned<POLICYINFO> qualified = policy("1.3.6.1.4.1.5.6");
  EXPECT_EQ(POLICYINFO_add_cps(qualified.get(), "http://example.com/cps"), 1);
  // IA5String for the organization matches `ia5org` in the configuration below, which makes
  // openssl choose that type; another type would change the tag and the comparison would fail.
  EXPECT_EQ(POLICYINFO_add_unotice(qualified.get(), "Organisation Name", V_ASN1_IA5STRING, "1, 2, 3, 4",
                                   greeting, V_ASN1_UTF8STRING),
            1);
  push(policies.get(), std::move(qualified));
  // The configuration writes this one as 2.5.29.32.0, so the name and the dotted form must give
  // the same identifier.
  push(policies.get(), policy("anyPolicy"));

  const Bytes peer = certificate_extension_by_openssl(
      "2.5.29.32", "certificatePolicies = ia5org, 1.2.3.4, @qualified, 2.5.29.32.0",
      "[qualified]\npolicyIdentifier = 1.3.6.1.4.1.5.6\nCPS.1 = http://example.com/cps\n"
      "userNotice.1 = @notice\n[notice]\norganization = Organisation Name\nnoticeNumbers = 1, 2, 3, 4\n"
      "explicitText = \"UTF8:Привет\"");
  // The greeting enters as six CP1251 octets here and as UTF-8 in the configuration. Both must end
  // up as the same UTF8String of twelve octets.
  EXPECT_EQ(encoded(::i2d_CERTIFICATEPOLICIES, policies.get()), to_hex(peer));
}

TEST(CertificatePolicies, ReadNoticeNumbersUpToTheEndOfTheTextOrAStrangeCharacter) {
  // The character that ends a run of digits goes with it; the zero that ends the text must not, nor what
  // lies beyond it.
  constexpr char past_the_end[] = "5\0"
                                  "9";
  // In "\t4,,5 x6" the tab and the second comma are skipped, the blank after 5 ends that number,
  // and x stops the reading before 6. In "x1" the reading stops at once, leaving an empty list.
  // The last number is 2 to the power of 64, one more than 64 bits can hold.
  const std::pair<const char*, const char*> cases[] = {
      {"1, 2,3", "1,2,3"},  {"7;8", "7,8"},      {"x1", ""},
      {"\t4,,5 x6", "4,5"}, {past_the_end, "5"}, {"18446744073709551616", "18446744073709551616"},
  };
  for (const auto& [text, numbers] : cases) {
    // A new policy for each case, because notice_of expects exactly one qualifier.
    const Owned<POLICYINFO> made = policy("1.2.3.4");
    ASSERT_EQ(POLICYINFO_add_unotice(made.get(), "Org", V_ASN1_UTF8STRING, text, nullptr, 0), 1) << text;
    const USERNOTICE& notice = notice_of(*made);
    EXPECT_EQ(numbers_of(notice), numbers) << text;
    EXPECT_EQ(notice.exptext, nullptr);
  }
}

TEST(CertificatePolicies, MakeANoticeReferenceOnlyFromOrganizationAndNumbers) {
  // Longer than the 200 characters that RFC 5280 allows for an explicit text; the builder is
  // expected to cut the text there rather than refuse it.
  const std::string long_text(250, 'a');
  const Owned<POLICYINFO> made = policy("1.2.3.4");
  ASSERT_EQ(POLICYINFO_add_unotice(made.get(), "Org", V_ASN1_UTF8STRING, nullptr, long_text.c_str(),
                                   V_ASN1_VISIBLESTRING),
            1);
  const USERNOTICE& notice = notice_of(*made);
  // The call succeeds although it was given an organization: without numbers the reference is left
  // out and only the text is kept.
  EXPECT_EQ(notice.noticeref, nullptr);
  EXPECT_EQ(to_hex(bytes_of(*notice.exptext)), to_hex(bytes_of(long_text.substr(0, 200))));
  EXPECT_EQ(notice.exptext->type, V_ASN1_VISIBLESTRING);

  // The code points of "Привет", two octets each, big-endian.
  const Owned<POLICYINFO> bmp = policy("1.2.3.4");
  ASSERT_EQ(POLICYINFO_add_unotice(bmp.get(), nullptr, 0, nullptr, greeting, V_ASN1_BMPSTRING), 1);
  EXPECT_EQ(to_hex(bytes_of(*notice_of(*bmp).exptext)), "041f04400438043204350442");
}

TEST(CertificatePolicies, RefuseWhatTheyCannotBuild) {
  POLICYINFO* none = nullptr;
  const Owned<POLICYINFO> made{::POLICYINFO_new()};
  const Owned<CERTIFICATEPOLICIES> policies{CERT_POLICIES_new()};
  // The calls run while the array is being filled, in the order written, so all the errors are
  // already queued when the results are checked.
  const std::pair<int, const char*> cases[] = {
      {POLICYINFO_set_oid(made.get(), "no such policy"), "unknown policy"},
      {POLICYINFO_set_oid(nullptr, "1.2.3"), "no policy"},
      {POLICYINFO_add_cps(made.get(), nullptr), "no address"},
      // PrintableString is no DisplayText: no reader would take the notice.
      {POLICYINFO_add_unotice(made.get(), "Org", V_ASN1_PRINTABLESTRING, "1", nullptr, 0),
       "organization type"},
      {POLICYINFO_add_unotice(made.get(), nullptr, 0, nullptr, "text", V_ASN1_OCTET_STRING), "text type"},
      {POLICYINFO_push(policies.get(), &none), "nothing to push"},
      {POLICYINFO_push(nullptr, &none), "nowhere to push"},
  };
  for (const auto& [result, what] : cases) EXPECT_EQ(result, 0) << what;
  // One error for each refused call, all alike: seven cases give seven equal entries.
  EXPECT_EQ(take_errors(), Errors(std::size(cases), {34, 110, 121}));
  // A refused qualifier leaves no trace, not even an empty list, so the policy is as it was before
  // the call.
  EXPECT_EQ(made->qualifiers, nullptr);
  EXPECT_EQ(sk_POLICYINFO_num(policies.get()), 0);
}

TEST(CertificatePolicies, PrintAsOpensslPrintsThem) {
  // The second notice has a single number, because the printer writes "Number" for one and
  // "Numbers" for several.
  const std::string certificate = certificate_by_openssl(
      "certificatePolicies = ia5org, 1.2.3.4, @qualified",
      "[qualified]\npolicyIdentifier = 1.3.6.1.4.1.5.6\nCPS.1 = http://example.com/cps\n"
      "userNotice.1 = @notice\nuserNotice.2 = @single\n[notice]\norganization = Organisation Name\n"
      "noticeNumbers = 1, 2, 3, 4\nexplicitText = Explicit Text Here\n"
      "[single]\norganization = Org\nnoticeNumbers = 7\n");
  // The value comes from the same certificate that openssl prints below, so both texts describe
  // the same octets.
  const Bytes value = certificate_extension(certificate, "2.5.29.32");
  const Owned<CERTIFICATEPOLICIES> policies = decoded(::d2i_CERTIFICATEPOLICIES, to_hex(value));
  ASSERT_TRUE(policies);

  const std::string printed = printed_by(i2r_certpol, policies.get(), 4);
  // With an indent of 4, policies stand at column 4, qualifiers at 6 and the contents of a notice
  // at 8.
  EXPECT_EQ(printed, "    Policy: 1.2.3.4\n"
                     "    Policy: 1.3.6.1.4.1.5.6\n"
                     "      CPS: http://example.com/cps\n"
                     "      User Notice:\n"
                     "        Organization: Organisation Name\n"
                     "        Numbers: 1, 2, 3, 4\n"
                     "        Explicit Text: Explicit Text Here\n"
                     "      User Notice:\n"
                     "        Organization: Org\n"
                     "        Number: 7\n");
  const std::string peer = output_of("openssl x509 -inform DER -noout -ext certificatePolicies", certificate);
  for (const std::string& line : trimmed_lines(printed)) {
    EXPECT_NE(peer.find("  " + line + "\n"), std::string::npos) << line;
  }
}

TEST(CertificatePolicies, PrintTextsInTheOutputCharacterSet) {
  const Owned<CERTIFICATEPOLICIES> policies{CERT_POLICIES_new()};
  Owned<POLICYINFO> made = policy("anyPolicy");
  ASSERT_EQ(POLICYINFO_add_unotice(made.get(), nullptr, 0, nullptr, greeting, V_ASN1_UTF8STRING), 1);
  push(policies.get(), std::move(made));

  const SymsetScope utf8{SYMSET_ANSI, SYMSET_UTF8};
  EXPECT_EQ(printed_by(i2r_certpol, policies.get(), 0), "Policy: Any Policy\n"
                                                        "  User Notice:\n"
                                                        "    Explicit Text: Привет\n");
}

}  // namespace
}  // namespace tarnwell
