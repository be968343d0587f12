// The few calls from the frame into the layers above it, which define them.
#pragma once

namespace tarnwell {

// gost/curve/built_in.cpp

/// Between these two calls each built-in curve is read once, and its generator has a table that all share.
/// Curves that hold a table keep it after the second.
void ECPOINT_FBW_cache_init();
void ECPOINT_FBW_cache_close();

}  // namespace tarnwell
