// Secrets that the compiler spills to the stack, where no `Secret` can reach them.
#pragma once

namespace tarnwell {

/// Wipes the frames of the functions that the caller has just called, to a depth of 1 KiB. They must
/// not have been inlined into it.
void wipe_stack() noexcept;

}  // namespace tarnwell
