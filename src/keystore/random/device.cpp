#include "keystore/random/device.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>

#include "frame/error/codes/rand.h"
#include "frame/error/failure.h"
#include "frame/file/descriptor.h"

namespace tarnwell {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds patience{10};

// Guarded by Lock::rand; empty while no device is set.
constinit std::array<char, PATH_MAX + 1> device{};

/// As poll(2): above 0 when there is something to read, 0 for a time-out, below 0 for an error.
int wait_for_data(const FileDescriptor& fifo) {
  const Clock::time_point deadline = Clock::now() + patience;
  pollfd request{.fd = fifo.get(), .events = POLLIN};
  int ready = 0;
  do {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    ready = poll(&request, 1, std::max<int>(left.count(), 0));
  } while (ready < 0 && errno == EINTR);
  return ready;
}

int rand_seed(void* path, int length) {
  if (path == nullptr || device[0] != '\0') return 0;
  // A path cut short could name another file, so one too long for the area is refused.
  const size_t limit = length > 0 ? static_cast<size_t>(length) : device.size();
  const size_t size = strnlen(static_cast<const char*>(path), limit);
  if (size >= device.size()) return 0;
  std::memcpy(device.data(), path, size);
  if (access(device.data(), F_OK) == 0) return 1;
  device = {};
  return 0;
}

int rand_bytes(uint8_t* output, int length) {
  const Failure fail{Lib::rand, RandFunction::RAND_bytes};
  const char* path = device.data();
  if (*path == '\0') return 0;

  // Opening may act on a device (a serial line raises its modem signals), so only a FIFO is opened; the
  // descriptor is checked again, in case the path was replaced in between.
  FileStatus status{};
  if (stat(path, &status) != 0 || !S_ISFIFO(status.st_mode)) return fail(RandReason::fifo_required);
  const FileDescriptor fifo{path, O_RDONLY | O_NONBLOCK};
  if (!fifo) return fail(Lib::sys).with_data({"fopen('", path, "','", "rb", "')"});
  const std::optional<FileStatus> opened = fifo.status();
  if (!opened || !S_ISFIFO(opened->st_mode)) return fail(RandReason::fifo_required);

  const int ready = wait_for_data(fifo);
  if (ready < 0) return fail(Lib::sys).with_data({"select('", path, "')"});
  if (ready == 0 || read(fifo.get(), output, length) != length) return fail(Lib::sys);
  return length;
}

int rand_cleanup() {
  device = {};
  return 1;
}

constexpr RAND_METHOD rand_meth{.seed = rand_seed, .bytes = rand_bytes, .cleanup = rand_cleanup};

}  // namespace

const RAND_METHOD* RAND_dev_rand() { return &rand_meth; }

}  // namespace tarnwell
