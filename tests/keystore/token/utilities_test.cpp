/*
 * Runs the token utilities that print, relabel and prepare a token against one holding five
 * objects, which the fixture's constructor stores afresh for each test. The utilities get only the
 * token's path; the tests then judge them by the text on stdout or by the objects, calls and
 * sessions the token reports.
 */
#include "keystore/token/utilities.h"

#include <gtest/gtest.h>

#include "frame/diagnostics/dump.h"
#include "keystore/token/login.h"
#include "support/errors.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

class TokenUtilities : public TokenTest {
 protected:
  TokenUtilities() {
    store(CKO_DATA, "data", {});
    // Marked as not sensitive, so its value missing from the listing cannot be put down to this
    // attribute.
    store(CKO_PRIVATE_KEY, "Private Key", {{CKA_ID, text_value("key")}, {CKA_SENSITIVE, flag_value(false)}});
    store(CKO_PUBLIC_KEY, "", {{CKA_ID, {0x01, 0xAB}}});
    store(CKO_CERTIFICATE, "mine", {{CKA_ID, text_value("me")}, {CKA_CERTIFICATE_CATEGORY, number_value(1)}});
    store(CKO_CERTIFICATE, "root", {{CKA_ID, text_value("ca")}, {CKA_CERTIFICATE_CATEGORY, number_value(2)}});
  }

  void store(CK_OBJECT_CLASS object_class, std::string_view label, TokenObject object) const {
    object.insert({{CKA_CLASS, number_value(object_class)},
                   {CKA_LABEL, text_value(label)},
                   {CKA_VALUE, text_value("xyz")}});
    token->store(object);
  }

  const std::string root = token.path();
};

// googletest allows one stdout capture at a time, so `action` must not call this function itself.
std::string output_during(const auto& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

TEST_F(TokenUtilities, PrintsIdsAndNoValueThatMayBeSecret) {
  const auto printed = [&](int verbose) {
    return output_during([&] { EXPECT_EQ(pkcs11_print_token_objects(root.c_str(), verbose), 1); });
  };
  // Without verbosity only ids appear, and the data object and public key are left out. Category 1
  // lands under users, 2 under authorities.
  EXPECT_EQ(printed(0), "\nPrivate keys:\nkey\n\nUser certificates:\nme\n\nCA certificates:\nca\n\n");

  // The expected dump comes from the dump function itself, so a change of its layout does not
  // break this test.
  const std::string value = '\n' + output_during([] { TARNLIB_dump("value", "xyz", 3); }) + '\n';
  const std::string user = "me;mine;" + value;
  const std::string authority = "ca;root;" + value;
  // The data object and private key show no value. The id 01 AB is printed as hex, an empty label
  // leaves `;;`, and each certificate appears twice: in its own group and among all.
  EXPECT_EQ(printed(1), "\nData objects:\n;data;\n\nPrivate keys:\nkey;Private Key;\n\nPublic keys:\n01ab;;" +
                            value + "\nUser certificates:\n" + user + "\nCA certificates:\n" + authority +
                            "\nAll certificates:\n" + user + authority + '\n');
}

TEST_F(TokenUtilities, ChangesOnlyTheLabelsThatAreNotStandard) {
  EXPECT_EQ(pkcs11_change_objects_label(root.c_str()), 1);
  std::string labels;
  for (const TokenObject& object : token->objects()) labels.append(text_of(object.at(CKA_LABEL))) += ',';
  EXPECT_EQ(labels, "data,Private Key,Public Key,Certificate,Certificate,");
  // Three writes for five objects: "data" and "Private Key" were left alone, not rewritten with
  // the same text.
  EXPECT_EQ(token->calls("C_SetAttributeValue"), 3);
}

TEST_F(TokenUtilities, PreparesATokenThatWasLoggedIn) {
  ASSERT_TRUE(log_in_to(root.c_str()));
  PKCS11_set_default_password_callback(nullptr);
  EXPECT_EQ(pkcs11_prepare_token(root.c_str(), nullptr), 0);
  EXPECT_EQ(pkcs11_prepare_token(root.c_str(), "label"), 0);
  // A null label is reported as 35, even though the callback is missing too; with a label, the
  // missing callback gives 12.
  EXPECT_EQ(take_errors(), (Errors{{81, 177, 35}, {81, 177, 12}}));

  // `copy` returns the number of characters written, at most `size`, and adds no terminator, so
  // the returned length is what counts.
  PKCS11_set_default_password_callback([](char* buffer, int size, int for_officer, void*) {
    return static_cast<int>(
        std::string{for_officer ? TokenControl::officer_pin : "new pin"}.copy(buffer, size));
  });
  // A token label has exactly 32 characters: "short" gains 27 spaces and the forty x's lose eight.
  // The second round prepares a token that the first has already prepared.
  for (const std::string& label : {std::string{"short"}, std::string(40, 'x')}) {
    ASSERT_EQ(pkcs11_prepare_token(root.c_str(), label.c_str()), 1);
    EXPECT_EQ(token->open_sessions(), 0);
    EXPECT_TRUE(token->objects().empty());
    const auto prepared = log_in_to(root.c_str());
    ASSERT_TRUE(prepared);
    EXPECT_EQ(text_of(prepared->token_info.label), (label + std::string(32, ' ')).substr(0, 32));
  }
}

}  // namespace
}  // namespace tarnwell
