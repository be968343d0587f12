/*
 * Checks how KVCP failures are queued and read back as text, how a locale code picks the character
 * set for names, and how whole files and private keys are copied into a caller's area. Errors are
 * provoked by calls on a null store, then fetched in two steps, one call for the size and one for
 * the text. The queue and the character set outlive a single test, so the tests empty or reset
 * them before they end.
 */
#include "messages/container/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/base/lock.h"
#include "frame/error/state.h"
#include "frame/text/symset.h"
#include "messages/container/files.h"
#include "messages/container/store.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

TEST(KvcpErrors, GiveTheQueueAsTextOnlyWhenItIsCopied) {
  // The 99 must be overwritten: an empty queue is a success of length 0. A null length is refused
  // and sets the last error to 1, which is cleared before the real errors are queued.
  int length = 99;
  EXPECT_EQ(KVCP_GetErrorString(nullptr, &length), 1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(KVCP_GetErrorString(nullptr, nullptr), 0);
  EXPECT_EQ(last_error(), 1);
  KVCP_ClearError();

  ASSERT_EQ(KVCP_StoreRead(nullptr), 0);
  ASSERT_EQ(KVCP_StoreSetPath(nullptr, "x"), 0);
  // Library 79, function 103, reason 12, packed as libcrypto packs them; the store's library has no texts.
  const std::string thread = std::to_string(CRYPTO_thread_id());
  // The code splits into 4F, 067 and 00C, and the second one has 065, which is 101. Only this
  // prefix is compared, because libcrypto's line goes on with the source file and line number.
  const std::string first = thread + ":error:4F06700C:KVCP routines:func(103):internal error:";
  const std::string second = thread + ":error:4F06500C:KVCP routines:func(101):internal error:";

  // Asking for the size, and having too little room, leave the queue for the next try.
  EXPECT_EQ(KVCP_GetErrorString(nullptr, &length), 1);
  const int size = length;
  std::string text(size, 'x');
  // One byte too few returns 0 and reports the size needed, with the x's left untouched.
  length = size - 1;
  EXPECT_EQ(KVCP_GetErrorString(text.data(), &length), 0);
  EXPECT_EQ(length, size);
  EXPECT_EQ(text, std::string(size, 'x'));
  EXPECT_EQ(KVCP_HaveError(), 1);

  length = size;
  EXPECT_EQ(KVCP_GetErrorString(text.data(), &length), 1);
  EXPECT_EQ(length, size);
  ASSERT_EQ(text.back(), '\0');
  // The size counts the terminating zero, so it is cut off before the lines are examined. The
  // oldest error comes first: the read (103), then the path (101).
  const std::string lines = text.substr(0, size - 1);
  const size_t second_line = lines.find('\n') + 1;
  EXPECT_EQ(lines.substr(0, first.size()), first) << lines;
  EXPECT_EQ(lines.substr(second_line, second.size()), second) << lines;
  EXPECT_EQ(lines.back(), '\n');
  EXPECT_EQ(std::ranges::count(lines, '\n'), 2);
  EXPECT_EQ(KVCP_HaveError(), 0);
  EXPECT_EQ(KVCP_GetLastError(), LastError::none);

  KVCP_SetLastError(LastError::container_key_missing);
  EXPECT_EQ(KVCP_GetLastError(), LastError::container_key_missing);
  KVCP_ClearError();
  EXPECT_EQ(KVCP_GetLastError(), LastError::none);
}

TEST(KvcpErrors, SetLocaleChoosesUtf8ForAnyUnknownSet) {
  // Code 5 comes right after 4, so a call that merely kept the previous set would show
  // SYMSET_UNICODE here instead of UTF-8.
  const std::pair<int, Symset> cases[] = {{0, SYMSET_UTF8}, {1, SYMSET_ANSI},    {2, SYMSET_KOI8},
                                          {3, SYMSET_OEM},  {4, SYMSET_UNICODE}, {5, SYMSET_UTF8},
                                          {6, SYMSET_UTF8}, {-1, SYMSET_UTF8}};
  for (const auto& [code, set] : cases) {
    KVCP_SetLocale(code);
    EXPECT_EQ(X509_NAME_get_insymset(), set) << code;
    EXPECT_EQ(X509_NAME_get_outsymset(), set) << code;
  }
  // The last case leaves UTF-8 behind, and tests that run later in this process would inherit it.
  X509_NAME_set_locale(SYMSET_KOI8);
}

TEST(KvcpFiles, GiveAWholeFileOrItsSize) {
  const ScratchDirectory scratch;
  const std::string content = "0123456789";
  const std::string file = scratch.write("file", content);
  std::filesystem::create_directories(scratch / "pse/keys");
  const std::string key = scratch.write("pse/keys/00000001.key", "key bytes");

  struct Case {
    const char* path;
    int room;  ///< -1: no destination.
    KvcpFileStatus status;
    int length;
    std::string copied;
  };
  const std::string missing = scratch / "missing";
  const std::string pse = scratch / "pse";
  // An exact fit of 10 is enough, so no room for a terminator is needed, and with room for 11 the
  // length drops to the 10 bytes copied. Without a destination the incoming length of -1 is
  // ignored and replaced by the size.
  const Case cases[] = {
      {file.c_str(), 10, KvcpFileStatus::success, 10, content},
      {file.c_str(), 11, KvcpFileStatus::success, 10, content},
      {file.c_str(), 9, KvcpFileStatus::size_returned, 10, ""},
      {file.c_str(), -1, KvcpFileStatus::size_returned, 10, ""},
      {missing.c_str(), 10, KvcpFileStatus::not_a_file, 0, ""},
      {pse.c_str(), 10, KvcpFileStatus::not_a_file, 0, ""},
      {nullptr, 10, KvcpFileStatus::bad_argument, 0, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message{} << (test.path ? test.path : "(null)") << ' ' << test.room);
    // The zeros beyond the expected bytes must survive, which shows that a refused or short call
    // writes nothing there.
    std::string area(16, '\0');
    int length = test.room;
    EXPECT_EQ(KVCP_read_file(test.path, test.room < 0 ? nullptr : area.data(), &length), test.status);
    EXPECT_EQ(length, test.length);
    EXPECT_EQ(area.substr(0, test.copied.size()), test.copied);
    EXPECT_EQ(area.substr(test.copied.size()), std::string(16 - test.copied.size(), '\0'));
  }
  EXPECT_EQ(KVCP_read_file(file.c_str(), nullptr, nullptr), KvcpFileStatus::bad_argument);

  // A PSE directory stands for its usual key.
  for (const std::string& path : {pse, key}) {
    // Both paths must give the same nine bytes: the directory leads to keys/00000001.key beneath
    // it.
    std::string area(16, '\0');
    int length = 16;
    EXPECT_EQ(KVCP_read_private_key(path.c_str(), area.data(), &length), KvcpFileStatus::success) << path;
    EXPECT_EQ(area.substr(0, length), "key bytes");
  }
  int length = 16;
  EXPECT_EQ(KVCP_read_private_key(nullptr, nullptr, &length), KvcpFileStatus::bad_argument);
  const std::string too_long(5000, 'a');
  EXPECT_EQ(KVCP_read_private_key(too_long.c_str(), nullptr, &length), KvcpFileStatus::bad_argument);
  // Drops whatever the refused calls queued, since other tests compare the whole queue.
  take_errors();
}

}  // namespace
}  // namespace tarnwell
