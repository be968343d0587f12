// The flags of the file layer.
//
// Each `_ex` function takes them, and callback data for a token that asks for its PIN, after its own
// arguments. The plain form passes none and null.
#pragma once

#include <cstdint>

#include "frame/base/flags.h"

namespace tarnwell {

enum class FileFlag : int32_t {
  none = 0,
  owner_only = 0x02,     ///< A file that is written has mode 0600 before it has any content.
  callback_data = 0x10,  ///< The callback data is meant for the PIN callback; local files need none.
};
TARNWELL_FLAGS(FileFlag);

enum class WalkFlag : int32_t {
  none = 0,
  recursive = 0x01,

  // What to list on a token. Of several, the first in this order counts.
  private_keys = 0x04,  ///< Logs in.
  public_keys = 0x20,
  certificates = 0x40,
  user_certificates = 0x08,
  authority_certificates = 0x10,

  callback_data = 0x80,  ///< The user data of the walk is also that of the token's PIN callback.
};
TARNWELL_FLAGS(WalkFlag);

}  // namespace tarnwell
