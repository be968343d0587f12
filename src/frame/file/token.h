// Questions to the token that a path names.
#pragma once

namespace tarnwell {

/// Asks the user to insert the token that `path` names, and waits. Returns 0 to give up.
using DeviceCallback = int (*)(const char* path, void* user_data);

/// 1 when the token can be reached; 0 for a local path.
int CADB_token_inserted(const char* path);

/// Ends the token's login. A local path has none to end, which counts as success.
int CADB_token_logout(const char* path);

/// Tokens are reached through PKCS#11 alone, so these probes for single makes return 0.
int CADB_et_inserted(const char* path);
int CADB_rt_inserted(const char* path);
int CADB_ikey_inserted(const char* path);
int CADB_iKey_test(const char* path);

}  // namespace tarnwell
