#include "frame/file/content.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <optional>

#include "frame/file/status.h"
#include "frame/file/stream.h"
#include "support/disk_faults.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

class FileContent : public testing::Test {
 protected:
  ~FileContent() override { umask(previous_mask_); }

  static int mode_of(const std::string& path) { return number_of(fs::status(path).permissions()); }

  /// The text of a buffer that is the caller's to free.
  static std::string taken(BUFFER* buffer) {
    const Owned<BUFFER> owner{buffer};
    return owner ? owner->c_str() : "(null)";
  }

  const ScratchDirectory scratch;
  const std::string two_blocks = std::string(4096, 'a') + std::string(904, 'b');

 private:
  mode_t previous_mask_ = umask(022);
};

TEST_F(FileContent, IsWrittenAndReadUnderABackslashPathWithNewParents) {
  const std::string path = scratch / "dir\\sub\\f.bin";
  EXPECT_EQ(BUFFER_write_file(path.c_str(), make_buffer(bytes_of(two_blocks)).get()), 5000);
  EXPECT_EQ(content_of(scratch / "dir/sub/f.bin"), two_blocks);
  EXPECT_EQ(taken(BUFFER_read_file(path.c_str())), two_blocks);

  EXPECT_EQ(CADB_write_file(path.c_str(), "short", 5), 5);
  char area[8] = {};
  EXPECT_EQ(CADB_read_file(path.c_str(), area, 2), 2);
  EXPECT_STREQ(area, "sh");
  EXPECT_EQ(CADB_read_file(path.c_str(), area, 7), 5);

  EXPECT_EQ(CADB_write_file(path.c_str(), "", 0), 0);
  EXPECT_EQ(taken(BUFFER_read_file(path.c_str())), "");
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(FileContent, IsForItsOwnerAloneOnRequestBeforeItHasAnyContent) {
  // A write that fails at its first byte shows the mode that the file had when that byte was written.
  for (const bool first_write_fails : {false, true}) {
    fs::remove(scratch / "old");
    fs::remove(scratch / "new");
    EXPECT_EQ(CADB_write_file((scratch / "old").c_str(), "public", 6), 6);
    EXPECT_EQ(mode_of(scratch / "old"), 0644);
    for (const std::string& path : {scratch / "old", scratch / "new"}) {
      std::optional<DiskFault> disk;
      if (first_write_fails) disk.emplace(Fault::fails_once, 1);
      EXPECT_EQ(CADB_write_file_ex(path.c_str(), "key", 3, FileFlag{2}, nullptr), first_write_fails ? 0 : 3);
      EXPECT_EQ(disk && disk->struck(), first_write_fails);
      disk.reset();
      EXPECT_EQ(mode_of(path), 0600) << path;
      EXPECT_EQ(content_of(path), first_write_fails ? "" : "key") << path;
    }
  }
  EXPECT_EQ(take_errors(), Errors(4, {66, 320, 12}));
}

TEST_F(FileContent, IsNotTakenAsWrittenOnAFullDevice) {
  ASSERT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(CADB_write_file("/dev/full", "x", 1), 0);
  EXPECT_EQ(last_error(), 24);
  EXPECT_EQ(take_errors(), (Errors{{66, 320, 12}, {66, 320, 12}}));
  EXPECT_EQ(CADB_copy_file(scratch.write("source", "x").c_str(), "/dev/full", 0), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 126, 12}}));
}

TEST_F(FileContent, SurvivesAWriteWithBadArguments) {
  const std::string path = scratch.write("file", "kept");
  EXPECT_EQ(CADB_write_file(path.c_str(), nullptr, 0), 0);
  EXPECT_EQ(last_error(), 12);
  EXPECT_EQ(take_errors(), (Errors{{66, 320, 12}, {66, 320, 12}}));
  EXPECT_EQ(CADB_write_file((path + "/a/b").c_str(), "x", 1), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 376, 12}, {66, 320, 12}, {66, 320, 12}}));
  EXPECT_EQ(CADB_write_file(path.c_str(), "x", -1), 0);
  EXPECT_EQ(BUFFER_write_file(path.c_str(), nullptr), -1);
  EXPECT_EQ(content_of(path), "kept");
}

