#include "api/key_object.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "api/handle.h"
#include "frame/asn1/values.h"
#include "frame/base/lock.h"
#include "frame/file/content.h"
#include "frame/file/replacement.h"
#include "gost/curve/built_in.h"
#include "gost/curve/validation.h"
#include "gost/key/public_key_info.h"
#include "gost/mask/masked_number.h"
#include "gost/r3410/parameters.h"
#include "keystore/pse/context.h"
#include "keystore/pse/key_record.h"
#include "keystore/pse/opaque_key.h"
#include "keystore/token/key/context_method.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

/// A parameter set: its curve, and the key type that it makes with GOST R 34.10-2001 and with 2012.
struct ParameterSet {
  TarnParameterSet id;
  Nid curve;
  Nid type_2001;
  Nid type_2012;
};

constexpr std::array parameter_sets{
    ParameterSet{TARN_PARAMS_SECP256R1, Nid::prime256v1, Nid::ecr3410, Nid::undef},
    ParameterSet{TARN_PARAMS_CRYPTOPRO_A, Nid::gost3410_2001_a, Nid::gost3410_2001, Nid::gost3410_2012_256},
    ParameterSet{TARN_PARAMS_CRYPTOPRO_B, Nid::gost3410_2001_b, Nid::gost3410_2001, Nid::gost3410_2012_256},
    ParameterSet{TARN_PARAMS_CRYPTOPRO_C, Nid::gost3410_2001_c, Nid::gost3410_2001, Nid::gost3410_2012_256},
    ParameterSet{TARN_PARAMS_CRYPTOPRO_XCHA, Nid::gost3410_2001_xch_a, Nid::gost3410_2001,
                 Nid::gost3410_2012_256},
    ParameterSet{TARN_PARAMS_CRYPTOPRO_XCHB, Nid::gost3410_2001_xch_b, Nid::gost3410_2001,
                 Nid::gost3410_2012_256},
    ParameterSet{TARN_PARAMS_TC26_512_A, Nid::gost3410_2012_512_a, Nid::undef, Nid::gost3410_2012_512},
    ParameterSet{TARN_PARAMS_TC26_512_B, Nid::gost3410_2012_512_b, Nid::undef, Nid::gost3410_2012_512},
    ParameterSet{TARN_PARAMS_TC26_512_C, Nid::gost3410_2012_512_c, Nid::undef, Nid::gost3410_2012_512},
    ParameterSet{TARN_PARAMS_TC26_256_A, Nid::gost3410_2012_256_a, Nid::undef, Nid::gost3410_2012_256},
    ParameterSet{TARN_PARAMS_TC26_256_B, Nid::gost3410_2012_256_b, Nid::undef, Nid::gost3410_2012_256},
    ParameterSet{TARN_PARAMS_TC26_256_C, Nid::gost3410_2012_256_c, Nid::undef, Nid::gost3410_2012_256},
    ParameterSet{TARN_PARAMS_TC26_256_D, Nid::gost3410_2012_256_d, Nid::undef, Nid::gost3410_2012_256},
};

/// `Nid::undef` and last error 13 where the set is unknown or makes no key of that kind.
Nid look_up(int id, Nid ParameterSet::*column) {
  const auto* row = std::ranges::find(parameter_sets, id, &ParameterSet::id);
  if (row == parameter_sets.end() || (*row).*column == Nid::undef) {
    return fail_with(LastError::unknown_parameter_set).returning(Nid::undef);
  }
  return (*row).*column;
}

bool is_among(Nid type, std::initializer_list<Nid> types) {
  return std::ranges::find(types, type) != types.end();
}

/// The key that the object holds, of any type: the getters answer for every key (-1 where the mappings know
/// none). Without a key: null, (`fail`, illegal_state) and last error 91.
Shared<PKEY> key_held(PKEY_CTX& key, const Failure& fail) {
  Held held = held_by(key);
  if (!held.pkey || !held.pkey->key) {
    fail(Reason::illegal_state).with(LastError::illegal_state);
    return nullptr;
  }
  return std::move(held.pkey);
}

bool has_public_value(const EVP_PKEY* record) {
  if (const GOSTS* key = key_in<GOSTS>(record)) return key->y != nullptr;
  if (const ECGOST* key = key_in<ECGOST>(record)) {
    return key->Q() != nullptr && !ECPOINT_is_infinity(key->Q());
  }
  return false;
}

