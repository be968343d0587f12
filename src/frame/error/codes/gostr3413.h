// Error codes of Lib::gostr3413: the modes of GOST R 34.13-2015 and their key wrap.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// A row with two arguments uses the name itself as its text, so code 102 reads
// GOSTR3413_ecb_encrypt, and renaming a row also changes what is printed. The key wrap has no
// library of its own: it takes codes 116 to 119 here.
#define TARNWELL_GOSTR3413_FUNCTIONS(X) \
  X(100, GOSTR3413_new)                 \
  X(101, GOSTR3413_init)                \
  X(102, GOSTR3413_ecb_encrypt)         \
  X(103, GOSTR3413_ecb_decrypt)         \
  X(104, GOSTR3413_ctr_encrypt)         \
  X(105, GOSTR3413_ctr_decrypt)         \
  X(106, GOSTR3413_cbc_encrypt)         \
  X(107, GOSTR3413_cbc_decrypt)         \
  X(108, GOSTR3413_ofb_encrypt)         \
  X(109, GOSTR3413_ofb_decrypt)         \
  X(110, GOSTR3413_cfb_encrypt)         \
  X(111, GOSTR3413_cfb_decrypt)         \
  X(112, GOSTR3413_mac_update)          \
  X(113, GOSTR3413_mac_final)           \
  X(114, GOSTR3413_update)              \
  X(115, GOSTR3413_final)               \
  X(116, GOSTR3413_WRAP_new)            \
  X(117, GOSTR3413_WRAP_init)           \
  X(118, GOSTR3413_WRAP_wrap)           \
  X(119, GOSTR3413_WRAP_unwrap)
// The list is passed by name, and the macro supplies X. The codes and Gostr3413Function_texts thus
// come from the same rows and cannot drift apart.
TARNWELL_ERROR_CODES(Gostr3413Function, TARNWELL_GOSTR3413_FUNCTIONS);

// Only function texts are passed, because this library declares no reason list.
inline void ERR_load_GOSTR3413_strings() { ERR_load_strings(Lib::gostr3413, Gostr3413Function_texts); }

}  // namespace tarnwell
