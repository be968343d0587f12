// The key wraps of the TARN interface: a 32-byte GOST 28147-89 key under a 32-byte KEK, in five formats.
//
// Keys cross as SecretKeys; the clear KEK and key exist only in wiping buffers for the length of one call.
// The KEK of the RFC 4357 formats is the REVERSE of that RFC's 32 bytes, as VKO 0x80002 gives it; the TC26
// format takes it in RFC 7836's order. The UKM, in stream order, leads the wrapped bytes of those three and
// is the IV of the CMS format.
#include <algorithm>

#include "api/handle.h"
#include "api/owned.h"
#include "api/secret_key.h"
#include "api/tarn.h"
#include "frame/base/secret.h"
#include "frame/random/rand_lib.h"
#include "gost/cipher/goste.h"
#include "gost/cipher/goste_mac.h"
#include "gost/cipher/goste_modes.h"
#include "gost/cipher/sbox.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/wrap/cms.h"
#include "gost/wrap/gost28147.h"

namespace tarnwell {

struct TARN_KEY_WRAP;

/// One format. The lengths are in bytes. The KEK and the key have their lengths, the UKM `ukm_length` bytes
/// (none when that is 0) and the wrapped bytes at least `wrapped_length`. A failure gives null after an
/// entry; lack of memory throws.
struct TARN_KEY_WRAP_METHOD {
  TarnKeyWrapAlgorithm algorithm;
  int kek_length;
  int key_length;
  int ukm_length;
  int wrapped_length;
  Owned<BUFFER> (*wrap)(const TARN_KEY_WRAP& wrap, ByteView kek, ByteView key, ByteView ukm);
  Owned<BUFFER> (*unwrap)(const TARN_KEY_WRAP& wrap, ByteView kek, ByteView wrapped);
};

struct TARN_KEY_WRAP {
  TypeTag tag = TypeTag::key_wrap;
  int algorithm = 0;
  int sbox = TARN_SBOX_CRYPTOPRO_A;  ///< Of the simple, RFC 4357 and TC26 formats; CMS has its cipher's.
  const TARN_KEY_WRAP_METHOD* method = nullptr;
  Owned<TARN_SECRET_KEY> kek;  ///< Our own copy, once Init has run.
};

namespace {

constexpr int simple_wrapped_length = goste_key_size + goste_mac_size;
constexpr int cms_wrapped_length = 48;
constexpr int rfc4357_wrapped_length = gost_wrap_ukm_size + goste_key_size + goste_mac_size;

constexpr Failure wrap_step = tarn_failure(TarnFunction::TARN_KeyWrapMethod);
constexpr Failure unwrap_step = tarn_failure(TarnFunction::TARN_KeyUnwrapMethod);

SboxId sbox_of(const TARN_KEY_WRAP& wrap) { return SboxId{wrap.sbox}; }

/// The MAC of RFC 5830, section 8, over the clear key, without an IV or meshing.
bool mac_of(const TARN_KEY_WRAP& wrap, ByteView kek, ByteView key, uint8_t* mac) {
  GOSTE context;
  return GOSTE_init(&context, GosteMode::mac, TARN_ENCRYPT, kek.data(), nullptr, sbox_of(wrap)) != 0 &&
         GOSTE_mac_update(&context, key.data(), goste_key_size) == goste_key_size &&
         GOSTE_mac_final(&context, mac, goste_mac_bits) == goste_mac_size;
}

/// ECB of RFC 5830, section 6, without meshing.
bool ecb_of(const TARN_KEY_WRAP& wrap, ByteView kek, int direction, const uint8_t* in, uint8_t* out) {
  GOSTE context;
  return GOSTE_init(&context, GosteMode::ecb, direction, kek.data(), nullptr, sbox_of(wrap)) != 0 &&
         GOSTE_update(&context, in, out, goste_key_size) == goste_key_size;
}

/// Our own format: the key in ECB, then the MAC of the clear key.
Owned<BUFFER> simple_wrap(const TARN_KEY_WRAP& wrap, ByteView kek, ByteView key, ByteView /*ukm*/) {
  Owned<BUFFER> wrapped = make_buffer(size_t{simple_wrapped_length});
  if (!mac_of(wrap, kek, key, wrapped->data + goste_key_size) ||
      !ecb_of(wrap, kek, TARN_ENCRYPT, key.data(), wrapped->data)) {
    return wrap_step(Reason::internal_error);
  }
  return wrapped;
}

Owned<BUFFER> simple_unwrap(const TARN_KEY_WRAP& wrap, ByteView kek, ByteView wrapped) {
  Owned<BUFFER> key = make_buffer(size_t{goste_key_size});
  SecretArray<goste_mac_size> mac;
  if (!ecb_of(wrap, kek, TARN_DECRYPT, wrapped.data(), key->data) ||
      !mac_of(wrap, kek, key->bytes(), mac.data())) {
    return unwrap_step(Reason::internal_error);
  }
  if (!equal_in_constant_time(ByteView{mac}, wrapped.subspan(goste_key_size, goste_mac_size))) {
    return unwrap_step(Reason::invalid_mac).with(LastError::unwrap_or_mac);
  }
  return key;
}

/// Our own format: the RFC 3217 scheme over CryptoPro CFB, with the UKM as its IV.
Owned<BUFFER> cms_wrap(const TARN_KEY_WRAP& /*wrap*/, ByteView kek, ByteView key, ByteView ukm) {
  Owned<BUFFER> wrapped = make_buffer(size_t{cms_wrapped_length});
  int length = cms_wrapped_length;
  if (_CMS_gost_wrap(kek.data(), ukm.data(), key.data(), goste_key_size, wrapped->data, &length,
                     EVP_cp_gost28147_89_cfb()) == 0 ||
      length != cms_wrapped_length) {
    return wrap_step(Reason::internal_error);
  }
  return wrapped;
}

/// Takes every byte given: only this format refuses a surplus.
Owned<BUFFER> cms_unwrap(const TARN_KEY_WRAP& /*wrap*/, ByteView kek, ByteView wrapped) {
  Owned<BUFFER> key = make_buffer(size_t{cms_wrapped_length});
  int length = cms_wrapped_length;
  if (CMS_gost_unwrap(kek.data(), wrapped.data(), static_cast<int>(wrapped.size()), key->data, &length,
                      EVP_cp_gost28147_89_cfb()) == 0 ||
      length != goste_key_size) {
    return unwrap_step(Reason::internal_error);
  }
  key->resize(goste_key_size);
  return key;
}

using GostWrap = int (*)(const uint8_t* cek, const uint8_t* kek, const uint8_t* ukm, uint8_t* encrypted,
                         uint8_t* mac, const uint8_t* sbox);
using GostUnwrap = int (*)(const uint8_t* kek, const uint8_t* encrypted, const uint8_t* mac,
                           const uint8_t* ukm, uint8_t* cek, const uint8_t* sbox);

/// RFC 4357, section 6, and RFC 7836, section 4.6: UKM, encrypted key, MAC.
template <GostWrap gost_wrap>
Owned<BUFFER> ukm_key_mac_wrap(const TARN_KEY_WRAP& wrap, ByteView kek, ByteView key, ByteView ukm) {
  Owned<BUFFER> wrapped = make_buffer(size_t{rfc4357_wrapped_length});
  uint8_t* const encrypted = std::ranges::copy(ukm, wrapped->data).out;
  if (gost_wrap(key.data(), kek.data(), ukm.data(), encrypted, encrypted + goste_key_size,
                GOSTE_nid2sbox(sbox_of(wrap))) == 0) {
    return wrap_step(Reason::internal_error);
  }
  return wrapped;
}

/// Reads the first 44 bytes alone.
template <GostUnwrap gost_unwrap>
Owned<BUFFER> ukm_key_mac_unwrap(const TARN_KEY_WRAP& wrap, ByteView kek, ByteView wrapped) {
  Owned<BUFFER> key = make_buffer(size_t{goste_key_size});
  const uint8_t* const encrypted = wrapped.data() + gost_wrap_ukm_size;
  if (gost_unwrap(kek.data(), encrypted, encrypted + goste_key_size, wrapped.data(), key->data,
                  GOSTE_nid2sbox(sbox_of(wrap))) == 0) {
    return unwrap_step(Reason::internal_error);
  }
  return key;
}

// clang-format off
constexpr TARN_KEY_WRAP_METHOD gost28147_89_simple{
    TARN_WRAP_SIMPLE, goste_key_size, goste_key_size, 0, simple_wrapped_length,
    simple_wrap, simple_unwrap};
constexpr TARN_KEY_WRAP_METHOD gost28147_89_cms{
    TARN_WRAP_CMS, goste_key_size, goste_key_size, gost_wrap_ukm_size, cms_wrapped_length,
    cms_wrap, cms_unwrap};
constexpr TARN_KEY_WRAP_METHOD gost28147_89_rfc4357{
    TARN_WRAP_RFC4357, goste_key_size, goste_key_size, gost_wrap_ukm_size, rfc4357_wrapped_length,
    ukm_key_mac_wrap<CP_GOST_wrap>, ukm_key_mac_unwrap<CP_GOST_unwrap>};
constexpr TARN_KEY_WRAP_METHOD gost28147_89_rfc4357_simple{
    TARN_WRAP_RFC4357_SIMPLE, goste_key_size, goste_key_size, gost_wrap_ukm_size, rfc4357_wrapped_length,
    ukm_key_mac_wrap<CP_GOST_wrap_simple>, ukm_key_mac_unwrap<CP_GOST_unwrap_simple>};
constexpr TARN_KEY_WRAP_METHOD gost28147_89_tc26{
    TARN_WRAP_TC26, goste_key_size, goste_key_size, gost_wrap_ukm_size, rfc4357_wrapped_length,
    ukm_key_mac_wrap<TC26_GOST_wrap>, ukm_key_mac_unwrap<TC26_GOST_unwrap>};
// clang-format on

constexpr const TARN_KEY_WRAP_METHOD* methods[] = {&gost28147_89_simple, &gost28147_89_cms,
                                                   &gost28147_89_rfc4357, &gost28147_89_rfc4357_simple,
                                                   &gost28147_89_tc26};

const TARN_KEY_WRAP_METHOD* method_of(int algorithm) {
  const auto found = std::ranges::find(methods, algorithm, &TARN_KEY_WRAP_METHOD::algorithm);
  return found == std::ranges::end(methods) ? nullptr : *found;
}

}  // namespace

TARN_KEY_WRAP* TARN_KeyWrapNew(int algorithm) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyWrapNew);
  const TARN_KEY_WRAP_METHOD* method = method_of(algorithm);
  if (method == nullptr) return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  return guarded(fail, static_cast<TARN_KEY_WRAP*>(nullptr),
                 [&] { return new TARN_KEY_WRAP{.algorithm = algorithm, .method = method}; });
}

