// Building distinguished names and request attributes from CP1251 text, and reading an entry's lines.
#pragma once

#include "frame/asn1/string.h"
#include "frame/base/flags.h"
#include "frame/object/nid.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

enum class NameFlag : uint32_t {
  none = 0,
  type_required = 0x01,  ///< Fail rather than take another string type than the one wanted.
  prefer_bmp = 0x04,     ///< BMPString in place of T61String, where the attribute is a DirectoryString.
  any_length = 0x10,     ///< Skip the attribute's limits on length.
  same_rdn = 0x40,       ///< Join the relative distinguished name of the last entry.
};
TARNWELL_FLAGS(NameFlag);

/// Checks the length of the text (negative: up to the first zero byte) for the attribute and chooses its
/// string type. `*type` is the wanted type, or 0 for any; it stays if the attribute allows it and it admits
/// the text, and otherwise becomes the first that does. Cyrillic thus goes into a T61String by default.
/// Fails for an attribute whose rules are not known.
int X509_ATTRIBUTE_fix_type(Nid nid, int* type, const void* text, int length, NameFlag flags);

/// Appends an entry of the type that `X509_ATTRIBUTE_fix_type` chooses. A length below 1 means "up to the
/// first zero byte". A postal address is cut into lines of 30 characters.
int X509_NAME_add(X509_NAME* name, Nid nid, const void* text, int length, int type, NameFlag flags);

/// Likewise appends an attribute, whose one value is always a single string.
int X509_ATTRIBUTES_add(STACK_OF(X509_ATTRIBUTE) * attributes, Nid nid, const void* text, int length,
                        int type, NameFlag flags);

/// Copies of the strings that make up the entry's value: the lines of a postal address, which libcrypto keeps
/// as one encoded SEQUENCE, and otherwise, or if those are malformed, the value itself.
Owned<Stack<ASN1_STRING>> lines_of(const X509_NAME_ENTRY* entry);

}  // namespace tarnwell
