/*
 * Checks the DER of a CMC registration attribute, a SEQUENCE of one of two types and one OCTET
 * STRING. Expected encodings are put together as hex, what set stores is compared with them
 * through get, and read is given the same bytes back. Refusals are told apart by the entries in
 * the error queue, which take_errors hands over and empties, so each comparison covers the calls
 * since the one before.
 */
#include "messages/cmc/registration_attribute.h"

#include <gtest/gtest.h>

#include "pki/crmf/crmf_samples.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

// The two types under the private arc 1.3.6.1.4.1.32473, at .2.1.1 and .2.1.2, as openssl asn1parse
// -genstr spells them.
const std::string request_type = "060b2b0601040181fd59020101";
const std::string response_type = "060b2b0601040181fd59020102";

std::string written(const CMP_ATTRIBUTE* attribute) {
  const Owned<BUFFER> der{CMP_ATTRIBUTE_get(attribute)};
  // A null result becomes an empty string, so an attribute that cannot be encoded compares as "".
  return der ? to_hex(der->bytes()) : "";
}

Owned<CMP_ATTRIBUTE> read_attribute(const std::string& hex) {
  const Bytes der = from_hex(hex);
  return Owned<CMP_ATTRIBUTE>{CMP_ATTRIBUTE_read(der.data(), std::ssize(der))};
}

TEST(CmcRegistrationAttribute, IsAnAttributeTypeAndValueOfOctets) {
  const Owned<CMP_ATTRIBUTE> attribute{CMP_ATTRIBUTE_new()};
  EXPECT_EQ(attribute->nid, Nid::undef);
  // Length 0 takes the string up to its terminator, so the value is the four bytes of "user".
  ASSERT_EQ(CMP_ATTRIBUTE_set(attribute.get(), Nid::user_registration_request, "user", 0), 1);
  EXPECT_EQ(written(attribute.get()), sequence(request_type + tlv("04", text("user"))));
  // A length counts bytes, zero bytes among them.
  ASSERT_EQ(CMP_ATTRIBUTE_set(attribute.get(), Nid::user_registration_response, "a\0b", 3), 1);
  EXPECT_EQ(written(attribute.get()), sequence(response_type + "0403610062"));

  const Owned<CMP_ATTRIBUTE> read = read_attribute(sequence(response_type + "0403610062"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->nid, Nid::user_registration_response);
  EXPECT_EQ(to_hex(read->value->bytes()), "610062");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CmcRegistrationAttribute, RefusesOtherTypesAndValues) {
  const Owned<CMP_ATTRIBUTE> attribute{CMP_ATTRIBUTE_new()};
  EXPECT_EQ(written(attribute.get()), "");  // Nothing set.
  EXPECT_EQ(CMP_ATTRIBUTE_set(attribute.get(), Nid::cmc_reg_info, "user", 0), 0);
  EXPECT_EQ(CMP_ATTRIBUTE_set(attribute.get(), Nid::user_registration_request, nullptr, 4), 0);
  EXPECT_EQ(CMP_ATTRIBUTE_set(nullptr, Nid::user_registration_request, "user", 0), 0);
  EXPECT_EQ(take_errors(),
            (Errors{{66, 317, 12}, {66, 317, 66}, {66, 316, 12}, {66, 316, 12}, {66, 316, 12}}));

  // The cut keeps 20 hex digits, 10 of the message's 17 bytes, and so ends inside the type.
  const std::pair<const char*, std::string> cases[] = {
      {"another type", sequence("0603550403" + tlv("04", text("user")))},
      {"a UTF8String value", sequence(request_type + tlv("0c", text("user")))},
      {"a constructed OCTET STRING", sequence(request_type + tlv("24", tlv("04", text("user"))))},
      {"a second value", sequence(request_type + "0400"
                                                 "0400")},
      {"no value", sequence(request_type)},
      {"bytes after it", sequence(request_type + "0400") + "00"},
      {"a cut", sequence(request_type + "0400").substr(0, 20)},
  };
  for (const auto& [name, der] : cases) {
    EXPECT_FALSE(read_attribute(der)) << name;
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty()) << name;
    // Just the last entry is compared, since a case may leave others before it. The ASSERT above
    // keeps back() from being called on an empty list.
    EXPECT_EQ(errors.back(), (std::array<int, 3>{66, 318, 66})) << name;
  }
  // Null input gives null and leaves no entry, unlike the null arguments of set above.
  EXPECT_EQ(CMP_ATTRIBUTE_read(nullptr, 4), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
  CMP_ATTRIBUTE_free(nullptr);
}

}  // namespace
}  // namespace tarnwell
