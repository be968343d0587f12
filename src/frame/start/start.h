// Starting and stopping the library under a process-wide count.
//
// Each call runs whole under one mutex, so a start that returns on any thread has finished. No other
// library call may run during the last stop.
#pragma once

#include <cstdint>

#include "frame/base/flags.h"

namespace tarnwell {

/// The optional steps of a start.
enum class StartFlag : int32_t {
  CADB_INIT_LOCKS = 0x01,
  CADB_INIT_ERROR_STRINGS = 0x02,
  CADB_INIT_ALGORITHMS = 0x04,
  CADB_INIT_X509V3_EXTENSIONS = 0x08,
  CADB_INIT_HARDWARE_RAND = 0x10,
  CADB_INIT_INTEGRITY_CHECK = 0x20,
  all = -1,
};
TARNWELL_FLAGS(StartFlag);

/// Counts a start. A later one returns the new count and does nothing else. The first runs the steps and
/// returns the verdict of the integrity check or, without that step, of the hardware seeding, else 0;
/// nothing is undone when a step fails. Should a step run out of memory, the start is undone and the
/// `std::bad_alloc` passes on to the caller.
int _CADB_init(StartFlag flags);

/// `_CADB_init` with every step.
int CADB_init();

/// Counts a stop and returns the new count; at 0 it has released everything. Without a start to undo it
/// returns -1 and changes nothing.
int CADB_close();

/// The core's own start and stop, which the calls above include. They are not counted. Returns 1.
int TARN_init();
void TARN_close();

/// A presence probe: returns 1.
int TARN_loaded();

}  // namespace tarnwell
