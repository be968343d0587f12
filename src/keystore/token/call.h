// What calls into a PKCS #11 module have in common.
#pragma once

#include <optional>
#include <vector>

#include "frame/error/state.h"
#include "keystore/token/cryptoki.h"

namespace tarnwell {

/// The answer to a question that the token may fail to answer. `no` leaves the error state as it was.
enum class Found { no, yes, error };

/// Makes `value` the thread's token error, unless it has one.
inline void note_token_error(CK_RV value) noexcept {
  ERR_set_last_token_error_soft(static_cast<uint32_t>(value), TokenErrorSource::pkcs11);
}

/// Whether `value` is `CKR_OK` or `also_good`. Any other is noted as the token error.
inline bool succeeded(CK_RV value, CK_RV also_good = CKR_OK) noexcept {
  if (value == CKR_OK || value == also_good) return true;
  note_token_error(value);
  return false;
}

/// A list of slots or mechanisms: `call(items, &count)` is asked for the count and then for the items.
std::optional<std::vector<CK_ULONG>> list_from_module(const auto& call) {
  constexpr CK_ULONG max_count = 1 << 16;
  CK_ULONG count = 0;
  if (!succeeded(call(nullptr, &count)) || count > max_count) return std::nullopt;
  std::vector<CK_ULONG> items(count);
  if (count > 0 && (!succeeded(call(items.data(), &count)) || count > items.size())) return std::nullopt;
  items.resize(count);
  return items;
}

}  // namespace tarnwell
