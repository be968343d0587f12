// The TSP interface's frame: start, the character sets of names, the default output forms, the thread's
// errors as text, and dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/base/lock.h"
#include "frame/diagnostics/version.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "frame/error/texts.h"
#include "frame/start/start.h"
#include "frame/text/symset.h"
#include "support/errors.h"
#include "support/hex.h"
#include "tsp/library.h"
#include "tsp/token.h"
#include "tsp/tsp.h"

namespace tarnwell {
namespace {

// The error lines print the thread's id unsigned; a dump's header, as "%li", signed.
std::string thread_id() { return std::to_string(CRYPTO_thread_id()); }
std::string signed_thread_id() { return std::to_string(static_cast<long>(CRYPTO_thread_id())); }

/// The forms and character sets are the process's: each test leaves them as a start finds them.
class TspFrame : public testing::Test {
 protected:
  void SetUp() override {
    input_ = X509_NAME_get_insymset();
    output_ = X509_NAME_get_outsymset();
  }
  void TearDown() override {
    X509_NAME_set_insymset(input_);
    X509_NAME_set_outsymset(output_);
    TSP_SetDefaultX509NameFormat(0);
    TSP_SetDefaultBigNumFormat(0);
    TSP_SetDefaultDateFormat(0);
    TSP_SetDefaultAlgorithmFormat(0);
  }

