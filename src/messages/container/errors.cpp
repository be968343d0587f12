#include "messages/container/errors.h"

#include <algorithm>
#include <new>
#include <string>

#include "frame/error/failure.h"
#include "frame/error/report.h"
#include "frame/error/state.h"
#include "frame/text/symset.h"

namespace tarnwell {

int KVCP_HaveError() { return CADB_have_error(); }

void KVCP_ClearError() { ERR_remove_state(); }

int KVCP_GetErrorString(char* destination, int* length) {
  if (length == nullptr) return fail_with(LastError::bad_argument);
  if (!KVCP_HaveError()) {
    *length = 0;
    return 1;
  }

  // A report of the queue cannot also be an entry on it: lack of memory leaves the queue and gives 0.
  try {
    const std::string text = error_report();
    const int size = static_cast<int>(text.size()) + 1;
    const bool fits = destination != nullptr && *length >= size;
    *length = size;
    if (!fits) return destination == nullptr ? 1 : 0;

    std::ranges::copy(text, destination);
    destination[text.size()] = '\0';
    ERR_remove_state();
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

LastError KVCP_GetLastError() { return ERR_get_last_error(); }

void KVCP_SetLastError(LastError code) { ERR_set_last_error(code); }

void KVCP_SetLocale(int set) {
  const bool known = set >= number_of(SYMSET_ANSI) && set <= number_of(SYMSET_UNICODE);
  X509_NAME_set_locale(known ? static_cast<Symset>(set) : SYMSET_UTF8);
}

}  // namespace tarnwell
