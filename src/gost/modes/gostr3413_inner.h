// What the sources of the GOST R 34.13-2015 modes share.
#pragma once

#include "frame/base/bytes.h"
#include "gost/modes/gostr3413.h"

namespace tarnwell {

// The values of `GOSTR3413::update`. Each trusts the state that the init of its mode has made.
Gostr3413Update GOSTR3413_ecb_encrypt;
Gostr3413Update GOSTR3413_ecb_decrypt;
Gostr3413Update GOSTR3413_ctr_encrypt;
Gostr3413Update GOSTR3413_ofb_encrypt;
Gostr3413Update GOSTR3413_cbc_encrypt;
Gostr3413Update GOSTR3413_cbc_decrypt;
Gostr3413Update GOSTR3413_cfb_encrypt;
Gostr3413Update GOSTR3413_cfb_decrypt;

/// Keys a context whose lengths are set for OMAC, or for OMAC-ACPKM if it has a section size.
bool start_omac(GOSTR3413& context, const uint8_t* key);

/// Forgets the key and the message, and keeps the section sizes.
void stop_message(GOSTR3413& context);

inline void encrypt_block(GOSTR3413& context, const uint8_t* in, uint8_t* out) {
  context.method->encrypt_block(context.cipher.get(), in, out);
}

}  // namespace tarnwell
