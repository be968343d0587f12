// Digest and cipher records by name, number or identifier.
//
// The tables are filled while the library is started with its algorithms; lookups take no lock. A GOST digest
// that is found here gives its bytes REVERSED (see gost_digests.h).
#pragma once

#include "gost/evp/cipher.h"
#include "gost/evp/digest.h"

namespace tarnwell {

/// By the short or the long name of the record's `Nid`, or an alias; case counts. A digest is also found
/// under the names of its signature algorithm. Null, with no error entry, when there is none.
const EVP_MD* EVP_get_digestbyname(const char* name);
const EVP_CIPHER* EVP_get_cipherbyname(const char* name);

/// By the object's short name.
const EVP_MD* EVP_get_digestbynid(Nid nid);
const EVP_MD* EVP_get_digestbyobj(const ASN1_OBJECT* object);
const EVP_CIPHER* EVP_get_cipherbynid(Nid nid);
const EVP_CIPHER* EVP_get_cipherbyobj(const ASN1_OBJECT* object);

}  // namespace tarnwell
