// The cipher objects of the TARN interface (api/tarn.h): GOST 28147-89 in five modes (RFC 5830) with the
// CryptoPro key meshing of RFC 4357, and Kuznyechik and Magma in ECB (RFC 7801, RFC 8891, GOST R 34.13-2015).
//
// Keys are the first 32 available bytes of a SecretKey, passed on as they lie: for GOST 28147-89 the
// little-endian words K0 to K7 of RFC 5830, for Kuznyechik and Magma the order in which RFC 7801 and RFC 8891
// print them. Data and MACs are in memory order. No lock: one thread uses an object at a time.
#include <algorithm>
#include <array>
#include <variant>

#include "api/handle.h"
#include "api/secret_key.h"
#include "api/tarn.h"
#include "gost/cipher/goste_mac.h"
#include "gost/cipher/goste_modes.h"
#include "gost/cipher/kuznyechik.h"
#include "gost/cipher/magma.h"
#include "gost/modes/gostr3413.h"

namespace tarnwell {

/// One algorithm in one mode. Lengths are in bytes.
struct TARN_CIPHER_METHOD {
  int algorithm;
  int mode;
  int block_length;  ///< Of the unit that an update takes: 1 for the stream modes and the MAC.
  int key_length;
  int iv_length;
  int mac_length;
  /// Keys a new context from `key_length` bytes and an `iv_length`-byte IV or null.
  bool (*init)(TARN_CIPHER& cipher, const uint8_t* key, const uint8_t* iv, int direction);
  /// Ciphers whole units into `output`, or in place when it is null; a MAC takes them.
  bool (*update)(TARN_CIPHER& cipher, uint8_t* output, const uint8_t* input, int length);
  bool (*final)(TARN_CIPHER& cipher, uint8_t* output, int* length);
  void (*cleanup)(TARN_CIPHER& cipher);
};

struct TARN_CIPHER {
  TypeTag tag = TypeTag::cipher;
  const TARN_CIPHER_METHOD* method = nullptr;
  int algorithm = 0;
  int mode = 0;
  int direction = TARN_ENCRYPT;
  int key_meshing = TARN_KEY_MESHING_CRYPTOPRO;  ///< For the next Init.
  int sbox = 0;                                  ///< For the next Init; GOST 28147-89 only.
  int unmeshed = 0;  ///< Bytes ciphered by GOST 28147-89 under keys that never mesh, over all Inits.
  std::variant<std::monostate, Owned<GOSTE>, Owned<GOSTR3413>> context;
};

namespace {

// The mode numbers of the interface are those of the GOST 28147-89 mode word.
static_assert(number_of(GosteMode::ecb) == TARN_MODE_ECB && number_of(GosteMode::counter) == TARN_MODE_CNT &&
              number_of(GosteMode::cfb) == TARN_MODE_CFB && number_of(GosteMode::mac) == TARN_MODE_MAC &&
              number_of(GosteMode::cbc) == TARN_MODE_CBC);
static_assert(number_of(GosteMode::meshing) == TARN_KEY_MESHING_CRYPTOPRO);

/// A key that never meshes ciphers at most this much in one object; RFC 4357 meshes every 1024 bytes.
constexpr int unmeshed_limit = 4 * 1024 * 1024;

void drop_context(TARN_CIPHER& cipher) { cipher.context = std::monostate{}; }

bool no_output_final(TARN_CIPHER& /*cipher*/, uint8_t* /*output*/, int* length) {
  *length = 0;
  return true;
}

// GOST 28147-89.

GOSTE* goste_of(TARN_CIPHER& cipher) {
  const auto* context = std::get_if<Owned<GOSTE>>(&cipher.context);
  return context != nullptr ? context->get() : nullptr;
}

/// The MAC has no register to encrypt again when its key meshes.
GosteMode mode_word(const TARN_CIPHER& cipher) {
  const auto mode = static_cast<GosteMode>(cipher.mode);
  const auto meshing = static_cast<GosteMode>(cipher.key_meshing);
  return mode == GosteMode::mac ? mode | (meshing & ~GosteMode::mesh_register) : mode | meshing;
}

bool goste_init(TARN_CIPHER& cipher, const uint8_t* key, const uint8_t* iv, int direction) {
  Owned<GOSTE> context{GOSTE_new()};
  if (!context || !GOSTE_init(context.get(), mode_word(cipher), direction, key, iv, SboxId{cipher.sbox})) {
    return false;
  }
  cipher.context = std::move(context);
  return true;
}

/// The limit follows the meshing that the key was made with: a later Ctrl changes only the next key.
bool goste_update(TARN_CIPHER& cipher, uint8_t* output, const uint8_t* input, int length) {
  GOSTE* context = goste_of(cipher);
  if (context == nullptr) return false;
  if (!has(context->mode, GosteMode::meshing)) {
    if (length > unmeshed_limit - cipher.unmeshed) {
      return tarn_failure(TarnFunction::TARN_CipherUpdate)(Reason::invalid_parameter);
    }
    cipher.unmeshed += length;
  }
  return GOSTE_update(context, input, output, length) == length;
}

/// RFC 5830 section 8: the 32-bit MAC, little-endian.
bool goste_mac_final(TARN_CIPHER& cipher, uint8_t* output, int* length) {
  GOSTE* context = goste_of(cipher);
  if (context == nullptr || GOSTE_mac_final(context, output, goste_mac_bits) != goste_mac_size) return false;
  *length = goste_mac_size;
  return true;
}

// Kuznyechik and Magma, GOST R 34.13-2015 section 5.1.

template <const GOSTR3413_METHOD* (*block_cipher)()>
bool gostr3413_ecb_init(TARN_CIPHER& cipher, const uint8_t* key, const uint8_t* /*iv*/, int direction) {
  Owned<GOSTR3413> context{GOSTR3413_new(block_cipher())};
  if (!context || !GOSTR3413_init(context.get(), key, nullptr, direction, Gostr3413Mode::ecb, 0, 0)) {
    return false;
  }
  cipher.context = std::move(context);
  return true;
}

bool gostr3413_update(TARN_CIPHER& cipher, uint8_t* output, const uint8_t* input, int length) {
  const auto* context = std::get_if<Owned<GOSTR3413>>(&cipher.context);
  if (context == nullptr) return false;
  GOSTR3413& modes = **context;
  return modes.update(&modes, input, length, output, nullptr) == length;
}

constexpr int byte_unit = 1;
constexpr int no_iv = 0;
constexpr int no_mac = 0;

using FinalStep = bool(TARN_CIPHER& cipher, uint8_t* output, int* length);

constexpr TARN_CIPHER_METHOD gost28147_89(int mode, int unit, int mac_length, FinalStep* final) {
  return {TARN_CIPHER_GOST28147_89,
          mode,
          unit,
          goste_key_size,
          goste_block_size,
          mac_length,
          goste_init,
          goste_update,
          final,
          drop_context};
}

template <const GOSTR3413_METHOD* (*block_cipher)()>
constexpr TARN_CIPHER_METHOD gostr3413_ecb(int algorithm, size_t block_size) {
  return {algorithm,       TARN_MODE_ECB, static_cast<int>(block_size),     GOSTR3413_METHOD::key_size,
          no_iv,           no_mac,        gostr3413_ecb_init<block_cipher>, gostr3413_update,
          no_output_final, drop_context};
}

constexpr auto gost28147_89_ecb = gost28147_89(TARN_MODE_ECB, goste_block_size, no_mac, no_output_final);
constexpr auto gost28147_89_cnt = gost28147_89(TARN_MODE_CNT, byte_unit, no_mac, no_output_final);
constexpr auto gost28147_89_cfb = gost28147_89(TARN_MODE_CFB, byte_unit, no_mac, no_output_final);
constexpr auto gost28147_89_mac = gost28147_89(TARN_MODE_MAC, byte_unit, goste_mac_size, goste_mac_final);
constexpr auto gost28147_89_cbc = gost28147_89(TARN_MODE_CBC, goste_block_size, no_mac, no_output_final);
constexpr auto magma_ecb = gostr3413_ecb<GOSTR3413_magma>(TARN_CIPHER_MAGMA, MAGMA::block_size);
constexpr auto kuznyechik_ecb = gostr3413_ecb<GOSTR3413_kuznyechik>(TARN_CIPHER_KUZNYECHIK, KUZ::block_size);

constexpr std::array cipher_methods{&gost28147_89_ecb, &gost28147_89_cnt, &gost28147_89_cfb,
                                    &gost28147_89_mac, &gost28147_89_cbc, &magma_ecb,
                                    &kuznyechik_ecb};

bool needs_iv(int mode) { return mode == TARN_MODE_CNT || mode == TARN_MODE_CFB || mode == TARN_MODE_CBC; }

/// The length getters, which give -1 for a wrong handle.
template <TarnFunction function, int TARN_CIPHER_METHOD::*length>
int method_length(const TARN_CIPHER* cipher) {
  if (!is_handle(cipher, TypeTag::cipher, tarn_failure(function))) return -1;
  return cipher->method->*length;
}

}  // namespace

TARN_CIPHER* TARN_CipherNew(int algorithm, int mode) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherNew);
  const auto found = std::ranges::find_if(cipher_methods, [&](const TARN_CIPHER_METHOD* method) {
    return method->algorithm == algorithm && method->mode == mode;
  });
  if (found == cipher_methods.end()) {
    const bool known = std::ranges::any_of(
        cipher_methods, [&](const TARN_CIPHER_METHOD* method) { return method->algorithm == algorithm; });
    if (known) return fail(Reason::invalid_parameter).with(LastError::gost28147);
    return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  }
  return guarded(fail, static_cast<TARN_CIPHER*>(nullptr), [&] {
    auto* cipher = new TARN_CIPHER;
    cipher->method = *found;
    cipher->algorithm = algorithm;
    cipher->mode = mode;
    if (algorithm == TARN_CIPHER_GOST28147_89) cipher->sbox = TARN_SBOX_CRYPTOPRO_A;
    return cipher;
  });
}

