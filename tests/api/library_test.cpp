/*
 * Checks the library-wide calls of the C interface: the error queue and last errors, character
 * sets, dumps, the self test, file erasure, memory routines, and the start and close. Queued
 * errors stay until they are taken, as text or through take_errors, and come out in the order they
 * went in. Character sets and memory routines belong to the process and outlast a test. The Start
 * tests run in a child process, which returns its findings as one string for the parent to
 * compare.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "api/tarn.h"
#include "frame/base/lock.h"
#include "frame/text/symset.h"
#include "keystore/pse/context.h"
#include "keystore/random/entropy.h"
#include "support/child.h"
#include "support/errors.h"
#include "support/gathering.h"
#include "support/random.h"
#include "support/scratch.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

// A final newline opens no further line, so "a\nb\n" gives two. The text must not be null, as a
// std::string is built from it.
std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> lines;
  std::istringstream stream{text};
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

/// The text, released with `TARN_Free`; "(null)" for none.
std::string taken(char* text) {
  std::string copy = text != nullptr ? text : "(null)";
  TARN_Free(text);
  return copy;
}

// Taken once, while the program's statics are set up, so the comparisons hold only for tests that
// run on that thread.
const std::string thread_id = std::to_string(CRYPTO_thread_id());
// The head line of a dump gives it signed, as the library's other dumps do.
const std::string signed_thread_id = std::to_string(static_cast<long>(CRYPTO_thread_id()));

TEST(Errors, ComeAsTextOnceAndThenAreGone) {
  EXPECT_EQ(TARN_ErrorGetString(), nullptr);

  EXPECT_EQ(TARN_SetInputEncoding(TARN_CHARSET_CP1251 + 1), 0);
  EXPECT_EQ(TARN_Dump("title", nullptr, 4), nullptr);
  const std::string text = taken(TARN_ErrorGetString());
  const std::vector<std::string> lines = lines_of(text.c_str());
  ASSERT_EQ(lines.size(), 2U) << text;
  EXPECT_EQ(text.back(), '\n');
  const std::string expected[] = {":TARN_SetInputEncoding:invalid parameter:",
                                  ":TARN_Dump:passed a null parameter:"};
  // The entries come oldest first, one line each. rfind with position 0 matches only at the start,
  // so the thread id must lead the line, while the routine with its reason and the source file may
  // stand anywhere after it.
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(thread_id + ":error:", 0), 0U) << lines[i];
    EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("src/api/library.cpp:"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(TARN_ErrorGetString(), nullptr);
  EXPECT_EQ(TARN_GetLastError(), 0) << "the last error outlived the text";
}

TEST(Errors, ACheckOfAnEmptyQueueClearsTheLastErrors) {
  EXPECT_EQ(TARN_SetLastError(TARN_ERROR_FILE_WRITE), TARN_ERROR_FILE_WRITE);
  EXPECT_EQ(TARN_GetLastError(), TARN_ERROR_FILE_WRITE);
  // An empty queue gives 0 and resets the last error that was set by hand. With one entry queued,
  // further down, the check gives 1 and leaves the last error at 1.
  EXPECT_EQ(TARN_ErrorCheck(), 0);
  EXPECT_EQ(TARN_GetLastError(), 0);

  EXPECT_EQ(TARN_SetOutputEncoding(0), 0);
  EXPECT_EQ(TARN_ErrorCheck(), 1);
  EXPECT_EQ(TARN_GetLastError(), 1);
  // Of the three numbers the second goes with the routine and the third with the reason: 275 is
  // TARN_SetOutputEncoding, 274 TARN_SetInputEncoding, and 13 is the invalid parameter.
  EXPECT_EQ(take_errors(), (Errors{{89, 275, 13}}));

  TARN_SetLastTokenError(0xE0);  // CKR_TOKEN_NOT_PRESENT
  EXPECT_EQ(TARN_GetLastTokenError(), 0xE0U);
  TARN_SetLastError(TARN_ERROR_ILLEGAL_STATE);
  TARN_ErrorClear();
  EXPECT_EQ(TARN_GetLastTokenError(), 0U);
  EXPECT_EQ(TARN_GetLastError(), 0);
}

TEST(Library, SetsOnlyTheCharacterSetsItNames) {
  for (const int set : {TARN_CHARSET_CP1251, TARN_CHARSET_CP866, TARN_CHARSET_UTF8}) {
    EXPECT_EQ(TARN_SetInputEncoding(set), 1);
    EXPECT_EQ(TARN_SetOutputEncoding(set), 1);
    EXPECT_EQ(X509_NAME_get_insymset(), Symset{set});
    EXPECT_EQ(X509_NAME_get_outsymset(), Symset{set});
  }
  // KOI8-R, UCS-2 and the rest cannot be chosen here.
  for (const int set : {0, 2, 4, 6, -1}) {
    EXPECT_EQ(TARN_SetInputEncoding(set), 0);
    EXPECT_EQ(last_error(), 1);
    EXPECT_EQ(TARN_SetOutputEncoding(set), 0);
    EXPECT_EQ(take_errors(), (Errors{{89, 274, 13}, {89, 275, 13}}));
  }
  // The first loop ended with UTF-8, so finding it here shows that none of the refused numbers
  // changed the input set.
  EXPECT_EQ(X509_NAME_get_insymset(), SYMSET_UTF8);
  X509_NAME_set_locale(SYMSET_KOI8);
}

TEST(Library, DumpsBytesUnderAHeadLine) {
  const std::string none = taken(TARN_Dump("empty", "", 0));
  EXPECT_EQ(none, signed_thread_id + ": empty (0):\n");

  const std::string text = taken(TARN_Dump("bytes", "ABCDEFGHIJKLMNOPQRS", 19));
  const std::vector<std::string> lines = lines_of(text.c_str());
  ASSERT_EQ(lines.size(), 3U) << text;
  EXPECT_EQ(lines[0], signed_thread_id + ": bytes (19):");
  // A row holds 16 bytes, so 19 bytes make one full row and a second of three at offset 0010,
  // which is 16 in hex. The dash parts the two halves of eight.
  EXPECT_EQ(lines[1], "0000 - 41 42 43 44 45 46 47 48-49 4a 4b 4c 4d 4e 4f 50   ABCDEFGHIJKLMNOP");
  EXPECT_EQ(lines[2].substr(0, 17), "0010 - 51 52 53  ");

  EXPECT_EQ(TARN_Dump("title", nullptr, 0), nullptr);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(TARN_Dump("title", "x", -1), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{89, 272, 35}, {89, 272, 13}}));
}

TEST(Library, NamesItselfAndTestsItself) {
  const std::vector<std::string> lines = lines_of(TARN_GetVersion());
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0].rfind("Tarnwell ", 0), 0U);
  EXPECT_EQ(lines[1].rfind("Release: ", 0), 0U);

  // The signature's known answer draws a nonce.
  const ScriptedRandom random{TestRandom{}.bytes(1024)};
  EXPECT_EQ(TARN_SelfTest(), 1);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(Library, ErasesAFile) {
  const ScratchDirectory scratch;
  const std::string path = scratch.write("secret", "key material");
  EXPECT_EQ(TARN_FileErase(path.c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// These wrappers have addresses of their own, so a getter that returns one proves that the library
// took it, and one that does not proves that it was refused.
void* allocate(size_t size) { return std::malloc(size); }
void* reallocate(void* memory, size_t size) { return std::realloc(memory, size); }
void release(void* memory) { std::free(memory); }

TEST(Library, KeepsTheMemoryRoutinesItIsGiven) {
  void* (*got_allocate)(size_t) = nullptr;
  void* (*got_reallocate)(void*, size_t) = nullptr;
  void (*got_release)(void*) = nullptr;
  TARN_set_mem_functions(allocate, nullptr, release);
  TARN_get_mem_functions(&got_allocate, &got_reallocate, &got_release);
  EXPECT_NE(got_allocate, allocate) << "an incomplete set was taken";

  TARN_set_mem_functions(allocate, reallocate, release);
  TARN_get_mem_functions(&got_allocate, &got_reallocate, &got_release);
  EXPECT_EQ(got_allocate, allocate);
  EXPECT_EQ(got_reallocate, reallocate);
  EXPECT_EQ(got_release, release);

  // The locked pair is kept apart from the set above: its getter does not give allocate, although
  // that was just installed there.
  TARN_set_locked_mem_functions(nullptr, release);
  TARN_get_locked_mem_functions(&got_allocate, &got_release);
  EXPECT_NE(got_allocate, allocate);
  TARN_set_locked_mem_functions(allocate, release);
  TARN_get_locked_mem_functions(&got_allocate, &got_release);
  EXPECT_EQ(got_allocate, allocate);
  EXPECT_EQ(got_release, release);
}

/// The stand-in's count of its gatherings, or -1 when it is not loaded.
int stand_in_gatherings(void* stand_in) {
  const auto* count = static_cast<const int*>(dlsym(stand_in, "quelm_gatherings"));
  return count != nullptr ? *count : -1;
}

// Goes through the library's entry point, so the routine installed at that moment does the
// gathering; the check of the plug-in's count relies on this.
int gather_entropy() {
  EntropyRecord record;
  return RAND_entropy_gathering(&record, 8, press_requested_key, nullptr, RAND_entropy_update);
}

// Each start in a process of its own: the start mutex and the plug-in belong to the process.
TEST(Start, WorksWithoutThePlugIn) {
  const auto outcome = in_child_process([] {
    const QuickGathering quick;
    std::string report = std::to_string(TARN_Inited());
    report += std::to_string(TARN_Init());
    report += std::to_string(TARN_Inited());
    report += RAND_get_entropy_gathering_cb() == entropy_gathering_default ? " built-in" : " other";
    report += " gathered " + std::to_string(gather_entropy());
    report += " closed " + std::to_string(TARN_Close());
    report += std::to_string(TARN_Inited());
    report += " again " + std::to_string(TARN_Close());
    return report;
  });
  // Read in order: not started 0, start 1, started 1; the built-in routine gathers with 1; close
  // 1, then started 0; a second close gives 1 as well.
  EXPECT_EQ(outcome, "011 built-in gathered 1 closed 10 again 1");
}

TEST(Start, LoadsThePlugInOnceAndDropsItAtTheClose) {
  const auto outcome = in_child_process([] {
    // Loaded by its path, the stand-in is what the library's search for the name finds.
    void* const stand_in = dlopen(TARNWELL_ENTROPY_STAND_IN, RTLD_NOW);
    if (stand_in == nullptr) return std::string{"no stand-in: "} + dlerror();
    const auto routine = reinterpret_cast<GatheringRoutine>(dlsym(stand_in, "entropy_gathering_cb"));

    std::string report = std::to_string(TARN_Init());
    report += std::to_string(TARN_Init());
    report += RAND_get_entropy_gathering_cb() == routine ? " plug-in" : " other";
    report += " gathered " + std::to_string(gather_entropy());
    report += " by it " + std::to_string(stand_in_gatherings(stand_in));

    // A PSE that brings its own prompts takes the gathering back.
    PSE_CTX* const pse = TARN_PSENew();
    TARN_PSESetRandCallback(pse, press_requested_key, nullptr);
    TARN_PSEFree(pse);
    report += RAND_get_entropy_gathering_cb() == entropy_gathering_default ? " built-in" : " other";
    // The plug-in's routine goes back in, so that the built-in one found after the close was put
    // there by the close and not by the PSE call above.
    RAND_set_entropy_gathering_cb(routine);

    report += " closed " + std::to_string(TARN_Close());
    report += std::to_string(TARN_Inited());
    report += RAND_get_entropy_gathering_cb() == entropy_gathering_default ? " built-in" : " other";
    // The test's own handle has to go first, or it would keep the plug-in loaded whatever
    // TARN_Close did. With RTLD_NOLOAD dlopen loads nothing and gives null unless the object is
    // still in the process.
    dlclose(stand_in);
    report +=
        dlopen(TARNWELL_ENTROPY_STAND_IN, RTLD_NOW | RTLD_NOLOAD) == nullptr ? " unloaded" : " still loaded";
    return report;
  });
  EXPECT_EQ(outcome, "11 plug-in gathered 1 by it 1 built-in closed 10 built-in unloaded");
}

}  // namespace
}  // namespace tarnwell
