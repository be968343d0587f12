/*
 * Carries out the operations of a key record whose private key stays on a token: signing,
 * digesting, deriving a key-encryption key and unwrapping a wrapped key. The first two go through
 * `with_rebinding`, which can bind the key anew and try again; the other two go through
 * `deliver_secret`, which has the token make a session key, reads it out and destroys it. Both
 * hold the token's lock throughout, since they share its session and its `current` handle. An
 * invalid `current` marks a key to be bound before use, and `abandon_session` leaves that mark.
 */
#include "keystore/token/key/operations.h"

#include <algorithm>
#include <mutex>

#include "frame/error/codes/pkcs11.h"
#include "frame/error/mark.h"
#include "gost/curve/validation.h"
#include "keystore/token/key/mechanism_records.h"
#include "keystore/token/key/mechanisms.h"
#include "keystore/token/key/rebind.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

bool is_on_token(const EVP_PKEY* record) { return record != nullptr && record->token_object != nullptr; }

/// The module's functions take a mutable pointer even where they only read.
CK_BYTE_PTR for_module(ByteView bytes) { return const_cast<CK_BYTE_PTR>(bytes.data()); }

/// Ends what only goes with the session: an operation still active, or a session key. The next use of the key
/// binds it anew.
void abandon_session(PKCS11_OBJECT& token) {
  close_session(*token.module, token.session);
  // Without this `ensure_bound` would take the key for bound, and the next call would use the
  // closed session.
  token.current = CK_INVALID_HANDLE;
}

bool ensure_bound(const EVP_PKEY& record) {
  return record.token_object->current != CK_INVALID_HANDLE || pkcs11_rebind_private_key(&record);
}

// Signing and digesting

/// Runs `attempt`, which returns the module's answer, once more when the key has to be bound anew.
bool with_rebinding(const EVP_PKEY& record, const Failure& fail, const auto& attempt) {
  PKCS11_OBJECT& token = *record.token_object;
  const std::scoped_lock lock{token.lock};
  // A key not yet bound starts with the retry and so gets one attempt. A bound one gets up to two:
  // first with the handle as it is, then, if the answer calls for it, after rebinding.
  for (const bool is_retry : {token.current == CK_INVALID_HANDLE, true}) {
    if (is_retry && !pkcs11_rebind_private_key(&record)) return fail(Reason::internal_error);
    const CK_RV result = attempt(token);
    if (result == CKR_OK) return true;
    if (!pkcs11_rebind_required(&token, result)) {
      note_token_error(result);
      return fail(Reason::internal_error);
    }
    if (is_retry) break;
  }
  return false;
}

/// `C_Sign` or `C_Digest`, into `output`, which is cut to the result. A token that asks for more room gets
/// none.
CK_RV finish_operation(PKCS11_OBJECT& token, CK_C_Sign call, ByteView input, Bytes& output) {
  CK_ULONG length = output.size();
  CK_RV result = call(token.session, for_module(input), input.size(), output.data(), &length);
  // A length beyond the room cannot be used for the cut, since `resize` would pad the result with
  // zeros that the token never wrote.
  if (result == CKR_OK && length > output.size()) result = CKR_BUFFER_TOO_SMALL;
  // PKCS #11 keeps the operation active after `CKR_BUFFER_TOO_SMALL`, so the next `C_SignInit` or
  // `C_DigestInit` in this session would be refused.
  if (result == CKR_BUFFER_TOO_SMALL) abandon_session(token);
  if (result == CKR_OK) output.resize(length);
  return result;
}

// Deriving and unwrapping

/// Reads a session key and destroys it, since anyone in the process could read it too.
bool take_value(PKCS11_OBJECT& token, CK_OBJECT_HANDLE secret, uint8_t* output, int& length) {
  // Reading and destroying both act on the `current` object, which is why the session key takes
  // the private key's place for a while.
  const CK_OBJECT_HANDLE private_key = std::exchange(token.current, secret);
  const bool is_read = PKCS11_OBJECT_get_attribute(&token, CKA_VALUE, output, &length);

  // The caller is told only how the reading went. If the session key cannot be destroyed, closing
  // the session ends it instead, and the entries of the failed attempt are taken back.
  const ErrorMark mark;
  if (PKCS11_OBJECT_destroy(&token)) {
    token.current = private_key;
  } else {
    abandon_session(token);
    mark.restore();
  }
  return is_read;
}

