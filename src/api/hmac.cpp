// TARN_HMAC: HMAC (RFC 2104) over the GOST digest records, under a key that the object holds as its own
// SecretKey, so that Reset can start the next message without the caller.
#include <algorithm>
#include <variant>

#include "api/handle.h"
#include "api/owned.h"
#include "api/secret_key.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/hmac.h"

namespace tarnwell {

struct TARN_HMAC {
  TypeTag tag = TypeTag::hmac;
  int algorithm = 0;
  Owned<TARN_SECRET_KEY> key;  ///< None before the first keyed Init.
  HMAC_CTX context;            ///< Keyed from Init to Final.
  const EVP_MD* digest = nullptr;
};

namespace {

struct Kind {
  int algorithm;
  const EVP_MD* (*digest)();
};

// Each record gives the byte order of its id, for the inner hash too: so the HMAC of the reversed
// TARN_DIGEST_GOSTR3411_94 matches no other implementation.
constexpr Kind kinds[] = {
    {TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, EVP_cp_r3411_94_invert},
    {TARN_DIGEST_GOSTR3411_94, EVP_rus_hash},
    {TARN_DIGEST_STREEBOG_256, EVP_tc26_gost3411_2012_256},
    {TARN_DIGEST_STREEBOG_512, EVP_tc26_gost3411_2012_512},
};

/// From a keyed Init to Final, or to a failed step.
bool is_keyed(const TARN_HMAC& hmac) {
  return hmac.context.working.digest != nullptr &&
         !std::holds_alternative<std::monostate>(hmac.context.working.state);
}

}  // namespace

TARN_HMAC* TARN_HMACNew(int algorithm) {
  const Failure fail = tarn_failure(TarnFunction::TARN_HMACNew);
  const Kind* kind = std::ranges::find(kinds, algorithm, &Kind::algorithm);
  if (kind == std::ranges::end(kinds)) return fail(Reason::unknown_algorithm).with(LastError::unsupported);

  return guarded(fail, static_cast<TARN_HMAC*>(nullptr),
                 [&] { return new TARN_HMAC{.algorithm = algorithm, .digest = kind->digest()}; });
}

int TARN_HMACInit(TARN_HMAC* hmac, TARN_SECRET_KEY* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_HMACInit);
  if (!is_handle(hmac, TypeTag::hmac, fail)) return 0;
  // A failed Init leaves no message running: none goes on under the old key unnoticed.
  HMAC_cleanup(&hmac->context);
  if (key != nullptr && !is_handle(key, TypeTag::secret_key, fail)) return 0;
  if (key == nullptr && !hmac->key) return fail(Reason::illegal_state).with(LastError::illegal_state);

  return guarded(fail, 0, [&]() -> int {
    if (key != nullptr) {
      Owned<TARN_SECRET_KEY> own{TARN_SECRET_KEY_dup(key)};  // The caller may free its key at once.
      if (!own) return fail(Reason::internal_error);
      hmac->key = std::move(own);
    }
    const Owned<BUFFER> clear{TARN_SECRET_KEY_get(hmac->key.get())};
    if (!clear) return fail(Reason::internal_error);
    // A key longer than the digest's block is hashed first (RFC 2104, section 2).
    if (!HMAC_Init(&hmac->context, clear->data, clear->length, hmac->digest)) {
      return fail(Reason::internal_error);
    }
    return 1;
  });
}

int TARN_HMACReset(TARN_HMAC* hmac) { return TARN_HMACInit(hmac, nullptr); }

int TARN_HMACUpdate(TARN_HMAC* hmac, const void* data, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_HMACUpdate);
  if (!is_handle(hmac, TypeTag::hmac, fail)) return 0;
  if (data == nullptr || length < 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  if (length == 0) return 1;  // As for a cipher or a digest, in any state.
  if (!is_keyed(*hmac)) return fail(Reason::illegal_state).with(LastError::illegal_state);
  if (!HMAC_Update(&hmac->context, data, length)) return fail(Reason::internal_error);
  return 1;
}

int TARN_HMACFinal(TARN_HMAC* hmac, uint8_t* output, int* length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_HMACFinal);
  if (!is_handle(hmac, TypeTag::hmac, fail)) return 0;
  if (output == nullptr || length == nullptr) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  if (!is_keyed(*hmac)) return fail(Reason::illegal_state).with(LastError::illegal_state);
  const int size = hmac->digest->md_size;
  if (*length < size) {
    *length = size;  // The message goes on: a second Final with room enough gives its value.
    return fail(Reason::invalid_parameter);
  }
  *length = size;
  if (!HMAC_Final(&hmac->context, output, nullptr)) return fail(Reason::internal_error);
  return 1;
}

int TARN_HMACGetBlockLength(const TARN_HMAC* hmac) {
  const Failure fail = tarn_failure(TarnFunction::TARN_HMACGetBlockLength);
  if (!is_handle(hmac, TypeTag::hmac, fail)) return -1;
  return hmac->digest->block_size;
}

int TARN_HMACGetHMACLength(const TARN_HMAC* hmac) {
  const Failure fail = tarn_failure(TarnFunction::TARN_HMACGetHMACLength);
  if (!is_handle(hmac, TypeTag::hmac, fail)) return -1;
  return hmac->digest->md_size;
}

TARN_HMAC* TARN_HMACClone(const TARN_HMAC* hmac) {
  const Failure fail = tarn_failure(TarnFunction::TARN_HMACClone);
  if (!is_handle(hmac, TypeTag::hmac, fail)) return nullptr;
  if (!hmac->key) return fail(Reason::internal_error);

  return guarded(fail, static_cast<TARN_HMAC*>(nullptr), [&]() -> TARN_HMAC* {
    Owned<TARN_HMAC> clone{TARN_HMACNew(hmac->algorithm)};
    if (!clone) return fail(Reason::internal_error);
    clone->key.reset(TARN_SECRET_KEY_dup(hmac->key.get()));
    if (!clone->key) return fail(Reason::internal_error);
    // A finished source leaves the clone finished too: it needs Reset.
    if (is_keyed(*hmac) && !HMAC_copy(&clone->context, &hmac->context)) return fail(Reason::internal_error);
    return clone.release();
  });
}

int TARN_HMACFree(TARN_HMAC* hmac) {
  // Free has no code of its own; it reports as Final.
  const Failure fail = tarn_failure(TarnFunction::TARN_HMACFinal);
  if (!is_handle(hmac, TypeTag::hmac, fail)) return 0;
  delete hmac;  // The key and the three digest contexts wipe themselves.
  return 1;
}

}  // namespace tarnwell
