/*
 * Checks the text shown for the Strong Extranet ID extension. Two tests have openssl issue a
 * certificate and look for the shown lines in openssl's own dump of it; the third passes DER
 * straight to the printing function and compares the result with fixed text.
 */
#include "pki/extensions/sxnet.h"

#include <gtest/gtest.h>

#include "pki/extensions/extension_text.h"
#include "pki/extensions/fixtures.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"

namespace tarnwell {
namespace {

TEST(StrongExtranetId, ShowsAsOpensslShowsIt) {
  const std::string certificate = certificate_by_openssl("SXNetID = 1:user1, 258:Tarnwell");
  const Bytes value = certificate_extension(certificate, "1.3.101.1.4.1");
  ASSERT_FALSE(value.empty());
  const std::string text = shown(Nid::strong_extranet_id, value);
  // The version counts from zero in the DER: the decimal is the stored number plus one, the
  // hexadecimal the stored number itself, so 0 shows as 1 (0x0).
  EXPECT_EQ(text, blanks(16) + "Version: 1 (0x0)\n" + blanks(16) + "Zone: 1, User: user1\n" + blanks(16) +
                      "Zone: 258, User: Tarnwell");
  EXPECT_NE(openssl_text(certificate).find(text + '\n'), std::string::npos);
}

TEST(StrongExtranetId, ShowsTheVersionInUpperCaseHexAsOpensslDoes) {
  // Version 10 and zone 1, user "u", given as DER because openssl's configuration always writes version 0.
  const std::string value = sequence("02010a" + sequence(sequence("020101" + tlv("04", "75"))));
  const std::string certificate = certificate_by_openssl("1.3.101.1.4.1 = DER:" + value);
  const std::string text = shown(Nid::strong_extranet_id, from_hex(value));
  EXPECT_EQ(text, blanks(16) + "Version: 11 (0xA)\n" + blanks(16) + "Zone: 1, User: u");
  EXPECT_NE(openssl_text(certificate).find(text + '\n'), std::string::npos) << openssl_text(certificate);
}

TEST(StrongExtranetId, ShowsNumbersOfAnySizeTheSameInEveryBuild) {
  // Version 2^64 and zone -1, which "%ld" would show differently in 32-bit and 64-bit builds.
  const std::string id = sequence("0201ff" + tlv("04", "41"));
  // Nine content octets, 01 and eight zeros, make 2^64; the decimal shown is one more and ends in
  // 617.
  const std::string der = sequence("0209010000000000000000" + sequence(id));
  EXPECT_EQ(shown(Nid::strong_extranet_id, from_hex(der), 0),
            "Version: 18446744073709551617 (0x10000000000000000)\nZone: -1, User: A");
}

}  // namespace
}  // namespace tarnwell
