#include "frame/base/byte_queue.h"

#include <algorithm>
#include <limits>

#include "frame/error/codes/buf.h"
#include "frame/error/failure.h"

namespace tarnwell {

BUFFER_MEM* BUFFER_MEM_new() { return new BUFFER_MEM; }

void BUFFER_MEM_free(BUFFER_MEM* queue) { delete queue; }

int BUFFER_MEM_write(BUFFER_MEM* queue, const void* source, int count) {
  const Failure fail{Lib::buf, BufFunction::BUF_MEM_grow};
  if (queue == nullptr || source == nullptr) return 0;
  if (count < 0) return fail(Reason::internal_error);
  if (count > std::numeric_limits<int>::max() - std::ssize(queue->data)) return fail(Reason::out_of_memory);

  const ByteView bytes = bytes_at(source, count);
  queue->data.insert(queue->data.end(), bytes.begin(), bytes.end());
  return count;
}

int BUFFER_MEM_read(BUFFER_MEM* queue, void* destination, int count) {
  const Failure fail{Lib::buf, BufFunction::BUF_MEM_grow};
  if (queue == nullptr || destination == nullptr) return 0;
  if (count < 0 || count > BUFFER_MEM_get_length(queue)) return fail(Reason::internal_error);
  if (queue->data.empty()) return fail(Reason::out_of_memory);

  std::copy_n(queue->data.begin() + queue->offset, count, static_cast<uint8_t*>(destination));
  queue->offset += count;
  return count;
}

int BUFFER_MEM_reset(BUFFER_MEM* queue) {
  if (queue == nullptr) return 0;
  *queue = BUFFER_MEM{};
  return 1;
}

int BUFFER_MEM_get_length(const BUFFER_MEM* queue) {
  return queue == nullptr ? 0 : static_cast<int>(queue->data.size()) - queue->offset;
}

}  // namespace tarnwell
