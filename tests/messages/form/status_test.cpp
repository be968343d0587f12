/*
 * Checks the texts given for form status numbers and for packed error codes. A status outside the
 * table is answered with its number, also while several threads ask at once. Error codes are
 * rendered before and after the form texts are loaded, so the order of steps there matters.
 */
#include "messages/form/status.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "frame/error/codes/form.h"
#include "frame/error/texts.h"

namespace tarnwell {
namespace {

TEST(FormStatus, HasTheTextOfItsTableOrItsNumber) {
  const std::pair<int, std::string> cases[] = {
      {0, "ok"},
      {1, "form parsing error"},
      {2, "form merging error"},
      {3, "form signing error"},
      {4, "signature not required"},
      {5, "form signature failure"},
      {6, "form not signed"},
      {7, "error number 7"},
      {-1, "error number -1"},
      {INT_MIN, "error number -2147483648"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(FORM_get_error_string(status), text) << status;
}

TEST(FormStatus, TextsOfNumbersDoNotMeetAcrossThreads) {
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8);
  // Each thread writes only its own element, so no lock is needed; the counts are read after the
  // joins. Thread 3 asks for status 103 and counts every answer that differs.
  for (int t = 0; t < std::ssize(mismatches); ++t) {
    threads.emplace_back([t, &mismatches] {
      const int status = 100 + t;
      for (int i = 0; i < 20000; ++i) {
        mismatches[t] += FORM_get_error_string(status) != "error number " + std::to_string(status);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(mismatches.size()));
}

/// Library start loads every other library's texts, but not these: only the application loads them.
TEST(FormErrorTexts, AreLoadedOnlyOnRequest) {
  const ErrorCode sign_failed{Lib::form, number_of(FormFunction::FORM_sign),
                              number_of(FormReason::error_signing)};
  // Library, function and reason pack into two, three and three hex digits: 71, 100 and 102 give
  // 47, 064 and 066. This must run before the load, which changes the text.
  EXPECT_EQ(ERR_error_string(sign_failed), "error:47064066:FORM routines:func(100):reason(102)");

  ERR_load_FORM_strings();
  ERR_load_FORM_strings();
  EXPECT_EQ(ERR_error_string(sign_failed), "error:47064066:FORM routines:FORM_sign:error signing");
  // Function and reason are looked up separately, so one can stay a number beside the other's
  // text.
  const std::pair<ErrorCode, std::string> cases[] = {
      {{Lib::form, 115, 100}, "error:47073064:FORM routines:FORM_alloc_table_buf:data parsing error"},
      {{Lib::form, 116, 118}, "error:47074076:FORM routines:func(116):data unescaping error"},
      {{Lib::form, 114, 33}, "error:47072021:FORM routines:FORM_decode_value:memory alloc failure"},
      {{Lib::form, 112, 119}, "error:47070077:FORM routines:func(112):reason(119)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(ERR_error_string(code), text);
}

}  // namespace
}  // namespace tarnwell
