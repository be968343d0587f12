/*
 * Clears dead stack frames by laying a 1 KiB array over them; inlined, it would lie in the
 * caller's frame instead.
 */
#include "gost/mask/stack.h"

#include "frame/base/secret.h"

namespace tarnwell {

[[gnu::noinline]] void wipe_stack() noexcept {
  std::array<uint8_t, 1024> frames;
  wipe(frames);
}

}  // namespace tarnwell
