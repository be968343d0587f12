// libcrypto's PEM armour. It is apart from libcrypto.h because most of its other names are ours too: only
// frame/encoding/armour.cpp includes it.
#pragma once

#include "ossl/libcrypto.h"

// Only after the line above, which chooses what libcrypto declares.
#include <openssl/pem.h>
