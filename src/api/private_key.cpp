// The PrivateKey family of the TARN interface: private keys in a key file under a PSE, on a token, or raw
// (the PSE-protected value and its MAC), in a key object.
#include <mutex>

#include "api/handle.h"
#include "api/key_object.h"
#include "keystore/pse/key_record.h"

namespace tarnwell {
namespace {

// The lock is dropped on return, so the answer holds for that moment only. A caller must not hold
// key.lock already, since this function takes it itself.
bool has_path(PKEY_CTX& key) {
  const std::scoped_lock lock{key.lock};
  return key.path != nullptr;
}

/// What the writers need: a private part (else reason 13 and last error 1) and a PSE (else 14/91).
bool is_ready_to_write(PKEY_CTX& key, const Failure& fail) {
  // The private part is tested first, so a key that lacks both it and a PSE reports 13 and 1, not
  // 14 and 91.
  if (PKEY_CTX_is_private_key(&key) == 0) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  if (!pse_of(key)) return fail(Reason::illegal_state).with(LastError::illegal_state);
  return true;
}

}  // namespace

// Makes a PKEY_CTX, the same type that TARN_PublicKeyNew gives. Whether it holds a private or a
// public part is asked of the object later, as the writers and getters below do.
PKEY_CTX* TARN_PrivateKeyNew() { return new_key_object(TarnFunction::TARN_PrivateKeyFree); }

int TARN_PrivateKeyFree(PKEY_CTX* key) { return free_key_object(key, TarnFunction::TARN_PrivateKeyFree); }

int TARN_PrivateKeySetPSE(PKEY_CTX* key, PSE_CTX* pse) {
  return attach_pse(key, pse, TarnFunction::TARN_PrivateKeySetPSE);
}

int TARN_PrivateKeySetPasswordCallback(PKEY_CTX* key, TARN_PASSWORD_CALLBACK callback, void* user_data) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PrivateKeySetPasswordCallback);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&] {
    // The user data is set only once the callback has been accepted, and the result is 1 only when
    // both calls succeed.
    return PKEY_CTX_set_passwd_callback(key, callback) != 0 && PKEY_CTX_set_user_data(key, user_data) != 0
               ? 1
               : 0;
  });
}

int TARN_PrivateKeySetPath(PKEY_CTX* key, const char* path) {
  return set_key_path(key, path, TarnFunction::TARN_PrivateKeySetPath);
}

int TARN_PrivateKeySetEncoded(PKEY_CTX* key, const void* bytes, int length) {
  return set_key_encoded(key, bytes, length, TarnFunction::TARN_PrivateKeySetEncoded);
}

int TARN_PrivateKeySetPassword(PKEY_CTX* key, const void* password, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PrivateKeySetPassword);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  // The length is judged only when there is a password: a null one with length -1 goes on to
  // PKEY_CTX_set_passwd, while a non-null one with -1 is refused here.
  if (password != nullptr && length < 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  return guarded(fail, 0, [&] { return PKEY_CTX_set_passwd(key, password, length); });
}

int TARN_PrivateKeyRead(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PrivateKeySetPath);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  // The PSE must be attached before the read, with TARN_PrivateKeySetPSE.
  if (!pse_of(*key)) return fail(Reason::illegal_state);
  // Any non-zero result becomes 1. A zero adds an entry of this interface to whatever
  // PKEY_CTX_read has reported.
  return guarded(fail, 0, [&] { return PKEY_CTX_read(key) != 0 ? 1 : fail(Reason::internal_error); });
}

int TARN_PrivateKeyReadRaw(PKEY_CTX* key, int algorithm, int parameter_set) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PrivateKeyReadRaw);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  // The share keeps the PSE alive through the whole read, even if another thread attaches a
  // different one to the key meanwhile.
  const Shared<PSE> pse = pse_of(*key);
  if (!pse) return fail(Reason::illegal_state).with(LastError::illegal_state);

  return guarded(fail, 0, [&]() -> int {
    // Encoding 1, then the public point computed from the private value that the PSE unwraps.
    Owned<PKEY> pkey = read_raw_source(*key, pse.get(), algorithm, parameter_set, RawKind::private_key, fail);
    if (!pkey) return 0;
    // The point is computed on the new key before replace_key puts it into the object, so a
    // failure up to here leaves the object's present key as it was.
    if (!EVP_PKEY_generate_pubkey(pkey->key.get(), pse.get())) return fail(Reason::internal_error);
    replace_key(*key, std::move(pkey));
    return 1;
  });
}

