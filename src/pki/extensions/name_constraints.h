// The nameConstraints extension (RFC 5280, 4.2.1.10): its records, their DER, their text and builders.
//
// The codecs follow the rules of pki/extensions/authority_keyid.h; a failed `d2i_` leaves the entry of
// frame/asn1/item.h. Each builder returns 1, or 0 after an entry, and throws `std::bad_alloc` when memory
// runs out.
#pragma once

#include "frame/asn1/set_of.h"
#include "frame/base/stack.h"
#include "pki/extensions/general_name.h"

namespace tarnwell {

/// GeneralSubtree ::= SEQUENCE { base GeneralName, minimum [0] BaseDistance DEFAULT 0, maximum [1]
/// BaseDistance OPTIONAL }. A new subtree has none of the three; it cannot be written without a base. A
/// minimum is written whenever it is present, 0 too, so that a value read is written back as it came.
struct GENERAL_SUBTREE {
  GENERAL_NAME* base;
  ASN1_INTEGER* minimum;
  ASN1_INTEGER* maximum;
};

const ASN1_ITEM* GENERAL_SUBTREE_it();
GENERAL_SUBTREE* GENERAL_SUBTREE_new();
void GENERAL_SUBTREE_free(GENERAL_SUBTREE* record);
TARNWELL_OWNED(GENERAL_SUBTREE, GENERAL_SUBTREE_free);
TARNWELL_STACK(GENERAL_SUBTREE);
TARNWELL_ASN1_SET_OF(GENERAL_SUBTREE);
int i2d_GENERAL_SUBTREE(const GENERAL_SUBTREE* record, uint8_t** out);
GENERAL_SUBTREE* d2i_GENERAL_SUBTREE(GENERAL_SUBTREE** slot, const uint8_t** in, long length);

/// GeneralSubtrees ::= SEQUENCE SIZE (1..MAX) OF GeneralSubtree.
using GENERAL_SUBTREES = Stack<GENERAL_SUBTREE>;

GENERAL_SUBTREES* GENERAL_SUBTREES_new();
/// Frees the list with its subtrees; accepts null.
void GENERAL_SUBTREES_free(GENERAL_SUBTREES* subtrees);
int i2d_GENERAL_SUBTREES(const GENERAL_SUBTREES* subtrees, uint8_t** out);
GENERAL_SUBTREES* d2i_GENERAL_SUBTREES(GENERAL_SUBTREES** slot, const uint8_t** in, long length);

/// NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees OPTIONAL, excludedSubtrees [1]
/// GeneralSubtrees OPTIONAL }, IMPLICIT. A new value has neither list; a list without subtrees is not
/// written.
struct NAME_CONSTRAINTS {
  GENERAL_SUBTREES* permittedSubtrees;
  GENERAL_SUBTREES* excludedSubtrees;
};

const ASN1_ITEM* NAME_CONSTRAINTS_it();
NAME_CONSTRAINTS* NAME_CONSTRAINTS_new();
void NAME_CONSTRAINTS_free(NAME_CONSTRAINTS* record);
TARNWELL_OWNED(NAME_CONSTRAINTS, NAME_CONSTRAINTS_free);
int i2d_NAME_CONSTRAINTS(const NAME_CONSTRAINTS* record, uint8_t** out);
NAME_CONSTRAINTS* d2i_NAME_CONSTRAINTS(NAME_CONSTRAINTS** slot, const uint8_t** in, long length);

/// Which list a builder reads or adds to.
enum class Subtrees : int {
  excluded = 0,
  permitted = 1,
};

/// The list, made empty first where the value has none; null for a null value. It stays the value's.
GENERAL_SUBTREES* NAME_CONSTRAINTS_get_general_subtrees(NAME_CONSTRAINTS* value, Subtrees which);

/// Appends a subtree whose base is the name that `a2i_GENERAL_NAME` makes of (kind, text), with neither
/// minimum nor maximum. A failure leaves the lists as they were, but for making the chosen one.
int NAME_CONSTRAINTS_add(NAME_CONSTRAINTS* value, GeneralNameKind kind, const char* text, Subtrees which);

/// Appends a subtree whose base is a directory name holding a copy of `name`.
int NAME_CONSTRAINTS_add_dn(NAME_CONSTRAINTS* value, const X509_NAME* name, Subtrees which);

/// "Permitted Subtrees:" and "Excluded Subtrees:" at `indent`, each list that the value has; under each, the
/// base of every subtree as the listing of pki/extensions/general_name.h gives it, two blanks further in,
/// and then, at `indent`, "Minimum: " and "Maximum: " with the distances in decimal, where they are
/// present. 1, or 0 when a base has no text.
int i2r_NAME_CONSTRAINTS(const X509V3_EXT_METHOD* method, const NAME_CONSTRAINTS* value, BIO* out,
                         int indent);

extern const X509V3_EXT_METHOD v3_name_constraints;

}  // namespace tarnwell
