// The name/value lists that the i2v slots of the extension methods fill, and the text of an object in them.
#pragma once

#include <string>

#include "ossl/libcrypto.h"

namespace tarnwell {

/// The list that an i2v slot fills: the caller's, or a new one, which goes with this object unless it is
/// handed out. A pair that cannot be added throws `std::bad_alloc`.
class ValueList {
 public:
  explicit ValueList(STACK_OF(CONF_VALUE) * list);
  ~ValueList();
  ValueList(const ValueList&) = delete;
  ValueList& operator=(const ValueList&) = delete;

  /// Either may be null, not both: a name alone prints as the name, a value alone as the value.
  void add(const char* name, const char* value);
  void add(const char* name, const std::string& value) { add(name, value.c_str()); }

  /// The list, with what was added; never null.
  STACK_OF(CONF_VALUE) * release();

 private:
  STACK_OF(CONF_VALUE) * list_;
  bool made_here_;
};

/// The long name of the object, or its dotted OID, cut to 79 characters as libcrypto's listings cut it.
std::string object_text(const ASN1_OBJECT* object);

}  // namespace tarnwell
