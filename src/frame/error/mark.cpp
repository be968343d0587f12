/*
 * Puts the thread's error state back to what an ErrorMark saved when it was constructed, by
 * emptying the queue and pushing the saved entries again in their order.
 */
#include "frame/error/mark.h"

namespace tarnwell {

void ErrorMark::restore() const noexcept {
  ERR_clear_error();
  for (const ErrorEntry& entry : entries_) {
    ERR_put_error(entry.code, entry.file, entry.line);
    // Has to follow its own push directly, because the data goes to the entry pushed last.
    ERR_add_error_data({entry.data.data()});
  }
  // Set after the replay, so that nothing the clearing or the pushes do to these values can
  // remain.
  ERR_set_last_error(last_error_);
  ERR_set_last_token_error(token_error_, token_error_source_);
}

}  // namespace tarnwell