 private:
  Symset input_{};
  Symset output_{};
};

TEST_F(TspFrame, StartLoadsTheTextsOfTheLibraryAgainAfterAStop) {
  // A stop frees every library's texts; a start after it must bring ours back.
  ASSERT_EQ(CADB_close(), 0);
  EXPECT_EQ(ERR_error_string({Lib::tsp, 102, 100}), "error:50066064:lib(80):func(102):reason(100)");
  TSP_Init();
  EXPECT_EQ(ERR_error_string({Lib::tsp, 102, 100}),
            "error:50066064:TSP routines:d2i_MESAGE_IMPRINT:missing parameter");
  EXPECT_EQ(ERR_error_string({Lib::tsp, 220, 111}),
            "error:500DC06F:TSP routines:X509_check_tsa_extensions:timeStamp key purpose not found");
  // The start has no hardware step: no card seeded a generator.
  EXPECT_EQ(TSP_RandInited(), 0);
  // The test's own start is this one now.
}

TEST_F(TspFrame, VersionHasThreeLinesAndTheLibrarysBuildTime) {
  const std::string banner = TSP_GetVersion();
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 3) << banner;
  EXPECT_NE(banner.find("3.3"), std::string::npos) << banner;
  EXPECT_NE(banner.find(std::string{"\nRelease: "} + TARNLIB_get_lastupdate() + "\n"), std::string::npos)
      << banner;
  EXPECT_EQ(TSP_GetVersion(), TSP_GetVersion());  // One constant text.
}

TEST_F(TspFrame, CharacterSetCodesOutsideTheKnownFourSelectUtf8) {
  const struct {
    int code;
    Symset selected;
  } cases[] = {{1, SYMSET_ANSI}, {2, SYMSET_KOI8}, {3, SYMSET_OEM},  {4, SYMSET_UNICODE},
               {5, SYMSET_UTF8}, {9, SYMSET_UTF8}, {0, SYMSET_UTF8}, {-1, SYMSET_UTF8}};
  for (const auto& c : cases) {
    TSP_SetOutputEncoding(c.code);
    TSP_SetInputEncoding(c.code == 4 ? 3 : 4);
    EXPECT_EQ(X509_NAME_get_outsymset(), c.selected) << c.code;
    TSP_SetInputEncoding(c.code);
    EXPECT_EQ(X509_NAME_get_insymset(), c.selected) << c.code;
  }
}

TEST_F(TspFrame, FixKeepsOnlyTheFormsThatTheGettersKnow) {
  const struct {
    int (*fix)(int);
    int last;
  } checks[] = {{TSP_fix_x509_name_format, 2},
                {TSP_fix_bignum_format, 3},
                {TSP_fix_date_format, 2},
                {TSP_fix_algorithm_format, 2}};
  for (const auto& check : checks) {
    for (int form = -2; form <= check.last + 2; ++form) {
      EXPECT_EQ(check.fix(form), form >= 0 && form <= check.last ? form : -1) << form;
    }
  }
}

TEST_F(TspFrame, AnInvalidDefaultFormIsStoredAndReachesTheGetterAsMinusOne) {
  const struct {
    void (*set)(int);
    int (*get)();
  } defaults[] = {{TSP_SetDefaultX509NameFormat, TSP_GetDefaultX509NameFormat},
                  {TSP_SetDefaultBigNumFormat, TSP_GetDefaultBigNumFormat},
                  {TSP_SetDefaultDateFormat, TSP_GetDefaultDateFormat},
                  {TSP_SetDefaultAlgorithmFormat, TSP_GetDefaultAlgorithmFormat}};
  for (const auto& form : defaults) {
    EXPECT_EQ(form.get(), 0);
    form.set(7);
    EXPECT_EQ(form.get(), 7);
    form.set(0);
  }

  // serialNumber 01 02, as content octets of its INTEGER.
  TIME_STAMP_TOKEN* token = TSP_TimeStampTokenNew();
  ASSERT_NE(token, nullptr);
  const Bytes serial = from_hex("0102");
  ASSERT_EQ(TSP_TimeStampTokenSetSerialNumber(token, serial.data(), 2), 1);
  uint8_t out[16];
  int length = sizeof out;
  ASSERT_EQ(TSP_TimeStampTokenGetSerialNumber(token, out, &length), 1);
  EXPECT_EQ(to_hex({out, static_cast<size_t>(length)}), "0102");

  TSP_SetDefaultBigNumFormat(7);
  length = sizeof out;
  EXPECT_EQ(TSP_TimeStampTokenGetSerialNumber(token, out, &length), 0);
  const Errors through_default = take_errors();
  length = sizeof out;
  EXPECT_EQ(TIME_STAMP_TOKEN_get_serial_number_ex(token, out, &length, -1), 0);
  EXPECT_EQ(through_default, take_errors());
  EXPECT_FALSE(through_default.empty());

  // The Ex form takes its own, checked the same way.
  length = sizeof out;
  ASSERT_EQ(TSP_TimeStampTokenGetSerialNumberEx(token, out, &length, 3), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), "01:02");
  length = sizeof out;
  EXPECT_EQ(TSP_TimeStampTokenGetSerialNumberEx(token, out, &length, 4), 0);
  EXPECT_EQ(through_default, take_errors());
  TSP_TimeStampTokenFree(token);
}

TEST_F(TspFrame, HaveErrorWithAnEmptyQueueClearsTheLastErrorsToo) {
  TSP_SetLastError(19);
  EXPECT_EQ(TSP_HaveError(), 0);
  EXPECT_EQ(TSP_GetLastError(), 0);

  TSP_SetLastError(19);
  Failure{Lib::tsp, TspFunction::TIME_STAMP_REQ_encode}(TspReason::missing_parameter);
  EXPECT_EQ(TSP_HaveError(), 1);
  EXPECT_EQ(TSP_GetLastError(), 19);
  TSP_ClearError();
  EXPECT_EQ(TSP_HaveError(), 0);
  EXPECT_EQ(TSP_GetLastError(), 0);
}

