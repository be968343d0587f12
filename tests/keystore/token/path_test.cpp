/*
 * Checks how a pkcs11 path is split into slot, module and id, how the id is converted, and how the
 * path then leads to a token. The TokenPath tests need only strings, while the TokenPresence tests
 * ask a loaded token and also read the error queue, which take_errors empties between steps.
 */
#include "keystore/token/path.h"

#include "support/errors.h"
#include "support/symset.h"
#include "support/token/fixture.h"

namespace tarnwell {
namespace {

TEST(TokenPath, SplitsIntoSlotModuleAndId) {
  // What stands between pkcs11 and the colon is the slot: nothing gives -1, 2 gives 2, x gives 0,
  // and 4294967296 stops at INT32_MAX instead of wrapping to 0. Slashes become backslashes.
  const std::pair<const char*, TokenPath> cases[] = {
      {R"(pkcs11:\m\keys\a)", {R"(pkcs11:\m)", "m", -1, R"(keys\a)"}},
      {"pkcs112:/m/keys/a:b/", {R"(pkcs112:\m)", "m", 2, R"(keys\a:b\)"}},
      {"pkcs11-1:/m/", {R"(pkcs11-1:\m)", "m", -1, ""}},
      {"pkcs11x:/m", {R"(pkcs11x:\m)", "m", 0, ""}},
      {"pkcs114294967296:/m", {R"(pkcs114294967296:\m)", "m", INT32_MAX, ""}},
      {"pkcs11:/", {R"(pkcs11:\)", "", -1, ""}},
  };
  const auto fields = [](const TokenPath& p) {
    return std::tuple{p.prefix, p.module_name, p.slot_index, p.object_id};
  };
  for (const auto& [path, pieces] : cases) EXPECT_EQ(fields(pkcs11_path_split(path).value()), fields(pieces));

  for (const char* path : {"pkcs11", "pkcs11:", "pkcs11:m", "PKCS11:/m", "/pkcs11:/m", ""}) {
    EXPECT_FALSE(pkcs11_path_split(path)) << path;
  }
  EXPECT_FALSE(pkcs11_path_split(nullptr));
  // The beginning has 10 characters, so 4085 more make 4095, the longest path taken, and 4086 make
  // 4096.
  EXPECT_TRUE(pkcs11_path_split(("pkcs11:/m/" + std::string(4085, 'a')).c_str()));
  EXPECT_FALSE(pkcs11_path_split(("pkcs11:/m/" + std::string(4086, 'a')).c_str()));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(TokenPath, GivesItsIdInUtf8) {
  const SymsetScope sets{SYMSET_ANSI, SYMSET_ANSI};
  const auto id_of = [](const char* path, std::string* prefix) {
    const Owned<char> id{pkcs11_get_obj_id(path, prefix)};
    return std::string{id ? id.get() : "none"};
  };
  std::string prefix;
  EXPECT_EQ(id_of("pkcs111:/m/a/\xDF", &prefix), R"(a\Я)");
  EXPECT_EQ(prefix, R"(pkcs111:\m)");

  // A caller that passes no prefix gets plain text back as an id; one that passes it gets none for
  // the same text.
  EXPECT_EQ(id_of("a/b", nullptr), R"(a\b)");
  EXPECT_EQ(id_of("pkcs11 key", nullptr), "pkcs11 key");
  EXPECT_EQ(id_of("a/b", &prefix), "none");
  for (const char* path : {"pkcs11:/m", "pkcs11:/m/", "pkcs11:m/a", ""})
    EXPECT_EQ(id_of(path, nullptr), "none") << path;
}

using TokenPresence = TokenTest;

TEST_F(TokenPresence, CountsSlotsByPosition) {
  for (const char* path : {"pkcs11:/gosttoken", "pkcs11-1:/gosttoken", "pkcs111:/gosttoken/key"}) {
    CK_SLOT_ID slot = 0;
    EXPECT_TRUE(pkcs11_token_present(path, &slot)) << path;
    EXPECT_EQ(slot, TokenControl::slot);
  }
  // x is read as 0, so these ask for positions 0, 0 and 42, where no token is.
  for (const char* path : {"pkcs110:/gosttoken", "pkcs11x:/gosttoken", "pkcs1142:/gosttoken"}) {
    EXPECT_FALSE(pkcs11_token_inserted(path)) << path;
    EXPECT_EQ(ERR_get_last_token_error(), 0xE0U);
    EXPECT_EQ(take_errors(), Errors{});
  }
  token->remove();
  EXPECT_FALSE(pkcs11_token_inserted("pkcs11:/gosttoken"));
  EXPECT_TRUE(pkcs11_inited("pkcs11:/gosttoken"));
}

TEST_F(TokenPresence, ReportsWhatKeptItFromLooking) {
  EXPECT_FALSE(pkcs11_token_inserted("/tmp"));
  EXPECT_FALSE(pkcs11_token_inserted("pkcs11:/missing"));
  // The first path adds one entry and the missing module two, the last being the same for both.
  EXPECT_EQ(take_errors(), (Errors{{81, 103, 12}, {81, 101, 100}, {81, 103, 12}}));
  EXPECT_FALSE(pkcs11_inited("pkcs11:/missing"));
  EXPECT_EQ(take_errors(), Errors{});

  token->fail_call(1, CKR_DEVICE_ERROR, "C_GetSlotInfo");
  EXPECT_FALSE(pkcs11_token_inserted("pkcs11:/gosttoken"));
  EXPECT_EQ(ERR_get_last_token_error(), 0x30U);
  EXPECT_EQ(take_errors(), (Errors{{81, 103, 12}}));
}

}  // namespace
}  // namespace tarnwell
