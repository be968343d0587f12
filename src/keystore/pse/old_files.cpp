/*
 * Finds, reads, writes and erases the files of the older layout, and keeps a second copy of the
 * signature key's record. An `OldPseFile` becomes a path through one table of names, and reading
 * and testing normalise the path first. The backup reads the key's record, looks through its
 * directory for an equal file, and writes a new one only if that search finds none.
 */
#include "keystore/pse/old_files.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include "frame/error/codes/pse.h"
#include "frame/error/failure.h"
#include "frame/file/content.h"
#include "frame/file/descriptor.h"
#include "frame/file/directory.h"
#include "frame/file/path.h"
#include "frame/file/replacement.h"
#include "frame/file/status.h"
#include "keystore/pse/file_names.h"

namespace tarnwell {
namespace {

// Indexed by the number of an `OldPseFile`, so the order must follow that enum: `signature_key` is
// 4 and gives "DB/SIGN/sec_sgn.key".
constexpr std::array filenames = {"num",   "uz.db3", "gk.db3", "DB/CRYPT/ckd.key", "DB/SIGN/sec_sgn.key",
                                  "gk.db2"};

constexpr const char* copy_stem = "sec_sgn";
// The most that three hex digits can show; a fourth digit would be cut off by the buffer in
// `make_copy`, which has room for ".fff" and its terminator.
constexpr unsigned last_copy_number = 0xFFF;

constexpr Failure file_failure{Lib::pse, PseFunction::PSE30_read};

bool fills(const std::string& path, MutableByteView destination) {
  const int size = static_cast<int>(destination.size());
  return PSE30_read_file(path.c_str(), destination.data(), size) == size;
}

/// The signature key's file, and the copy of it once one is known.
struct Backup {
  std::string stem;  ///< How the path of every copy begins.
  FileStatus original{};
  OldKeyRecord record{};
  std::optional<std::string> copy;
};

/// A link to the key would be lost with it, and so is no copy.
bool is_copy(const Backup& backup, const std::string& path) {
  FileStatus status;
  OldKeyRecord record;
  // The key's own file also begins with the stem and equals the record, so only the same-file test
  // keeps it from passing as its own copy. `stat` follows links, which makes a link to the key
  // fail that test too. The content is read last, once the size is known to be exact.
  return path.starts_with(backup.stem) && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_size == old_key_record_size && !is_same_file(status, backup.original) &&
         fills(path, record) && equal_in_constant_time(record, backup.record);
}

bool find_copy(Backup& backup) {
  // Gives 1 while nothing is found and 0 once a copy is known. The outcome is read from
  // `backup.copy`, not from the walk's result.
  const WalkCallback until_found = [](const char* path, void* user_data) -> int {
    auto& sought = *static_cast<Backup*>(user_data);
    if (is_copy(sought, path)) sought.copy = path;
    return !sought.copy;
  };
  CADB_by_dir(directory_of(backup.stem).c_str(), WalkFlag::none, until_found, &backup);
  return backup.copy.has_value();
}

bool make_copy(Backup& backup) {
  for (unsigned number = 1; number <= last_copy_number; ++number) {
    std::array<char, sizeof ".fff"> extension;
    std::snprintf(extension.data(), extension.size(), ".%03x", number);
    const std::string path = backup.stem + extension.data();
    // A name in use is passed over, never overwritten: with ".001" taken, the copy goes to ".002".
    // A failed write ends the search instead of trying the next number.
    if (PSE30_file_exists(path.c_str())) continue;
    backup.copy = path;
    return PSE30_write_file(path.c_str(), backup.record.data(), old_key_record_size) == old_key_record_size;
  }
  return false;
}

}  // namespace

std::optional<std::string> path_in(const char* directory, OldPseFile file) {
  // A negative number turns into a huge index here, so the one comparison below rejects both ends
  // of the range.
  const auto index = static_cast<size_t>(number_of(file));
  return index < filenames.size() ? path_in(directory, filenames[index]) : std::nullopt;
}

char* PSE30_make_filename(char* out, const char* directory, OldPseFile file) {
  return give_path(path_in(directory, file), out);
}

char* make_fname(char* out, const char* directory, const char* name, const char* extension) {
  if (directory == nullptr) return nullptr;
  return give_path(joined_path(directory, name, extension), out);
}

int PSE30_file_exists(const char* path) {
  const auto name = normalised_path(path);
  return name && CADB_file_exists(name->c_str());
}

int PSE30_read_file(const char* path, void* destination, int size) {
  const auto name = normalised_path(path);
  if (!name || destination == nullptr || size < 0) return -1;
  const auto count = FileDescriptor{*name, O_RDONLY}.read(mutable_bytes_at(destination, size));
  return count ? static_cast<int>(*count) : -1;
}

bool read_old_file(const char* directory, OldPseFile file, MutableByteView destination) {
  const auto path = path_in(directory, file);
  return path && PSE30_file_exists(path->c_str()) && fills(*path, destination);
}

// Zero bytes written well also return 0, so callers compare the result with `length` instead of
// testing it for truth.
int PSE30_write_file(const char* path, const void* bytes, int length) {
  if (bytes == nullptr || length < 0) return -1;
  FileReplacement file;
  return file.prepare(path, bytes_at(bytes, length)) && file.commit() ? length : -1;
}

int PSE30_erase_file(const char* path) {
  if (!PSE30_file_exists(path) || !CADB_erase_file(path)) return file_failure(Reason::internal_error);
  return 1;
}

int PSE_sec_sgn_backup(const char* directory, char* copy_path) {
  // Emptied before anything can fail, so a caller finds a path here only when there is a copy.
  if (copy_path != nullptr) *copy_path = '\0';
  const auto key_path = path_in(directory, OldPseFile::signature_key);
  if (!key_path || is_pkcs11_token(directory)) return file_failure(Reason::internal_error);

  Backup backup{directory_of(*key_path) + copy_stem};
  if (::stat(key_path->c_str(), &backup.original) != 0) {
    // A missing key counts as success; any other error of `stat` does not.
    return means_missing(errno) ? 1 : file_failure(Reason::internal_error);
  }
  if (!fills(*key_path, backup.record) || !(find_copy(backup) || make_copy(backup))) {
    return file_failure(Reason::internal_error);
  }
  give_path(backup.copy, copy_path);
  return 1;
}

}  // namespace tarnwell