TEST_F(FileContent, ReportsWhatCannotBeRead) {
  const std::pair<std::string, int> cases[] = {
      {scratch / "missing", 23}, {scratch / "", 23}, {std::string(4096, 'x'), 12}};
  for (const auto& [path, expected] : cases) {
    char area[1];
    EXPECT_EQ(CADB_read_file(path.c_str(), area, 1), -1);
    EXPECT_EQ(last_error(), expected);
    EXPECT_EQ(take_errors(), (Errors{{66, 319, 12}, {66, 319, 12}}));
    EXPECT_EQ(BUFFER_read_file(path.c_str()), nullptr);
    EXPECT_EQ(take_errors(), (Errors{{7, 106, 12}}));
  }
}

TEST_F(FileContent, HasNoSizeThatWraps) {
  const std::string path = scratch.write("sparse", "");
  fs::resize_file(path, INT_MAX);
  EXPECT_EQ(CADB_file_size(path.c_str()), INT_MAX);
  for (const uint64_t size : {1ULL << 31, (1ULL << 32) + 5}) {
    fs::resize_file(path, size);
    EXPECT_EQ(CADB_is_file(path.c_str()), 1);
    EXPECT_EQ(CADB_file_size(path.c_str()), -1);
    EXPECT_EQ(BUFFER_read_file(path.c_str()), nullptr);
  }
}

TEST_F(FileContent, IsCopiedButNeverOntoItself) {
  const std::string source = scratch.write("source", two_blocks);
  const std::string target = scratch.write("target", std::string(6000, 'x'));
  fs::create_hard_link(source, scratch / "alias");

  EXPECT_EQ(CADB_copy_file(source.c_str(), target.c_str(), 1), 0);
  EXPECT_EQ(CADB_copy_file(source.c_str(), (scratch / "alias").c_str(), 0), 0);
  EXPECT_EQ(CADB_copy_file((scratch / "").c_str(), target.c_str(), 0), 0);
  EXPECT_EQ(take_errors(), Errors(3, {66, 328, 12}));
  EXPECT_EQ(fs::file_size(target), 6000U);

  EXPECT_EQ(CADB_copy_file(source.c_str(), target.c_str(), 0), 1);
  EXPECT_EQ(content_of(target), two_blocks);
  EXPECT_EQ(CADB_copy_file(source.c_str(), (scratch / "new").c_str(), 1), 1);
  EXPECT_EQ(content_of(scratch / "new"), two_blocks);

  EXPECT_EQ(CADB_copy_file((scratch / "missing").c_str(), target.c_str(), 0), 0);
  EXPECT_EQ(last_error(), 25);
  EXPECT_EQ(CADB_copy_file(source.c_str(), nullptr, 0), 0);
  EXPECT_EQ(last_error(), 1);
}

TEST_F(FileContent, IsErasedToZerosEvenWhenReadOnlyForItsOwner) {
  const std::string path = scratch.write("key", two_blocks);
  fs::permissions(path, fs::perms{0400});
  fs::create_hard_link(path, scratch / "witness");

  // Root may write to any file; its owner must first change the mode.
  const uid_t user = geteuid();
  const uid_t owner = user == 0 ? nobody : user;
  ASSERT_EQ(chown(path.c_str(), owner, -1), 0);
  ASSERT_EQ(chmod((scratch / "").c_str(), 0777), 0);
  ASSERT_EQ(seteuid(owner), 0);
  const int erased = CADB_erase_file((scratch / ".\\key").c_str());
  ASSERT_EQ(seteuid(user), 0);

  EXPECT_EQ(erased, 1);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(content_of(scratch / "witness"), std::string(5000, '\0'));
  EXPECT_EQ(mode_of(scratch / "witness"), 0600);
  EXPECT_EQ(CADB_erase_file(path.c_str()), 1);
}

