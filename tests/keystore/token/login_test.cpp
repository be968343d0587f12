/*
 * Checks when a login asks for the PIN, what it hands to the token and which error each failing
 * step leaves. Most tests log in through a new object each time, so a login that still holds must
 * be kept outside the object that made it. The fixture's callback supplies pin and counts its
 * calls in pin_requests, while the count of C_Login shows whether a PIN reached the token at all.
 * Removing the token ends the login, and the next one has to ask again.
 */
#include "keystore/token/login.h"

#include <thread>

#include "support/errors.h"
#include "support/symset.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

class TokenLogin : public TokenTest {
 protected:
  Owned<PKCS11_OBJECT> session() const { return open_token(token.path().c_str()); }
  // The object lives only until the end of this statement. With fresh set, the PIN is asked for
  // even if the token is logged in.
  int log_in(int fresh = 0) const { return PKCS11_OBJECT_login(session().get(), fresh); }
};

TEST_F(TokenLogin, OutlivesItsSessionUntilTheLogout) {
  EXPECT_TRUE(PKCS11_OBJECT_pin_required(session().get()));
  EXPECT_TRUE(log_in());
  EXPECT_FALSE(PKCS11_OBJECT_pin_required(session().get()));
  EXPECT_TRUE(log_in());
  EXPECT_EQ(pin_requests, 1);

  EXPECT_TRUE(log_in(1));
  EXPECT_EQ(pin_requests, 2);
  EXPECT_EQ(token->open_sessions(), 1);

  EXPECT_TRUE(PKCS11_OBJECT_logout(session().get()));
  // A second logout finds nobody logged in; that counts as success and leaves no token error.
  EXPECT_TRUE(PKCS11_OBJECT_logout(session().get()));
  EXPECT_FALSE(token->is_logged_in());
  EXPECT_EQ(ERR_get_last_token_error(), 0U);
}

TEST_F(TokenLogin, AsksOnceHoweverManyThreadsNeedIt) {
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { EXPECT_TRUE(log_in()); });
  }
  EXPECT_EQ(pin_requests, 1);
  EXPECT_EQ(token->calls("C_Initialize"), 1);
}

TEST_F(TokenLogin, SpendsOneTryOnAWrongPinAndNoneWithoutOne) {
  pin = "wrong pin";
  EXPECT_FALSE(log_in());
  EXPECT_EQ(ERR_get_last_token_error(), 0xA0U);
  EXPECT_EQ(take_errors(), (Errors{{81, 126, 106}}));

  // No callback, one that gives up, and one that claims a byte more than the buffer holds: each
  // must fail before C_Login, so that no try is spent.
  const std::pair<PinCallback, int> cases[] = {{nullptr, 35},
                                               {[](char*, int, int, void*) { return -1; }, 12},
                                               {[](char*, int size, int, void*) { return size + 1; }, 12}};
  for (const auto& [callback, reason] : cases) {
    CADB_set_token_passwd_callback(callback);
    EXPECT_FALSE(log_in());
    EXPECT_EQ(ERR_get_last_token_error(), 0xA0U);
    EXPECT_EQ(take_errors(), (Errors{{81, 126, reason}}));
  }
  // The one call is that of the wrong PIN above.
  EXPECT_EQ(token->calls("C_Login"), 1);
}

TEST_F(TokenLogin, OffersTheRoomThatTheTokenNamesWithinReason) {
  PKCS11_set_default_password_callback([](char* buffer, int size, int, void* offered) {
    *static_cast<int*>(offered) = size;
    // Fills the whole buffer without a terminator, so the login works only if it goes by the
    // returned length.
    std::fill_n(buffer, size, 'x');
    return static_cast<int>(std::string_view{TokenControl::user_pin}.copy(buffer, size));
  });
  // A token that names no length gets room for 16 bytes, a length of 8 is taken as it is, and the
  // huge value for an unknown length is held to 4096.
  for (const auto& [named, room] :
       std::map<CK_ULONG, int>{{0, 16}, {8, 8}, {CK_UNAVAILABLE_INFORMATION, 4096}}) {
    token->set_max_pin_length(named);
    int offered = 0;
    EXPECT_TRUE(PKCS11_OBJECT_login(open_token(token.path().c_str(), &offered).get(), 1));
    EXPECT_EQ(offered, room);
  }
}

