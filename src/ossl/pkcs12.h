// libcrypto's PKCS #12 types and helpers, for the few files that need them.
#pragma once

#include "ossl/libcrypto.h"

// Only after the line above, which chooses what libcrypto declares.
#include <openssl/pkcs12.h>
