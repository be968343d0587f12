// Any digest through one interface: the digest record and its context.
//
// The records are in gost_digests.h and standard_digests.h, and found by name through names.h.
#pragma once

#include <array>
#include <variant>

#include "frame/base/bytes.h"
#include "frame/base/secret.h"
#include "frame/object/nid.h"
#include "gost/cipher/goste.h"
#include "gost/hash/gosth.h"
#include "gost/hash/streebog.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

inline constexpr int max_digest_size = 64;
inline constexpr int max_digest_block_size = 128;

/// The state of a pass-through digest: the hash that its caller computed.
using ReadyHash = SecretArray<max_digest_size>;

/// The state of one of libcrypto's digests. Unlike its pointer, it can be copied.
struct LibcryptoDigest {
  LibcryptoDigest();
  LibcryptoDigest(const LibcryptoDigest& other);
  LibcryptoDigest& operator=(const LibcryptoDigest& other);

  Owned<::EVP_MD_CTX> context;
};

/// Each kind of state copies and wipes itself. There is none before an init, nor after a final or a failure.
using DigestState = std::variant<std::monostate, GOSTH, Secret<STRIBOG>, GOSTE, ReadyHash, LibcryptoDigest>;

/// How a digest is computed. `update` and `final` fail on another hash's state, and get no empty data.
struct DigestSlots {
  bool (*init)(DigestState& state);
  bool (*update)(DigestState& state, ByteView data);
  bool (*final)(DigestState& state, MutableByteView digest);
};

/// How a finished hash is signed and verified, with a key of one of the record's types; `type` is the
/// record's. They are null in a record that does neither.
struct SignatureSlots {
  bool (*sign)(Nid type, ByteView hash, uint8_t* signature, int* length, const EVP_PKEY& key) = nullptr;
  bool (*verify)(Nid type, ByteView hash, ByteView signature, const EVP_PKEY& key) = nullptr;
};

/// A digest algorithm, and the signature that goes with it. The records are constant and shared.
struct EVP_MD {
  Nid type;
  Nid pkey_type;  ///< The signature algorithm.
  int md_size;
  int block_size;
  DigestSlots slots;
  std::array<Nid, 4> required_pkey_type;  ///< The keys that sign with it; the rest is `Nid::undef`.
  SignatureSlots signature;
};

/// A running digest; it belongs to one thread at a time, and wipes itself. `digest` may be replaced by
/// another record of the same hash, which carries on from the same state.
struct EVP_MD_CTX {
  const EVP_MD* digest = nullptr;
  DigestState state;
};

// These calls give 1 or 0, and leave the errors of the hash beneath. Once one has failed, the context refuses
// all but an init.

/// Starts a message, whatever the context held.
int EVP_DigestInit(EVP_MD_CTX* context, const EVP_MD* digest);

/// An empty update succeeds and changes nothing; `data` may be null then.
int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t length);

/// Writes `md_size` bytes, in the order that the record states, and cleans the context. `length` may be null.
int EVP_DigestFinal(EVP_MD_CTX* context, uint8_t* output, int* length);

/// The three steps at once.
int EVP_Digest(const void* data, size_t data_length, uint8_t* output, int* length, const EVP_MD* digest);

/// The copy continues on its own. A source without a digest fails.
int EVP_MD_CTX_copy(EVP_MD_CTX* destination, const EVP_MD_CTX* source);

/// Wipes the state and forgets the digest; null is ignored.
void EVP_MD_CTX_cleanup(EVP_MD_CTX* context);

}  // namespace tarnwell
