// Copying a GOST key record, so that the copy can be changed while other threads go on using the key.
#pragma once

#include "gost/key/key.h"

namespace tarnwell {

/// A record that has the same private-key encodings, clear or opaque, and is bound to no PSE. Null for a key
/// of another kind.
Owned<EVP_PKEY> copy_of_gost_record(const EVP_PKEY& record);

}  // namespace tarnwell
