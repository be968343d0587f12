#include "frame/file/replacement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <set>

#include "support/scratch.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

constexpr uid_t nobody = 65534;

class Replacement : public testing::Test {
 protected:
  ~Replacement() override { umask(previous_mask_); }

  static bool replace(const std::string& path, std::string_view content) {
    FileReplacement file;
    return file.prepare(path.c_str(), bytes_of(content)) && file.commit();
  }

  static struct stat status_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status;
  }

  Names names() const {
    Names found;
    for (const auto& entry : fs::directory_iterator{scratch / ""}) found.insert(entry.path().filename());
    return found;
  }

  const ScratchDirectory scratch;

 private:
  mode_t previous_mask_ = umask(0);
};

TEST_F(Replacement, ChangesNothingUntilItIsCommitted) {
  const std::string path = scratch.write("key", "old content");
  {
    FileReplacement kept;
    FileReplacement abandoned;
    EXPECT_FALSE(kept.commit());
    ASSERT_TRUE(kept.prepare(path.c_str(), bytes_of("new")));
    ASSERT_TRUE(abandoned.prepare(path.c_str(), bytes_of("never")));
    EXPECT_EQ(names().size(), 3U);
    EXPECT_EQ(content_of(path), "old content");

    EXPECT_TRUE(kept.commit());
    EXPECT_TRUE(kept.renamed());
  }
  EXPECT_EQ(content_of(path), "new");
  EXPECT_EQ(names(), Names{"key"});
}

TEST_F(Replacement, MakesANewFilePrivateAndKeepsTheAccessToAnOldOne) {
  const std::string longest_name(NAME_MAX, 'n');
  ASSERT_TRUE(replace(scratch / "a\\b\\" + longest_name, "first"));
  const std::string path = scratch / "a/b/" + longest_name;
  EXPECT_EQ(status_of(path).st_mode & ALLPERMS, 0600U);

  const uid_t user = geteuid() == 0 ? nobody : geteuid();
  const gid_t group = geteuid() == 0 ? nobody : getegid();
  ASSERT_EQ(chown(path.c_str(), user, group), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(replace(path, "second"));
  EXPECT_EQ(content_of(path), "second");
  EXPECT_EQ(status_of(path).st_mode & ALLPERMS, 0640U);
  EXPECT_EQ(status_of(path).st_uid, user);
  EXPECT_EQ(status_of(path).st_gid, group);
}

TEST_F(Replacement, WritesBehindLinksEvenWhenTheyDangle) {
  fs::create_directory(scratch / "medium");
  fs::create_symlink(scratch / "medium/link", scratch / "key");
  fs::create_symlink("real", scratch / "medium/link");
  for (const char* content : {"created", "replaced"}) {
    ASSERT_TRUE(replace(scratch / "key", content));
    EXPECT_EQ(content_of(scratch / "medium/real"), content);
    EXPECT_TRUE(fs::is_symlink(scratch / "key") && fs::is_symlink(scratch / "medium/link"));
  }
}

TEST_F(Replacement, RefusesWhatIsNoRegularFile) {
  fs::create_directory(scratch / "directory");
  fs::create_symlink("loop", scratch / "loop");
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
  for (const char* name : {"directory", "loop", "fifo", "fifo/below"}) {
    EXPECT_FALSE(replace(scratch / name, "key")) << name;
  }
  EXPECT_FALSE(FileReplacement{}.prepare(nullptr, {}));
  EXPECT_FALSE(FileReplacement{}.prepare("", {}));
  EXPECT_EQ(names(), (Names{"directory", "loop", "fifo"}));
}

TEST_F(Replacement, RespectsWriteProtection) {
  const std::string path = scratch.write("key", "old");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod((scratch / "").c_str(), 0777), 0);

  const uid_t user = geteuid();
  ASSERT_EQ(seteuid(user == 0 ? nobody : user), 0);
  EXPECT_FALSE(replace(path, "new"));
  EXPECT_TRUE(replace(scratch / "other", "new"));
  ASSERT_EQ(seteuid(user), 0);
  EXPECT_EQ(content_of(path), "old");
}

TEST_F(Replacement, LeavesTheOldContentWhenTheDiskFills) {
  const std::string path = scratch.write("key", "old");
  rlimit usual{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
  const rlimit four_bytes{4, usual.rlim_max};

  const auto handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &four_bytes);
  FileReplacement file;
  const bool prepared = file.prepare(path.c_str(), bytes_of("new content"));
  setrlimit(RLIMIT_FSIZE, &usual);
  signal(SIGXFSZ, handler);

  EXPECT_FALSE(prepared);
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(content_of(path), "old");
  EXPECT_EQ(names(), Names{"key"});
}

TEST_F(Replacement, ReportsAFailedRename) {
  {
    FileReplacement file;
    ASSERT_TRUE(file.prepare((scratch / "key").c_str(), bytes_of("new")));
    fs::create_directory(scratch / "key");
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(file.renamed());
  }
  EXPECT_EQ(names(), Names{"key"});
}

}  // namespace
}  // namespace tarnwell
