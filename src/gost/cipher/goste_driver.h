// What the modes and the MAC of GOST 28147-89 have in common: loading a key, and running a mode under a clear
// copy of it, with or without meshing.
#pragma once

#include <algorithm>

#include "frame/base/bytes.h"
#include "frame/error/codes/goste.h"
#include "gost/cipher/goste.h"
#include "gost/cipher/goste_blocks.h"

namespace tarnwell::gost28147 {

enum class Unit { byte, block };

struct Mode {
  /// Works in place and keeps the context's registers and position; it cannot fail.
  void (*work)(GOSTE& context, const KeyWords& key, MutableByteView data);
  GosteFunction function;  ///< For the entry about a damaged key.
  Unit unit = Unit::byte;
};

/// The start of every init: the self-test, the S-box, the key, and `mode` unless the context has one.
bool start(GOSTE* context, GosteMode mode, const uint8_t* key, const uint8_t* sbox);

/// True when the context can work under `key`, its own clear key. Otherwise it destroys the key and pushes
/// the entry of `function`.
bool usable(GOSTE& context, const ClearKey& key, GosteFunction function);

/// One update without meshing, counted in bytes or in blocks. They return the count, or 0.
int update(const Mode& mode, GOSTE* context, const void* in, void* out, int length);
int update_blocks(const Mode& mode, GOSTE* context, const void* in, void* out, int blocks);

/// One update with the meshing of the mode word.
int _GOSTE_update(const Mode& mode, GOSTE* context, const void* in, void* out, int length);

/// Turns `key` into the next key, and encrypts the register under that if the mode word asks for it.
void mesh(GOSTE& context, ClearKey& key);

inline const uint8_t* or_cryptopro_default(const uint8_t* sbox) {
  return sbox != nullptr ? sbox : CP_GOSTE_get_sbox();
}

inline void encrypt_register(const GOSTE& context, const KeyWords& key, SecretArray<block_size>& bytes) {
  store_le(bytes.data(), encrypt_block(*context.table, key, load_le<uint64_t>(bytes.data())));
}

/// Takes the first `count` bytes, or all that there are, off `data`.
inline MutableByteView take(MutableByteView& data, size_t count) {
  const MutableByteView taken = data.first(std::min(count, data.size()));
  data = data.subspan(taken.size());
  return taken;
}

inline MutableByteView take_whole_blocks(MutableByteView& data) {
  return take(data, data.size() - data.size() % block_size);
}

/// Takes the bytes that complete a block of which `position` are used.
inline MutableByteView take_rest_of_block(MutableByteView& data, int position) {
  return take(data, (block_size - position) % block_size);
}

}  // namespace tarnwell::gost28147
