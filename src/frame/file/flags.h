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
};
TARNWELL_FLAGS(WalkFlag);

}  // namespace tarnwell
