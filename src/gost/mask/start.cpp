// The masks' steps in the library's start and stop. Masking itself works without them.
#include "frame/upcalls.h"

namespace tarnwell {
namespace {

int started = 0;  // Under the mutex of start and stop.

}  // namespace

int PSE_mask_init() { return started = 1; }

void PSE_mask_close() { started = 0; }

}  // namespace tarnwell
