/*
 * Checks handles and copies encodings out for the entry points, reporting each refusal through the
 * caller's `fail`.
 */
#include "api/handle.h"

#include <algorithm>

namespace tarnwell {

bool is_handle(const void* handle, TypeTag tag, const Failure& fail) noexcept {
  if (TARN_check_type(handle, tag) != 0) return true;
  fail(Reason::invalid_parameter);
  return false;
}

int copy_out_encoding(ByteView value, uint8_t* destination, int* length, const Failure& fail) noexcept {
  if (length == nullptr) return fail(Reason::invalid_parameter);
  // Read before the next line overwrites it: `*length` brings the room in and takes the size out.
  const int room = *length;
  *length = static_cast<int>(value.size());
  if (room < *length) return fail(Reason::invalid_parameter).with(LastError::output_too_small);
  if (destination != nullptr) std::ranges::copy(value, destination);
  return 1;
}

}  // namespace tarnwell
