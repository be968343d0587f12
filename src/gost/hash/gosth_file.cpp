/*
 * Hashes a file by reading all of it into one buffer and passing that to `GOSTH_digest` with a
 * null start vector.
 */
#include "gost/hash/gosth_file.h"

#include "frame/error/failure.h"
#include "frame/file/content.h"
#include "frame/file/status.h"
#include "gost/hash/gosth.h"

namespace tarnwell {

uint8_t* GOSTH_file_digest(const char* path, uint8_t* out, SboxId sbox_id) {
  if (path == nullptr) return nullptr;
  if (!CADB_file_exists(path)) return fail_with(LastError::file_io);
  const int size = CADB_file_size(path);
  if (size < 0) return nullptr;

  const Owned<BUFFER> content = make_buffer(static_cast<size_t>(size));
  // A short read fails too, so a partial file never gets a digest.
  if (CADB_read_file(path, content->data, size) != size) return fail_with(LastError::file_io);
  return GOSTH_digest(content->data, size, nullptr, GOSTH_nid2sbox(sbox_id), out);
}

}  // namespace tarnwell