/// Whether the summary's key has the part; no entry. A GOST R 34.10-2001 or 2012 key on a token always holds
/// its private part there.
bool has_part(const PKEY& pkey, bool on_token, KeyPart part) {
  if (part == KeyPart::none) return true;
  if (part == KeyPart::public_value) return has_public_value(pkey.key.get());
  const bool kept_on_token =
      on_token && is_among(pkey.type, {Nid::gost3410_2001, Nid::gost3410_2012_256, Nid::gost3410_2012_512});
  return kept_on_token || has_private_value(pkey.key.get());
}

/// `PKEY_CTX_is_private_key` and `_is_public_key`.
int holds(PKEY_CTX* key, KeyPart part, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (key == nullptr) return 0;
  const Held held = held_by(*key);
  if (!held.pkey || !held.pkey->key) return 0;
  if (!is_among(held.pkey->type, gost_key_types)) {
    return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  }
  return has_part(*held.pkey, held.on_token, part) ? 1 : 0;
}

/// The curve's NID by which a key names its set: the one it was given, else its curve's.
Nid curve_of(const ECGOST& key) { return key.param_nid != Nid::undef ? key.param_nid : key.curve()->nid; }

/// Encoding 1: the protected value big-endian in `size` bytes, then its MAC big-endian. The key has just been
/// made opaque, and another thread may make it clear again meanwhile: that shows, and fails.
template <class Key>
Owned<BUFFER> protected_form_of(const Key& key, int size, Lock lock) {
  Owned<BUFFER> form = make_buffer(size + goste_mac_size);
  const GlobalLock held{lock};
  if (!key.opaque_mac || !get_protected_form(key, form->mutable_bytes())) return nullptr;
  return form;
}

Owned<BUFFER> protected_value_of(const EVP_PKEY& record) {
  constexpr int r3410_private_size = 32;
  if (const ECGOST* key = key_in<ECGOST>(&record)) {
    return protected_form_of(*key, key->curve()->field_size(), Lock::ecgost);
  }
  if (const GOSTS* key = key_in<GOSTS>(&record)) {
    return protected_form_of(*key, r3410_private_size, Lock::r3410);
  }
  return nullptr;
}

/// Encoding 2: 04, X, Y of the curve's width, or y in 128 bytes, all big-endian.
Owned<BUFFER> raw_public_key(const EVP_PKEY& record) {
  if (const ECGOST* key = key_in<ECGOST>(&record)) {
    return Owned<BUFFER>{ECPOINT_point2bin(key->Q(), PointForm::uncompressed)};
  }
  const GOSTS* key = key_in<GOSTS>(&record);
  if (key == nullptr || !key->y) return nullptr;
  Owned<BUFFER> y = make_buffer(r3410_p_size);
  if (BN_bn2bin_n(key->y.get(), y->data, r3410_p_size) == 0) return nullptr;
  return y;
}

/// Encoding 3, with the curve or the set only named (RFC 4491, RFC 9215), whatever the key's own setting.
Owned<BUFFER> public_key_info(EVP_PKEY& record) {
  Owned<X509_PUBKEY> info;
  {
    const GlobalLock lock{Lock::evp_pkey};
    const int before = std::exchange(record.save_parameters, 0);
    X509_PUBKEY* made = nullptr;
    X509_PUBKEY_set(&made, &record);
    record.save_parameters = before;
    info.reset(made);
  }
  if (!info) return nullptr;
  const Der der = der_of(i2d_X509_PUBKEY, info.get());
  return der.empty() ? nullptr : make_buffer(der);
}

/// The key file under the PSE (PKCS #8 DER), the private value left in its protected form.
Owned<BUFFER> private_key_file(PKEY_CTX& key, const Held& held, const Failure& fail) {
  if (!EVP_PKEY_encrypt_opaque(held.pkey->key.get(), held.pse.get())) return fail(Reason::internal_error);
  Owned<BUFFER> password;
  {
    const std::scoped_lock lock{key.lock};
    if (key.password) password = make_buffer(key.password->bytes());
  }
  Owned<BUFFER> file{PKEY_get(held.pkey.get(), Format::der, KeyForm::pkcs8, held.pse.get(),
                              password ? password->data : nullptr, password ? password->length : 0)};
  // The writer leaves the key clear; it is put back into the protected form, in which the objects that
  // share it find it and which they unwrap at use.
  if (!file || !EVP_PKEY_encrypt_opaque(held.pkey->key.get(), held.pse.get())) {
    return fail(Reason::internal_error);
  }
  return file;
}

