/*
 * Allocates, empties and deletes OID records; assigning a fresh record releases the old text.
 */
#include "frame/object/oid_record.h"

namespace tarnwell {

CADB_OID* CADB_OID_new() { return new CADB_OID; }

void CADB_OID_clean(CADB_OID* oid) {
  if (oid != nullptr) *oid = CADB_OID{};
}

void CADB_OID_free(CADB_OID* oid) { delete oid; }

}  // namespace tarnwell
