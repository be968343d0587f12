#include "gost/selftest/conditional_test.h"

#include "gost/selftest/clock.h"

namespace tarnwell {
namespace {

constinit thread_local bool inside_test = false;

struct InsideTest {
  InsideTest() { inside_test = true; }
  ~InsideTest() { inside_test = false; }
};

}  // namespace

int ConditionalTest::check() {
  if (inside_test) return 1;
  bool passed = passed_.load();
  if (claim_this_second()) {
    const InsideTest inside;
    passed = test_();
    passed_.store(passed);
  }
  if (!passed) return fail_(Reason::self_test_failure).with(LastError::internal);
  return 1;
}

// Any other second will do, so that setting the clock back does not switch the test off. The clock is read
// last: a thread that is held up here cannot then bring back a second that is over.
bool ConditionalTest::claim_this_second() {
  int64_t last_run = last_run_.load();
  const int64_t now = clock_seconds();
  return now != last_run && last_run_.compare_exchange_strong(last_run, now);
}

}  // namespace tarnwell
