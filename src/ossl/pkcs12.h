// libcrypto's PKCS #12 types, with the namesakes of gost/pbe/ hidden as libcrypto.h hides others.
#pragma once

#include "ossl/libcrypto.h"

#define PKCS12_PBE_keyivgen libcrypto_PKCS12_PBE_keyivgen
#define PKCS8_decrypt libcrypto_PKCS8_decrypt

#include <openssl/pkcs12.h>

#undef PKCS12_PBE_keyivgen
#undef PKCS8_decrypt
