/*
 * Moves whole files between the disk and memory, copies them, and erases them by overwriting. The
 * public functions check their arguments, normalise the path and report errors through a
 * `Failure`; the helpers above them do the work on a `FileDescriptor` and only return success or
 * failure. Checks on a file are made on the open descriptor where possible, so they concern the
 * very file that is then read or written. Writers cut old content in a separate step after those
 * checks, never while opening.
 */
#include "frame/file/content.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>

#include "frame/error/codes/buf.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/file/descriptor.h"
#include "frame/file/directory.h"
#include "frame/file/path.h"
#include "frame/file/status.h"
#include "frame/upcalls.h"

namespace tarnwell {
namespace {

constexpr size_t block_size = 4096;

// The size of the next step: 10000 bytes go as 4096, 4096 and 1808.
size_t next_block(off_t bytes_left) { return std::min<off_t>(bytes_left, block_size); }

Owned<BUFFER> read_whole(const std::string& path) {
  FileDescriptor file{path, O_RDONLY};
  const auto status = file.status();
  if (!status || S_ISDIR(status->st_mode)) return nullptr;
  // The largest size accepted is 2147483646 bytes, so the length and one more still fit an int.
  if (status->st_size >= std::numeric_limits<int>::max()) return nullptr;

  Owned<BUFFER> content = make_buffer(static_cast<size_t>(status->st_size));
  // The result is an optional, and an empty one differs from any size, so this covers a read error
  // as well as a file that has become shorter since its size was taken. Bytes added since then are
  // not read.
  if (file.read(content->mutable_bytes()) != content->bytes().size()) return nullptr;
  return content;
}

/// The old content goes only once the mode is right. A device keeps its mode and has nothing to cut.
bool write_whole(const std::string& path, ByteView bytes, bool owner_only) {
  // There is no O_TRUNC here, because that would cut the file before its mode is set.
  FileDescriptor file{path, O_WRONLY | O_CREAT, owner_only ? owner_only_mode : default_file_mode};
  const auto status = file.status();
  if (!status) return false;
  if (S_ISREG(status->st_mode)) {
    // The mode given to open counts only for a file that it creates; one that already exists keeps
    // its old mode without this call.
    if (owner_only && !file.set_mode(owner_only_mode)) return false;
    if (!file.truncate()) return false;
  }
  // Closing is part of the result, since a write error may show up only there.
  return file.write(bytes) && file.close();
}

bool copy_blocks(FileDescriptor& source, FileDescriptor& target, off_t size) {
  SecretArray<block_size> storage;
  // `left` changes only after the body, so the view and the step use the same block size. The
  // amount is fixed by `size`: a source that ends early is a failure, and one of size 0 copies
  // nothing.
  for (off_t left = size; left > 0; left -= next_block(left)) {
    const MutableByteView block{storage.data(), next_block(left)};
    if (source.read(block) != block.size() || !target.write(block)) return false;
  }
  return target.close();
}

/// Opens the regular file that `path` names for writing, with mode 0600 first: key files are often read-only.
/// The name is looked up once and never through a link, so a link swapped in for it leads to no other file.
FileDescriptor open_to_overwrite(const std::string& path) {
  // O_PATH needs no permission on the file itself, so a file that cannot be read or written is
  // still found. With O_NOFOLLOW a link yields the link itself, which the check for a regular file
  // then refuses.
  const FileDescriptor found{path, O_PATH | O_NOFOLLOW};
  const auto status = found.status();
  if (!status || !S_ISREG(status->st_mode)) return FileDescriptor{-1};

  // Such a descriptor can neither change the mode nor write, but its name under /proc is the same file.
  const std::string same_file = "/proc/self/fd/" + std::to_string(found.get());
  // The result is not checked, because the open below decides: it can still succeed on a file that
  // was writable already.
  CADB_chmod(same_file.c_str(), owner_only_mode);
  // `found` must stay open until this open has returned, since the name under /proc exists only as
  // long as the descriptor. Without O_TRUNC the old bytes stay in place to be overwritten.
  return FileDescriptor{same_file, O_WRONLY};
}

bool overwrite_with_zeros(const std::string& path) {
  static constexpr std::array<uint8_t, block_size> zeros{};
  FileDescriptor file = open_to_overwrite(path);
  const auto status = file.status();
  if (!status) return false;

  for (off_t left = status->st_size; left > 0; left -= next_block(left)) {
    if (!file.write({zeros.data(), next_block(left)})) return false;
  }
  // The sync must come before the caller unlinks the file; the system may otherwise drop the zeros
  // of a deleted file without ever writing them to the disk.
  return file.sync() && file.close();
}

bool erase_local(const std::string& path) {
  FileStatus status;
  // lstat looks at the name itself, so a link is not followed and its target keeps its content.
  if (::lstat(path.c_str(), &status) != 0) return means_missing(errno);
  // When overwriting fails, the file stays under its name, so the caller can try again.
  if (S_ISREG(status.st_mode) && !overwrite_with_zeros(path)) return false;
  return ::unlink(path.c_str()) == 0;
}

/// A failed read or write leaves its entry twice: once for the step, once for the call.
Failed fail_transfer(const Failure& fail, Cause cause) {
  fail(cause).with_soft(LastError::file_io);
  return fail(cause);
}

}  // namespace

int CADB_read_file_ex(const char* path, void* destination, int size, FileFlag, void*) {
  return CADB_read_file(path, destination, size);
}

int CADB_read_file(const char* path, void* destination, int size) {
  const Failure fail{Lib::cadb, CadbFunction::CADB_read_file};
  const auto name = normalised_path(path);
  if (!name || destination == nullptr || size < 0) {
    return fail_transfer(fail, Reason::internal_error).returning(-1);
  }

  // A 10-byte file read into 64 bytes gives 10. A result equal to `size` does not tell whether the
  // file goes on. The count never exceeds `size`, so the cast below loses nothing.
  const auto count = FileDescriptor{*name, O_RDONLY}.read(mutable_bytes_at(destination, size));
  if (!count) return fail_transfer(fail, Reason::internal_error).with(LastError::read).returning(-1);
  return static_cast<int>(*count);
}

BUFFER* BUFFER_read_file_ex(const char* path, FileFlag, void*) { return BUFFER_read_file(path); }

BUFFER* BUFFER_read_file(const char* path) {
  const Failure fail{Lib::buf, BufFunction::BUFFER_read_file_ex};
  const auto name = normalised_path(path);
  Owned<BUFFER> content = name ? read_whole(*name) : nullptr;
  if (!content) return fail(Reason::internal_error).with_soft(LastError::file_io);
  // Ownership passes to the caller, who has to free the buffer.
  return content.release();
}

int CADB_write_file_ex(const char* path, const void* bytes, int length, FileFlag flags, void*) {
  const Failure fail{Lib::cadb, CadbFunction::CADB_write_file};
  const auto name = normalised_path(path);
  // Making the directories comes last in the condition, so bad arguments leave nothing behind on
  // the disk. It is needed because O_CREAT makes the file but not its parents.
  if (!name || bytes == nullptr || length < 0 || !CADB_make_path(name->c_str())) {
    return fail_transfer(fail, Reason::internal_error);
  }

  if (!write_whole(*name, bytes_at(bytes, length), has(flags, FileFlag::owner_only))) {
    return fail_transfer(fail, Reason::internal_error).with(LastError::write);
  }
  return length;
}

int CADB_write_file(const char* path, const void* bytes, int length) {
  return CADB_write_file_ex(path, bytes, length, FileFlag::none, nullptr);
}

int BUFFER_write_file_ex(const char* path, const BUFFER* buffer, FileFlag flags, void* callback_data) {
  // This returns before a `Failure` exists, so unlike other failures it queues no entry.
  if (path == nullptr || buffer == nullptr) return -1;
  return CADB_write_file_ex(path, buffer->data, buffer->length, flags, callback_data);
}

int BUFFER_write_file(const char* path, const BUFFER* buffer) {
  return BUFFER_write_file_ex(path, buffer, FileFlag::none, nullptr);
}

int CADB_copy_file(const char* source, const char* target, int exclusive) {
  const Failure fail{Lib::cadb, CadbFunction::CADB_copy_file};
  const Failure fail_block{Lib::cadb, CadbFunction::copy_file_block};
  if (source == nullptr || target == nullptr) {
    return fail(Reason::internal_error).with(LastError::bad_argument);
  }
  const auto source_name = normalised_path(source);
  const auto target_name = normalised_path(target);
  if (!source_name || !target_name) return fail(Reason::internal_error);

  if (!CADB_access(source_name->c_str(), F_OK)) {
    // The code has to be stored before `fail` queues an entry. With an entry queued, the getter
    // behind the soft setter gives `internal`, and this code would not be stored.
    ERR_set_last_error_soft(LastError::source_missing);
    return fail(Reason::internal_error);
  }
  FileDescriptor from{*source_name, O_RDONLY};
  const auto original = from.status();
  if (!original || S_ISDIR(original->st_mode)) return fail(Reason::internal_error);

  // The target is cut only when it is known not to be the source.
  FileDescriptor to{*target_name, O_WRONLY | O_CREAT | (exclusive ? O_EXCL : 0)};
  const auto copy = to.status();
  // Device and inode are compared, not names, so a hard link or a symbolic link to the source is
  // caught too.
  if (!copy || is_same_file(*original, *copy)) return fail(Reason::internal_error);
  if (S_ISREG(copy->st_mode) && !to.truncate()) return fail(Reason::internal_error);

  // The size is the one taken before the target was opened. A failure here leaves the target
  // partly written.
  if (!copy_blocks(from, to, original->st_size)) return fail_block(Reason::internal_error);
  return 1;
}

int CADB_erase_file_ex(const char* path, FileFlag, void*) { return CADB_erase_file(path); }

int CADB_erase_file(const char* path) {
  const Failure fail{Lib::cadb, CadbFunction::CADB_erase_file};
  const auto name = normalised_path(path);
  // The token functions get the path as the caller gave it, while the local branch uses the
  // normalised name. A path that cannot be normalised fails before either is tried.
  if (!name || !(is_pkcs11_token(path) ? pkcs11_file_destroy(path) : erase_local(*name))) {
    return fail(Reason::internal_error).with_soft(LastError::file_io);
  }
  return 1;
}

}  // namespace tarnwell
