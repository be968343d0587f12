// Error codes of Lib::tc26alg: key derivation and key agreement on Streebog.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// Each row is a number and an identifier. With no third argument the text of a code is its
// identifier, so renaming a row also changes what reports print.
#define TARNWELL_TC26ALG_FUNCTIONS(X) \
  X(101, KDF_TREE_GOSTR3411_2012_256) \
  X(102, VKO_GOSTR3410_2012_256)      \
  X(103, VKO_GOSTR3410_2012_512)      \
  X(104, KEG_GOSTR3410_2012)          \
  X(105, DIVERS_new)                  \
  X(106, DIVERS_init)                 \
  X(107, DIVERS_update)               \
  X(108, DIVERS_free)                 \
  X(109, TLSTREE_new)                 \
  X(110, TLSTREE_init)                \
  X(111, TLSTREE_update)              \
  X(112, TLSTREE_free)
TARNWELL_ERROR_CODES(Tc26algFunction, TARNWELL_TC26ALG_FUNCTIONS);

// Only a function table is passed, because this library declares no reasons of its own. Its
// failures take their reason from another table, such as the common Reason, or from a Lib value,
// since Cause accepts either.
inline void ERR_load_TC26ALG_strings() { ERR_load_strings(Lib::tc26alg, Tc26algFunction_texts); }

}  // namespace tarnwell
