/*
 * Checks the error state that each thread keeps: a queue of entries, a last error code and a last
 * token error. The tests push entries through the C-style calls or through fail, then read them
 * back as numbers, as printed lines or as a report. Tests on the main thread share one state, so a
 * test that compares the whole queue needs it empty at its start.
 */
#include "frame/error/state.h"

#include <gtest/gtest.h>

#include <thread>

#include "frame/base/lock.h"
#include "frame/base/memory.h"
#include "frame/base/type_tag.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/error/report.h"
#include "support/errors.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

constexpr Failure fail{Lib::cadb, CadbFunction::CADB_read_file};

TEST(ErrorState, QueueKeepsTheLatestFifteenEntries) {
  for (uint16_t reason = 1; reason <= 20; ++reason) ERR_put_error({Lib::cadb, 100, reason}, "file", 1);
  // A zero field matches any value: {} finds any entry, and function 0 with reason 12 finds the
  // one pushed under function 100. Function 101 was not pushed.
  EXPECT_EQ(ERR_check_error({}), 1);
  EXPECT_EQ(ERR_check_error({Lib::cadb, 0, 12}), 1);
  EXPECT_EQ(ERR_check_error({Lib::cadb, 101, 12}), 0);
  EXPECT_EQ(ERR_peek_errors().size(), 15U);

  // Twenty pushes into fifteen places lose reasons 1 to 5, so 6 is now the oldest. Taking the
  // entries also empties the queue.
  const Errors errors = take_errors();
  EXPECT_EQ(errors.front()[2], 6);
  EXPECT_EQ(errors.back()[2], 20);
  EXPECT_EQ(ERR_check_error({}), 0);
}

TEST(ErrorState, SoftSettersKeepWhatIsThere) {
  EXPECT_EQ(last_error(), 0);
  ERR_set_last_error_soft(LastError::file_io);
  ERR_set_last_error_soft(LastError::read);
  EXPECT_EQ(last_error(), 2);

  ERR_clear_error();
  // The new entry already reads as 12, so the soft code must not replace it.
  fail(Lib::cadb).with_soft(LastError::file_io);
  EXPECT_EQ(last_error(), 12) << "an entry without a code reads as an internal error";

  ERR_set_last_token_error_soft(0xA0, TokenErrorSource::pkcs11);
  ERR_set_last_token_error_soft(0x12, TokenErrorSource::none);
  // This resets the last error but leaves the token error, which reads 0 only after
  // CADB_have_error.
  ERR_clear_error();
  EXPECT_EQ(last_error(), 0);
  EXPECT_EQ(ERR_get_last_token_error(), 0xA0U);
  EXPECT_EQ(ERR_get_last_error_token_type(), TokenErrorSource::pkcs11);
  EXPECT_EQ(CADB_have_error(), 0);
  EXPECT_EQ(ERR_get_last_token_error(), 0U);
}

TEST(ErrorState, DiesWithItsThread) {
  // The C library gives a finished thread's id and storage to the next one.
  for (int round = 0; round < 3; ++round) {
    std::jthread{[] {
      EXPECT_EQ(last_error(), 0);
      EXPECT_EQ(ERR_get_last_token_error(), 0U);
      fail(Lib::cadb);
      ERR_set_last_token_error(0xA0, TokenErrorSource::pkcs11);
    }}.join();
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(ErrorTexts, FallBackToSharedReasonsAndThenToNumbers) {
  const std::pair<ErrorCode, std::string_view> cases[] = {
      {{Lib::cadb, 319, 104}, "error:4213F068:CADB routines:CADB_read_file:file not found"},
      {{Lib::cadb, 258, 85}, "error:42102055:CADB routines:RESPONSE_BODY_read_bio:BRISEL lib"},
      {{Lib::cadb, 329, 11}, "error:4214900B:CADB routines:func(329):self-testing error"},
      {{Lib::tarn, 270, 35}, "error:5910E023:TARN routines:TARN_check_type:passed a null parameter"},
      {{Lib::stribog, 999, 81}, "error:583E7051:STRIBOG routines:func(999):reason(81)"},
      {{Lib::android, 100, 104}, "error:56064068:lib(86):func(100):reason(104)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(ERR_error_string(code), text);
}

TEST(ErrorReport, HasALineAnEntryAndResetsTheState) {
  EXPECT_EQ(CADB_get_error_string(), nullptr);
  // The report shows the line of the fail call, so that call must stay on the very next line, with
  // nothing put between.
  const int line = __LINE__ + 1;
  fail(Reason::internal_error, Lib::cadb).with(LastError::read);
  ERR_add_error_data({"some ", "detail"});

  const std::string thread = std::to_string(CRYPTO_thread_id());
  const std::string place = ":" __FILE__ ":" + std::to_string(line) + ':';
  EXPECT_EQ(Owned<char>{CADB_get_error_string()}.get(),
            thread + ":error:4213F00C:CADB routines:CADB_read_file:internal error" + place + '\n' + thread +
                ":error:4213F042:CADB routines:CADB_read_file:CADB lib" + place + "some detail\n");
  EXPECT_EQ(last_error(), 0);
}

TEST(ErrorReport, TellsWhetherItReachedItsFile) {
  const ScratchDirectory directory;
  fail(Lib::cadb);
  // Added data is cut to 255 characters, so nothing of the second piece is left.
  ERR_add_error_data({std::string(5000, 'x'), "lost"});
  const std::string expected = error_report();
  EXPECT_TRUE(expected.ends_with(':' + std::string(255, 'x') + '\n'));

  // A file that can't be opened must leave the entries queued, since the next call still has to
  // write the same report.
  EXPECT_EQ(ERR_print_errors_file((directory / "missing/log").c_str()), -1);
  EXPECT_EQ(ERR_print_errors_file((directory / "log").c_str()), 0);
  EXPECT_EQ(content_of(directory / "log"), expected);
  EXPECT_EQ(take_errors(), Errors{});

  // On Linux /dev/full can be opened but refuses the data with ENOSPC, so this failure comes after
  // the open.
  fail(Lib::cadb);
  EXPECT_EQ(ERR_print_errors_file("/dev/full"), -1);
}

TEST(Guard, TurnsAnExceptionIntoAnEntry) {
  EXPECT_EQ(guarded(fail, -1, []() -> int { throw std::bad_alloc{}; }), -1);
  EXPECT_EQ(last_error(), 11);
  // The entry for bad_alloc, reason 33, is still queued, so the list below has it ahead of reason
  // 12.
  EXPECT_EQ(guarded(fail, -1, []() -> int { throw std::length_error{""}; }), -1);
  EXPECT_EQ(take_errors(), (Errors{{66, 319, 33}, {66, 319, 12}}));
}

TEST(TypeTag, RefusesNullAndForeignObjects) {
  const uint32_t digest = 0xd9c1c9f1;
  EXPECT_EQ(TARN_check_type(&digest, TypeTag::digest), 1);
  EXPECT_EQ(TARN_check_type(&digest, TypeTag::hmac), 0);
  EXPECT_EQ(TARN_check_type(nullptr, TypeTag::hmac), 0);
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(take_errors(), (Errors{{89, 270, 17}, {89, 270, 35}}));
}

}  // namespace
}  // namespace tarnwell