Owned<BUFFER> raw_private_key(const Held& held, const Failure& fail) {
  EVP_PKEY* record = held.pkey->key.get();
  if (!EVP_PKEY_encrypt_opaque(record, held.pse.get())) return fail(Reason::internal_error);
  Owned<BUFFER> form = protected_value_of(*record);
  // The key stays usable for the objects that share it, whether or not the form could be written.
  if (!EVP_PKEY_decrypt_opaque(record, held.pse.get()) || !form) return fail(Reason::internal_error);
  return form;
}

/// The summary of a new key record around `key`, which the reader has filled.
template <class Key>
Owned<PKEY> summary_of(Nid type, Owned<Key> key, int bits) {
  Owned<EVP_PKEY> record = make_key_record(type, std::move(key));
  if (!record) return nullptr;
  Owned<PKEY> summary{PKEY_new()};
  summary->type = type;
  summary->bits = bits;
  summary->key = Shared<EVP_PKEY>{std::move(record)};
  return summary;
}

/// Reads the point of encoding 2 onto the key's curve. Only an uncompressed finite point that lies on the
/// curve becomes a key: infinity would verify any signature (GOST R 34.10-2012, 6.2).
bool read_public_point(ECGOST& key, ByteView bytes) {
  constexpr uint8_t uncompressed = 0x04;
  if (bytes.front() != uncompressed) return false;
  const Owned<ECPOINT> point{
      ECPOINT_bin2point(nullptr, bytes.data(), static_cast<int>(bytes.size()), key.curve())};
  return point && ECURVE_is_pubkey_valid(point.get(), 0) && key.set_Q(point.get());
}

/// The digest parameters named with a key of that type (RFC 4357, RFC 9215); none for `Nid::ecr3410`.
Nid digest_parameters_of(Nid type) {
  switch (type) {
    case Nid::gost3410_2001: return Nid::gost3411_94_cryptopro_params;
    case Nid::gost3410_2012_256: return Nid::gost3411_2012_256;
    case Nid::gost3410_2012_512: return Nid::gost3411_2012_512;
    default: return Nid::undef;
  }
}

bool is_sign_algorithm(int algorithm) {
  return algorithm == TARN_SIGN_GOSTR3410_2001 || algorithm == TARN_SIGN_GOSTR3410_2012_256 ||
         algorithm == TARN_SIGN_GOSTR3410_2012_512;
}

}  // namespace

Nid ECGOST_get_params_nid(int parameter_set) { return look_up(parameter_set, &ParameterSet::curve); }

Nid ECGOST_get_alg_nid(int parameter_set) { return look_up(parameter_set, &ParameterSet::type_2001); }

Nid ECGOST_2012_get_alg_nid(int parameter_set) { return look_up(parameter_set, &ParameterSet::type_2012); }

int TARN_nid2alg(Nid type) {
  switch (type) {
    case Nid::ecr3410:
    case Nid::gost3410_2001: return TARN_SIGN_GOSTR3410_2001;
    case Nid::gost3410_2012_256: return TARN_SIGN_GOSTR3410_2012_256;
    case Nid::gost3410_2012_512: return TARN_SIGN_GOSTR3410_2012_512;
    default: return -1;
  }
}

int TARN_nid2params(const EVP_PKEY* key) {
  if (key == nullptr) return -1;
  if (key->type == Nid::ecr3410) return TARN_PARAMS_SECP256R1;
  const ECGOST* inner = key_in<ECGOST>(key);
  if (inner != nullptr && key->type != Nid::undef) {
    // A 2001 key on a TC26 256-bit curve reports that set too: the curve decides, as the size does.
    const Nid type_2012 =
        key->type == Nid::gost3410_2012_512 ? Nid::gost3410_2012_512 : Nid::gost3410_2012_256;
    const Nid curve = curve_of(*inner);
    for (const ParameterSet& set : parameter_sets) {
      if (set.curve == curve && set.type_2012 == type_2012) return set.id;
    }
  }
  return fail_with(LastError::internal).returning(-1);
}

