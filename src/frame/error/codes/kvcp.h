// Error codes of Lib::kvcp: the key-container store. The library has no function or reason texts, so its
// entries print their numbers.
#pragma once

#include "frame/error/code.h"

namespace tarnwell {

#define TARNWELL_KVCP_FUNCTIONS(X)              \
  X(100, KVCP_StoreNew, nullptr)                \
  X(101, KVCP_StoreSetPath, nullptr)            \
  X(102, KVCP_StoreSetPasswd, nullptr)          \
  X(103, KVCP_StoreRead, nullptr)               \
  X(104, KVCP_StoreContainerNameFirst, nullptr) \
  X(105, KVCP_StoreContainerNameNext, nullptr)  \
  X(106, KVCP_StoreGetContainerCert, nullptr)   \
  X(107, KVCP_StoreGetContainerKey, nullptr)    \
  X(108, KVCP_StoreSetFlags, nullptr)
TARNWELL_ERROR_CODES(KvcpFunction, TARNWELL_KVCP_FUNCTIONS);

}  // namespace tarnwell
