// PKCS11_ATTRIBUTES: the template that a search, a creation or a change hands to a token.
#pragma once

#include <string_view>
#include <vector>

#include "frame/base/secret.h"
#include "keystore/token/cryptoki.h"
#include "ossl/owned.h"

namespace tarnwell {

/// Attributes in the order in which they were first set, each type at most once. The values are copies, and
/// are wiped.
///
///     PKCS11_ATTRIBUTES{}.set_number(CKA_CLASS, CKO_DATA).set_text(CKA_LABEL, "kek.opq")
class PKCS11_ATTRIBUTES {
 public:
  PKCS11_ATTRIBUTES() = default;
  PKCS11_ATTRIBUTES(const PKCS11_ATTRIBUTES& other);
  PKCS11_ATTRIBUTES& operator=(const PKCS11_ATTRIBUTES&) = delete;

  PKCS11_ATTRIBUTES& set(CK_ATTRIBUTE_TYPE type, ByteView value);

  /// Without a terminator.
  PKCS11_ATTRIBUTES& set_text(CK_ATTRIBUTE_TYPE type, std::string_view text);

  /// For a class, a key type, a certificate type or a category, all of which are as wide as `CK_ULONG`.
  PKCS11_ATTRIBUTES& set_number(CK_ATTRIBUTE_TYPE type, CK_ULONG number);
  PKCS11_ATTRIBUTES& set_flag(CK_ATTRIBUTE_TYPE type, bool flag);

  /// Null when there is none. It is good until the next change.
  const CK_ATTRIBUTE* find(CK_ATTRIBUTE_TYPE type) const;

  /// For the module, whose functions take a mutable pointer even where they only read.
  CK_ATTRIBUTE* data() const { return const_cast<CK_ATTRIBUTE*>(entries_.data()); }
  CK_ULONG size() const { return entries_.size(); }

 private:
  std::vector<CK_ATTRIBUTE> entries_;
  std::vector<SecretBytes> values_;  // What the entries point to.
};

inline ByteView value_of(const CK_ATTRIBUTE& entry) { return bytes_at(entry.pValue, entry.ulValueLen); }

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_new();

/// Null for null.
PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_copy(const PKCS11_ATTRIBUTES* list);

/// Null is ignored.
void PKCS11_ATTRIBUTES_free(PKCS11_ATTRIBUTES* list);
TARNWELL_OWNED(PKCS11_ATTRIBUTES, PKCS11_ATTRIBUTES_free);

/// Adds the entry, or replaces its value in place. A null `value` stands for `length` zero bytes.
int PKCS11_ATTRIBUTES_add(PKCS11_ATTRIBUTES* list, CK_ATTRIBUTE_TYPE type, const void* value,
                          CK_ULONG length);

/// The same as `PKCS11_ATTRIBUTES_add`.
int PKCS11_ATTRIBUTES_set(PKCS11_ATTRIBUTES* list, CK_ATTRIBUTE_TYPE type, const void* value,
                          CK_ULONG length);

/// The entry, which stays the list's; null when there is none.
const CK_ATTRIBUTE* PKCS11_ATTRIBUTES_get(const PKCS11_ATTRIBUTES* list, CK_ATTRIBUTE_TYPE type);

}  // namespace tarnwell
