#include "pki/decomposed/constraints.h"

namespace tarnwell {
namespace {

using decomposed::complete;
using decomposed::Fault;

Fault fill(CADB_BASIC_CONSTRAINTS& record, const BASIC_CONSTRAINTS& constraints) {
  record.ca = constraints.ca;
  if (constraints.pathlen != nullptr) record.pathLen = int_of(constraints.pathlen);
  return complete;
}

/// An absent time stays absent.
bool take_time(OwnedTime& field, const ASN1_GENERALIZEDTIME* time) {
  if (time == nullptr) return true;
  field.reset(ASN1_TIME_parse(time));
  return field != nullptr;
}

Fault fill(CADB_PKEY_USAGE_PERIOD& record, const PKEY_USAGE_PERIOD& period) {
  if (!take_time(record.notBefore, period.notBefore) || !take_time(record.notAfter, period.notAfter)) {
    return Cause{Reason::internal_error};
  }
  return complete;
}

Fault fill(CADB_GENERAL_SUBTREE& record, const GENERAL_SUBTREE& subtree) {
  if (!decomposed::take_required(record.base, subtree.base, CADB_GENERAL_NAME_parse)) return Cause{Lib::cadb};
  if (subtree.minimum != nullptr) record.minimum = int_of(subtree.minimum);
  if (subtree.maximum != nullptr) record.maximum = int_of(subtree.maximum);
  return complete;
}

Fault fill(CADB_NAME_CONSTRAINTS& record, const NAME_CONSTRAINTS& constraints) {
  if (!decomposed::take(record.permittedSubtrees, constraints.permittedSubtrees,
                        CADB_GENERAL_SUBTREES_parse) ||
      !decomposed::take(record.excludedSubtrees, constraints.excludedSubtrees, CADB_GENERAL_SUBTREES_parse)) {
    return Cause{Lib::cadb};
  }
  return complete;
}

}  // namespace

TARNWELL_DECOMPOSED_FUNCTIONS(CADB_BASIC_CONSTRAINTS, BASIC_CONSTRAINTS, fill, CADB_BASIC_CONSTRAINTS_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_PKEY_USAGE_PERIOD, PKEY_USAGE_PERIOD, fill, CADB_PKEY_USAGE_PERIOD_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_GENERAL_SUBTREE, GENERAL_SUBTREE, fill, CADB_GENERAL_SUBTREE_parse)
TARNWELL_DECOMPOSED_FUNCTIONS(CADB_NAME_CONSTRAINTS, NAME_CONSTRAINTS, fill, CADB_NAME_CONSTRAINTS_parse)

Stack<CADB_GENERAL_SUBTREE>* CADB_GENERAL_SUBTREES_parse(const GENERAL_SUBTREES* subtrees) {
  return decomposed::parse_list(
      subtrees, CADB_GENERAL_SUBTREE_parse,
      {CadbFunction::CADB_GENERAL_SUBTREE_parse, CadbFunction::CADB_GENERAL_SUBTREE_parse});
}

Stack<CADB_OID>* CADB_EXT_KEY_USAGE_parse(const EXTENDED_KEY_USAGE* purposes) {
  return decomposed::parse_list(
      purposes, ASN1_OBJECT_parse,
      {CadbFunction::CADB_EXT_KEY_USAGE_parse, CadbFunction::CADB_EXT_KEY_USAGE_parse});
}

}  // namespace tarnwell
