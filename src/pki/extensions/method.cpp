#include "pki/extensions/method.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>

#include "frame/object/registry.h"
#include "frame/upcalls.h"

namespace tarnwell {
namespace {

/// Slots are only ever appended or overwritten, so a lookup reads them without a lock: an entry below the
/// count it has read is complete.
class Registry {
 public:
  void add(const X509V3_EXT_METHOD* method) {
    const std::scoped_lock lock{adding_};
    const size_t count = count_.load(std::memory_order_relaxed);
    size_t position = 0;
    while (position < count && slots_[position].load(std::memory_order_relaxed)->ext_nid != method->ext_nid) {
      ++position;
    }
    if (position == slots_.size()) throw std::bad_alloc{};
    slots_[position].store(method, std::memory_order_release);
    if (position == count) count_.store(count + 1, std::memory_order_release);
  }

  const X509V3_EXT_METHOD* find(Nid nid) const {
    const size_t count = count_.load(std::memory_order_acquire);
    for (size_t position = 0; position < count; ++position) {
      const X509V3_EXT_METHOD* method = slots_[position].load(std::memory_order_acquire);
      if (method->ext_nid == nid) return method;
    }
    return nullptr;
  }

  void clear() {
    const std::scoped_lock lock{adding_};
    count_.store(0, std::memory_order_release);
  }

 private:
  // The standard methods and room for as many again.
  std::array<std::atomic<const X509V3_EXT_METHOD*>, 96> slots_{};
  std::atomic<size_t> count_ = 0;
  std::mutex adding_;
};

// Globals have no destructors that might run while other threads are still inside the library.
static_assert(std::is_trivially_destructible_v<Registry>);
constinit Registry registry;

}  // namespace

int X509V3_EXT_add(const X509V3_EXT_METHOD* method) {
  if (method == nullptr || method->ext_nid == Nid::undef || method->ext_nid == end_of_methods) return 0;
  registry.add(method);
  return 1;
}

int X509V3_EXT_add_list(const X509V3_EXT_METHOD* list) {
  if (list == nullptr) return 0;
  for (; list->ext_nid != end_of_methods; ++list) {
    if (X509V3_EXT_add(list) == 0) return 0;
  }
  return 1;
}

const X509V3_EXT_METHOD* X509V3_EXT_get_nid(Nid nid) {
  return nid == Nid::undef ? nullptr : registry.find(nid);
}

const X509V3_EXT_METHOD* X509V3_EXT_get(const X509_EXTENSION* extension) {
  if (extension == nullptr) return nullptr;
  return X509V3_EXT_get_nid(OBJ_obj2nid(::X509_EXTENSION_get_object(const_cast<X509_EXTENSION*>(extension))));
}

void* X509V3_EXT_d2i(const X509_EXTENSION* extension) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get(extension);
  if (method == nullptr || method->d2i == nullptr) return nullptr;
  const ASN1_OCTET_STRING* value = ::X509_EXTENSION_get_data(const_cast<X509_EXTENSION*>(extension));
  const uint8_t* next = ::ASN1_STRING_get0_data(value);
  const uint8_t* end = next + ::ASN1_STRING_length(value);
  void* decoded = method->d2i(nullptr, &next, end - next);
  // Bytes after the value would go unchecked and unprinted.
  if (decoded != nullptr && next != end) {
    if (method->ext_free != nullptr) method->ext_free(decoded);
    return nullptr;
  }
  return decoded;
}

void X509V3_EXT_cleanup() { registry.clear(); }

}  // namespace tarnwell
