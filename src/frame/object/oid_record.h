// CADB_OID, an object identifier decomposed into plain fields.
#pragma once

#include "frame/base/buffer.h"
#include "frame/base/stack.h"
#include "frame/object/nid.h"

namespace tarnwell {

struct CADB_OID {
  Nid nid = Nid::undef;      ///< `Nid::undef` where the OID is not registered.
  const char* ln = nullptr;  ///< The registry's long name, which is static; null where there is none.
  const char* sn = nullptr;  ///< The short name, likewise.
  Owned<BUFFER> oid;         ///< Dotted, such as "1.2.643.7.1.1.1.1".
};

/// A record with every field empty.
CADB_OID* CADB_OID_new();

/// Frees the dotted text and empties the fields; null is ignored.
void CADB_OID_clean(CADB_OID* oid);

/// Null is ignored.
void CADB_OID_free(CADB_OID* oid);
TARNWELL_OWNED(CADB_OID, CADB_OID_free);
TARNWELL_STACK(CADB_OID);

}  // namespace tarnwell
