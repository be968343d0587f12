// Digests of distinguished names, by which certificates and their issuers are found.
//
// The GOST digests give their bytes in the order of frame's digest records (gost/evp/fingerprint.h): the
// REVERSE of RFC 5831's.
#pragma once

#include "frame/base/buffer.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// GOST R 34.11-94 with our own S-box (`Nid::rus_hash`) of the name's DER. Null, with entries, on failure.
BUFFER* X509_NAME_finger_print(const X509_NAME* name);

/// GOST R 34.11-94 with the CryptoPro parameters (`Nid::gost3411_94`) of the name's DER or, when `normalise`
/// is not 0, of the DER of the name rebuilt in a fixed order and fixed string types: C as a PrintableString;
/// ST, L, O, OU, title, SN, GN, CN and pseudonym as UTF8Strings; SNILS, INN, OGRN and OGRNIP as
/// NumericStrings; rnsFSS and kpFSS as PrintableStrings; emailAddress as an IA5String; serialNumber as a
/// PrintableString. Other attributes are left out; the values of one attribute keep their order. They are
/// read in CP1251, so the digest does not depend on the character sets of the process, and a value without
/// a CP1251 form fails. Null, with an entry, on failure.
BUFFER* X509_NAME_get_digest(const X509_NAME* name, int normalise);

}  // namespace tarnwell
