// Names for the certificates and requests that tests make.
#pragma once

#include "ossl/libcrypto.h"

namespace tarnwell {

/// The Name CN=<common_name>, a UTF8String.
inline Owned<X509_NAME> name_of(const char* common_name) {
  Owned<X509_NAME> name{::X509_NAME_new()};
  ::X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8, reinterpret_cast<const uint8_t*>(common_name),
                               -1, -1, 0);
  return name;
}

}  // namespace tarnwell