int TARN_KeyWrapCtrl(TARN_KEY_WRAP* wrap, int code, int value) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyWrapCtrl);
  if (!is_handle(wrap, TypeTag::key_wrap, fail)) return -1;
  switch (code) {
    case TARN_WRAP_SET_SBOX:
      if (!is_sbox(value)) return fail(Reason::invalid_parameter).returning(-1);
      return wrap->sbox = value;
    case TARN_WRAP_GET_SBOX: return wrap->sbox;
    default: return fail(Reason::invalid_parameter).with(LastError::bad_argument).returning(-1);
  }
}

int TARN_KeyWrapInit(TARN_KEY_WRAP* wrap, TARN_SECRET_KEY* kek) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyWrapInit);
  if (!is_handle(wrap, TypeTag::key_wrap, fail) || !is_handle(kek, TypeTag::secret_key, fail)) return 0;
  wrap->kek.reset();
  if (TARN_SECRET_KEY_available(kek) != wrap->method->kek_length) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  wrap->kek.reset(TARN_SECRET_KEY_dup(kek));
  if (!wrap->kek) return fail(Reason::internal_error);
  return 1;
}

int TARN_KeyWrap(TARN_KEY_WRAP* wrap, TARN_SECRET_KEY* key, const uint8_t* ukm, uint8_t* output,
                 int* length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyWrap);
  if (!is_handle(wrap, TypeTag::key_wrap, fail)) return 0;
  if (output == nullptr || length == nullptr) return fail(Reason::invalid_parameter);
  if (!is_handle(key, TypeTag::secret_key, fail)) return 0;
  if (!wrap->kek) return fail(Reason::illegal_state).with(LastError::illegal_state);
  const TARN_KEY_WRAP_METHOD& method = *wrap->method;

  return guarded(fail, 0, [&]() -> int {
    Owned<BUFFER> own_ukm;
    if (method.ukm_length > 0) {
      own_ukm.reset(ukm != nullptr ? make_buffer(bytes_at(ukm, method.ukm_length)).release()
                                   : BUFFER_rand_bytes(method.ukm_length));
      if (!own_ukm) return fail(Reason::internal_error);
    }
    if (TARN_SECRET_KEY_available(key) != method.key_length) {
      return fail(Reason::invalid_parameter).with(LastError::bad_argument);
    }
    const Owned<BUFFER> clear_kek{TARN_SECRET_KEY_get(wrap->kek.get())};
    const Owned<BUFFER> clear_key{TARN_SECRET_KEY_get(key)};
    if (!clear_kek || !clear_key) return fail(Reason::internal_error);
    const Owned<BUFFER> wrapped =
        method.wrap(*wrap, clear_kek->bytes(), clear_key->bytes(), own_ukm ? own_ukm->bytes() : ByteView{});
    if (!wrapped) return fail(Reason::internal_error);
    return copy_out_encoding(wrapped->bytes(), output, length, fail);
  });
}

