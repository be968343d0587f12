// Work done in a process of its own. It is forked and runs no program, so it needs no emulator.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarnwell {

/// What `work` returns, or nothing when SIGKILL ends it; any other end throws. The calling process must have
/// one thread. The child's expectations are lost with it: let it return what is to be checked.
std::optional<std::string> in_child_process(const std::function<std::string()>& work);

}  // namespace tarnwell
