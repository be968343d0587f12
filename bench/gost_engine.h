// OpenSSL's gost engine as a peer.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

#include "bench.h"

namespace tarnwell::bench {

/// A libcrypto object that frees itself with `free`.
template <class T, void (*free)(T*)>
struct Freer {
  void operator()(T* object) const { free(object); }
};
template <class T, void (*free)(T*)>
using Held = std::unique_ptr<T, Freer<T, free>>;

/// The engine, loaded on first use and made libcrypto's default for its algorithms, so that
/// `::EVP_PKEY_CTX_new_id` and `::d2i_PUBKEY` find them.
ENGINE* gost_engine();

/// Encrypts `call_size` bytes an operation, as one stream, with a cipher such as "kuznyechik-ctr".
Peer engine_cipher(const std::string& name);

/// Hashes `call_size` bytes an operation, as one message, with a digest such as "md_gost12_256".
Peer engine_digest(const std::string& name);

}  // namespace tarnwell::bench
