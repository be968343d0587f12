/*
 * Treats key pairs and certificates on a simulated token as files with paths: they are listed,
 * looked up, renamed and erased, and the token's texts, login and presence are queried. Tests put
 * objects straight into `token`, act through the path functions, and then look at the stored
 * objects directly, so the functions under test do not vouch for themselves. Faults are armed with
 * fail_call and disarmed with stop_failing, which tells whether the fault was reached. The login,
 * the error queue and the callbacks outlive a single call, so the order of steps within a test
 * matters.
 */
#include "keystore/token/files.h"

#include <gtest/gtest.h>

#include "frame/file/content.h"
#include "frame/file/status.h"
#include "frame/file/token.h"
#include "keystore/token/listing.h"
#include "keystore/token/login.h"
#include "support/errors.h"
#include "support/symset.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

class TokenFiles : public TokenTest {
 protected:
  void store(CK_OBJECT_CLASS object_class, std::string_view id, std::string_view label = "") const {
    token->store(
        {{CKA_CLASS, number_value(object_class)}, {CKA_ID, text_value(id)}, {CKA_LABEL, text_value(label)}});
  }

  // The shared id is what joins the two halves.
  void store_pair(std::string_view id, std::string_view label = "") const {
    store(CKO_PRIVATE_KEY, id, label);
    store(CKO_PUBLIC_KEY, id, label);
  }

  void store_certificate(std::string_view id, CK_ULONG category = 0) const {
    token->store({{CKA_CLASS, number_value(CKO_CERTIFICATE)},
                  {CKA_CERTIFICATE_TYPE, number_value(CKC_X_509)},
                  {CKA_CERTIFICATE_CATEGORY, number_value(category)},
                  {CKA_ID, text_value(id)}});
  }

  // Gives the ids as stored, with backslashes and raw bytes, not in the form that paths show.
  Names ids(CK_OBJECT_CLASS object_class) const {
    Names names;
    for (const TokenObject& object : token->objects({{CKA_CLASS, number_value(object_class)}})) {
      names.emplace(text_of(object.at(CKA_ID)));
    }
    return names;
  }

  int erase(std::string_view id) const { return CADB_erase_file(token.path(id).c_str()); }
  int rename(std::string_view id, const char* name) const {
    return pkcs11_file_rename(token.path(id).c_str(), name);
  }

  const std::string root = token.path();
};

TEST_F(TokenFiles, ListsOneKindInOneDirectoryOrEverywhere) {
  store_pair("top");
  store_pair("keys\\alice");
  store_pair("keys\\old\\bob");
  // A private key with no public half may appear in the listing of private keys alone, and the
  // public key with an empty id in no listing.
  store(CKO_PRIVATE_KEY, "lone");
  store(CKO_PUBLIC_KEY, "");
  store_certificate("plain");
  store_certificate("user", 1);
  store_certificate("authority", 2);

  // A directory may be given with either slash and with a closing one, but its case counts: \Keys
  // finds nothing. The case with \other shows a listing that covers the whole token whatever
  // directory is named.
  const struct {
    const char* directory;
    int flags;
    Names ids;
  } cases[] = {
      {"", 0x22, {"top"}},
      {"\\keys", 0x20, {"keys/alice"}},
      {"/keys/", 0x20, {"keys/alice"}},
      {"\\Keys", 0x20, {}},
      {"\\other", 0x61, {"top", "keys/alice", "keys/old/bob"}},
      {"", 0x58, {"plain", "user", "authority"}},
      {"", 0x18, {"user"}},
      {"", 0x10, {"authority"}},
      {"\\", 0x24, {"top", "lone"}},
  };
  for (const auto& c : cases) {
    Names expected;
    for (const std::string& id : c.ids) expected.insert("pkcs11:/gosttoken/" + id);
    EXPECT_EQ(listing(root + c.directory, WalkFlag{c.flags}), expected) << c.directory << ' ' << c.flags;
    // Bit 4 asks for private keys, which need a login. The one case that has it comes last, so the
    // counter is 0 for the others and 1 there.
    EXPECT_EQ(pin_requests, (c.flags & 4) != 0);
  }
  EXPECT_EQ(take_errors(), Errors{});
  // This flag says where to look but names no kind of object, which is an error and not an empty
  // list.
  EXPECT_EQ(listing(root, WalkFlag::recursive), std::nullopt);
  EXPECT_EQ(take_errors(), (Errors{{81, 143, 12}}));
}

