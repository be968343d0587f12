// The files of a PSE in the older layout, and the plain operations on them.
//
// Names are given out as in file_names.h. In a path '\' may stand for '/'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "keystore/pse/protected_form.h"

namespace tarnwell {

enum class OldPseFile : int {
  number = 0,           ///< "num": 0x22, 14 bytes, and the MAC of those 15 under the master key.
  sbox = 1,             ///< "uz.db3": 0x40, 7, four bytes, and seven shares whose XOR is the S-box.
  master_key = 2,       ///< "gk.db3": a whole share block (master_key.h).
  kek = 3,              ///< "DB/CRYPT/ckd.key": a key record under the master key; it begins with 0x22.
  signature_key = 4,    ///< "DB/SIGN/sec_sgn.key": a key record under the KEK.
  master_key_copy = 5,  ///< "gk.db2": there only while "gk.db3" is replaced, or after that has failed.
};

/// A key record is a header, then the protected form of 32 bytes.
inline constexpr int old_header_size = 6;
inline constexpr int old_key_record_size = old_header_size + opaque_size;
using OldKeyRecord = SecretArray<old_key_record_size>;

char* PSE30_make_filename(char* out, const char* directory, OldPseFile file);
std::optional<std::string> path_in(const char* directory, OldPseFile file);

/// "directory/name.extension"; the last two may be null.
char* make_fname(char* out, const char* directory, const char* name, const char* extension);

int PSE30_file_exists(const char* path);

/// Reads up to `size` bytes and returns their number, or -1.
int PSE30_read_file(const char* path, void* destination, int size);

/// Whether the file of the directory fills `destination`. More may follow in it.
bool read_old_file(const char* directory, OldPseFile file, MutableByteView destination);

/// Makes the bytes the file's content, through a `FileReplacement`. Returns `length`, or -1.
int PSE30_write_file(const char* path, const void* bytes, int length);

/// As `CADB_erase_file`, but a missing file is a failure.
int PSE30_erase_file(const char* path);

/// Sees to it that the signature key has a copy beside it: any equal file whose name begins with "sec_sgn",
/// or else a new one under the first free name from "sec_sgn.001" to "sec_sgn.fff". `copy_path`, which may be
/// null, gets its path. Without a key there is nothing to do, and that stays empty.
int PSE_sec_sgn_backup(const char* directory, char* copy_path);

}  // namespace tarnwell