/// After the tag check every way out leaves no context, so that a failed Init keeps no old key in use.
int TARN_CipherInit(TARN_CIPHER* cipher, TARN_SECRET_KEY* key, const uint8_t* iv, int direction) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherInit);
  if (!is_handle(cipher, TypeTag::cipher, fail)) return 0;
  return guarded(fail, 0, [&]() -> int {
    cipher->method->cleanup(*cipher);
    if (!is_handle(key, TypeTag::secret_key, fail)) return 0;
    if (direction != TARN_DECRYPT && direction != TARN_ENCRYPT) {
      return fail(Reason::invalid_parameter).with(LastError::bad_argument);
    }
    cipher->direction = direction;
    if (iv == nullptr && needs_iv(cipher->mode)) {
      return fail(Reason::invalid_parameter).with(LastError::bad_argument);
    }

    const Owned<BUFFER> clear{TARN_SECRET_KEY_get(key)};  // Wipes itself on every way out.
    if (!clear) return fail(Reason::internal_error);
    if (clear->length < cipher->method->key_length) {
      return fail(Reason::invalid_parameter).with(LastError::bad_argument);
    }
    if (!cipher->method->init(*cipher, clear->data, iv, direction)) return fail(Reason::internal_error);
    return 1;
  });
}

int TARN_CipherInitEncrypt(TARN_CIPHER* cipher, TARN_SECRET_KEY* key, const uint8_t* iv) {
  return TARN_CipherInit(cipher, key, iv, TARN_ENCRYPT);
}

