// Signing an ASN.1 structure that names its signature algorithm: a certificate, a request, a CRL.
#pragma once

#include <functional>

#include "frame/asn1/values.h"
#include "gost/key/sign.h"

namespace tarnwell {

/// Sets both identifiers, either of which may be null, to the digest record's signature algorithm, and then
/// signs what `encode` gives, of which the first is usually a part. Returns the signature's length, or 0.
///
/// The parameters are NULL for RSA with SHA-1 or SHA-2 and for `Nid::ecr3410_with_r3411`, and else absent.
int ASN1_sign(const std::function<Der()>& encode, X509_ALGOR* inner, X509_ALGOR* outer,
              ASN1_BIT_STRING* signature, const EVP_PKEY* key, const EVP_MD* digest);

}  // namespace tarnwell