// Another session may destroy a match between the search and the reading of its id, as replacing a key does.
TEST_F(TokenFiles, ListingLeavesOutWhatIsDestroyedMeanwhileAndFailsOnOtherFaults) {
  const struct {
    CK_RV result;
    std::optional<Names> names;
    Errors errors;
  } cases[] = {
      {CKR_OBJECT_HANDLE_INVALID, Names{"pkcs11:/gosttoken/b"}, {}},
      {CKR_DEVICE_ERROR, std::nullopt, {{81, 133, 12}, {81, 143, 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    token->reset();
    store_pair("a");
    store_pair("b");
    // Hits the first reading of an id. An object that has vanished costs its own entry, so b
    // remains; a device error ends the whole listing.
    token->fail_call(1, c.result, "C_GetAttributeValue");
    EXPECT_EQ(listing(root, WalkFlag{0x21}), c.names);
    EXPECT_TRUE(token->stop_failing());
    // The token's code for a vanished object must not linger after a listing that succeeded.
    EXPECT_EQ(ERR_get_last_token_error(), c.names ? 0 : c.result);
    EXPECT_EQ(take_errors(), c.errors);
  }
}

TEST_F(TokenFiles, ListingSharesItsUserDataOnlyWhenAskedAndCanBeStopped) {
  store_pair("a");
  store_pair("b");
  // Gives the PIN only when user data arrives, which makes it visible whether the listing passed
  // its own pointer on.
  PKCS11_set_default_password_callback([](char* buffer, int size, int, void* user_data) {
    return user_data != nullptr ? static_cast<int>(std::string{TokenControl::user_pin}.copy(buffer, size))
                                : -1;
  });
  // Counts the call and returns 0, which ends the walk.
  const auto stop = [](const char*, void* count) { return ++*static_cast<int*>(count) * 0; };
  int count = 0;
  // Without bit 0x80 the PIN callback gets no user data and the login fails before an entry is
  // reported. With it, the same pointer serves both callbacks.
  EXPECT_EQ(CADB_by_dir(root.c_str(), WalkFlag{0x04}, stop, &count), 0);
  EXPECT_EQ(ERR_get_last_token_error(), 0xA0U);
  EXPECT_EQ(take_errors(), (Errors{{81, 126, 12}, {81, 143, 12}}));
  EXPECT_EQ(CADB_by_dir(root.c_str(), WalkFlag{0x84}, stop, &count), 0);
  EXPECT_EQ(take_errors(), (Errors{{81, 143, 12}}));
  // Covers both listings: none from the failed login, and one from the second, which stopped at
  // the first of two entries.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(CADB_by_dir(root.c_str(), WalkFlag::none, nullptr, nullptr), 1);
}

TEST_F(TokenFiles, NamesTravelInTheCharacterSetsOfTheProcess) {
  // The first set applies to names coming in and the second to names going out: the same letter is
  // 0xD1 in KOI8 and 0xFF in the ANSI set.
  const SymsetScope sets{SYMSET_KOI8, SYMSET_ANSI};
  store_pair("я");
  EXPECT_EQ(CADB_file_exists(token.path("\xD1").c_str()), 1);
  EXPECT_EQ(listing(root, WalkFlag::public_keys), Names{"pkcs11:/gosttoken/\xFF"});
}

TEST_F(TokenFiles, PublicObjectsAndTheirDirectoriesExistWithoutALogin) {
  store_pair("key");
  store_certificate("certs\\alice");
  store(CKO_PRIVATE_KEY, "lone");
  // A directory has no object of its own; certs exists because an id begins with it and a
  // separator.
  for (const char* id : {"key", "certs", "certs/", "certs/alice"}) {
    EXPECT_EQ(CADB_file_exists(token.path(id).c_str()), 1) << id;
  }
  // A partial name is no match, nor is a key with a closing separator. A lone private key cannot
  // be seen without a login, and 6b6579, the bytes of "key" in hexadecimal, does not count as its
  // name.
  for (const char* id : {"", "ke", "key\\", "cert", "alice", "lone", "6b6579"}) {
    EXPECT_EQ(CADB_file_exists(token.path(id).c_str()), 0) << id;
  }
  EXPECT_EQ(pin_requests, 0);
  token->remove();
  // An absent token is an answer here, not an error, so the queue stays empty.
  EXPECT_EQ(CADB_file_exists(token.path("key").c_str()), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(TokenFiles, EraseTakesThePairBeforeTheCertificateAndNoOtherEntry) {
  store_pair("1");
  store_pair("both");
  store(CKO_PRIVATE_KEY, "lone");
  store_certificate("both");
  store_certificate("31");

  // The name 31 also spells the id "1", but the certificate with that exact id goes and the pair
  // stays. A missing entry counts as erased.
  for (const char* id : {"both", "lone", "31", "missing"}) EXPECT_EQ(erase(id), 1) << id;
  EXPECT_EQ(ids(CKO_PRIVATE_KEY), Names{"1"});
  EXPECT_EQ(ids(CKO_PUBLIC_KEY), Names{"1"});
  EXPECT_EQ(ids(CKO_CERTIFICATE), Names{"both"});
  // The pair went in the loop above, so the same name now reaches the certificate.
  EXPECT_EQ(erase("both"), 1);
  EXPECT_EQ(ids(CKO_CERTIFICATE), Names{});

  token->remove();
  EXPECT_EQ(erase("1"), 0);
  EXPECT_EQ(ERR_get_last_token_error(), 0xE0U);
  EXPECT_EQ(take_errors(), (Errors{{81, 125, 107}, {81, 145, 12}, {66, 321, 12}}));
}

TEST_F(TokenFiles, DestroysOneKindByPathOrId) {
  for (const char* id : {"a", "b", "c"}) {
    store_pair(id);
    store_certificate(id);
  }
  EXPECT_EQ(pkcs11_private_key_destroy(root.c_str(), "a"), 1);
  // The id is taken from the path while the token comes from the first argument, so b goes
  // although the path names another token.
  EXPECT_EQ(pkcs11_private_key_destroy(root.c_str(), "pkcs11:\\elsewhere\\b"), 1);
  EXPECT_EQ(pkcs11_certificate_destroy(nullptr, token.path("c").c_str()), 1);
  EXPECT_EQ(pkcs11_certificate_destroy(root.c_str(), "missing"), 1);
  // A bare id with no token beside it cannot be resolved. A full path can, as the call for c
  // shows.
  EXPECT_EQ(pkcs11_private_key_destroy(nullptr, "c"), 0);
  EXPECT_EQ(pkcs11_certificate_destroy(root.c_str(), nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{81, 179, 12}, {81, 178, 35}}));
  // Destroying the private key of a and b took the public halves too.
  EXPECT_EQ(ids(CKO_PUBLIC_KEY), Names{"c"});
  EXPECT_EQ(ids(CKO_CERTIFICATE), (Names{"a", "b"}));
}

TEST_F(TokenFiles, RenameReplacesTheTargetAndLeavesTheOtherKind) {
  // The label follows the objects through the renames and tells them apart from the pair first
  // stored as "target".
  store_pair("ab", "moved");
  store_pair("target");
  store(CKO_PRIVATE_KEY, "lone");
  store_certificate("ab");
  store_certificate("keys\\c");

  // Three refusals: a name that does not change, a source without its public half, and no new
  // name. None may touch the existing target.
  EXPECT_EQ(rename("ab", "ab"), 0);
  EXPECT_EQ(rename("lone", "target"), 0);
  EXPECT_EQ(rename("ab", nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{81, 144, 12}, {81, 144, 12}, {81, 144, 35}}));
  EXPECT_EQ(ids(CKO_PUBLIC_KEY), (Names{"ab", "target"}));

  // Each of these two ids finds the other's keys.
  EXPECT_EQ(rename("ab", "6162"), 1);
  EXPECT_EQ(rename("6162", "ab"), 1);
  // The pair is stored as "ab" again, so the source is found through its hexadecimal spelling and
  // is itself the target. Clearing the target first would delete what is being renamed.
  EXPECT_EQ(rename("6162", "ab"), 1);
  EXPECT_EQ(rename("ab", token.path("target").c_str()), 1);
  EXPECT_EQ(ids(CKO_PRIVATE_KEY), (Names{"lone", "target"}));
  // Two objects: both halves arrived, and they are the ones that were moved.
  EXPECT_EQ(token->objects({{CKA_ID, text_value("target")}, {CKA_LABEL, text_value("moved")}}).size(), 2U);

  EXPECT_EQ(pkcs11_certificate_rename(token.path("ab").c_str(), "keys/c"), 1);
  EXPECT_EQ(ids(CKO_CERTIFICATE), Names{"keys\\c"});
  // A pair has this id but no certificate does, and the function for certificates must not fall
  // back on it.
  EXPECT_EQ(pkcs11_certificate_rename(token.path("target").c_str(), "d"), 0);
  EXPECT_EQ(take_errors(), (Errors{{81, 183, 12}}));
}

TEST_F(TokenFiles, NoFailingCallIsTakenForAnEmptyTokenOrSplitsAPair) {
  // Repeats an operation with its first token call failing, then its second, and so on. The loop
  // ends with the run in which the fault was not reached, so that run also checks the undisturbed
  // case.
  const auto each_failure = [&](const auto& check) {
    for (int nth = 1, failed = true; failed; ++nth) {
      SCOPED_TRACE(nth);
      token->reset();
      store_pair("a");
      store_pair("b");
      // Logs in before the fault is armed, so the count starts with the calls of the operation
      // itself.
      ASSERT_TRUE(log_in_to(root.c_str()));
      token->fail_call(nth);
      check();
      failed = token->stop_failing();
      EXPECT_EQ(token->open_sessions(), 1);  // The one that keeps the login.
    }
  };
  each_failure([&] {
    const auto names = listing(root, WalkFlag::private_keys);
    // A failure may be reported, but a list with one name would pass off a fault as an absent key.
    EXPECT_TRUE(!names || names->size() == 2);
  });
  each_failure([&] {
    const bool erased = erase("a");
    // Success must mean that both halves are gone, and failure that something is left to erase
    // again.
    EXPECT_EQ(erased, token->objects({{CKA_ID, text_value("a")}}).empty());
  });
  each_failure([&] {
    // Whichever name the result points to, both halves must be under it.
    const char* id = rename("a", "c") ? "c" : "a";
    EXPECT_EQ(token->objects({{CKA_ID, text_value(id)}}).size(), 2U);
  });
}

TEST_F(TokenFiles, ARenameRefusedHalfwayGivesBackTheStoredIdsOfABinaryPair) {
  const std::string binary{"\x01\xfe", 2};  // Presented as "01fe".
  store_pair(binary);
  // The first half has its new id by then, so the rename must undo that change before it fails.
  token->fail_call(2, CKR_DEVICE_ERROR, "C_SetAttributeValue");
  EXPECT_EQ(rename("01fe", "c"), 0);
  EXPECT_TRUE(token->stop_failing());
  EXPECT_EQ(take_errors().back(), (std::array{81, 144, 12}));
  // Searches for the two raw bytes. Restoring the presented text "01fe" would leave four
  // characters as the id.
  EXPECT_EQ(token->objects({{CKA_ID, text_value(binary)}}).size(), 2U);
}

TEST_F(TokenFiles, TextsOfTheTokenAreCountedWithTheirTerminator) {
  const std::pair<decltype(&CADB_token_get_id), std::string> cases[] = {
      {CADB_token_get_label, TokenControl::label},
      {CADB_token_get_id, TokenControl::serial_number},
      {CADB_token_slot_name, TokenControl::slot_description}};
  for (const auto& [get, expected] : cases) {
    const int needed = static_cast<int>(expected.size()) + 1;
    std::string text(needed, '?');
    int size = 0;
    EXPECT_EQ(get(root.c_str(), nullptr, &size), 1);
    // Checks the size and then makes it one too small for the next call.
    EXPECT_EQ(size--, needed);
    EXPECT_EQ(get(root.c_str(), text.data(), &size), 0);
    EXPECT_EQ(get("directory", text.data(), &size), 0);
    // Shows that the refused calls wrote nothing, and also that the size is back at the full
    // value: for a text of 9 characters it goes 10, 9 and 10 again. The last call depends on that.
    EXPECT_EQ(text, std::string(size, '?'));
    EXPECT_EQ(get(root.c_str(), text.data(), &size), 1);
    EXPECT_EQ(text, expected + '\0');
  }
}

TEST_F(TokenFiles, LoginIsQueriedEndedAndItsPinChanged) {
  EXPECT_EQ(CADB_token_pin_required(root.c_str()), 1);
  EXPECT_EQ(CADB_token_change_pin(root.c_str(), "wrong pin", "new pin"), 0);
  EXPECT_EQ(CADB_token_change_pin(root.c_str(), pin.c_str(), "new pin"), 1);
  // The fixture answers PIN requests from this member, so the next login needs the new value.
  pin = "new pin";
  EXPECT_TRUE(log_in_to(root.c_str()));
  EXPECT_EQ(CADB_token_pin_required(root.c_str()), 0);
  EXPECT_EQ(CADB_token_logout(root.c_str()), 1);
  EXPECT_FALSE(token->is_logged_in());

  // A path that is not on a token gets 1 from both calls, with no PIN compared.
  EXPECT_EQ(CADB_token_pin_required("directory"), 1);
  EXPECT_EQ(CADB_token_change_pin("directory", "a", "b"), 1);
}

TEST_F(TokenFiles, WaitForTheDeviceLastsUntilItComesOrTheCallbackGivesUp) {
  // Returning 1 asks for another try, so the wait goes on until the third request brings the
  // token.
  const DeviceCallback insert_at_third_request = [](const char*, void* requests) {
    if (++*static_cast<int*>(requests) == 3) LoadedToken {
        } -> insert();
    return 1;
  };
  int requests = 0;
  token->remove();
  // With no callback there is nobody to ask, and the answer is 1 although the token has been
  // removed.
  EXPECT_EQ(CADB_device_present(root.c_str(), nullptr, nullptr), 1);

  CADB_set_device_request_callback([](const char*, void*) { return 0; });
  EXPECT_EQ(CADB_device_present(root.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(CADB_device_present("directory", nullptr, nullptr), 1);
  // Fails without a single request, as the counter shows.
  EXPECT_EQ(CADB_device_present("pkcs11:\\absent", insert_at_third_request, &requests), 0);
  EXPECT_EQ(requests, 0);
  // The callback passed in takes precedence over the one set above, which would have given up at
  // once.
  EXPECT_EQ(CADB_device_present(root.c_str(), insert_at_third_request, &requests), 1);
  EXPECT_EQ(requests, 3);
  // The setting is process-wide and would otherwise reach later tests.
  CADB_set_device_request_callback(nullptr);
}

}  // namespace
}  // namespace tarnwell