TARN_SECRET_KEY* TARN_KeyUnwrap(TARN_KEY_WRAP* wrap, const uint8_t* wrapped, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyUnwrap);
  if (!is_handle(wrap, TypeTag::key_wrap, fail)) return nullptr;
  if (wrapped == nullptr) return fail(Reason::invalid_parameter);
  if (!wrap->kek) return fail(Reason::illegal_state).with(LastError::illegal_state);
  const TARN_KEY_WRAP_METHOD& method = *wrap->method;
  if (length < method.wrapped_length) return fail(Reason::invalid_parameter).with(LastError::bad_argument);

  return guarded(fail, static_cast<TARN_SECRET_KEY*>(nullptr), [&]() -> TARN_SECRET_KEY* {
    const Owned<BUFFER> clear_kek{TARN_SECRET_KEY_get(wrap->kek.get())};
    if (!clear_kek) return fail(Reason::internal_error);
    const Owned<BUFFER> key = method.unwrap(*wrap, clear_kek->bytes(), bytes_at(wrapped, length));
    if (!key) return fail(Reason::internal_error);
    TARN_SECRET_KEY* result = TARN_SECRET_KEY_init(key->data, key->length);
    if (result == nullptr) return fail(Reason::internal_error);
    return result;
  });
}

int TARN_KeyWrapGetWrappedLength(const TARN_KEY_WRAP* wrap) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyWrapGetWrappedLength);
  if (!is_handle(wrap, TypeTag::key_wrap, fail)) return -1;
  if (wrap->method == nullptr) {
    return fail(Reason::illegal_state).with(LastError::illegal_state).returning(-1);
  }
  return wrap->method->wrapped_length;
}

int TARN_KeyWrapGetIVLength(const TARN_KEY_WRAP* wrap) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyWrapGetIVLength);
  if (!is_handle(wrap, TypeTag::key_wrap, fail)) return -1;
  if (wrap->method == nullptr) {
    return fail(Reason::illegal_state).with(LastError::illegal_state).returning(-1);
  }
  return wrap->method->ukm_length;
}

int TARN_KeyWrapFree(TARN_KEY_WRAP* wrap) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyWrapFree);
  if (!is_handle(wrap, TypeTag::key_wrap, fail)) return 0;
  *wrap = TARN_KEY_WRAP{};  // Frees the KEK, and leaves no tag behind.
  wrap->tag = TypeTag{};
  delete wrap;
  return 1;
}

}  // namespace tarnwell