TEST_F(TspFrame, ErrorStringIsAskedForThenCopiedAndOnlyThenTakesTheQueue) {
  ERR_load_TSP_strings();
  int length = 100;
  EXPECT_EQ(TSP_GetErrorString(nullptr, nullptr), 0);
  // With nothing queued: no text, and nothing to make room for.
  EXPECT_EQ(TSP_GetErrorString(nullptr, &length), 1);
  EXPECT_EQ(length, 0);

  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_REQ_encode};
  // clang-format off
  const int first_line = __LINE__; fail(TspReason::missing_parameter);
  const int second_line = __LINE__; fail(Lib::asn1).with_data({"seen ", "here"});
  // clang-format on
  // "thread:text:file:line:data", one line an entry; code 50 07C 064 packs library 80, function 124 and
  // reason 100.
  const std::string expected =
      thread_id() + ":error:5007C064:TSP routines:TIME_STAMP_REQ_encode:" + "missing parameter:" + __FILE__ +
      ':' + std::to_string(first_line) + ":\n" + thread_id() +
      ":error:5007C00D:TSP routines:TIME_STAMP_REQ_encode:" + "invalid parameter:" + __FILE__ + ':' +
      std::to_string(second_line) + ":seen here\n";
  const int needed = static_cast<int>(expected.size()) + 1;

  length = 0;
  EXPECT_EQ(TSP_GetErrorString(nullptr, &length), 1);
  EXPECT_EQ(length, needed);

  std::vector<char> text(needed, 'x');
  length = needed - 1;
  EXPECT_EQ(TSP_GetErrorString(text.data(), &length), 0);
  EXPECT_EQ(length, needed);
  EXPECT_EQ(text.front(), 'x');   // Nothing copied,
  EXPECT_EQ(TSP_HaveError(), 1);  // and the queue kept.

  length = needed;
  ASSERT_EQ(TSP_GetErrorString(text.data(), &length), 1);
  EXPECT_EQ(length, needed);
  EXPECT_EQ(std::string(text.data()), expected);
  EXPECT_EQ(TSP_HaveError(), 0);
  EXPECT_EQ(TSP_GetErrorString(nullptr, &length), 1);
  EXPECT_EQ(length, 0);
}

// The lines are those of libcrypto's BIO_dump: offset, 16 bytes in hexadecimal with a '-' after the eighth,
// and the printable ones as characters.
TEST_F(TspFrame, DumpIsAHeaderLineAndTheLinesOfBioDump) {
  const Bytes bytes = from_hex("000102415a7e7f80ff303132333435363738");
  const struct {
    const char* label;
    int length;
    std::string expected;
  } cases[] = {
      {"empty", 0, signed_thread_id() + ": empty (0):\n"},
      {nullptr, 3,
       signed_thread_id() + ":  (3):\n" + "0000 - 00 01 02 " + std::string(13 * 3, ' ') + "  ...\n"},
      {"two lines", 18,
       signed_thread_id() + ": two lines (18):\n" +
           "0000 - 00 01 02 41 5a 7e 7f 80-ff 30 31 32 33 34 35 36   ...AZ~...0123456\n" + "0010 - 37 38 " +
           std::string(14 * 3, ' ') + "  78\n"},
  };
  for (const auto& c : cases) {
    char* dump = TSP_Dump(c.label, bytes.data(), c.length);
    ASSERT_NE(dump, nullptr) << c.length;
    EXPECT_EQ(std::string(dump), c.expected);
    TSP_Free(dump);
  }

  EXPECT_EQ(TSP_Dump("null", nullptr, 3), nullptr);
  EXPECT_EQ(TSP_Dump("negative", bytes.data(), -1), nullptr);
  EXPECT_EQ(last_error(), 1);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(TspFrame, ClearFreeWipesAndFreesAndRefusesANegativeLength) {
  TSP_ClearFree(nullptr, 4);
  TSP_Free(nullptr);
  char* secret = TSP_Dump("secret", "key", 3);
  ASSERT_NE(secret, nullptr);
  TSP_ClearFree(secret, -1);  // Left alone: it cannot be wiped.
  EXPECT_EQ(last_error(), 1);
  EXPECT_EQ(std::string(secret).substr(0, signed_thread_id().size()), signed_thread_id());
  TSP_ClearFree(secret, static_cast<int>(std::string(secret).size()));
}

}  // namespace
}  // namespace tarnwell