TEST_F(FileContent, KeepsItsNameUntilTheZerosAreOnTheDisk) {
  const std::string path = scratch.write("key", "key");
  const DiskFault at_the_sync{Fault::fails_once, 2};
  EXPECT_EQ(CADB_erase_file(path.c_str()), 0);
  EXPECT_EQ(content_of(path), std::string(3, '\0'));
  EXPECT_EQ(take_errors(), (Errors{{66, 321, 12}}));
}

TEST_F(FileContent, IsNotTakenAsErasedAfterOnlyAPartOfIt) {
  const std::string path = scratch.write("sparse", "");
  fs::resize_file(path, (1ULL << 32) + 5);

  // Writing is stopped early, but far beyond the size as 32 bits would hold it.
  rlimit usual{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
  const rlimit small{.rlim_cur = 10'000, .rlim_max = usual.rlim_max};
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int erased = CADB_erase_file(path.c_str());
  setrlimit(RLIMIT_FSIZE, &usual);
  std::signal(SIGXFSZ, handler);

  EXPECT_EQ(erased, 0);
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(FileContent, IsUntouchedWhenALinkToItIsErased) {
  const std::string target = scratch.write("target", "kept");
  fs::create_symlink(target, scratch / "link");

  EXPECT_EQ(CADB_erase_file((scratch / "link").c_str()), 1);
  EXPECT_FALSE(fs::is_symlink(scratch / "link"));
  EXPECT_EQ(content_of(target), "kept");
  EXPECT_EQ(mode_of(target), 0644);
}

TEST_F(FileContent, IsNotTakenAsErasedWhenOutOfReach) {
  fs::create_directory(scratch / "directory");
  fs::create_symlink("loop", scratch / "loop");  // Stops root too, as a missing permission would not.
  for (const std::string& path : {scratch / "directory", scratch / "loop/key", std::string(4096, 'x')}) {
    EXPECT_EQ(CADB_erase_file(path.c_str()), 0);
    EXPECT_EQ(take_errors(), (Errors{{66, 321, 12}}));
  }
  EXPECT_EQ(mode_of(scratch / "directory"), 0755);
}

TEST_F(FileContent, IsOpenedAsAStreamInTheKnownModes) {
  const std::pair<const char*, const char*> cases[] = {{"r", "old"},   {"rb", "old"},  {"w", "N"},
                                                       {"wb", "N"},    {"r+", "Nld"},  {"rb+", "Nld"},
                                                       {"r+b", "Nld"}, {"wb+", "Nld"}, {"w+b", "Nld"}};
  for (const auto& [mode, expected] : cases) {
    const std::string path = scratch.write("file", "old");
    Owned<BIO> stream{BIO_open(path.c_str(), mode)};
    ASSERT_TRUE(stream) << mode;
    ::BIO_write(stream.get(), "N", 1);
    stream.reset();
    EXPECT_EQ(content_of(path), expected) << mode;
  }
  for (const char* mode : {"a", "w+", ""}) EXPECT_EQ(BIO_open((scratch / "file").c_str(), mode), nullptr);
  EXPECT_EQ(BIO_open((scratch / "missing").c_str(), "wb+"), nullptr);
}

TEST_F(FileContent, IsReadFromAStreamUpToWhatIsPending) {
  const Owned<BIO> file{BIO_open(scratch.write("file", "abcdef").c_str(), "rb")};
  const Owned<BIO> memory{::BIO_new_mem_buf("abcdef", 6)};
  for (BIO* stream : {file.get(), memory.get()}) {
    EXPECT_EQ(taken(BUFFER_bio_read(stream, 2)), "ab");
    EXPECT_EQ(taken(BUFFER_bio_read(stream, 0)), "cdef");
  }
  EXPECT_EQ(taken(BUFFER_bio_read(memory.get(), INT_MAX)), "");

  for (BIO* stream : {file.get(), static_cast<BIO*>(nullptr)}) {
    EXPECT_EQ(BUFFER_bio_read(stream, 0), nullptr);
    EXPECT_EQ(take_errors(), (Errors{{66, 329, 12}, {66, 329, 66}}));
  }
}

}  // namespace
}  // namespace tarnwell
