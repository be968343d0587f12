// Generating key pairs.
#pragma once

#include "keystore/key/parameters.h"
#include "keystore/key/summary.h"

namespace tarnwell {

enum class GenerationFlag : int32_t {
  none = 0,
  no_digest_set = 0x01,  ///< New keys on TC26 256-bit set A and the 512-bit sets name none (RFC 9215, 4.2).
};
TARNWELL_FLAGS(GenerationFlag);

/// The flags belong to the process, and outlive a stop.
void PKEY_set_flags(GenerationFlag flags);
GenerationFlag PKEY_get_flags();

/// Whether keys of a CryptoPro or TC26 elliptic type can be generated on that set.
bool parameter_set_fits(Nid algorithm, Nid parameter_set);

/// A new key of any type but those of GOST R 34.10-94, clear, and bound to `pse` if there is one.
///
/// `size` is the bits of an RSA key, and the number of the parameter set for the CryptoPro and TC26 types.
/// A set that does not fit is REPLACED, by CryptoPro XchA or TC26 512-bit A. DSA and `Nid::ecr3410` keys have
/// the default parameters. `parameters`, if given, take the place of `algorithm` and `size`.
PKEY* PKEY_generate_ex(Nid algorithm, int size, KeygenCallback callback, const PKEY_PARAMS* parameters,
                       PSE* pse);
PKEY* PKEY_generate_key_pair(Nid algorithm, int size, KeygenCallback callback, const PKEY_PARAMS* parameters,
                             PSE* pse);
PKEY* PKEY_generate(Nid algorithm, int size, KeygenCallback callback, const PKEY_PARAMS* parameters);
PKEY* PKEY_generate_rsa(int bits, KeygenCallback callback);
PKEY* PKEY_generate_by_params(const PKEY_PARAMS* parameters);

}  // namespace tarnwell
