// The KeyPair family of the TARN interface: generating GOST R 34.10-2001 and 2012 key pairs in a key object,
// and handing out their encodings and further objects that share the key.
#include "api/handle.h"
#include "api/key_object.h"
#include "gost/key/validation.h"

namespace tarnwell {

PKEY_CTX* TARN_KeyPairNew() { return new_key_object(TarnFunction::TARN_KeyPairGenerate); }

int TARN_KeyPairFree(PKEY_CTX* key) { return free_key_object(key, TarnFunction::TARN_KeyPairFree); }

int TARN_KeyPairSetPSE(PKEY_CTX* key, PSE_CTX* pse) {
  return attach_pse(key, pse, TarnFunction::TARN_KeyPairSetPSE);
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
  return get_encoded_key(key, destination, length, encoding, TarnFunction::TARN_KeyPairGetEncoded);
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
  return key_algorithm(key, TarnFunction::TARN_KeyPairGetAlgorithm);
}

int TARN_KeyPairGetParameters(PKEY_CTX* key) {
  return key_parameters(key, TarnFunction::TARN_KeyPairGetParameters);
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
