// The method that keeps a PSE in four files (file_names.h). Its callers hold the context's lock.
#pragma once

#include "keystore/pse/context.h"

namespace tarnwell {

/// A failure leaves the context as it was.
int pse31_generate(PSE_CTX* ctx);

/// Loads the parts that the context lacks, or holds from other files, and opens them. No S-box is stored: it
/// is the one under which the shares give their check value.
PSE* pse31_read(PSE_CTX* ctx);

/// A failure leaves the files as they were, and a crash leaves a PSE that opens, unless ANOTHER PSE was being
/// replaced: see `replace_together`. A directory without a PSE gets "mk.db3" last. The random state is
/// written only when a generator runs or, with `PseFlag::stored_random`, when one is held. Threads take
/// turns; processes must not write to one directory at the same time.
int pse31_write(PSE_CTX* ctx);

/// Tries all four files, and fails when one of them is still there.
int pse31_erase(PSE_CTX* ctx);

// For the method of a token, which loads the parts itself and has `pse31_read` open them.

/// Gives the part what was read at the context's path. A read at another path drops it again.
void hold_as_loaded(const PSE_CTX& ctx, PsePart& part, Owned<BUFFER> content);

/// Brackets an access to the stored random state with the context's lock callback.
class StoredStateLock {
 public:
  explicit StoredStateLock(const PSE_CTX& ctx) : callback_{ctx.lock_callback} { tell(StateAccess::begin); }
  ~StoredStateLock() { tell(StateAccess::end); }
  StoredStateLock(const StoredStateLock&) = delete;
  StoredStateLock& operator=(const StoredStateLock&) = delete;

 private:
  void tell(StateAccess event) const {
    if (callback_ != nullptr) callback_(event);
  }

  StateLockCallback callback_;
};

}  // namespace tarnwell
