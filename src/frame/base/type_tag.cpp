/*
 * Checks a handle by its first four bytes and reports null and a wrong tag as different failures.
 */
#include "frame/base/type_tag.h"

#include <cstring>

#include "frame/error/codes/tarn.h"
#include "frame/error/failure.h"

namespace tarnwell {

int TARN_check_type(const void* object, TypeTag tag) {
  const Failure fail{Lib::tarn, TarnFunction::TARN_check_type};
  if (object == nullptr) return fail(Reason::null_parameter).with(LastError::bad_argument);
  // Comparing bytes needs no particular alignment, only four readable bytes.
  if (std::memcmp(object, &tag, sizeof tag) != 0) {
    return fail(Reason::invalid_parameter_type).with(LastError::bad_argument);
  }
  return 1;
}

}  // namespace tarnwell