TEST_F(TokenLogin, AsksForNoPinWhereTheTokenTakesNone) {
  token->set_flags(0);
  EXPECT_TRUE(log_in());
  EXPECT_EQ(token->calls("C_Login"), 0);

  // On a protected path the token takes the PIN by its own means, so there is a login but no
  // request to the callback.
  token->set_flags(CKF_LOGIN_REQUIRED | CKF_PROTECTED_AUTHENTICATION_PATH);
  EXPECT_TRUE(log_in());
  EXPECT_TRUE(token->is_logged_in());
  EXPECT_EQ(pin_requests, 0);
}

TEST_F(TokenLogin, HandsPinsOverInUtf8) {
  {
    const SymsetScope sets{SYMSET_ANSI, SYMSET_ANSI};
    EXPECT_FALSE(PKCS11_OBJECT_change_pin(session().get(), "wrong pin", "new pin"));
    EXPECT_EQ(take_errors(), (Errors{{81, 181, 12}}));
    EXPECT_TRUE(
        PKCS11_OBJECT_change_pin(session().get(), TokenControl::user_pin, "\xEF\xE0\xF0\xEE\xEB\xFC"));
    pin = "\xEF\xE0\xF0\xEE\xEB\xFC";
    EXPECT_TRUE(log_in());
  }
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  pin = "пароль";
  // The token is still logged in, so only a fresh login puts this PIN to the test. It matches the
  // one set under the other symbol set only if both reach the token as the same bytes.
  EXPECT_TRUE(log_in(1));
}

TEST_F(TokenLogin, StartsOverWhenTheTokenIsBack) {
  const Owned<PKCS11_OBJECT> object = session();
  EXPECT_TRUE(PKCS11_OBJECT_login(object.get(), 0));

  token->remove();
  EXPECT_FALSE(PKCS11_OBJECT_open_session(object.get()));
  EXPECT_EQ(ERR_get_last_token_error(), 0xE0U);
  EXPECT_FALSE(PKCS11_OBJECT_login(object.get(), 0));

  token->insert();
  EXPECT_TRUE(PKCS11_OBJECT_open_session(object.get()));
  EXPECT_TRUE(PKCS11_OBJECT_login(object.get(), 0));
  EXPECT_EQ(pin_requests, 2);
  EXPECT_EQ(ERR_get_last_token_error(), 0U);
  // The list holds the errors of both failures in their order: the session that could not be
  // opened, then the login.
  EXPECT_EQ(take_errors(), (Errors{{81, 125, 107}, {81, 126, 12}}));
}

TEST_F(TokenLogin, NamesTheStepThatFailed) {
  const std::tuple<const char*, int, Errors> cases[] = {{"C_GetTokenInfo", 1, {{81, 125, 108}}},
                                                        {"C_OpenSession", 1, {{81, 125, 109}}},
                                                        {"C_OpenSession", 2, {{81, 126, 12}}},
                                                        {"C_Logout", 1, {{81, 126, 12}}},
                                                        {"C_Login", 1, {{81, 126, 106}}}};
  for (const auto& [function, nth, errors] : cases) {
    token->fail_call(nth, CKR_DEVICE_ERROR, function);
    // The first two cases already fail while the object is opened, which leaves it null; the
    // others fail in the login itself.
    const Owned<PKCS11_OBJECT> object = session();
    EXPECT_FALSE(object && PKCS11_OBJECT_login(object.get(), 1));
    EXPECT_EQ(ERR_get_last_token_error(), 0x30U);
    EXPECT_EQ(take_errors(), errors) << function;
  }
  EXPECT_TRUE(log_in());
  // The failed attempts must not have left sessions open on the token.
  EXPECT_EQ(token->open_sessions(), 1);
}

}  // namespace
}  // namespace tarnwell
