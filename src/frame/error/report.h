// The calling thread's error queue as text: a line an entry, oldest first, in the form
// "thread id:error text:source file:line:data text".
#pragma once

#include <cstdio>
#include <string>

namespace tarnwell {

/// The lines of the queued entries; the queue keeps them.
std::string error_report();

/// The lines, for the caller to free with `CADB_free`, or null when the queue is empty or memory runs out.
/// The thread's whole error state is reset.
char* CADB_get_error_string() noexcept;

/// The same as `CADB_get_error_string`.
char* ERR_get_errors() noexcept;

/// Writes the lines and empties the queue.
void ERR_print_errors_fp(std::FILE* file);

/// The same into a file that is created or truncated. Returns 0, or -1 when it cannot be opened or written.
int ERR_print_errors_file(const char* path);

}  // namespace tarnwell
