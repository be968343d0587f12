// A disk that fails, or a process that dies, at a chosen write, sync or rename of the library.
//
// The linker sends those three calls here. Files that a test writes through a stream do not count.
#pragma once

#include <functional>

namespace tarnwell {

enum class Fault {
  fails_once,
  keeps_failing,  ///< That call and all after it.
  kills,          ///< SIGKILL, just before the call.
};

/// While it lives, the fault strikes at call number `step`, counted from 1. For one thread.
class DiskFault {
 public:
  DiskFault(Fault fault, int step);
  ~DiskFault();
  DiskFault(const DiskFault&) = delete;
  DiskFault& operator=(const DiskFault&) = delete;

  bool struck() const;
};

struct FaultTrial {
  std::function<void()> set_up;               ///< Puts the files, and the generator, into their first state.
  std::function<bool()> operation;            ///< Whether it succeeded. Runs in a child when the fault kills.
  std::function<void(bool succeeded)> check;  ///< After each fault; a killed operation has not succeeded.
};

/// Runs the trial with the fault at step 1, 2 and so on, until the operation ends before the fault strikes.
/// That last run must succeed, and is not checked. Returns the number of faults, which is never 0.
int at_each_disk_step(Fault fault, const FaultTrial& trial);

}  // namespace tarnwell
