/*
 * Counts the library's writes, syncs and renames and makes a chosen one fail or kill the process.
 * The `__wrap_` functions ask `this_call_fails` before passing a call on to its `__real_` twin,
 * and both sides meet in the single `plan`, which a `DiskFault` sets and clears.
 * `at_each_disk_step` moves the fault one call further each round until the operation finishes
 * untouched.
 */
#include "support/disk_faults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include "frame/error/state.h"
#include "support/child.h"

namespace tarnwell {
namespace {

struct Plan {
  Fault fault;
  int step;
  int calls = 0;
};

// Empty means that calls pass through uncounted. There is one slot, so two `DiskFault` objects
// must not overlap: the second would replace the first's plan.
std::optional<Plan> plan;

bool this_call_fails() {
  if (!plan || ++plan->calls < plan->step) return false;
  if (plan->fault == Fault::kills) raise(SIGKILL);
  // With step 3, calls 1 and 2 have already passed above and call 3 fails; call 4 passes here for
  // `fails_once` but fails for `keeps_failing`.
  if (plan->fault == Fault::fails_once && plan->calls > plan->step) return false;
  errno = EIO;
  return true;
}

struct Outcome {
  bool struck;
  bool succeeded;
};

Outcome run_here(Fault fault, int step, const FaultTrial& trial) {
  const DiskFault disk{fault, step};
  // The operation must end before `struck` is read, and `disk` must still be alive then, as its
  // destructor drops the count.
  const bool succeeded = trial.operation();
  return {disk.struck(), succeeded};
}

Outcome run(Fault fault, int step, const FaultTrial& trial) {
  if (fault != Fault::kills) return run_here(fault, step, trial);
  const auto said =
      in_child_process([&] { return run_here(fault, step, trial).succeeded ? "done" : "failed"; });
  // The child counts in its own copy of `plan`, so the parent judges by the answer alone: none
  // means that SIGKILL struck, and an empty optional never equals "done".
  return {!said, said == "done"};
}

}  // namespace

DiskFault::DiskFault(Fault fault, int step) { plan = Plan{fault, step}; }

DiskFault::~DiskFault() { plan.reset(); }

bool DiskFault::struck() const { return plan && plan->calls >= plan->step; }

int at_each_disk_step(Fault fault, const FaultTrial& trial) {
  for (int step = 1;; ++step) {
    SCOPED_TRACE("fault " + std::to_string(number_of(fault)) + " at step " + std::to_string(step));
    // Runs before the fault is installed, so its own disk calls are not counted; `check` likewise
    // runs after the fault is gone.
    trial.set_up();
    CADB_clear_error();
    const Outcome outcome = run(fault, step, trial);
    if (!outcome.struck) {
      EXPECT_TRUE(outcome.succeeded);
      EXPECT_GT(step, 1) << "the operation never reached the disk";
      // If step 4 is the first that is not reached, steps 1 to 3 each struck, hence 3.
      return step - 1;
    }
    trial.check(outcome.succeeded);
  }
}

// NOLINTBEGIN(bugprone-reserved-identifier): the linker chooses these names.
extern "C" {

ssize_t __real_write(int descriptor, const void* bytes, size_t size);
int __real_fsync(int descriptor);
int __real_rename(const char* from, const char* to);

ssize_t __wrap_write(int descriptor, const void* bytes, size_t size) {
  return this_call_fails() ? -1 : __real_write(descriptor, bytes, size);
}

int __wrap_fsync(int descriptor) { return this_call_fails() ? -1 : __real_fsync(descriptor); }

int __wrap_rename(const char* from, const char* to) {
  return this_call_fails() ? -1 : __real_rename(from, to);
}
}
// NOLINTEND(bugprone-reserved-identifier)

}  // namespace tarnwell
