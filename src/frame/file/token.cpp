/*
 * Sorts token paths from local ones and hands the former to the PKCS#11 calls. The operator after
 * the path test sets the answer for a local path: `&&` gives 0, and `||` gives 1 without asking a
 * token. The only state is the process-wide callback, which is atomic so that it can be set while
 * other threads wait for a device.
 */
#include "frame/file/token.h"

#include <atomic>

#include "frame/file/path.h"
#include "frame/upcalls.h"

namespace tarnwell {
namespace {

// `constinit` sets this before any dynamic initialisation runs, so a static constructor may
// already register a callback.
constinit std::atomic<DeviceCallback> device_request_callback{nullptr};

}  // namespace

void CADB_set_device_request_callback(DeviceCallback callback) { device_request_callback = callback; }

int CADB_device_present(const char* path, DeviceCallback callback, void* user_data) {
  // The shared callback is read once, so replacing it does not affect a wait already under way.
  if (callback == nullptr) callback = device_request_callback;
  if (callback == nullptr || !is_pkcs11_token(path)) return 1;
  if (!pkcs11_inited(path)) return 0;
  // A token that is already there is accepted without a callback. Otherwise each non-zero answer
  // leads straight to another look; the loop has no delay of its own, so any pause must come from
  // the callback.
  while (!CADB_token_inserted(path)) {
    if (callback(path, user_data) == 0) return 0;
  }
  return 1;
}

int CADB_token_inserted(const char* path) { return is_pkcs11_token(path) && pkcs11_token_inserted(path); }

int CADB_token_logout(const char* path) { return !is_pkcs11_token(path) || pkcs11_logout(path); }

int CADB_token_change_pin(const char* path, const char* old_pin, const char* new_pin) {
  return !is_pkcs11_token(path) || pkcs11_change_pin(path, old_pin, new_pin);
}

int CADB_token_pin_required(const char* path) { return !is_pkcs11_token(path) || pkcs11_pin_required(path); }

int CADB_token_get_label(const char* path, char* destination, int* size) {
  return is_pkcs11_token(path) && pkcs11_get_label(path, destination, size);
}

int CADB_token_get_id(const char* path, char* destination, int* size) {
  return is_pkcs11_token(path) && pkcs11_get_id(path, destination, size);
}

int CADB_token_slot_name(const char* path, char* destination, int* size) {
  return is_pkcs11_token(path) && pkcs11_get_slot_name(path, destination, size);
}

int CADB_et_inserted(const char*) { return 0; }
int CADB_rt_inserted(const char*) { return 0; }
int CADB_ikey_inserted(const char*) { return 0; }
int CADB_iKey_test(const char*) { return 0; }

}  // namespace tarnwell
