// What the key-object families of the TARN interface (key pairs, private keys, public keys) share with each
// other and with signing and key agreement: the parameter-set ids, the four encodings, the raw readers and
// the tests for a private or public part. The key object is the PKEY_CTX of keystore/key/context.h.
//
// Byte order: raw public keys (encoding 2) are 04, X, Y with big-endian coordinates, and the raw private key
// (encoding 1) is the PSE-protected value big-endian in the byte length of p, then its MAC big-endian.
#pragma once

#include <initializer_list>
#include <optional>

#include "api/tarn.h"
#include "frame/error/codes/tarn.h"
#include "frame/error/failure.h"
#include "frame/object/nid.h"
#include "keystore/key/context.h"
#include "keystore/key/summary.h"

namespace tarnwell {

/// The curve of a `TarnParameterSet`, and the key type it makes with GOST R 34.10-2001 and with 2012. An id
/// that a mapping does not know gives `Nid::undef` and last error 13.
Nid ECGOST_get_params_nid(int parameter_set);
Nid ECGOST_get_alg_nid(int parameter_set);
Nid ECGOST_2012_get_alg_nid(int parameter_set);
/// The GOST R 34.10-94 key type of a parameter-set id: 1 the library's own, 3 to 9 the CryptoPro sets.
Nid R3410_get_alg_nid(int parameter_set);

/// The `TarnSignAlgorithm` of a key type, or -1.
int TARN_nid2alg(Nid type);
/// The `TarnParameterSet` of a key: -1 for null, without an entry; -1 and last error 12 for a key that has
/// none. Every key of type `Nid::ecr3410` reports 11.
int TARN_nid2params(const EVP_PKEY* key);

/// Whether the key object keeps its key on a token (`PKEY_CTX_pkcs11_method`).
bool is_token_key(const PKEY_CTX* key);

/// What the object holds at this moment, with references of the caller's: another thread may give the
/// object another key or PSE meanwhile, which drops only the object's own references.
struct Held {
  Shared<PKEY> pkey;
  Shared<PSE> pse;
  bool on_token = false;
};
Held held_by(PKEY_CTX& key);
/// The PSE attached to the object, with a reference of the caller's.
Shared<PSE> pse_of(PKEY_CTX& key);

/// 1 when the object holds a key with a private part (a GOST R 34.10-2001 or 2012 key on a token always does)
/// or a public part; 0 for a null object or no key, and with last error 9 for another key type.
int PKEY_CTX_is_private_key(PKEY_CTX* key);
int PKEY_CTX_is_public_key(PKEY_CTX* key);

/// A `TarnKeyEncoding` of the object's key, or null with entries under code 170 (an unknown number: last
/// error 20).
BUFFER* PKEY_CTX_get_encoded(PKEY_CTX* key, int encoding);

/// The kinds of raw key that the readers take: encodings 1 and 2.
enum class RawKind : int { private_key = 1, public_key = 2 };

/// A key holder read from encoding 1 (bound to `pse`) or 2 (a point on the curve) of a key of `algorithm` on
/// the parameter set; null with entries under code 171.
PKEY* ECGOST_read_raw(const BUFFER* bytes, PSE* pse, int algorithm, int parameter_set, int kind);
/// The same for GOST R 34.10-94 keys (code 172): 36 bytes of encoding 1, or y big-endian in 128.
PKEY* R3410_read_raw(const BUFFER* bytes, PSE* pse, int parameter_set, int kind);

/// What an operation needs of a key: `none` only the key itself.
enum class KeyPart { public_value, private_value, none };

/// The key that the object holds at this moment, with a reference of the caller's, for an operation that
/// uses it at once: it must be present, of one of `types` and hold `part` (a key on a token holds its private
/// part). Otherwise null, with the entry (`fail`, illegal_state) and last error 91.
Shared<PKEY> key_in_use(PKEY_CTX* key, std::initializer_list<Nid> types, KeyPart part, const Failure& fail);

// What the three key-object families share among themselves.

/// The key types of GOST R 34.10-2001 and 2012, which `TARN_nid2alg` knows; then all GOST types, with those
/// of GOST R 34.10-94.
inline constexpr std::initializer_list<Nid> elliptic_key_types{
    Nid::ecr3410, Nid::gost3410_2001, Nid::gost3410_2012_256, Nid::gost3410_2012_512};
inline constexpr std::initializer_list<Nid> gost_key_types{
    Nid::r3410,         Nid::gost3410_94,       Nid::ecr3410,
    Nid::gost3410_2001, Nid::gost3410_2012_256, Nid::gost3410_2012_512};

/// A new key object holding the same key, with the PSE of `key` when `with_pse` is set and no path or
/// password; null with the entry (`fail`, internal_error).
PKEY_CTX* share_key(PKEY_CTX& key, bool with_pse, const Failure& fail);

/// The encoded key when one is set, else the whole local file at the path; nothing when there is neither,
/// and null with the entry (`fail`, internal_error) when the file cannot be read.
std::optional<Owned<BUFFER>> source_of(PKEY_CTX& key, const Failure& fail);

/// The source (`source_of`) read with `ECGOST_read_raw`; the object keeps its key. Another algorithm than
/// GOST R 34.10-2001 or 2012: (`fail`, unknown_algorithm) and last error 9; a failed read: (`fail`,
/// internal_error).
Owned<PKEY> read_raw_source(PKEY_CTX& key, PSE* pse, int algorithm, int parameter_set, RawKind kind,
                            const Failure& fail);

/// The object's key becomes `pkey`; the one it held is dropped.
void replace_key(PKEY_CTX& key, Shared<PKEY> pkey);

/// Writes the encoding whole to the object's path, replacing the file (frame/file/replacement.h). Without a
/// path, or for encodings 0 and 1 without a PSE: (`fail`, illegal_state) and last error 91. A failed
/// encoding: (`fail`, internal_error); a failed write: the same and last error 24.
int write_encoding(PKEY_CTX& key, int encoding, const Failure& fail);

// The bodies that the three families share, each under the family's own function code.

/// A new key object, which holds nothing yet.
PKEY_CTX* new_key_object(TarnFunction function);
/// Drops one reference; 0 for a wrong handle.
int free_key_object(PKEY_CTX* key, TarnFunction function);
/// `PKEY_CTX_set_path` and `PKEY_CTX_set_buffer` after the check of the handle; an encoding is binary, so a
/// negative length fails with reason 13 and last error 1.
int set_key_path(PKEY_CTX* key, const char* path, TarnFunction function);
int set_key_encoded(PKEY_CTX* key, const void* bytes, int length, TarnFunction function);
/// Attaches the opened PSE of a PSE handle; one that has not been read or generated: 14/91.
int attach_pse(PKEY_CTX* key, PSE_CTX* pse, TarnFunction function);
/// `PKEY_CTX_get_encoded`, copied out to the caller (a failed encoding: internal_error).
int copy_out_key(PKEY_CTX& key, uint8_t* destination, int* length, int encoding, const Failure& fail);
/// `copy_out_key` after the checks of the handle and of the length variable.
int get_encoded_key(PKEY_CTX* key, uint8_t* destination, int* length, int encoding, TarnFunction function);
/// `write_encoding` after the check of the handle.
int write_key(PKEY_CTX* key, int encoding, TarnFunction function);
/// `TARN_nid2alg` and `TARN_nid2params` of the key that the object holds; without one -1 and 14/91.
int key_algorithm(PKEY_CTX* key, TarnFunction function);
int key_parameters(PKEY_CTX* key, TarnFunction function);

}  // namespace tarnwell
