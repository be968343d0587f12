// What a certificate may be used for and how far it reaches (RFC 5280, 4.2.1.9, 4.2.1.10 and 4.2.1.12; the
// privateKeyUsagePeriod of RFC 3280, 4.2.1.4), as plain records.
#pragma once

#include "frame/object/oid_record.h"
#include "pki/decomposed/names.h"
#include "pki/decomposed/record.h"
#include "pki/decomposed/values.h"
#include "pki/extensions/name_constraints.h"

namespace tarnwell {

/// `ca` as stored, 0 for false; `pathLen` -1 when absent. A pathLenConstraint beyond an `int` reads as
/// `INT_MAX`.
struct CADB_BASIC_CONSTRAINTS {
  int ca = 0;
  int pathLen = -1;
};
TARNWELL_DECOMPOSED(CADB_BASIC_CONSTRAINTS, BASIC_CONSTRAINTS);

/// Each time is absent when the value lacks it.
struct CADB_PKEY_USAGE_PERIOD {
  OwnedTime notBefore;
  OwnedTime notAfter;
};
TARNWELL_DECOMPOSED(CADB_PKEY_USAGE_PERIOD, PKEY_USAGE_PERIOD);

/// GeneralSubtree: `minimum` 0 and `maximum` -1 when absent; one beyond an `int` reads as `INT_MAX`.
struct CADB_GENERAL_SUBTREE {
  Owned<CADB_GENERAL_NAME> base;
  int minimum = 0;
  int maximum = -1;
};
TARNWELL_DECOMPOSED(CADB_GENERAL_SUBTREE, GENERAL_SUBTREE);

Stack<CADB_GENERAL_SUBTREE>* CADB_GENERAL_SUBTREES_parse(const GENERAL_SUBTREES* subtrees);

/// NameConstraints; each list absent when the value lacks it.
struct CADB_NAME_CONSTRAINTS {
  Owned<Stack<CADB_GENERAL_SUBTREE>> permittedSubtrees;
  Owned<Stack<CADB_GENERAL_SUBTREE>> excludedSubtrees;
};
TARNWELL_DECOMPOSED(CADB_NAME_CONSTRAINTS, NAME_CONSTRAINTS);

/// The extendedKeyUsage value: its purposes, in order.
Stack<CADB_OID>* CADB_EXT_KEY_USAGE_parse(const EXTENDED_KEY_USAGE* purposes);

}  // namespace tarnwell
