// What the tests of GOST 28147-89 and GOST R 34.11-94 share.
#pragma once

#include <string>

#include "gost/cipher/goste_modes.h"
#include "support/known_answers.h"
#include "support/random.h"

namespace tarnwell {

/// The 64 bytes of the S-box that the answer files call `name`, as they give them.
Bytes published_sbox(const std::string& name);

/// A keyed context; an empty `iv` is none. Throws when the init fails.
GOSTE keyed_context(GosteMode mode, int direction, ByteView key, ByteView iv, ByteView sbox);

/// `GOSTE_update` in one call; for the MAC, the MAC. Throws when a call fails.
Bytes run_whole(GOSTE context, ByteView input);

/// The same in random pieces, of which one ends at 1024 and one is the next 1024 bytes; in place or not at
/// random, and going on with a clone after the third. `input` must be longer than 2048 bytes.
Bytes run_in_pieces(const GOSTE& context, ByteView input, TestRandom& random);

/// Text past 1024 bytes, so that GOST 28147-89 meshes its key (RFC 4357, 2.3.2), and no multiple of a block.
std::string meshed_content();

}  // namespace tarnwell
