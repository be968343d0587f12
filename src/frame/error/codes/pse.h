// Error codes of Lib::pse: the key store, key masks and the generators.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Rows 100 to 128 print their names, and the five from 137 on print as numbers. TARNLIB_init, code
// 127, has no library code of its own in this list and reports as a function of Lib::pse.
#define TARNWELL_PSE_FUNCTIONS(X)      \
  X(100, PSE_ENTRY_new)                \
  X(101, PSE_ENTRY_set)                \
  X(102, PSE_new)                      \
  X(103, PSE_init)                     \
  X(104, PSE_decrypt32)                \
  X(105, PSE_encrypt32)                \
  X(106, PSE_invert32)                 \
  X(107, PSE_key32_generate)           \
  X(108, PSE_read_opaque)              \
  X(109, PSE_write_opaque)             \
  X(110, PSE_generate_mkey)            \
  X(111, PSE_load_mkey)                \
  X(112, PSE_generate_kek)             \
  X(113, PSE_load_kek)                 \
  X(114, PSE_rand_init)                \
  X(115, PSE_rand_save_state)          \
  X(116, PSE_rand_device)              \
  X(117, PSE_read_sbox)                \
  X(118, PSE_save_mkey)                \
  X(119, PSE_finger_print)             \
  X(120, PSE_check_num_info)           \
  X(121, PSE_generate_sec_sgn)         \
  X(122, PSE30_new)                    \
  X(123, PSE30_rand_init)              \
  X(124, PSE30_generate)               \
  X(125, PSE30_read)                   \
  X(126, PSE30_generate_sec_sgn)       \
  X(127, TARNLIB_init)                 \
  X(128, PSE_read_sec_sgn_old)         \
  X(137, OPAQUE_PRIV_KEY_new, nullptr) \
  X(141, mask, nullptr)                \
  X(142, unmask, nullptr)              \
  X(143, crc, nullptr)
// Names as short as mask, unmask and crc are usable here because they are written with the type,
// as in PseFunction::crc.
TARNWELL_ERROR_CODES(PseFunction, TARNWELL_PSE_FUNCTIONS);

// The reason signature_failure has the number 105 and the same text in Pkcs7Reason. They are still
// different codes: the library in the entry decides which list applies, and 106 already differs,
// being peer_public_key_not_found here and unable_to_find_certificate there.
#define TARNWELL_PSE_REASONS(X)                          \
  X(100, invalid_mac, "invalid MAC")                     \
  X(101, read_file_error, "read file error")             \
  X(102, write_file_error, "write file error")           \
  X(103, invalid_object_format, "invalid object format") \
  X(104, series_mismatch, "series mismatch")             \
  X(105, signature_failure, "signature failure")         \
  X(106, peer_public_key_not_found, "peer public key not found")
TARNWELL_ERROR_CODES(PseReason, TARNWELL_PSE_REASONS);

// Puts the PSE and PSE30 function names in one table, since they share one library and one run of
// numbers.
inline void ERR_load_PSE_strings() { ERR_load_strings(Lib::pse, PseFunction_texts, PseReason_texts); }

}  // namespace tarnwell
