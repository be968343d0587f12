// X509_VERIFY_ERROR, one problem that the verification of a certificate path or of a CRL met (RFC 5280, 6).
//
// Verification goes on past a problem: it records each in the list of the certificate or CRL concerned, and
// the caller's ignore mask decides which of them leave it valid.
#pragma once

#include "frame/base/buffer.h"
#include "frame/base/stack.h"

namespace tarnwell {

struct X509_VERIFY_ERROR {
  int code = 0;        ///< The verification error code; 0 is "ok".
  Owned<BUFFER> text;  ///< The code's text, its length without a zero byte.
  int ignored = 0;     ///< 1 when the code is not 0 and bit (code modulo 32) of the ignore mask is set.
};

/// A record with code 0, no text and not ignored.
X509_VERIFY_ERROR* X509_VERIFY_ERROR_new();

/// Frees the text and the record; null is ignored.
void X509_VERIFY_ERROR_free(X509_VERIFY_ERROR* error);
TARNWELL_OWNED(X509_VERIFY_ERROR, X509_VERIFY_ERROR_free);
TARNWELL_STACK(X509_VERIFY_ERROR);

}  // namespace tarnwell
