// The native methods of PKCS11Wrapper that make and use keys.
#include <jni.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

#include "frame/encoding/rendering.h"
#include "gost/evp/gost_digests.h"
#include "gost/key/public_key_info.h"
#include "gost/key/sign.h"
#include "jni/token/brisel_cache.h"
#include "jni/token/brisel_call.h"
#include "jni/token/brisel_opening.h"
#include "keystore/key/generation.h"
#include "keystore/token/cryptoki.h"
#include "keystore/token/object.h"

namespace tarnwell {
namespace {

struct NamedNid {
  std::string_view name;
  Nid nid;
};

constexpr NamedNid algorithms[] = {
    {"ECGOST3410", Nid::gost3410_2001},
    {"GOSTR3410-2012-256", Nid::gost3410_2012_256},
    {"GOSTR3410-2012-512", Nid::gost3410_2012_512},
};

constexpr NamedNid parameter_sets[] = {
    {"CP-A", Nid::gost3410_2001_a},
    {"CP-B", Nid::gost3410_2001_b},
    {"CP-C", Nid::gost3410_2001_c},
    {"CP-XA", Nid::gost3410_2001_xch_a},
    {"CP-XB", Nid::gost3410_2001_xch_b},
    {"GOSTR3410-2012-256-A", Nid::gost3410_2001_a},
    {"GOSTR3410-2012-256-B", Nid::gost3410_2001_b},
    {"GOSTR3410-2012-256-C", Nid::gost3410_2001_c},
    {"GOSTR3410-2012-256-XA", Nid::gost3410_2001_xch_a},
    {"GOSTR3410-2012-256-XB", Nid::gost3410_2001_xch_b},
    {"TC26-GOSTR3410-2012-256-A", Nid::gost3410_2012_256_a},
    {"TC26-GOSTR3410-2012-256-B", Nid::gost3410_2012_256_b},
    {"TC26-GOSTR3410-2012-256-C", Nid::gost3410_2012_256_c},
    {"TC26-GOSTR3410-2012-256-D", Nid::gost3410_2012_256_d},
    {"GOSTR3410-2012-512-A", Nid::gost3410_2012_512_a},
    {"GOSTR3410-2012-512-B", Nid::gost3410_2012_512_b},
    {"GOSTR3410-2012-512-C", Nid::gost3410_2012_512_c},
    {"TC26-GOSTR3410-2012-512-A", Nid::gost3410_2012_512_a},
    {"TC26-GOSTR3410-2012-512-B", Nid::gost3410_2012_512_b},
    {"TC26-GOSTR3410-2012-512-C", Nid::gost3410_2012_512_c},
};

/// A pair is generated on a token under labels that every generation uses, and only then given its id.
constinit std::mutex generation_mutex;

Nid nid_named(std::string_view name, std::span<const NamedNid> table) {
  const auto row = std::ranges::find(table, name, &NamedNid::name);
  return row == table.end() ? Nid::undef : row->nid;
}

// Public keys

/// The SubjectPublicKeyInfo, without the cipher set that is the default (RFC 4491, 2.3.2).
Owned<BUFFER> encode_public_key(const WrapperCall& call, EVP_PKEY* record) {
  ECGOST* key = key_in<ECGOST>(record);
  if (key != nullptr && key->cipher_param_nid == Nid::gost28147_cryptopro_a)
    key->cipher_param_nid = Nid::undef;

  X509_PUBKEY* slot = nullptr;
  if (!X509_PUBKEY_set(&slot, record)) return call.fail(Reason::internal_error);
  const Owned<X509_PUBKEY> info{slot};
  Owned<BUFFER> der{x2der(info.get(), i2d_X509_PUBKEY)};
  if (!der) return call.fail(Reason::internal_error);
  return der;
}

bool generate_and_write(PKEY_CTX& key, Nid algorithm, Nid parameter_set) {
  const KeyChange change;
  const std::scoped_lock lock{generation_mutex};
  return PKEY_CTX_generate_key_pair(&key, algorithm, parameter_set) &&
         PKEY_CTX_write(&key, Format::der, KeyForm::pkcs8);
}

Owned<BUFFER> generate_key_pair(WrapperCall& call, const char* path, Nid algorithm, Nid parameter_set) {
  if (algorithm == Nid::undef) {
    return fail_with_token_error(call, CKR_MECHANISM_PARAM_INVALID, BriselReason::unknown_algorithm);
  }
  if (!parameter_set_fits(algorithm, parameter_set)) {
    return fail_with_token_error(call, CKR_MECHANISM_PARAM_INVALID, BriselReason::unknown_parameters);
  }
  const Owned<PKEY_CTX> key = locate_key(call, path);
  if (!key || !generate_and_write(*key, algorithm, parameter_set)) return call.fail(Reason::internal_error);

  // The parameters of a 2012 key have no cipher set (RFC 9215, 4.2).
  ECGOST* inner = key_in<ECGOST>(record_of(*key));
  if (inner != nullptr && algorithm != Nid::gost3410_2001) inner->cipher_param_nid = Nid::undef;
  return encode_public_key(call, record_of(*key));
}

// Signing

const EVP_MD* pass_through_digest(PKEY_CTX& key) {
  return pass_through_digest(PKEY_CTX_get_pkey(&key)->type);
}

/// Whether a key of some type signs hashes of this length. The key's own type is known only once it is open,
/// which may take a PIN.
bool is_hash_length(int length) {
  constexpr Nid signing_types[] = {Nid::gost3410_2001, Nid::gost3410_2012_256, Nid::gost3410_2012_512};
  return std::ranges::any_of(signing_types,
                             [&](Nid type) { return pass_through_digest(type)->md_size == length; });
}

/// The digest record would pad or cut a hash of another length.
bool fits(PKEY_CTX& key, const BUFFER& hash) {
  const EVP_MD* digest = pass_through_digest(key);
  return digest != nullptr && digest->md_size == hash.length;
}

/// Gives one call the use of a key that threads share. A PIN request meanwhile goes to that call's object,
/// and the key never points to a call that has ended.
class KeyLoan {
 public:
  KeyLoan(PKEY_CTX& key, WrapperCall& call) : key_{key}, lock_{key.lock} { bind(call.user_data()); }
  ~KeyLoan() { bind(nullptr); }