bool is_token_key(const PKEY_CTX* key) { return key != nullptr && key->method == PKEY_CTX_pkcs11_method(); }

Held held_by(PKEY_CTX& key) {
  const std::scoped_lock lock{key.lock};
  return {key.pkey, key.pse, is_token_key(&key)};
}

Shared<PSE> pse_of(PKEY_CTX& key) { return held_by(key).pse; }

int PKEY_CTX_is_private_key(PKEY_CTX* key) {
  return holds(key, KeyPart::private_value, TarnFunction::TARN_KeyPairIsPrivateKey);
}

int PKEY_CTX_is_public_key(PKEY_CTX* key) {
  return holds(key, KeyPart::public_value, TarnFunction::TARN_KeyPairIsPublicKey);
}

Shared<PKEY> key_in_use(PKEY_CTX* key, std::initializer_list<Nid> types, KeyPart part, const Failure& fail) {
  if (key != nullptr) {
    Held held = held_by(*key);
    if (held.pkey && held.pkey->key && is_among(held.pkey->type, types) &&
        has_part(*held.pkey, held.on_token, part)) {
      return std::move(held.pkey);
    }
  }
  fail(Reason::illegal_state).with(LastError::illegal_state);
  return nullptr;
}

BUFFER* PKEY_CTX_get_encoded(PKEY_CTX* key, int encoding) {
  const Failure fail = tarn_failure(TarnFunction::PKEY_CTX_get_encoded);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return nullptr;

  return guarded(fail, static_cast<BUFFER*>(nullptr), [&]() -> BUFFER* {
    Held held = held_by(*key);
    if (!held.pkey || !held.pkey->key) return fail(Reason::illegal_state).with(LastError::illegal_state);
    if (!is_among(held.pkey->type, gost_key_types)) {
      return fail(Reason::unknown_algorithm).with(LastError::unsupported);
    }

    switch (encoding) {
      case TARN_ENCODING_PRIVATE_KEY:
      case TARN_ENCODING_RAW_PRIVATE_KEY: {
        if (!held.pse) return fail(Reason::illegal_state);
        // A key on a token has no private value here to encode.
        if (!has_private_value(held.pkey->key.get())) {
          return fail(Reason::illegal_state).with(LastError::illegal_state);
        }
        Owned<BUFFER> encoded = encoding == TARN_ENCODING_PRIVATE_KEY ? private_key_file(*key, held, fail)
                                                                      : raw_private_key(held, fail);
        return encoded.release();
      }
      case TARN_ENCODING_RAW_PUBLIC_KEY:
      case TARN_ENCODING_PUBLIC_KEY_INFO: {
        // A key read from encoding 1 and not yet completed has no point to encode.
        if (!has_public_value(held.pkey->key.get())) return fail(Reason::internal_error);
        Owned<BUFFER> encoded = encoding == TARN_ENCODING_RAW_PUBLIC_KEY ? raw_public_key(*held.pkey->key)
                                                                         : public_key_info(*held.pkey->key);
        if (!encoded) return fail(Reason::internal_error);
        return encoded.release();
      }
      default: return fail(Reason::internal_error).with(LastError::decoding);
    }
  });
}

PKEY_CTX* share_key(PKEY_CTX& key, bool with_pse, const Failure& fail) {
  const Held held = held_by(key);
  Owned<PKEY_CTX> copy{PKEY_CTX_new()};
  // The PSE goes first: one on a token gives the new object the token's method, as it gave this one.
  if (with_pse && !PKEY_CTX_set_PSE(copy.get(), held.pse.get())) return fail(Reason::internal_error);
  copy->pkey = held.pkey;
  return copy.release();
}

std::optional<Owned<BUFFER>> source_of(PKEY_CTX& key, const Failure& fail) {
  std::string path;
  {
    const std::scoped_lock lock{key.lock};
    if (key.buffer) return make_buffer(key.buffer->bytes());
    if (!key.path) return std::nullopt;
    path = key.path->text();
  }
  Owned<BUFFER> content{BUFFER_read_file(path.c_str())};
  if (!content) return fail(Reason::internal_error).returning(Owned<BUFFER>{});
  return content;
}

