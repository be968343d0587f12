/*
 * Runs work in a forked child and passes its text back through a scratch file, since memory
 * written after the fork is not shared.
 */
#include "support/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "support/scratch.h"

namespace tarnwell {
namespace {

/// An exception must not carry the child back into the test.
[[noreturn]] void run_child(const std::function<std::string()>& work,
                            const ScratchDirectory& scratch) noexcept {
  scratch.write("result", work());
  // _exit runs no destructors or exit handlers inherited from the test process.
  _exit(EXIT_SUCCESS);
}

}  // namespace

std::optional<std::string> in_child_process(const std::function<std::string()>& work) {
  const ScratchDirectory scratch;
  const pid_t child = fork();
  if (child == 0) run_child(work, scratch);

  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) throw std::runtime_error{"no child process"};
  // Only a child ended by SIGKILL gives an empty result; any other signal or a nonzero exit
  // throws.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return std::nullopt;
  if (status != 0) throw std::runtime_error{"the child ended with status " + std::to_string(status)};
  return content_of(scratch / "result");
}

}  // namespace tarnwell