/// What the two have in common. `make(token, algorithm, handle)` returns the module's answer.
bool deliver_secret(const EVP_PKEY& record, uint8_t* output, int& length, const Failure& fail,
                    const auto& make) {
  const TokenAlgorithm* algorithm = token_algorithm(record.type);
  if (algorithm == nullptr) return fail(Reason::internal_error);
  // A null output asks for the length and succeeds without touching the token; too little room
  // fails, but the caller still learns the length needed.
  if (output == nullptr || length < token_secret_size) {
    length = token_secret_size;
    return output == nullptr ? true : fail(Pkcs11Reason::buffer_too_small);
  }

  PKCS11_OBJECT& token = *record.token_object;
  const std::scoped_lock lock{token.lock};
  CK_OBJECT_HANDLE secret = CK_INVALID_HANDLE;
  // The order matters: `make` uses `token.current`, which is valid only once the key is bound.
  // Unlike signing, this makes no second attempt.
  if (!ensure_bound(record) || !succeeded(make(token, *algorithm, secret)))
    return fail(Reason::internal_error);
  return take_value(token, secret, output, length) ? true : fail(Reason::internal_error);
}

CK_RV derive(PKCS11_OBJECT& token, CK_MECHANISM_TYPE type, ByteView point, ByteView ukm,
             CK_OBJECT_HANDLE& kek) {
  // The 2001 mechanism takes a record, and both sizes of 2012 take a byte string. `type` comes
  // from the algorithm table, so it is one of these two.
  const Owned<CK_MECHANISM> mechanism = type == CKM_GOSTR3410_DERIVE
                                            ? gostr3410_derive_mechanism(point, ukm)
                                            : gostr3410_12_derive_mechanism(point, ukm);
  const Owned<PKCS11_ATTRIBUTES> list{PKCS11_ATTRIBUTES_ecgost_kek_template()};
  return token.cryptoki().C_DeriveKey(token.session, mechanism.get(), token.current, list->data(),
                                      list->size(), &kek);
}

CK_RV unwrap(PKCS11_OBJECT& token, ByteView wrapped, CK_OBJECT_HANDLE& cek) {
  const Owned<CK_MECHANISM> mechanism = gostr3410_key_wrap_mechanism();
  const Owned<PKCS11_ATTRIBUTES> list{PKCS11_ATTRIBUTES_ecgost_cek_template()};
  return token.cryptoki().C_UnwrapKey(token.session, mechanism.get(), token.current, for_module(wrapped),
                                      wrapped.size(), list->data(), list->size(), &cek);
}

/// Null for a peer on another curve, or whose point is not of order q there: a token that took any point
/// might give its key away (SEC 1, 3.2.2). Curves are compared by value, since some have two names.
Owned<BUFFER> point_of_peer(const EVP_PKEY& record, const EVP_PKEY& peer) {
  const ECGOST* own = key_in<ECGOST>(&record);
  const ECGOST* other = key_in<ECGOST>(&peer);
  if (own == nullptr || other == nullptr || ECURVE_cmp(own->curve(), other->curve()) != 0 ||
      !ECURVE_is_pubkey_valid(other->Q(), 1)) {
    return nullptr;
  }
  return Owned<BUFFER>{CP_ECPOINT_point2bin(other->Q())};
}

// A null slot marks what the token cannot do; `TokenAbilities::key_method` picks the method to
// match.
constexpr EVP_PKEY_METHOD make_method(const char* name, decltype(EVP_PKEY_METHOD::kek_generate) kek_generate,
                                      decltype(EVP_PKEY_METHOD::cek_decrypt) cek_decrypt) {
  return {name, pkcs11_signing, kek_generate, cek_decrypt, pkcs11_digest, pkcs11_finish};
}

constexpr auto sign_method = make_method("EVP_PKEY_METHOD only pkcs11 sign", nullptr, nullptr);
constexpr auto kek_method = make_method("EVP_PKEY_METHOD pkcs11 sign and kek", pkcs11_kek_generate, nullptr);
constexpr auto cek_method = make_method("EVP_PKEY_METHOD pkcs11 sign and cek", nullptr, pkcs11_cek_decrypt);
constexpr auto kek_cek_method =
    make_method("EVP_PKEY_METHOD pkcs11 sign, kek and cek", pkcs11_kek_generate, pkcs11_cek_decrypt);

}  // namespace

const EVP_PKEY_METHOD* EVP_PKEY_METHOD_pkcs11_sign_method() { return &sign_method; }
const EVP_PKEY_METHOD* EVP_PKEY_METHOD_pkcs11_kek_method() { return &kek_method; }
const EVP_PKEY_METHOD* EVP_PKEY_METHOD_pkcs11_cek_method() { return &cek_method; }
const EVP_PKEY_METHOD* EVP_PKEY_METHOD_pkcs11_kek_cek_method() { return &kek_cek_method; }

