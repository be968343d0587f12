#include "frame/base/secret.h"

namespace tarnwell {

[[gnu::weak]] void declassify(ByteView /*value*/) noexcept {}

}  // namespace tarnwell
