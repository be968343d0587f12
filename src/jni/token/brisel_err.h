// Error codes of Lib::brisel, the token binding. The library has no name of its own and prints as lib(85).
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

#define TARNWELL_BRISEL_FUNCTIONS(X)         \
  X(100, nativeGenerateKeyPair)              \
  X(101, nativeSign)                         \
  X(102, nativeGetPublicKey)                 \
  X(103, token_passwd_callback)              \
  X(104, nativeDerive)                       \
  X(105, tokenFileRead)                      \
  X(106, tokenFileWrite)                     \
  X(107, tokenFileLength)                    \
  X(108, tokenFileDelete, "tokenFileDerete") \
  X(110, tokenFileExists)                    \
  X(111, tokenIsFile)                        \
  X(112, tokenIsDirectory)                   \
  X(113, tokenIsInserted)                    \
  X(114, tokenMkdir, "tokenMkDir")           \
  X(115, tokenFileList)                      \
  X(116, tokenLogout)                        \
  X(117, nativePrivateKeyAliases)            \
  X(118, nativeCertificateAliases)           \
  X(119, nativeGetCertificate)               \
  X(120, nativeAddCertificate)               \
  X(121, nativeDestroyEntry)                 \
  X(122, nativeReadPSE)                      \
  X(123, nativeWritePSE)                     \
  X(124, nativeErasePSE)                     \
  X(125, nativeRenamePrivateKey)
TARNWELL_ERROR_CODES(BriselFunction, TARNWELL_BRISEL_FUNCTIONS);

#define TARNWELL_BRISEL_REASONS(X)                            \
  X(100, unknown_parameters, "unknown parameters")            \
  X(101, unknown_algorithm, "unknown or usupportedalgorithm") \
  X(102, unsupported_mechanism, "unsupported mechamism")      \
  X(103, pse_not_found, "PSE not found or corrupted")
TARNWELL_ERROR_CODES(BriselReason, TARNWELL_BRISEL_REASONS);

inline void ERR_load_BRISEL_strings() {
  ERR_load_strings(Lib::brisel, BriselFunction_texts, BriselReason_texts);
}

}  // namespace tarnwell
