// BUFFER_MEM, a first-in, first-out queue of bytes.
#pragma once

#include "frame/base/secret.h"
#include "ossl/owned.h"

namespace tarnwell {

/// Reading only advances: the memory is kept, and then wiped, until the queue is reset or freed.
struct BUFFER_MEM {
  SecretBytes data;
  int offset = 0;  ///< Bytes already read.
};

BUFFER_MEM* BUFFER_MEM_new();
void BUFFER_MEM_free(BUFFER_MEM* queue);
TARNWELL_OWNED(BUFFER_MEM, BUFFER_MEM_free);

/// Appends `count` bytes and returns `count`; 0 for a null argument, a negative count or a total that does
/// not fit an `int`.
int BUFFER_MEM_write(BUFFER_MEM* queue, const void* source, int count);

/// Takes exactly `count` bytes and returns `count`; 0, taking none, when fewer are unread.
int BUFFER_MEM_read(BUFFER_MEM* queue, void* destination, int count);

/// Empties the queue; 1, or 0 for null.
int BUFFER_MEM_reset(BUFFER_MEM* queue);

/// The number of unread bytes; 0 for null.
int BUFFER_MEM_get_length(const BUFFER_MEM* queue);

}  // namespace tarnwell