int TARN_PrivateKeyGetEncoded(PKEY_CTX* key, uint8_t* destination, int* length, int encoding) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PrivateKeyGetEncoded);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  // Checked before the key itself, because the size goes through this pointer and nothing can be
  // copied out without it.
  if (length == nullptr) return fail(Reason::invalid_parameter);
  if (PKEY_CTX_is_private_key(key) == 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  // A token does not let its keys out.
  if (is_token_key(key)) return fail(Reason::illegal_state).with(LastError::illegal_state);
  // Reached only by a private key that is not on a token; the choice among encodings is left to
  // copy_out_key.
  return copy_out_key(*key, destination, length, encoding, fail);
}

int TARN_PrivateKeyWrite(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PrivateKeyWrite);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  if (!is_ready_to_write(*key, fail)) return 0;
  // The path is asked for here and not in is_ready_to_write, because TARN_PrivateKeyWriteRaw
  // shares that test and makes no demand for a path of its own.
  if (!has_path(*key)) return fail(Reason::illegal_state).with(LastError::illegal_state);
  return guarded(fail, 0, [&] {
    if (PKEY_CTX_write(key, Format::der, KeyForm::pkcs8) == 0) {
      // returning(0) makes the result an int. The lambda's return type is deduced, so both of its
      // returns must have the same type.
      return fail(Reason::internal_error).with(LastError::write).returning(0);
    }
    return 1;
  });
}

int TARN_PrivateKeyWriteRaw(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PrivateKeyWriteRaw);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  if (!is_ready_to_write(*key, fail)) return 0;
  // The raw form would need the private value itself. TARN_PrivateKeyWrite has no such test and
  // passes a token's key on to PKEY_CTX_write.
  if (is_token_key(key)) return fail(Reason::illegal_state).with(LastError::illegal_state);
  return guarded(fail, 0, [&] { return write_encoding(*key, TARN_ENCODING_RAW_PRIVATE_KEY, fail); });
}

int TARN_PrivateKeyGetAlgorithm(PKEY_CTX* key) {
  return key_algorithm(key, TarnFunction::TARN_PrivateKeyGetAlgorithm);
}

int TARN_PrivateKeyGetParameters(PKEY_CTX* key) {
  return key_parameters(key, TarnFunction::TARN_PrivateKeyGetParameters);
}

// Gives a second handle for the public part. If the key has only its private part, the public one
// is computed first and stays in the source key, so a later call finds it and skips the
// computation.
PKEY_CTX* TARN_PrivateKeyGetPublicKey(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PrivateKeyGetPublicKey);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return nullptr;
  if (PKEY_CTX_is_private_key(key) == 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  return guarded(fail, static_cast<PKEY_CTX*>(nullptr), [&]() -> PKEY_CTX* {
    if (PKEY_CTX_is_public_key(key) == 0) {
      // Both shares are held until the point is computed, so neither the key nor the PSE can go
      // away under it if another thread replaces them.
      const Shared<PKEY> pkey = key_in_use(key, gost_key_types, KeyPart::private_value, fail);
      const Shared<PSE> pse = pse_of(*key);
      if (!pkey || !EVP_PKEY_generate_pubkey(pkey->key.get(), pse.get())) return fail(Reason::internal_error);
      // The point went into the shared key, while share_key below works from the handle. The
      // handle is therefore asked again, in case its key is no longer the one just completed.
      if (PKEY_CTX_is_public_key(key) == 0) return fail(Reason::internal_error);
    }
    return share_key(*key, false, fail);
  });
}

}  // namespace tarnwell
