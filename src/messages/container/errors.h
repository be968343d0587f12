// The error and character-set calls of the key-container store, so that its callers need no other part of
// the library's interface. They act on the calling thread's error state (frame/error/state.h) alone.
#pragma once

#include "frame/error/code.h"

namespace tarnwell {

/// 1 when the queue holds an entry; otherwise the thread's whole error state is reset and the result is 0.
int KVCP_HaveError();
/// Resets the thread's whole error state.
void KVCP_ClearError();

/// The queued entries as text, a line each as frame/error/report.h writes them, with a terminating zero
/// byte. `*length` receives the size with that byte. With no entry it is 0 and the result 1. With no
/// destination, or too little room (`*length` on the way in), the queue stays as it is, so that the text
/// can be asked for again; the result is 1 for the size query and 0 for too little room. Only once the
/// text is copied is the whole error state reset. A null length: `LastError::bad_argument` and 0.
int KVCP_GetErrorString(char* destination, int* length);

LastError KVCP_GetLastError();
void KVCP_SetLastError(LastError code);

/// Sets both the input and the output character set of name strings: to `set` when it is 1, 2, 3 or 4,
/// and to UTF-8 (5) for any other value. The settings belong to the process and take no lock.
void KVCP_SetLocale(int set);

}  // namespace tarnwell
