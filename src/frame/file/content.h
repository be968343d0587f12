// Whole files: reading, writing, copying and erasing.
//
// Paths are normalised first. Content is always on the local file system, even under a token path.
#pragma once

#include "frame/base/buffer.h"
#include "frame/file/flags.h"

namespace tarnwell {

/// Reads up to `size` bytes from the start of the file and returns their number, or -1.
int CADB_read_file_ex(const char* path, void* destination, int size, FileFlag flags, void* callback_data);
int CADB_read_file(const char* path, void* destination, int size);

/// The whole content, or null.
BUFFER* BUFFER_read_file_ex(const char* path, FileFlag flags, void* callback_data);
BUFFER* BUFFER_read_file(const char* path);

/// Makes the bytes the whole content of the file, creating it and its parent directories as needed. Returns
/// `length`, or 0 on failure; only the error queue tells that from writing an empty file.
int CADB_write_file_ex(const char* path, const void* bytes, int length, FileFlag flags, void* callback_data);
int CADB_write_file(const char* path, const void* bytes, int length);

/// The same, but -1 for a null argument.
int BUFFER_write_file_ex(const char* path, const BUFFER* buffer, FileFlag flags, void* callback_data);
int BUFFER_write_file(const char* path, const BUFFER* buffer);

/// Fails when the two are one file, or when `exclusive` is set and the target exists. Makes no directories.
int CADB_copy_file(const char* source, const char* target, int exclusive);

/// Overwrites the file with zeros, waits for the disk and unlinks it. A symbolic link is only unlinked, and
/// a missing file counts as erased. A token path goes to `pkcs11_file_destroy`, and never to a local file.
int CADB_erase_file_ex(const char* path, FileFlag flags, void* callback_data);
int CADB_erase_file(const char* path);

}  // namespace tarnwell
