/*
 * Gathers name/value pairs in a list that is either the caller's or made here, and destroys the
 * list only if it was made here and not released.
 */
#include "pki/extensions/value_list.h"

#include <utility>

#include "frame/object/registry.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

/// libcrypto's listings write objects into 80 characters, the last of them the terminating zero.
constexpr size_t object_text_size = 79;

}  // namespace

ValueList::ValueList(STACK_OF(CONF_VALUE) * list) : list_{list}, made_here_{list == nullptr} {
  if (made_here_) list_ = allocated(sk_CONF_VALUE_new_null());
}

ValueList::~ValueList() {
  if (made_here_ && list_ != nullptr) sk_CONF_VALUE_pop_free(list_, ::X509V3_conf_free);
}

void ValueList::add(const char* name, const char* value) {
  const LibcryptoErrorScope scope;
  completed(::X509V3_add_value(name, value, &list_));
}

// Clearing the pointer disarms the destructor. If an exception comes first, a list made here is
// freed with its pairs, while the caller's list keeps the pairs already added.
STACK_OF(CONF_VALUE) * ValueList::release() { return std::exchange(list_, nullptr); }

std::string object_text(const ASN1_OBJECT* object) {
  std::string text = long_name_or_oid(object);
  if (text.size() > object_text_size) text.resize(object_text_size);
  return text;
}

}  // namespace tarnwell
