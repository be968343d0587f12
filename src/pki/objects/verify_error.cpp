#include "pki/objects/verify_error.h"

namespace tarnwell {

X509_VERIFY_ERROR* X509_VERIFY_ERROR_new() { return new X509_VERIFY_ERROR; }

void X509_VERIFY_ERROR_free(X509_VERIFY_ERROR* error) { delete error; }

}  // namespace tarnwell
