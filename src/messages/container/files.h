// The two plain file readers of the key-container store. They report by status alone and push no entries
// of their own.
#pragma once

namespace tarnwell {

enum class KvcpFileStatus : int {
  success = 0,
  bad_argument = -1,
  not_a_file = -2,     ///< Not a regular file, or not there.
  size_returned = -3,  ///< Only `*length` is given: no destination, or too little room.
  read_failure = -4,
};

/// The whole file at `path`. `*length` is the room at `destination` on the way in, and the file's size on
/// the way out (0 when there is no file to measure). A null length is left as it is.
KvcpFileStatus KVCP_read_file(const char* path, void* destination, int* length);

/// The same for a private-key file; for the path of a directory, the PSE's usual key, "keys/00000001.key"
/// in it.
KvcpFileStatus KVCP_read_private_key(const char* path, void* destination, int* length);

}  // namespace tarnwell
