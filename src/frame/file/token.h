// Questions to the token that a path names.
#pragma once

namespace tarnwell {

/// Asks the user to insert the token that `path` names, and waits. Returns 0 to give up.
using DeviceCallback = int (*)(const char* path, void* user_data);

/// The callback of the process; null clears it.
void CADB_set_device_request_callback(DeviceCallback callback);

/// Calls back until the token is inserted, and gives 0 when the callback gives up or the module cannot be
/// loaded. A null callback stands for the process's; without either, or for a local path, the result is 1.
int CADB_device_present(const char* path, DeviceCallback callback, void* user_data);

/// 1 when the token can be reached; 0 for a local path.
int CADB_token_inserted(const char* path);

/// Ends the token's login. A local path has none to end, which counts as success.
int CADB_token_logout(const char* path);

/// Changes the user's PIN; both are in the input character set. 1 for a local path.
int CADB_token_change_pin(const char* path, const char* old_pin, const char* new_pin);

/// 0 only for a token to which the user is logged in.
int CADB_token_pin_required(const char* path);

/// The token's label, its serial number and the description of its slot, without the padding. `*size` is the
/// room on the way in and the length WITH the zero byte on the way out; a null destination asks for that
/// alone. 0 for too little room, and for a local path.
int CADB_token_get_label(const char* path, char* destination, int* size);
int CADB_token_get_id(const char* path, char* destination, int* size);
int CADB_token_slot_name(const char* path, char* destination, int* size);

/// Tokens are reached through PKCS#11 alone, so these probes for single makes return 0.
int CADB_et_inserted(const char* path);
int CADB_rt_inserted(const char* path);
int CADB_ikey_inserted(const char* path);
int CADB_iKey_test(const char* path);

}  // namespace tarnwell
