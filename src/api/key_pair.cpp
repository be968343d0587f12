// The KeyPair family of the TARN interface: generating GOST R 34.10-2001 and 2012 key pairs in a key object,
// and handing out their encodings and further objects that share the key.
#include "api/handle.h"
#include "api/key_object.h"
#include "gost/key/validation.h"
#include "keystore/pse/context.h"

namespace tarnwell {
namespace {

/// The body of the four writers.
int write_key(PKEY_CTX* key, int encoding, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&] { return write_encoding(*key, encoding, fail); });
}

}  // namespace

PKEY_CTX* TARN_KeyPairNew() {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairGenerate);
  return guarded(fail, static_cast<PKEY_CTX*>(nullptr), [] { return PKEY_CTX_new(); });
}

int TARN_KeyPairFree(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairFree);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  PKEY_CTX_free(key);
  return 1;
}

int TARN_KeyPairSetPSE(PKEY_CTX* key, PSE_CTX* pse) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairSetPSE);
  if (!is_handle(key, TypeTag::pkey_ctx, fail) || !is_handle(pse, TypeTag::pse_ctx, fail)) return 0;
  // A PSE handle that has not been read or generated has nothing to protect keys with.
  PSE* opened = PSE_CTX_get_pse(pse);
  if (opened == nullptr) return fail(Reason::illegal_state).with(LastError::illegal_state);
  return guarded(fail, 0, [&] { return PKEY_CTX_set_PSE(key, opened); });
}

int TARN_KeyPairGenerate(PKEY_CTX* key, int algorithm, int parameter_set) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairGenerate);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;

  Nid type = Nid::undef;
  switch (algorithm) {
    case TARN_SIGN_GOSTR3410_2001: type = ECGOST_get_alg_nid(parameter_set); break;
    // The set decides the size: 2012-256 on a 512-bit set makes a 512-bit key.
    case TARN_SIGN_GOSTR3410_2012_256:
    case TARN_SIGN_GOSTR3410_2012_512: type = ECGOST_2012_get_alg_nid(parameter_set); break;
    default: return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  }
  // A set that makes no key of the algorithm is refused here, before the generation would put another in
  // its place.
  if (type == Nid::undef) return fail(Reason::invalid_parameter).with(LastError::unknown_parameter_set);
  return guarded(fail, 0,
                 [&] { return PKEY_CTX_generate_key_pair(key, type, ECGOST_get_params_nid(parameter_set)); });
}

int TARN_KeyPairGetEncoded(PKEY_CTX* key, uint8_t* destination, int* length, int encoding) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairGetEncoded);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  if (length == nullptr) return fail(Reason::invalid_parameter);
  const Owned<BUFFER> encoded{PKEY_CTX_get_encoded(key, encoding)};
  if (!encoded) return fail(Reason::internal_error);
  return copy_out_encoding(encoded->bytes(), destination, length, fail);
}

int TARN_KeyPairWritePrivateKey(PKEY_CTX* key) {
  return write_key(key, TARN_ENCODING_PRIVATE_KEY, TarnFunction::TARN_KeyPairWritePrivateKey);
}

int TARN_KeyPairWriteRawPrivateKey(PKEY_CTX* key) {
  return write_key(key, TARN_ENCODING_RAW_PRIVATE_KEY, TarnFunction::TARN_KeyPairWriteRawPrivateKey);
}

int TARN_KeyPairWriteRawPublicKey(PKEY_CTX* key) {
  return write_key(key, TARN_ENCODING_RAW_PUBLIC_KEY, TarnFunction::TARN_KeyPairWriteRawPublicKey);
}

int TARN_KeyPairWritePublicKey(PKEY_CTX* key) {
  return write_key(key, TARN_ENCODING_PUBLIC_KEY_INFO, TarnFunction::TARN_KeyPairWritePublicKey);
}

int TARN_KeyPairGetAlgorithm(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairGetAlgorithm);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return -1;
  const Shared<PKEY> pkey = key_in_use(key, elliptic_key_types, KeyPart::none, fail);
  return pkey ? TARN_nid2alg(pkey->type) : -1;
}

int TARN_KeyPairGetParameters(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairGetParameters);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return -1;
  const Shared<PKEY> pkey = key_in_use(key, elliptic_key_types, KeyPart::none, fail);
  return pkey ? TARN_nid2params(pkey->key.get()) : -1;
}

PKEY_CTX* TARN_KeyPairGetPublicKey(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairGetPublicKey);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return nullptr;
  if (PKEY_CTX_is_public_key(key) == 0) return fail(Reason::invalid_parameter);
  return guarded(fail, static_cast<PKEY_CTX*>(nullptr), [&] { return share_key(*key, false, fail); });
}

PKEY_CTX* TARN_KeyPairGetPrivateKey(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairGetPrivateKey);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return nullptr;
  if (PKEY_CTX_is_private_key(key) == 0) return fail(Reason::invalid_parameter);
  return guarded(fail, static_cast<PKEY_CTX*>(nullptr), [&] { return share_key(*key, true, fail); });
}

int TARN_IsKeyPair(PKEY_CTX* private_key, PKEY_CTX* public_key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyPairIsPair);
  if (!is_handle(private_key, TypeTag::pkey_ctx, fail) || !is_handle(public_key, TypeTag::pkey_ctx, fail)) {
    return 0;
  }
  if (PKEY_CTX_is_private_key(private_key) == 0 || PKEY_CTX_is_public_key(public_key) == 0) {
    return fail(Reason::invalid_parameter);
  }
  const Shared<PKEY> mine = key_in_use(private_key, gost_key_types, KeyPart::private_value, fail);
  const Shared<PKEY> theirs =
      mine ? key_in_use(public_key, gost_key_types, KeyPart::public_value, fail) : nullptr;
  if (!mine || !theirs) return 0;
  // The types and the public values must be equal; the private half holds its public value too.
  return EVP_PKEY_cmp(mine->key.get(), theirs->key.get()) == 1 ? 1 : 0;
}

}  // namespace tarnwell
