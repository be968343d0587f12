// The names of the files in a PSE's directory.
//
// An `out` has room for `max_path_length` bytes and a zero. It is the result; null means a null argument, a
// directory of over 4083 bytes, or a name too long to be opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwell {

enum class PseFile : int {
  master_key = 0,    ///< "mk.db3": a share block (master_key.h) without its last share.
  masks = 1,         ///< "masks.db3": that share.
  kek = 2,           ///< "kek.opq": the KEK in the protected form under the master key.
  random_state = 3,  ///< "rand.opq": a seed in the protected form under the KEK.
  keys = 4,          ///< "keys": the directory of private keys.
  store = 5,         ///< "store.pfx": the key-container store.
};

char* PSE_CTX_make_fname(char* out, const char* directory, PseFile file);
char* pse31_make_filename(char* out, const char* directory, PseFile file);

/// "keys/0000001A.key" for the index 0x1A. The usual key has the index 1.
char* PSE_CTX_pkey_fname_by_index(const char* directory, uint32_t index, char* out);
char* PSE_CTX_pkey_fname(const char* directory, char* out);

/// The same without an output area.
std::optional<std::string> path_in(const char* directory, const char* name);
std::optional<std::string> path_in(const char* directory, PseFile file);

/// Ends a function of the first kind.
char* give_path(const std::optional<std::string>& path, char* out);

}  // namespace tarnwell