int pkcs11_signing(Nid type, uint8_t* hash, int hash_length, uint8_t* signature, int* signature_length,
                   const EVP_PKEY* record) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_signing};
  if (!is_on_token(record) || hash == nullptr || signature == nullptr || signature_length == nullptr) {
    return fail(Reason::null_parameter);
  }
  const TokenAlgorithm* algorithm = token_algorithm_signing(type);
  if (algorithm == nullptr || hash_length < 0) return fail(Reason::internal_error);
  Bytes result(EVP_PKEY_size(record));
  // Zero means that the caller states no room, and it must then have `EVP_PKEY_size` bytes. A null
  // signature is refused above, so this is no way to ask for the length.
  if (*signature_length != 0 && *signature_length < std::ssize(result))
    return fail(Pkcs11Reason::buffer_too_small);

  // The caller's own buffer is turned round, and outside `sign`: a second attempt must send the
  // same bytes, while a second reversal would undo the first.
  std::reverse(hash, hash + hash_length);
  const auto sign = [&](PKCS11_OBJECT& token) {
    CK_MECHANISM mechanism{algorithm->sign, nullptr, 0};
    const CK_RV begun = token.cryptoki().C_SignInit(token.session, &mechanism, token.current);
    if (begun != CKR_OK) return begun;
    return finish_operation(token, token.cryptoki().C_Sign, bytes_at(hash, hash_length), result);
  };
  if (!with_rebinding(*record, fail, sign)) return 0;

  std::ranges::copy(result, signature);
  *signature_length = static_cast<int>(result.size());
  return 1;
}

int pkcs11_kek_generate(const EVP_PKEY* record, const EVP_PKEY* peer, const uint8_t* ukm, uint8_t* kek,
                        int* kek_length) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_kek_generate};
  if (!is_on_token(record) || peer == nullptr || ukm == nullptr || kek_length == nullptr) {
    return fail(Reason::null_parameter);
  }
  const Owned<BUFFER> point = point_of_peer(*record, *peer);
  if (!point) return fail(Reason::internal_error);

  const auto make = [&](PKCS11_OBJECT& token, const TokenAlgorithm& algorithm, CK_OBJECT_HANDLE& secret) {
    // No length comes with `ukm`, so the caller must supply `token_ukm_size` bytes.
    return derive(token, algorithm.derive, point->bytes(), bytes_at(ukm, token_ukm_size), secret);
  };
  return deliver_secret(*record, kek, *kek_length, fail, make);
}

int pkcs11_cek_decrypt(const EVP_PKEY* record, const EVP_PKEY* peer, const uint8_t* wrapped,
                       int wrapped_length, const uint8_t* /*ukm*/, uint8_t* cek, int* cek_length) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_cek_decrypt};
  // The peer is required but plays no further part, and the UKM none at all, because the wrapped
  // value brings its own of both.
  if (!is_on_token(record) || peer == nullptr || wrapped == nullptr || cek_length == nullptr) {
    return fail(Reason::null_parameter);
  }
  if (wrapped_length < 0) return fail(Reason::internal_error);

  const auto make = [&](PKCS11_OBJECT& token, const TokenAlgorithm& /*algorithm*/, CK_OBJECT_HANDLE& secret) {
    return unwrap(token, bytes_at(wrapped, wrapped_length), secret);
  };
  return deliver_secret(*record, cek, *cek_length, fail, make);
}

int pkcs11_digest(const EVP_PKEY* record, const void* data, int length, uint8_t* hash, int* hash_length) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_digest};
  if (!is_on_token(record) || data == nullptr) return fail(Reason::null_parameter);
  const TokenAlgorithm* algorithm = token_algorithm(record->type);
  if (algorithm == nullptr || length < 0) return fail(Reason::internal_error);

  // The result has 32 or 64 bytes by the key's algorithm. The caller's `hash` needs that much
  // room, since `hash_length` is only written and never read.
  Bytes result(algorithm->size);
  const auto digest = [&](PKCS11_OBJECT& token) {
    CK_MECHANISM mechanism{algorithm->digest, nullptr, 0};
    const CK_RV begun = token.cryptoki().C_DigestInit(token.session, &mechanism);
    if (begun != CKR_OK) return begun;
    return finish_operation(token, token.cryptoki().C_Digest, bytes_at(data, length), result);
  };
  if (!with_rebinding(*record, fail, digest)) return 0;

  // Only the hash of the 2001 edition is turned round; the Streebog ones go out as the token gives
  // them.
  if (record->type == Nid::gost3410_2001) std::ranges::reverse(result);
  if (hash != nullptr) std::ranges::copy(result, hash);
  if (hash_length != nullptr) *hash_length = static_cast<int>(result.size());
  return 1;
}

int pkcs11_finish(EVP_PKEY* record) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_finish};
  if (record == nullptr) return fail(Reason::null_parameter);
  if (record->token_object == nullptr) return fail(Reason::internal_error);
  // The pointer is cleared before the object goes, so the record never refers to a freed one.
  // Afterwards the record counts as off the token: each operation here refuses it, and so does a
  // second finish.
  PKCS11_OBJECT_free(std::exchange(record->token_object, nullptr));
  return 1;
}

}  // namespace tarnwell
