#include "frame/file/path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/file/content.h"
#include "frame/file/directory.h"
#include "frame/file/status.h"
#include "frame/file/token.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

TEST(Path, IsBuiltFromItsPiecesAndNormalised) {
  const struct {
    const char *before, *directory, *name, *extension, *expected;
  } cases[] = {
      {"old", "a\\b", "c", "key", "a/b/c.key"},     {"old", "a/", "c", ".key", "a/c.key"},
      {"old", "a\\", "c\\d", nullptr, "a/c/d"},     {"old", "", "c", nullptr, "c"},
      {"old", "a", nullptr, nullptr, "a"},          {"old", nullptr, "er", "key", "older.key"},
      {"x\\y\\", nullptr, nullptr, nullptr, "x/y"}, {"./x//", nullptr, nullptr, nullptr, "./x/"},
      {"/", nullptr, nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    std::string path = c.before;
    path.resize(file_name_size);
    CADB_make_fname(path.data(), c.directory, c.name, c.extension);
    EXPECT_STREQ(path.c_str(), c.expected);
  }
}

TEST(Path, IsCutToALengthThatCannotBeOpened) {
  std::vector<char> path(4097);
  CADB_make_fname(path.data(), std::string(4090, 'd').c_str(), "long name", "key");
  EXPECT_EQ(path.data(), std::string(4090, 'd') + "/long ");
  EXPECT_FALSE(normalised_path(path.data()));
  EXPECT_TRUE(normalised_path(path.data() + 1));
}

TEST(TokenPath, IsKnownByItsFirstSixBytes) {
  for (const char* path : {"pkcs11:\\mod\\key", "pkcs113:\\mod\\key", "pkcs11.txt"}) {
    EXPECT_EQ(CADB_is_token(path), 1) << path;
  }
  for (const char* path : {"PKCS11:\\mod", "pkcs1", "./pkcs11", ""}) {
    EXPECT_EQ(CADB_is_token(path), 0) << path;
  }
  EXPECT_EQ(CADB_is_token(nullptr), 0);
}

TEST(TokenPath, ReachesALocalFileOnlyForItsContentAndKind) {
  const ScratchDirectory scratch;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch / "");
  const char* path = "pkcs11:/absent/key";

  EXPECT_EQ(CADB_write_file(path, "abc", 3), 3);
  EXPECT_EQ(CADB_is_file(path), 1);
  EXPECT_EQ(CADB_file_size(path), 3);

  EXPECT_EQ(CADB_file_exists(path), 0);
  const auto never = [](const char* name, void*) {
    ADD_FAILURE() << name;
    return 1;
  };
  EXPECT_EQ(CADB_by_dir("pkcs11:/absent", WalkFlag::public_keys, never, nullptr), 0);
  EXPECT_EQ(CADB_token_inserted(path), 0);
  EXPECT_EQ(CADB_token_logout(path), 0);
  CADB_clear_error();
  EXPECT_EQ(CADB_erase_file(path), 0);
  EXPECT_EQ(take_errors(), (Errors{{81, 101, 100}, {81, 125, 12}, {81, 145, 12}, {66, 321, 12}}));
  EXPECT_EQ(content_of(path), "abc");

  std::filesystem::create_symlink(path, "pkcs11-link");
  EXPECT_EQ(CADB_is_link("pkcs11-link"), 0);
  EXPECT_EQ(CADB_is_link("./pkcs11-link"), 1);
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace tarnwell
