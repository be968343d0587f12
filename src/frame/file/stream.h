// Files as libcrypto streams, and streams read into a BUFFER.
#pragma once

#include "frame/base/buffer.h"
#include "frame/file/flags.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// Opens the local file at the path as it is written. "r" and "rb" read; "w" and "wb" create or truncate;
/// "r+", "rb+", "r+b", "wb+" and "w+b" all update an existing file without truncating it. Null, without an
/// entry, on failure or for any other mode.
BIO* BIO_open_ex(const char* path, const char* mode, FileFlag flags, void* callback_data);
BIO* BIO_open(const char* path, const char* mode);

/// What one read of up to `length` bytes gives. 0 asks for all that is pending, which for a file is its
/// size. With nothing pending the result is an empty buffer.
BUFFER* BUFFER_bio_read(BIO* stream, int length);

}  // namespace tarnwell
