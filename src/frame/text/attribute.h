// ATTRIBUTE, the chain of (NID, text) pairs into which names and request attributes are split.
#pragma once

#include "frame/base/buffer.h"
#include "frame/base/stack.h"
#include "frame/object/nid.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

struct ATTRIBUTE;

/// Frees the node and every node after it; null is ignored.
void ATTRIBUTE_free(ATTRIBUTE* head);
TARNWELL_OWNED(ATTRIBUTE, ATTRIBUTE_free);

/// One node of a chain, which belongs to whoever holds its head.
struct ATTRIBUTE {
  ATTRIBUTE() = default;
  ATTRIBUTE(const ATTRIBUTE&) = delete;
  ATTRIBUTE& operator=(const ATTRIBUTE&) = delete;
  ~ATTRIBUTE();

  Nid nid = Nid::undef;  ///< Of the attribute or name entry; `Nid::undef` where its OID is not registered.
  BUFFER value;          ///< The text. Split nodes have data even where it is empty.
  int type = 0;          ///< The universal tag of the string it was read from, such as `V_ASN1_UTF8STRING`.
  Owned<ATTRIBUTE> next;
};
TARNWELL_STACK(ATTRIBUTE);

/// A node without text.
ATTRIBUTE* ATTRIBUTE_new();

/// Appends a node that holds a copy of `length` bytes at `value` (negative: up to the first zero byte; null
/// value: none), setting `*head` when the chain is empty, and returns it. It walks the chain to its end.
ATTRIBUTE* ATTRIBUTE_add_ex(ATTRIBUTE** head, Nid nid, const void* value, int length, int type);

/// The same for text.
ATTRIBUTE* ATTRIBUTE_add(ATTRIBUTE** head, Nid nid, const char* value, int type);

// The two splits write each value as `value_text` (frame/text/value_text.h) does in the output character set,
// and so fail, with an entry, on a character that CP1251 lacks. A UniversalString whose characters are all
// Latin-1 is first narrowed as libcrypto narrows it, in a copy: the input stays as it was. Null is also an
// empty result; only the error queue tells it from a failure.

/// One node per entry, in order. A postal address gives one node, its lines joined without a separator and
/// its type that of the last line. An empty value gives a node with empty text, in any set. Null for a null
/// name.
ATTRIBUTE* X509_NAME_split(const X509_NAME* name);

/// One node per attribute, for its first value, in order. Values without data make no node, nor do BOOLEAN,
/// NULL and OBJECT IDENTIFIER, which are no strings. The Extensions of every extensionRequest attribute, and
/// of Microsoft's like it, are gathered into one list, which replaces and frees any at `*extensions`, or is
/// dropped when `extensions` is null; without such attributes `*extensions` stays as it is. An attribute
/// without a value, or Extensions that do not decode, fail the split and leave `*extensions` as it was.
ATTRIBUTE* X509_ATTRIBUTES_split(const STACK_OF(X509_ATTRIBUTE) * attributes,
                                 STACK_OF(X509_EXTENSION) * *extensions);

}  // namespace tarnwell
