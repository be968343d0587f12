#include "frame/file/token.h"

#include "frame/file/path.h"

namespace tarnwell {

// The library loads no PKCS#11 module, so every token is out of reach.
int CADB_token_inserted(const char*) { return 0; }

int CADB_token_logout(const char* path) { return !is_pkcs11_token(path); }

int CADB_et_inserted(const char*) { return 0; }
int CADB_rt_inserted(const char*) { return 0; }
int CADB_ikey_inserted(const char*) { return 0; }
int CADB_iKey_test(const char*) { return 0; }

}  // namespace tarnwell
