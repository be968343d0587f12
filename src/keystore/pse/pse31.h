// The older interface to a PSE: a master-key file, with the masks and the protected KEK kept by the caller.
#pragma once

#include <cstdint>

#include "frame/base/buffer.h"
#include "keystore/pse/pse.h"

namespace tarnwell {

/// A new PSE, whose master key is saved as by `PSE_save_mkey` once nothing else can fail. `protected_kek`
/// gets 36 bytes.
PSE* PSE31_generate(const char* master_key_path, uint8_t* masks, int* masks_length, uint8_t* protected_kek,
                    SboxId sbox_id);

PSE* PSE31_open(const char* master_key_path, const uint8_t* masks, int masks_length,
                const uint8_t* protected_kek, SboxId sbox_id);

/// Null is ignored.
void PSE31_close(PSE* pse);

/// `PSE_read_opaque` and `PSE_write_opaque`, giving 1 or 0.
int PSE31_read_opaque(PSE* pse, const uint8_t* opaque, uint8_t* out);
int PSE31_write_opaque(PSE* pse, const uint8_t* clear, uint8_t* out);

/// The 32 bytes of `PSE_finger_print`. A null PSE gives null without an entry.
BUFFER* PSE31_finger_print(PSE* pse);

}  // namespace tarnwell