Owned<PKEY> read_raw_source(PKEY_CTX& key, PSE* pse, int algorithm, int parameter_set, RawKind kind,
                            const Failure& fail) {
  const std::optional<Owned<BUFFER>> source = source_of(key, fail);
  if (source && !*source) return nullptr;
  if (!is_sign_algorithm(algorithm)) return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  Owned<PKEY> pkey{ECGOST_read_raw(source ? source->get() : nullptr, pse, algorithm, parameter_set,
                                   static_cast<int>(kind))};
  if (!pkey) return fail(Reason::internal_error);
  return pkey;
}

void replace_key(PKEY_CTX& key, Shared<PKEY> pkey) {
  const std::scoped_lock lock{key.lock};
  key.pkey = std::move(pkey);
}

int write_encoding(PKEY_CTX& key, int encoding, const Failure& fail) {
  std::string path;
  {
    const std::scoped_lock lock{key.lock};
    const bool is_private =
        encoding == TARN_ENCODING_PRIVATE_KEY || encoding == TARN_ENCODING_RAW_PRIVATE_KEY;
    if (!key.path || (is_private && !key.pse)) {
      return fail(Reason::illegal_state).with(LastError::illegal_state);
    }
    path = key.path->text();
  }
  const Owned<BUFFER> encoded{PKEY_CTX_get_encoded(&key, encoding)};
  if (!encoded) return fail(Reason::internal_error);
  const NewFile file{path, encoded->bytes()};
  if (!replace_together({&file, 1})) return fail(Reason::internal_error).with(LastError::write);
  return 1;
}

PKEY_CTX* new_key_object(TarnFunction function) {
  return guarded(tarn_failure(function), static_cast<PKEY_CTX*>(nullptr), [] { return PKEY_CTX_new(); });
}

int set_key_path(PKEY_CTX* key, const char* path, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&] { return PKEY_CTX_set_path(key, path); });
}

int set_key_encoded(PKEY_CTX* key, const void* bytes, int length, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  if (length < 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  return guarded(fail, 0, [&] { return PKEY_CTX_set_buffer(key, bytes, length); });
}

int free_key_object(PKEY_CTX* key, TarnFunction function) {
  if (!is_handle(key, TypeTag::pkey_ctx, tarn_failure(function))) return 0;
  PKEY_CTX_free(key);
  return 1;
}

int attach_pse(PKEY_CTX* key, PSE_CTX* pse, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail) || !is_handle(pse, TypeTag::pse_ctx, fail)) return 0;
  // A PSE handle that has not been read or generated has nothing to protect keys with.
  PSE* opened = PSE_CTX_get_pse(pse);
  if (opened == nullptr) return fail(Reason::illegal_state).with(LastError::illegal_state);
  return guarded(fail, 0, [&] { return PKEY_CTX_set_PSE(key, opened); });
}

int copy_out_key(PKEY_CTX& key, uint8_t* destination, int* length, int encoding, const Failure& fail) {
  // Owned wipes the encoding once it is copied: encoding 0 and 1 carry the protected private value.
  const Owned<BUFFER> encoded{PKEY_CTX_get_encoded(&key, encoding)};
  if (!encoded) return fail(Reason::internal_error);
  return copy_out_encoding(encoded->bytes(), destination, length, fail);
}

int get_encoded_key(PKEY_CTX* key, uint8_t* destination, int* length, int encoding, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  if (length == nullptr) return fail(Reason::invalid_parameter);
  return copy_out_key(*key, destination, length, encoding, fail);
}

int write_key(PKEY_CTX* key, int encoding, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&] { return write_encoding(*key, encoding, fail); });
}

int key_algorithm(PKEY_CTX* key, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return -1;
  const Shared<PKEY> pkey = key_held(*key, fail);
  return pkey ? TARN_nid2alg(pkey->type) : -1;
}

int key_parameters(PKEY_CTX* key, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return -1;
  const Shared<PKEY> pkey = key_held(*key, fail);
  return pkey ? TARN_nid2params(pkey->key.get()) : -1;
}