int TARN_CipherInitDecrypt(TARN_CIPHER* cipher, TARN_SECRET_KEY* key, const uint8_t* iv) {
  return TARN_CipherInit(cipher, key, iv, TARN_DECRYPT);
}

int TARN_CipherInitMAC(TARN_CIPHER* cipher, TARN_SECRET_KEY* key, const uint8_t* iv) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherUpdate);
  if (!is_handle(cipher, TypeTag::cipher, fail)) return 0;
  if (cipher->mode != TARN_MODE_MAC) {
    cipher->method->cleanup(*cipher);
    return fail(Reason::illegal_state).with(LastError::illegal_state);
  }
  return TARN_CipherInit(cipher, key, iv, TARN_ENCRYPT);
}

int TARN_CipherUpdate(TARN_CIPHER* cipher, uint8_t* output, int* output_length, const uint8_t* input,
                      int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherUpdate);
  if (!is_handle(cipher, TypeTag::cipher, fail)) return 0;
  if (length == 0) {
    if (output_length != nullptr) *output_length = 0;
    return 1;
  }
  if (input == nullptr || length < 0 || (output_length == nullptr && cipher->mode != TARN_MODE_MAC)) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  if (length % cipher->method->block_length != 0) return fail(Reason::invalid_parameter);

  return guarded(fail, 0, [&]() -> int {
    if (!cipher->method->update(*cipher, output, input, length)) return fail(Reason::internal_error);
    if (output_length != nullptr) *output_length = length;
    return 1;
  });
}

