// Issuing certificate revocation lists (RFC 5280, 5.1).
#pragma once

#include <ctime>

#include "pki/extensions/list.h"
#include "pki/objects/crl.h"

namespace tarnwell {

/// A new CRL of the issuer's, signed by `key`, which must go with the issuer's certificate; null with entries
/// on failure. The caller's arguments are neither consumed nor changed.
///
/// thisUpdate is `this_update` or, when that is null, now. nextUpdate is `next_update` when that lies after
/// thisUpdate; otherwise thisUpdate advanced by the whole of `days`, `hours` and `minutes`, or none when all
/// three are 0. Every time is a UTCTime from 1950 to 2049 and a GeneralizedTime for other years.
///
/// Each of `revoked` is listed with its serial, its date and its extensions to add; they are written in
/// ascending order of serial. Extensions, of an entry or of the CRL (`extensions`), are issued with the
/// issuer's certificate as the issuer (pki/extensions/list.h) and make the CRL one of version 2; without any
/// it has no version field. The digest is the one that `EVP_PKEY_fix_digest` takes for the key and `digest`.
CRL* CRL_make(const Stack<REVOKED>* revoked, const CERT* issuer, const PKEY* key, Nid digest,
              const tm* this_update, const tm* next_update, int days, int hours, int minutes,
              const V3EXTS* extensions);

}  // namespace tarnwell
