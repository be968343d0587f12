/*
 * Checks basic constraints, the private key usage period and extended key usage. Each test builds
 * a value with the library's setters, compares its DER with bytes from openssl or with fixed ones,
 * and compares the shown text with the expected lines. Several setter calls often work on one
 * value, so later expectations depend on the earlier calls. take_errors empties the queue it
 * returns, so a check sees the errors queued since the one before.
 */
#include "pki/extensions/usage.h"

#include <gtest/gtest.h>

#include "pki/extensions/extension_text.h"
#include "pki/extensions/fixtures.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/dates.h"
#include "support/errors.h"

namespace tarnwell {

namespace {

TEST(BasicConstraints, EqualWhatOpensslBuildsAndShows) {
  // A ca of 255 counts as true just like 1, and a path length of -1 means none. In the last row
  // the 3 is dropped because ca is zero: the DER equals openssl's for a bare CA:FALSE.
  const std::tuple<int, int, const char*, const char*> cases[] = {
      {1, -1, "critical, CA:TRUE", "CA:TRUE"},
      {1, 0, "CA:TRUE, pathlen:0", "CA:TRUE, pathlen:0"},
      {255, 7, "CA:TRUE, pathlen:7", "CA:TRUE, pathlen:7"},
      {0, 3, "CA:FALSE", "CA:FALSE"},
  };
  for (const auto& [ca, path_length, openssl_line, line] : cases) {
    const std::string certificate = certificate_by_openssl(std::string{"basicConstraints = "} + openssl_line);
    const Bytes reference = certificate_extension(certificate, "2.5.29.19");
    const Owned<BASIC_CONSTRAINTS> value{::BASIC_CONSTRAINTS_new()};
    ASSERT_EQ(BASIC_CONSTRAINTS_set(value.get(), ca, path_length), 1);
    // Criticality lies outside the extension's value, so the critical row compares with the same
    // bytes as a plain CA:TRUE would.
    EXPECT_EQ(written(Nid::basic_constraints, value.get()), to_hex(reference)) << openssl_line;
    EXPECT_EQ(shown(Nid::basic_constraints, reference), blanks(16) + line);
    EXPECT_NE(openssl_text(certificate).find(blanks(16) + line + '\n'), std::string::npos) << line;
  }
}

TEST(BasicConstraints, ANonCaKeepsItsPathLengthAndACaWithoutOneLosesIt) {
  const Owned<BASIC_CONSTRAINTS> value{::BASIC_CONSTRAINTS_new()};
  ASSERT_EQ(BASIC_CONSTRAINTS_set(value.get(), 1, 3), 1);
  // With ca zero the setter leaves the stored path length alone, so the 3 survives. The DER holds
  // 02 01 03 and no cA, since DER omits a field that equals its default, FALSE.
  ASSERT_EQ(BASIC_CONSTRAINTS_set(value.get(), 0, -1), 1);
  EXPECT_EQ(written(Nid::basic_constraints, value.get()), "3003020103");
  EXPECT_EQ(shown(Nid::basic_constraints, value.get(), 0), "CA:FALSE, pathlen:3");
  // For a CA, -1 removes the stored length: what remains is 01 01 ff, the cA of TRUE.
  ASSERT_EQ(BASIC_CONSTRAINTS_set(value.get(), 1, -1), 1);
  EXPECT_EQ(written(Nid::basic_constraints, value.get()), "30030101ff");

  // A path length of 2^80 shows the same in every build.
  const Owned<BASIC_CONSTRAINTS> read =
      decoded(::d2i_BASIC_CONSTRAINTS, "30100101ff020b0100000000000000000000");
  ASSERT_TRUE(read);
  EXPECT_EQ(shown(Nid::basic_constraints, read.get(), 0), "CA:TRUE, pathlen:1208925819614629174706176");

  EXPECT_EQ(BASIC_CONSTRAINTS_set(nullptr, 1, 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 141, 11}}));
}