PKEY* ECGOST_read_raw(const BUFFER* bytes, PSE* pse, int algorithm, int parameter_set, int kind) {
  const Failure fail = tarn_failure(TarnFunction::TARN_ECGOST_read_raw);
  if (bytes == nullptr) return fail(Reason::invalid_parameter);

  return guarded(fail, static_cast<PKEY*>(nullptr), [&]() -> PKEY* {
    Shared<ECURVE> curve{ECGOST_init(static_cast<CurveId>(parameter_set))};
    if (!curve) return fail(Reason::internal_error);
    const int size = curve->field_size();
    Owned<ECGOST> key{ECGOST_new_null()};
    if (!key) return fail(Reason::internal_error);
    key->set_curve(curve);

    switch (static_cast<RawKind>(kind)) {
      case RawKind::private_key:
        if (bytes->length != size + goste_mac_size) {
          return fail(Reason::invalid_parameter).with(LastError::bad_argument);
        }
        set_protected_form(*key, bytes->bytes());
        if (!ECGOST_set_pse(key.get(), pse)) return fail(Reason::internal_error);
        break;
      case RawKind::public_key:
        if (bytes->length != 2 * size + 1) {
          return fail(Reason::invalid_parameter).with(LastError::bad_argument);
        }
        if (!read_public_point(*key, bytes->bytes())) return fail(Reason::internal_error);
        break;
      default: return fail(Reason::invalid_parameter);
    }

    if (!is_sign_algorithm(algorithm)) return fail(Reason::unknown_algorithm);
    // The set decides the type, not the algorithm: 2012-256 on a 512-bit set makes a 512-bit key.
    const Nid type = algorithm == TARN_SIGN_GOSTR3410_2001 ? ECGOST_get_alg_nid(parameter_set)
                                                           : ECGOST_2012_get_alg_nid(parameter_set);
    if (type == Nid::undef) return fail(Reason::unknown_algorithm);
    key->param_nid = ECGOST_get_params_nid(parameter_set);
    key->hash_param_nid = digest_parameters_of(type);
    key->cipher_param_nid = Nid::undef;

    Owned<PKEY> summary = summary_of(type, std::move(key), size * 8);
    if (!summary) return fail(Reason::internal_error);
    return summary.release();
  });
}

// Set 1 is the library's own; sets 3 to 9 are the CryptoPro ones of RFC 4357, 11.4.
Nid R3410_get_alg_nid(int parameter_set) {
  const auto id = static_cast<ParamSetId>(parameter_set);
  if (id == ParamSetId::own) return Nid::r3410;
  if (id >= ParamSetId::cryptopro_a && id <= ParamSetId::cryptopro_xch_c) return Nid::gost3410_94;
  ERR_set_last_error(LastError::unknown_parameter_set);
  return Nid::undef;
}

PKEY* R3410_read_raw(const BUFFER* bytes, PSE* pse, int parameter_set, int kind) {
  const Failure fail = tarn_failure(TarnFunction::TARN_R3410_read_raw);
  constexpr int r3410_bits = 1024;
  if (bytes == nullptr) return fail(Reason::invalid_parameter);

  return guarded(fail, static_cast<PKEY*>(nullptr), [&]() -> PKEY* {
    switch (static_cast<RawKind>(kind)) {
      case RawKind::private_key:
        if (bytes->length < opaque_size) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
        break;
      case RawKind::public_key:
        if (bytes->length < r3410_p_size) {
          return fail(Reason::invalid_parameter).with(LastError::bad_argument);
        }
        break;
      default: return fail(Reason::invalid_parameter);
    }

    const Nid type = R3410_get_alg_nid(parameter_set);
    if (type == Nid::undef) return fail(Reason::invalid_parameter);
    Owned<GOSTS> key{GOSTS_new()};
    if (!key || !GOSTS_nid2params(key.get(), static_cast<ParamSetId>(parameter_set))) {
      return fail(Reason::internal_error);
    }
    if (type == Nid::gost3410_94) {
      key->param_nid = static_cast<Nid>(number_of(Nid::gost3410_94_a) + parameter_set -
                                        static_cast<int>(ParamSetId::cryptopro_a));
    }

    if (static_cast<RawKind>(kind) == RawKind::private_key) {
      set_protected_form(*key, bytes->bytes().first(opaque_size));
      if (!R3410_set_pse(key.get(), pse)) return fail(Reason::internal_error);
    } else {
      key->y = number_from_be(bytes->bytes().first(r3410_p_size));
      if (!key->y) return fail(Reason::internal_error);
    }

    Owned<PKEY> summary = summary_of(type, std::move(key), r3410_bits);
    if (!summary) return fail(Reason::internal_error);
    return summary.release();
  });
}

}  // namespace tarnwell