int TARN_CipherUpdateMAC(TARN_CIPHER* cipher, const uint8_t* input, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherUpdate);
  if (!is_handle(cipher, TypeTag::cipher, fail)) return 0;
  if (length == 0) return 1;
  if (input == nullptr || length < 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  if (cipher->mode != TARN_MODE_MAC) return fail(Reason::illegal_state).with(LastError::illegal_state);

  return guarded(fail, 0, [&]() -> int {
    if (!cipher->method->update(*cipher, nullptr, input, length)) return fail(Reason::internal_error);
    return 1;
  });
}

/// No capacity check: a MAC object writes `TARN_CipherGetMACLength` bytes.
int TARN_CipherFinal(TARN_CIPHER* cipher, uint8_t* output, int* length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherFinal);
  if (!is_handle(cipher, TypeTag::cipher, fail)) return 0;
  if (length == nullptr || (output == nullptr && cipher->method->mac_length != no_mac)) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  return guarded(fail, 0, [&]() -> int {
    if (!cipher->method->final(*cipher, output, length)) return fail(Reason::internal_error);
    return 1;
  });
}

int TARN_CipherFinalMAC(TARN_CIPHER* cipher, uint8_t* output, int* length) {
  return TARN_CipherFinal(cipher, output, length);
}

int TARN_CipherCtrl(TARN_CIPHER* cipher, int code, int value) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherCtrl);
  if (!is_handle(cipher, TypeTag::cipher, fail)) return -1;
  switch (code) {
    case TARN_CIPHER_SET_SBOX:
      if (!is_sbox(value)) return fail(Reason::invalid_parameter).with(LastError::bad_argument).returning(-1);
      cipher->sbox = value;
      return value;
    case TARN_CIPHER_GET_SBOX: return cipher->sbox;
    case TARN_CIPHER_SET_KEY_MESHING:
      if (value != TARN_KEY_MESHING_NONE && value != TARN_KEY_MESHING_CRYPTOPRO) {
        return fail(Reason::invalid_parameter).returning(-1);
      }
      cipher->key_meshing = value;
      return value;
    case TARN_CIPHER_GET_KEY_MESHING: return cipher->key_meshing;
    default: return fail(Reason::invalid_parameter).with(LastError::bad_argument).returning(-1);
  }
}

int TARN_CipherGetMode(const TARN_CIPHER* cipher) {
  if (!is_handle(cipher, TypeTag::cipher, tarn_failure(TarnFunction::TARN_CipherGetMode))) return -1;
  return cipher->mode;
}

int TARN_CipherGetKeyLength(const TARN_CIPHER* cipher) {
  return method_length<TarnFunction::TARN_CipherGetKeyLength, &TARN_CIPHER_METHOD::key_length>(cipher);
}

int TARN_CipherGetBlockLength(const TARN_CIPHER* cipher) {
  return method_length<TarnFunction::TARN_CipherGetBlockLength, &TARN_CIPHER_METHOD::block_length>(cipher);
}

int TARN_CipherGetIVLength(const TARN_CIPHER* cipher) {
  return method_length<TarnFunction::TARN_CipherGetIVLength, &TARN_CIPHER_METHOD::iv_length>(cipher);
}

int TARN_CipherGetMACLength(const TARN_CIPHER* cipher) {
  return method_length<TarnFunction::TARN_CipherGetMACLength, &TARN_CIPHER_METHOD::mac_length>(cipher);
}

TARN_CIPHER* TARN_CipherCloneMAC(const TARN_CIPHER* cipher) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherClone);
  if (!is_handle(cipher, TypeTag::cipher, fail)) return nullptr;
  if (cipher->mode != TARN_MODE_MAC) return fail(Reason::illegal_state).with(LastError::illegal_state);

  return guarded(fail, static_cast<TARN_CIPHER*>(nullptr), [&]() -> TARN_CIPHER* {
    const auto* source = std::get_if<Owned<GOSTE>>(&cipher->context);
    Owned<GOSTE> context{source != nullptr ? GOSTE_clone(source->get()) : nullptr};
    if (!context) return fail(Reason::internal_error);
    return new TARN_CIPHER{cipher->tag,  cipher->method,    cipher->algorithm,
                           cipher->mode, cipher->direction, cipher->key_meshing,
                           cipher->sbox, cipher->unmeshed,  std::move(context)};
  });
}

int TARN_CipherFree(TARN_CIPHER* cipher) {
  const Failure fail = tarn_failure(TarnFunction::TARN_CipherFree);
  if (!is_handle(cipher, TypeTag::cipher, fail)) return 0;
  cipher->method->cleanup(*cipher);  // The context wipes its key; the rest holds no secret.
  delete cipher;
  return 1;
}

}  // namespace tarnwell
