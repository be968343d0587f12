#include "frame/encoding/password.h"

#include <algorithm>

#include "frame/base/flags.h"

namespace tarnwell {

Owned<BUFFER> ask_password(pem_password_cb* callback, void* user_data, PasswordUse use, int room) {
  if (callback == nullptr) return nullptr;

  Owned<BUFFER> password = make_buffer(room);
  const int length = callback(reinterpret_cast<char*>(password->data), room, number_of(use), user_data);
  if (length < 0 || length > room) return nullptr;
  password->resize(length);
  return password;
}

int CADB_userdata_passwd_cb(char* destination, int size, int /*use*/, void* user_data) {
  const auto* password = static_cast<const BUFFER*>(user_data);
  if (destination == nullptr || size < 0 || password == nullptr) return -1;

  const int length = std::min(size, password->length);
  std::copy_n(password->c_str(), length, destination);
  return length;
}

int CADB_userdata_passwd_cb_buggy(char* destination, int size, int use, void* user_data) {
  const int length = CADB_userdata_passwd_cb(destination, size, use, user_data);
  if (length > 0) std::fill(std::find(destination, destination + length, '\0'), destination + length, '\0');
  return length;
}

int CADB_no_passwd(const void* password) { return password == nullptr; }

}  // namespace tarnwell
