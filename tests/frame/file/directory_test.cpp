#include "frame/file/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "frame/file/status.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

int collect(const char* path, void* paths) {
  static_cast<Paths*>(paths)->push_back(path);
  return 1;
}

Paths walked(const std::string& path, WalkFlag flags) {
  Paths paths;
  EXPECT_EQ(CADB_by_dir(path.c_str(), flags, collect, &paths), 1) << path;
  return paths;
}

TEST(Directory, IsMadeUpToTheLastSeparatorForItsOwnerAlone) {
  const ScratchDirectory scratch;
  EXPECT_EQ(CADB_mkdir((scratch / "a\\b/c").c_str()), 1);
  EXPECT_EQ(fs::status(scratch / "a/b").permissions(), fs::perms{0700});
  EXPECT_FALSE(fs::exists(scratch / "a/b/c"));
  EXPECT_EQ(CADB_mkdir((scratch / "a/b/c/").c_str()), 1);
  EXPECT_TRUE(fs::is_directory(scratch / "a/b/c"));
  EXPECT_EQ(CADB_mkdir((scratch / "a").c_str()), 1);

  for (const char* path : {"tarnwell-bare", "//tarnwell-host", "//tarnwell-host/file"}) {
    EXPECT_EQ(CADB_make_path(path), 1) << path;
  }
  EXPECT_FALSE(fs::exists("tarnwell-bare") || fs::exists("/tarnwell-host"));
}

TEST(Directory, IsNotMadeWhereAFileIsInTheWay) {
  const ScratchDirectory scratch;
  const std::string file = scratch.write("file", "");
  EXPECT_EQ(CADB_mkdir(file.c_str()), 0);
  EXPECT_EQ(CADB_mkdir((file + "/").c_str()), 0);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(CADB_mkdir((file + "/below/").c_str()), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 376, 12}}));
}

TEST(Directory, KeepsItsModeWhenItCannotBeRemoved) {
  const ScratchDirectory scratch;
  const std::string directory = scratch / "full";
  fs::create_directory(directory);
  fs::permissions(directory, fs::perms{0750});
  const std::string file = scratch.write("full/file", "");

  EXPECT_EQ(CADB_rmdir(file.c_str()), 0);
  EXPECT_EQ(CADB_rmdir(directory.c_str()), 0);
  EXPECT_EQ(fs::status(directory).permissions(), fs::perms{0750});
  fs::remove(file);
  EXPECT_EQ(CADB_rmdir(directory.c_str()), 1);
  EXPECT_FALSE(fs::exists(directory));
}

TEST(Directory, IsWalkedContentFirst) {
  const ScratchDirectory scratch;
  fs::create_directories(scratch / "top/sub");
  const std::string file = scratch.write("top/sub/file", "");

  EXPECT_EQ(walked(scratch / "top\\", WalkFlag::recursive), (Paths{file, scratch / "top/sub"}));
  EXPECT_EQ(walked(scratch / "top", WalkFlag{2}), Paths{scratch / "top/sub"});
  EXPECT_EQ(walked(file, WalkFlag::none), Paths{file});
  EXPECT_EQ(walked(scratch / "missing", WalkFlag::none), Paths{});
  EXPECT_EQ(walked("", WalkFlag::none), Paths{});
  EXPECT_EQ(std::ranges::count(walked("/", WalkFlag::none), "/usr"), 1);
  EXPECT_EQ(CADB_by_dir(nullptr, WalkFlag::none, collect, nullptr), 0);
}

TEST(Directory, IsWalkedThroughLinksButNeverRoundAgain) {
  const ScratchDirectory scratch;
  fs::create_directories(scratch / "top/sub");
  fs::create_directory(scratch / "top/other");
  scratch.write("top/other/file", "");
  fs::create_directory_symlink("..", scratch / "top/sub/up");
  fs::create_directory_symlink("../other", scratch / "top/sub/across");

  Paths paths = walked(scratch / "top", WalkFlag::recursive);
  std::ranges::sort(paths);
  const std::string top = scratch / "top/";
  EXPECT_EQ(paths, (Paths{top + "other", top + "other/file", top + "sub", top + "sub/across",
                          top + "sub/across/file", top + "sub/up"}));
}

TEST(Directory, DoesNotLetANameLeadTheWalkElsewhere) {
  const ScratchDirectory scratch;
  const std::string file = scratch.write("\\", "");
  EXPECT_EQ(walked(scratch / "", WalkFlag::recursive), Paths{file});
}

TEST(Directory, EndsOnlyTheLevelOfTheWalkThatTheCallbackRefuses) {
  const ScratchDirectory scratch;
  fs::create_directory(scratch / "sub");
  scratch.write("sub/1", "");
  scratch.write("sub/2", "");
  const WalkCallback refuse_files = [](const char* path, void* paths) {
    collect(path, paths);
    return CADB_is_dir(path);
  };

  Paths paths;
  EXPECT_EQ(CADB_by_dir((scratch / "").c_str(), WalkFlag::recursive, refuse_files, &paths), 1);
  ASSERT_EQ(paths.size(), 2U);
  EXPECT_EQ(paths.back(), scratch / "sub");
  EXPECT_EQ(CADB_by_dir((scratch / "sub").c_str(), WalkFlag::none, refuse_files, &paths), 0);
  EXPECT_EQ(CADB_by_dir((scratch / "sub/1").c_str(), WalkFlag::none, refuse_files, &paths), 0);
}

TEST(FileStatus, TakesASocketForNeitherFileNorDirectory) {
  const ScratchDirectory scratch;
  const std::string socket = scratch / "socket";
  ASSERT_EQ(mknod(socket.c_str(), S_IFSOCK | 0600, 0), 0);
  EXPECT_EQ(CADB_file_exists(socket.c_str()), 1);
  EXPECT_EQ(CADB_is_file(socket.c_str()), 0);
  EXPECT_EQ(CADB_is_dir(socket.c_str()), 0);
}

}  // namespace
}  // namespace tarnwell
