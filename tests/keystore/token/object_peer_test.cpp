/*
 * Drives the PKCS11_OBJECT calls against SoftHSM, a PKCS #11 module in software. A test has to
 * make its SoftHsm first, since logged_in and the command-line tool both work on the token that it
 * sets up. Objects go both ways: a key pair from the tool is found and destroyed through the
 * library, and data stored by the library is read back by the tool.
 */
#include "keystore/token/object.h"

#include <gtest/gtest.h>

#include "keystore/token/login.h"
#include "keystore/token/search.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"
#include "support/errors.h"
#include "support/softhsm.h"

namespace tarnwell {
namespace {

Owned<PKCS11_OBJECT> logged_in() {
  Owned<PKCS11_OBJECT> object = open_token(SoftHsm::path);
  EXPECT_TRUE(PKCS11_OBJECT_login(object.get(), 0));
  return object;
}

TEST(SoftHsmSession, LogsInAndAnswersAboutItself) {
  SoftHsm token;
  const Owned<PKCS11_OBJECT> object = open_token(SoftHsm::path);
  token.pin = "wrong";
  EXPECT_FALSE(PKCS11_OBJECT_login(object.get(), 0));
  EXPECT_EQ(ERR_get_last_token_error(), 0xA0U);

  token.pin = SoftHsm::user_pin;
  // This login goes through a second object that is destroyed at once. The first, whose own login
  // failed, must then need no PIN.
  logged_in();
  EXPECT_FALSE(PKCS11_OBJECT_pin_required(object.get()));
  EXPECT_EQ(PKCS11_OBJECT_find_mechanism(object.get(), CKM_RSA_PKCS), Found::yes);
  EXPECT_EQ(PKCS11_OBJECT_find_mechanism(object.get(), CKM_GOSTR3410), Found::no);

  Bytes random(32);
  EXPECT_TRUE(PKCS11_OBJECT_generate_random(object.get(), random.data(), 32));
  EXPECT_NE(random, Bytes(32));
}

TEST(SoftHsmSession, SharesObjectsWithAnotherProgram) {
  const SoftHsm token;
  token.tool("--keypairgen --key-type EC:prime256v1 --id 0a1b --label theirs");
  {
    const Owned<PKCS11_OBJECT> object = logged_in();
    ASSERT_EQ(PKCS11_OBJECT_private_key_find(object.get(), "0a1b", "theirs"), Found::yes);
    EXPECT_EQ(number_in(read_attribute(*object, CKA_KEY_TYPE).get()), CKK_EC);
    EXPECT_TRUE(PKCS11_OBJECT_key_pair_destroy(object.get(), "0a1b"));

    const Owned<PKCS11_ATTRIBUTES> data{PKCS11_ATTRIBUTES_pse_object()};
    EXPECT_TRUE(
        PKCS11_OBJECT_create(object.get(), &data->set_text(CKA_LABEL, "new").set_text(CKA_VALUE, "content")));
    // Works on the object that the create call has just made, so the tool finds the content under
    // ours.
    EXPECT_TRUE(PKCS11_OBJECT_set_attribute(object.get(), &PKCS11_ATTRIBUTES{}.set_text(CKA_LABEL, "ours")));
  }
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(token.tool("--read-object --type data --application-label 'Korvel software' --label ours"),
            "content");
  EXPECT_EQ(token.tool("--list-objects").find("theirs"), std::string::npos);
}

}  // namespace
}  // namespace tarnwell
