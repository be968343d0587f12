// The tag at the start of each context object, by which the interface refuses a handle of the wrong kind.
#pragma once

#include <cstdint>

namespace tarnwell {

enum class TypeTag : uint32_t {
  pse_ctx = 0x3b790909,
  pkey_ctx = 0x474ed428,
  cipher = 0x7d3c60b1,
  secret_key = 0x5a9a6820,
  key_agree = 0x5e360d13,
  digest = 0xd9c1c9f1,
  sign_ctx = 0x3aa05360,
  key_derive = 0x60d43c82,
  key_wrap = 0x22f1e3b7,
  hmac = 0x9f3e0138,
};

/// 1 when `object` begins with `tag`. Else 0 with `LastError::bad_argument` and an entry, after which the
/// caller adds its own.
int TARN_check_type(const void* object, TypeTag tag);

}  // namespace tarnwell
