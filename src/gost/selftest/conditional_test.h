// A known-answer test that an operation runs before it works, at most once a second.
//
//     constinit ConditionalTest cfb_test{{Lib::goste, GosteFunction::GOSTE_gamma_fb_check}, cfb_works};
//     int GOSTE_gamma_fb_check() { return cfb_test.check(); }
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "frame/error/failure.h"

namespace tarnwell {

class ConditionalTest {
 public:
  /// `test` checks the integrity of its tables, then its known answer. It may use the very operations that
  /// it guards: while a thread is inside a test, every conditional test passes for that thread.
  constexpr ConditionalTest(Failure fail, bool (*test)()) : fail_{fail}, test_{test} {}

  /// Runs the test unless it has been started in this clock second, and returns the latest verdict: 1, or 0
  /// with `Reason::self_test_failure` and `LastError::internal`. No caller waits for another's run.
  int check();

 private:
  static constexpr int64_t never = std::numeric_limits<int64_t>::min();

  bool claim_this_second();

  Failure fail_;
  bool (*test_)();
  std::atomic<int64_t> last_run_{never};
  std::atomic<bool> passed_{true};
};

}  // namespace tarnwell