TEST(PrivateKeyUsagePeriod, TakesEitherTimeButNeverAnEmptyOrBackwardPeriod) {
  const tm before = utc(2020, 1, 1, 0, 0, 0);
  const tm after = utc(2021, 2, 3, 4, 5, 6);
  const Owned<PKEY_USAGE_PERIOD> period{::PKEY_USAGE_PERIOD_new()};
  EXPECT_EQ(PKEY_USAGE_PERIOD_set(period.get(), &before, &before), 0);
  EXPECT_EQ(PKEY_USAGE_PERIOD_set(period.get(), &after, &before), 0);
  EXPECT_EQ(PKEY_USAGE_PERIOD_set(period.get(), nullptr, nullptr), 0);
  EXPECT_EQ(PKEY_USAGE_PERIOD_set(nullptr, &before, &after), 0);
  // After the refusals the period is still empty. Two equal times are refused like a backward
  // pair.
  EXPECT_EQ(written(Nid::private_key_usage_period, period.get()),
            der_by_openssl("SEQUENCE:period", "[period]"));

  // RFC 3280, 4.2.1.4: [0] and [1] IMPLICIT GeneralizedTime.
  const std::string not_before = "not_before = IMP:0,GENTIME:20200101000000Z\n";
  const std::string not_after = "not_after = IMP:1,GENTIME:20210203040506Z\n";
  const std::string after_only = der_by_openssl("SEQUENCE:period", "[period]\n" + not_after);
  ASSERT_EQ(PKEY_USAGE_PERIOD_set(period.get(), nullptr, &after), 1);
  EXPECT_EQ(written(Nid::private_key_usage_period, period.get()), after_only);
  // A null time leaves the stored one as it is: the end from the call before stays, and the DER
  // now has both.
  ASSERT_EQ(PKEY_USAGE_PERIOD_set(period.get(), &before, nullptr), 1);
  const std::string both = der_by_openssl("SEQUENCE:period", "[period]\n" + not_before + not_after);
  EXPECT_EQ(written(Nid::private_key_usage_period, period.get()), both);
  EXPECT_TRUE(take_errors().empty());

  const std::string certificate = certificate_by_openssl("2.5.29.16 = DER:" + both);
  const std::string line = shown(Nid::private_key_usage_period, from_hex(both));
  EXPECT_EQ(line, blanks(16) + "Not Before: Jan  1 00:00:00 2020 GMT, Not After: Feb  3 04:05:06 2021 GMT");
  EXPECT_NE(openssl_text(certificate).find(line + '\n'), std::string::npos);
  EXPECT_EQ(shown(Nid::private_key_usage_period, from_hex(after_only), 0),
            "Not After: Feb  3 04:05:06 2021 GMT");
}

TEST(ExtendedKeyUsage, EqualsWhatOpensslBuildsAndShowsAPurposeALine) {
  const std::string certificate =
      certificate_by_openssl("extendedKeyUsage = serverAuth, clientAuth, 1.2.643.2.2.34.6, 1.2.3.4");
  const Bytes reference = certificate_extension(certificate, "2.5.29.37");
  const Owned<EXTENDED_KEY_USAGE> purposes{allocated(sk_ASN1_OBJECT_new_null())};
  // A purpose may be given by short name, long name or dotted number; the list keeps the order of
  // the calls, which the DER must match.
  for (const char* text : {"serverAuth", "TLS Web Client Authentication", "1.2.643.2.2.34.6", "1.2.3.4"}) {
    ASSERT_EQ(EXTENDED_KEY_USAGE_add(purposes.get(), text), 1) << text;
  }
  EXPECT_EQ(written(Nid::extended_key_usage, purposes.get()), to_hex(reference));

  const std::string lines = shown(Nid::extended_key_usage, reference);
  EXPECT_EQ(lines, blanks(16) + "TLS Web Server Authentication\n" + blanks(16) +
                       "TLS Web Client Authentication\n" + blanks(16) + "1.2.643.2.2.34.6\n" + blanks(16) +
                       "1.2.3.4");
  // openssl writes them on one line.
  EXPECT_NE(
      openssl_text(certificate)
          .find("TLS Web Server Authentication, TLS Web Client Authentication, 1.2.643.2.2.34.6, 1.2.3.4\n"),
      std::string::npos);

  EXPECT_EQ(EXTENDED_KEY_USAGE_add(purposes.get(), "serverAuthority"), 0);
  // An unknown name leaves two errors, a null argument one, and none of the three calls alters the
  // list of four.
  EXPECT_EQ(take_errors(), (Errors{{34, 126, 121}, {34, 110, 121}}));
  EXPECT_EQ(EXTENDED_KEY_USAGE_add(purposes.get(), nullptr), 0);
  EXPECT_EQ(EXTENDED_KEY_USAGE_add(nullptr, "serverAuth"), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 110, 121}, {34, 110, 121}}));
  EXPECT_EQ(sk_ASN1_OBJECT_num(purposes.get()), 4);
}

}  // namespace
}  // namespace tarnwell
