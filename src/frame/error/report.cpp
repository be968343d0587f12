/*
 * Turns the calling thread's queued errors into text and delivers it as a string, to an open
 * stream or to a named file. error_report only peeks at the queue, while the other entry points go
 * through take_error_report, which also empties it, so an error they have delivered is not
 * delivered again.
 */
#include "frame/error/report.h"

#include <new>

#include "frame/base/lock.h"
#include "frame/base/memory.h"
#include "frame/error/state.h"
#include "frame/error/texts.h"

namespace tarnwell {
namespace {

// The text is built before the loop, because ERR_get_error removes the entries it returns.
std::string take_error_report() {
  std::string report = error_report();
  while (ERR_get_error()) continue;
  return report;
}

}  // namespace

std::string error_report() {
  std::string report;
  for (const ErrorEntry& entry : ERR_peek_errors()) {
    report += std::to_string(CRYPTO_thread_id()) + ':' + ERR_error_string(entry.code) + ':' + entry.file +
              ':' + std::to_string(entry.line) + ':' + entry.data.data() + '\n';
  }
  return report;
}

char* CADB_get_error_string() noexcept {
  // Without this check an empty queue would give an empty string instead of null.
  if (!CADB_have_error()) return nullptr;
  try {
    char* text = allocate_text(take_error_report());
    // The queue is already empty here; this resets what else the thread keeps, such as its last
    // error.
    ERR_remove_state();
    return text;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

char* ERR_get_errors() noexcept { return CADB_get_error_string(); }

// One write, so that the lines of different threads do not mix.
void ERR_print_errors_fp(std::FILE* file) { std::fputs(take_error_report().c_str(), file); }

int ERR_print_errors_file(const char* path) {
  if (path == nullptr) return -1;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::fopen(path, "we"), std::fclose};
  // Returns before anything is taken, so the queue survives a file that cannot be opened.
  if (!file) return -1;

  ERR_print_errors_fp(file.get());
  // Read before the close, since the stream cannot be queried afterwards.
  const bool written = std::ferror(file.get()) == 0;
  // Buffered text may reach the disk only in fclose, so its result counts too. It stands first in
  // the condition so that the file is closed even after a failed write, and release keeps the
  // unique_ptr from closing it a second time.
  return std::fclose(file.release()) == 0 && written ? 0 : -1;
}

}  // namespace tarnwell
