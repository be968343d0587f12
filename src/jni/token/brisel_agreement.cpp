// The native method of PKCS11Wrapper that agrees on a key with a peer.
#include <jni.h>

#include <algorithm>

#include "frame/base/secret.h"
#include "gost/key/public_key_info.h"
#include "jni/token/brisel_call.h"
#include "jni/token/brisel_opening.h"
#include "keystore/token/key/operations.h"

namespace tarnwell {
namespace {

/// The key of a DER SubjectPublicKeyInfo. Whether it fits is for the own key to say.
Owned<EVP_PKEY> peer_key(const BUFFER& info) {
  const uint8_t* in = info.data;
  const Owned<X509_PUBKEY> decoded{d2i_X509_PUBKEY(nullptr, &in, info.length)};
  return Owned<EVP_PKEY>{decoded ? X509_PUBKEY_get(decoded.get()) : nullptr};
}

/// VKO on the token (RFC 4357, 5.2, and RFC 7836, 4.3.1), of which Java gets the reverse.
Owned<BUFFER> derive(WrapperCall& call, const char* path, const BUFFER& peer_info, const BUFFER& ukm) {
  if (ukm.length < token_ukm_size) return call.fail(BriselReason::unknown_parameters);
  const Owned<EVP_PKEY> peer = peer_key(peer_info);
  if (!peer) return call.fail(Reason::internal_error);

  const Owned<PKEY_CTX> key = read_key(call, path);
  if (!key) return call.fail(Reason::internal_error);
  const EVP_PKEY* own = record_of(*key);
  const EVP_PKEY_METHOD* method = own->token_method;
  if (method == nullptr || method->kek_generate == nullptr) {
    return fail_with_token_error(call, CKR_MECHANISM_INVALID, BriselReason::unsupported_mechanism);
  }

  SecretArray<token_secret_size> kek{};
  int length = token_secret_size;
  if (!method->kek_generate(own, peer.get(), ukm.data, kek.data(), &length) || length != token_secret_size) {
    return call.fail(Reason::internal_error);
  }
  std::ranges::reverse(kek);
  return make_buffer(kek);
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeDerive(JNIEnv* env, jobject self,
                                                                             jstring key_path,
                                                                             jbyteArray peer_public_key,
                                                                             jbyteArray ukm) {
  WrapperCall call{env, self, BriselFunction::nativeDerive};
  return call.run<jbyteArray>(key_path, [&](const char* path) -> Owned<BUFFER> {
    const Owned<BUFFER> peer_info = bytes_from_java(env, peer_public_key);
    const Owned<BUFFER> ukm_bytes = bytes_from_java(env, ukm);
    if (!peer_info || !ukm_bytes) return call.fail(Reason::internal_error);
    return derive(call, path, *peer_info, *ukm_bytes);
  });
}

}  // extern "C"
}  // namespace tarnwell
