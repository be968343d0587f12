/*
 * Follows a token's module from loading to the library's stop, and checks who initialises and
 * finalises it. The module is loaded on first use and shared by later callers. A stop of the
 * library lets go of it, but a reference still held keeps it initialised. If loading fails
 * halfway, what was done so far is undone, so that a later attempt can succeed.
 */
#include "keystore/token/module.h"

#include "frame/error/texts.h"
#include "frame/start/start.h"
#include "keystore/token/login.h"
#include "support/errors.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

using TokenModule = TokenTest;

Owned<PKCS11_MODULE> get_module() {
  return Owned<PKCS11_MODULE>{PKCS11_MODULE_get_by_name(TokenControl::module_name)};
}

void restart_library() {
  CADB_close();
  CADB_init();
}

TEST_F(TokenModule, IsLoadedOnceAndStaysUntilTheStop) {
  // The reference is released at the end of this statement, so the pointer stays good only because
  // the library keeps the module until it stops.
  const PKCS11_MODULE* module = get_module().get();
  EXPECT_EQ(get_module().get(), module);
  EXPECT_EQ(token->calls("C_Initialize"), 1);
  EXPECT_EQ(PKCS11_MODULE_slot_find(module, TokenControl::slot), 1);
  EXPECT_EQ(PKCS11_MODULE_slot_find(module, 1), -1);

  restart_library();
  EXPECT_FALSE(token->is_initialised());
  EXPECT_TRUE(get_module());
  EXPECT_TRUE(token->is_initialised());
}

TEST_F(TokenModule, OutlivesAStopWhileItIsHeld) {
  Owned<PKCS11_MODULE> from_before = get_module();
  restart_library();
  EXPECT_TRUE(token->is_initialised());

  const Owned<PKCS11_OBJECT> object = open_token(token.path().c_str());
  from_before.reset();
  EXPECT_TRUE(PKCS11_OBJECT_login(object.get(), 0));
}

TEST_F(TokenModule, IsLeftToWhoeverInitialisedIt) {
  ASSERT_EQ(token.functions().C_Initialize(nullptr), CKR_OK);
  EXPECT_TRUE(PKCS11_OBJECT_login(open_token(token.path().c_str()).get(), 0));
  restart_library();
  EXPECT_EQ(token->open_sessions(), 0);
  // C_Finalize succeeds only on a module that is still initialised, so the stop cannot have
  // finalised what the test had initialised itself.
  EXPECT_EQ(token.functions().C_Finalize(nullptr), CKR_OK);
}

TEST_F(TokenModule, LeavesNothingBehindWhenItFailsToLoad) {
  token->fail_call(1, CKR_HOST_MEMORY, "C_Initialize");
  EXPECT_FALSE(get_module());
  EXPECT_EQ(token->calls("C_Finalize"), 0);
  EXPECT_EQ(ERR_get_last_token_error(), 2U);
  EXPECT_EQ(take_errors(), (Errors{{81, 101, 103}}));

  // Here C_Initialize has already succeeded, so the failed load has to finalise the module again,
  // unlike in the case above.
  token->fail_call(2, CKR_DEVICE_ERROR, "C_GetSlotList");
  EXPECT_FALSE(get_module());
  EXPECT_FALSE(token->is_initialised());
  EXPECT_EQ(take_errors(), (Errors{{81, 115, 12}, {81, 101, 103}}));
  EXPECT_TRUE(get_module());
}

TEST_F(TokenModule, NamesTheFileThatIsMissing) {
  EXPECT_EQ(PKCS11_MODULE_get_by_name("missing"), nullptr);
  const ErrorEntry entry = ERR_get_error().value();
  EXPECT_EQ(ERR_error_string(entry.code),
            "error:51065064:PKCS11 routines:PKCS11_MODULE_get_by_name:PKCS11 module not found");
  // The error carries the file name made from the module's name, with the prefix and ending of a
  // shared library.
  EXPECT_STREQ(entry.data.data(), "libmissing.so");
}

}  // namespace
}  // namespace tarnwell
