#include "pki/extensions/name_constraints.h"

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "frame/asn1/numbers.h"
#include "frame/error/codes/x509v3.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/slots.h"

namespace tarnwell {
namespace {

/// RFC 5280, 4.2.1.10: the base is required, though the engine is told it is optional so that a new subtree
/// can be without one. Neither reading nor writing lets it be absent.
int require_base(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) {
  if (operation != ASN1_OP_D2I_POST && operation != ASN1_OP_I2D_PRE) return 1;
  return reinterpret_cast<const GENERAL_SUBTREE*>(*value)->base != nullptr ? 1 : 0;
}

using SubtreesCodec =
    CodecOf<GENERAL_SUBTREES, d2i_GENERAL_SUBTREES, i2d_GENERAL_SUBTREES, GENERAL_SUBTREES_free>;

/// RFC 5280 allows no empty list, so one that has no subtree is left out.
std::optional<Der> encode_subtrees(const void* value) {
  if (sk_GENERAL_SUBTREE_num(static_cast<const GENERAL_SUBTREES*>(value)) == 0) return Der{};
  return SubtreesCodec::encode(value);
}

constexpr int as_sequence[] = {V_ASN1_SEQUENCE};
constexpr UniversalCodec subtrees_codec{SubtreesCodec::decode, encode_subtrees, SubtreesCodec::destroy};
constexpr ImplicitCoding permitted{TagClass::context, 0, as_sequence, subtrees_codec};
constexpr ImplicitCoding excluded{TagClass::context, 1, as_sequence, subtrees_codec};

}  // namespace

// clang-format off
TARNWELL_IMPLICIT_ITEM(PERMITTED_SUBTREES, permitted)
TARNWELL_IMPLICIT_ITEM(EXCLUDED_SUBTREES, excluded)

// RFC 5280: GeneralSubtree ::= SEQUENCE { base GeneralName, minimum [0] BaseDistance DEFAULT 0,
//   maximum [1] BaseDistance OPTIONAL }, BaseDistance ::= INTEGER (0..MAX)
ASN1_SEQUENCE_cb(GENERAL_SUBTREE, require_base) = {
    ASN1_OPT(GENERAL_SUBTREE, base, GENERAL_NAME),
    ASN1_IMP_OPT(GENERAL_SUBTREE, minimum, ASN1_INTEGER, 0),
    ASN1_IMP_OPT(GENERAL_SUBTREE, maximum, ASN1_INTEGER, 1),
} ASN1_SEQUENCE_END_cb(GENERAL_SUBTREE, GENERAL_SUBTREE)

// RFC 5280: NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees OPTIONAL,
//   excludedSubtrees [1] GeneralSubtrees OPTIONAL }
ASN1_SEQUENCE(NAME_CONSTRAINTS) = {
    ASN1_IMP_OPT(NAME_CONSTRAINTS, permittedSubtrees, PERMITTED_SUBTREES, 0),
    ASN1_IMP_OPT(NAME_CONSTRAINTS, excludedSubtrees, EXCLUDED_SUBTREES, 1),
} ASN1_SEQUENCE_END(NAME_CONSTRAINTS)

TARNWELL_ITEM_FUNCTIONS(GENERAL_SUBTREE);
TARNWELL_ITEM_FUNCTIONS(NAME_CONSTRAINTS);
// clang-format on

GENERAL_SUBTREES* GENERAL_SUBTREES_new() { return sk_GENERAL_SUBTREE_new_null(); }

void GENERAL_SUBTREES_free(GENERAL_SUBTREES* subtrees) {
  sk_GENERAL_SUBTREE_pop_free(subtrees, GENERAL_SUBTREE_free);
}

int i2d_GENERAL_SUBTREES(const GENERAL_SUBTREES* subtrees, uint8_t** out) {
  return i2d_ASN1_SET_OF_GENERAL_SUBTREE(subtrees, out, i2d_GENERAL_SUBTREE, tag::sequence,
                                         SetOrder::as_given);
}

GENERAL_SUBTREES* d2i_GENERAL_SUBTREES(GENERAL_SUBTREES** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET_OF_GENERAL_SUBTREE(slot, in, length, d2i_GENERAL_SUBTREE, GENERAL_SUBTREE_free,
                                         tag::sequence);
}

GENERAL_SUBTREES* NAME_CONSTRAINTS_get_general_subtrees(NAME_CONSTRAINTS* value, Subtrees which) {
  if (value == nullptr) return nullptr;
  GENERAL_SUBTREES*& list = which == Subtrees::permitted ? value->permittedSubtrees : value->excludedSubtrees;
  if (list == nullptr) list = GENERAL_SUBTREES_new();
  return list;
}

namespace {

/// Appends a subtree of the base alone.
int add_subtree(NAME_CONSTRAINTS* value, Owned<GENERAL_NAME> base, Subtrees which) {
  Owned<GENERAL_SUBTREE> subtree{GENERAL_SUBTREE_new()};
  subtree->base = base.release();
  NAME_CONSTRAINTS_get_general_subtrees(value, which)->adopt(std::move(subtree));
  return 1;
}

}  // namespace

int NAME_CONSTRAINTS_add(NAME_CONSTRAINTS* value, GeneralNameKind kind, const char* text, Subtrees which) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (value == nullptr || text == nullptr) return fail(X509V3Reason::extension_setting_error);
  NAME_CONSTRAINTS_get_general_subtrees(value, which);
  Owned<GENERAL_NAME> base{a2i_GENERAL_NAME(kind, text)};
  if (!base) return fail(X509V3Reason::extension_setting_error);
  return add_subtree(value, std::move(base), which);
}

int NAME_CONSTRAINTS_add_dn(NAME_CONSTRAINTS* value, const X509_NAME* name, Subtrees which) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (value == nullptr || name == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<GENERAL_NAME> base{a2i_GENERAL_NAME(GeneralNameKind::directory_name, name)};
  if (!base) return fail(X509V3Reason::extension_setting_error);
  return add_subtree(value, std::move(base), which);
}

namespace {

bool print_subtrees(const char* title, const GENERAL_SUBTREES* subtrees, BIO* out, int indent) {
  write_indented(out, indent, title);
  for (const GENERAL_SUBTREE* subtree : *subtrees) {
    if (print_general_name(out, subtree->base, indent + 2) == 0) return false;
    for (const auto& [label, distance] :
         {std::pair{"Minimum: ", subtree->minimum}, {"Maximum: ", subtree->maximum}}) {
      if (distance != nullptr) {
        write_indented(out, indent, label + integer_text(distance, IntegerForm::decimal) + '\n');
      }
    }
  }
  return true;
}

}  // namespace

int i2r_NAME_CONSTRAINTS(const X509V3_EXT_METHOD*, const NAME_CONSTRAINTS* value, BIO* out, int indent) {
  if (value == nullptr) return 1;
  if (value->permittedSubtrees != nullptr &&
      !print_subtrees("Permitted Subtrees:\n", value->permittedSubtrees, out, indent)) {
    return 0;
  }
  if (value->excludedSubtrees != nullptr &&
      !print_subtrees("Excluded Subtrees:\n", value->excludedSubtrees, out, indent)) {
    return 0;
  }
  return 1;
}

constinit const X509V3_EXT_METHOD v3_name_constraints =
    printed_method<NAME_CONSTRAINTS, NAME_CONSTRAINTS_new, NAME_CONSTRAINTS_free, d2i_NAME_CONSTRAINTS,
                   i2d_NAME_CONSTRAINTS, i2r_NAME_CONSTRAINTS>(Nid::name_constraints, ExtFlag::multiline);

}  // namespace tarnwell