 private:
  /// A token key's session logs in again by itself, as after the token was taken out, and asks whoever it
  /// was last given.
  void bind(void* user_data) {
    PKEY_CTX_set_user_data(&key_, user_data);
    if (PKCS11_OBJECT* session = record_of(key_)->token_object)
      PKCS11_OBJECT_set_user_data(session, user_data);
  }

  PKEY_CTX& key_;
  std::scoped_lock<CRYPTO_LOCK_DATA> lock_;
};

/// The hash must fit the key. Null leaves the entry to the caller.
Owned<BUFFER> sign_with(PKEY_CTX& key, WrapperCall& call, const BUFFER& hash) {
  constexpr size_t largest_signature = 128;
  const KeyLoan loan{key, call};
  EVP_MD_CTX context;
  std::array<uint8_t, largest_signature> signature;
  int length = 0;
  const bool made = EVP_DigestInit(&context, pass_through_digest(key)) &&
                    EVP_DigestUpdate(&context, hash.data, hash.length) &&
                    EVP_SignFinal(&context, signature.data(), &length, record_of(key));
  return made ? make_buffer(bytes_at(signature.data(), length)) : nullptr;
}

Owned<BUFFER> open_and_sign(WrapperCall& call, const char* path, const BUFFER& hash) {
  const KeyEpoch epoch = PKEY_CACHE_epoch();
  const Owned<PKEY_CTX> key = read_key(call, path);
  if (!key) return call.fail(Reason::internal_error);
  if (pass_through_digest(*key) == nullptr) return call.fail(Reason::unknown_algorithm);
  if (!fits(*key, hash)) return call.fail(Reason::internal_error);

  Owned<BUFFER> signature = sign_with(*key, call, hash);
  if (!signature) return call.fail(Reason::internal_error);
  PKEY_CACHE_put_pkey(path, key.get(), epoch);
  return signature;
}

/// A hash that is refused leaves the cache as it was: a key opened anew might ask for the PIN again.
Owned<BUFFER> sign(WrapperCall& call, const char* path, const BUFFER& hash) {
  if (!is_hash_length(hash.length)) return call.fail(Reason::internal_error);
  if (const Owned<PKEY_CTX> cached{PKEY_CACHE_get_pkey(path)}) {
    if (!fits(*cached, hash)) return call.fail(Reason::internal_error);
    if (Owned<BUFFER> signature = sign_with(*cached, call, hash)) return signature;
    // What a token has refused is not tried again: that could spend another of its PIN tries.
    const bool refused_by_token = ERR_get_last_token_error() != 0;
    PKEY_CACHE_remove_pkey(path);
    if (refused_by_token) return call.fail(Reason::internal_error);
    ERR_remove_state();
  }
  return open_and_sign(call, path, hash);
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeGenerateKeyPair(
    JNIEnv* env, jobject self, jstring key_path, jstring algorithm, jstring parameters) {
  WrapperCall call{env, self, BriselFunction::nativeGenerateKeyPair};
  return call.run<jbyteArray>(key_path, [&](const char* path) -> Owned<BUFFER> {
    const auto algorithm_name = text_from_java(env, algorithm);
    const auto set_name = text_from_java(env, parameters);
    if (!algorithm_name || !set_name) return call.fail(Reason::internal_error);
    return generate_key_pair(call, path, nid_named(*algorithm_name, algorithms),
                             nid_named(*set_name, parameter_sets));
  });
}

JNIEXPORT jbyteArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeGetPublicKey(JNIEnv* env, jobject self,
                                                                                   jstring key_path) {
  WrapperCall call{env, self, BriselFunction::nativeGetPublicKey};
  return call.run<jbyteArray>(key_path, [&](const char* path) -> Owned<BUFFER> {
    const Owned<PKEY_CTX> key = read_key(call, path);
    if (!key) return call.fail(Reason::internal_error);
    return encode_public_key(call, record_of(*key));
  });
}

JNIEXPORT jbyteArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeSign(JNIEnv* env, jobject self,
                                                                           jstring key_path,
                                                                           jbyteArray hash) {
  WrapperCall call{env, self, BriselFunction::nativeSign};
  return call.run<jbyteArray>(key_path, [&](const char* path) -> Owned<BUFFER> {
    const Owned<BUFFER> bytes = bytes_from_java(env, hash);
    return bytes ? sign(call, path, *bytes) : call.fail(Reason::internal_error);
  });
}

}  // extern "C"
}  // namespace tarnwell
