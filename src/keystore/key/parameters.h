// PKEY_PARAMS, the domain parameters of a family of keys: `Nid::dsa`, `Nid::r3410` or `Nid::ecr3410`.
#pragma once

#include "frame/base/format.h"
#include "keystore/key/summary.h"
#include "ossl/progress.h"

namespace tarnwell {

struct PKEY_PARAMS {
  Nid type = Nid::undef;
  int bits = 0;         ///< Of the prime p.
  Owned<EVP_PKEY> key;  ///< Holds the parameters and nothing else.
};

PKEY_PARAMS* PKEY_PARAMS_new();

/// Null is ignored.
void PKEY_PARAMS_clean(PKEY_PARAMS* parameters);
void PKEY_PARAMS_free(PKEY_PARAMS* parameters);
TARNWELL_OWNED(PKEY_PARAMS, PKEY_PARAMS_free);

/// A key that holds the parameters, from DER or PEM. A curve that is only named is loaded, or else refused.
ECGOST* ECGOST_PARAMS_read_bio(Format format, BIO* stream);
GOSTS* R3410_PARAMS_read_bio(Format format, BIO* stream);
DSA* DSA_PARAMS_read_bio(Format format, BIO* stream);

/// A record with the type and the bits, and no key. Null gives null, without an entry.
PKEY_PARAMS* ECGOST_split(const ECGOST* key);
PKEY_PARAMS* R3410_split(const GOSTS* key);
PKEY_PARAMS* DSA_split(const DSA* key);

/// `Format::detect` tries DER and then PEM, between which it empties the error queue. Null bytes give null,
/// without an entry.
PKEY_PARAMS* ECGOST_PARAMS_read_buffer(Format format, const void* bytes, int length);
PKEY_PARAMS* R3410_PARAMS_read_buffer(Format format, const void* bytes, int length);
PKEY_PARAMS* DSA_PARAMS_read_buffer(Format format, const void* bytes, int length);

/// `Nid::undef` tries the families in the order GOST R 34.10-94, elliptic, DSA. The DER of DSA parameters
/// fits the first, so it must be asked for by its type.
PKEY_PARAMS* PKEY_PARAMS_read_buffer(Nid type, Format format, const void* bytes, int length);

/// Of any family, in either format.
PKEY_PARAMS* PKEY_PARAMS_read(const void* bytes, int length);

/// PEM, text, or for any other format DER. A curve is always written explicitly.
BUFFER* PKEY_PARAMS_get(const PKEY_PARAMS* parameters, Format format);

/// Those of the summary's key.
PKEY_PARAMS* PKEY_PARAMS_from_PKEY(const PKEY* summary);

/// For DSA only.
PKEY_PARAMS* PKEY_PARAMS_generate(Nid type, int bits, KeygenCallback callback);

/// The built-in DSA set, or the default curve.
PKEY_PARAMS* PKEY_PARAMS_default(Nid type);

}  // namespace tarnwell
