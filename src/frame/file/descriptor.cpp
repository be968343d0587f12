/*
 * Wraps the system's file calls in an object that owns one descriptor and closes it at the end of
 * its life. Reads and writes loop until the whole span is done, so callers need not handle partial
 * transfers. A failed open leaves -1, which makes later operations fail without a separate check.
 */
#include "frame/file/descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tarnwell {
namespace {

auto uninterrupted(auto call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace

FileDescriptor::FileDescriptor(const std::string& path, int flags, mode_t mode)
    : descriptor_{uninterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode); })} {}

FileDescriptor::~FileDescriptor() {
  // No error can be reported from here, so writers call `close` themselves first; that leaves -1,
  // and nothing is closed twice.
  if (*this) ::close(descriptor_);
}

std::optional<FileStatus> FileDescriptor::status() const {
  FileStatus status;
  if (::fstat(descriptor_, &status) != 0) return std::nullopt;
  return status;
}

std::optional<size_t> FileDescriptor::read(MutableByteView destination) {
  if (!*this) return std::nullopt;
  MutableByteView rest = destination;
  while (!rest.empty()) {
    const ssize_t count = uninterrupted([&] { return ::read(descriptor_, rest.data(), rest.size()); });
    // An error after some bytes gives no count, though `destination` may already be partly filled.
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    rest = rest.subspan(count);
  }
  return destination.size() - rest.size();
}

bool FileDescriptor::write(ByteView bytes) {
  if (!*this) return false;
  while (!bytes.empty()) {
    const ssize_t count = uninterrupted([&] { return ::write(descriptor_, bytes.data(), bytes.size()); });
    // Zero counts as a failure too, since the loop would otherwise never end.
    if (count <= 0) return false;
    bytes = bytes.subspan(count);
  }
  return true;
}

bool FileDescriptor::set_mode(mode_t mode) { return ::fchmod(descriptor_, mode) == 0; }

bool FileDescriptor::set_owner(uid_t user, gid_t group) { return ::fchown(descriptor_, user, group) == 0; }

bool FileDescriptor::truncate() {
  return uninterrupted([&] { return ::ftruncate(descriptor_, 0); }) == 0;
}

bool FileDescriptor::sync() {
  return uninterrupted([&] { return ::fsync(descriptor_); }) == 0;
}

// Not repeated when interrupted: Linux has released the number by then, and another thread may
// already have it.
bool FileDescriptor::close() { return ::close(std::exchange(descriptor_, -1)) == 0; }

}  // namespace tarnwell
