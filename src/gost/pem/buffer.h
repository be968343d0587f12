// PEM in a new BUFFER: of any object, and of bytes under a password. The encryption is that of
// gost/pem/block.h; the cipher `Nid::undef` means none.
#pragma once

#include "gost/pem/block.h"

namespace tarnwell {

/// `x2pem` of what is encoded already.
BUFFER* der2pem(ByteView der, const char* label, Nid cipher, const void* password, int password_length);

template <class T>
BUFFER* x2pem(const std::type_identity_t<T>* object, Encoder<T> i2d, const char* label,
              Nid cipher = Nid::undef, const void* password = nullptr, int password_length = 0) {
  return der2pem(der_of(i2d, object), label, cipher, password, password_length);
}

/// An "ENCRYPTED DATA" block of an OCTET STRING. A `length` below 1 means up to the first zero byte.
BUFFER* BUFFER_write_pem_cb(const void* data, int length, Nid cipher, pem_password_cb* callback,
                            void* user_data);

/// The bytes of such a block, from exactly `length` characters.
BUFFER* BUFFER_read_pem_cb(const void* text, int length, pem_password_cb* callback, void* user_data);

/// The same with the password itself, of which the first `max_password_size` bytes count. A negative length
/// means up to its first zero byte.
BUFFER* BUFFER_write_pem(const void* data, int length, Nid cipher, const void* password, int password_length);
BUFFER* BUFFER_read_pem(const void* text, int length, const void* password, int password_length);

}  // namespace tarnwell
