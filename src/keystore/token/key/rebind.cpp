#include "keystore/token/key/rebind.h"

#include <algorithm>
#include <mutex>

#include "frame/error/codes/pkcs11.h"
#include "keystore/token/key/public_key.h"
#include "keystore/token/key/replacement.h"
#include "keystore/token/login.h"
#include "keystore/token/path.h"

namespace tarnwell {
namespace {

constexpr CK_RV signs_of_a_lost_binding[] = {CKR_DEVICE_REMOVED, CKR_KEY_HANDLE_INVALID,
                                             CKR_OBJECT_HANDLE_INVALID, CKR_SESSION_HANDLE_INVALID,
                                             CKR_USER_NOT_LOGGED_IN};

// These two make the private key the current object, and return the public one.

std::optional<CK_OBJECT_HANDLE> find_written_pair(PKCS11_OBJECT& token) {
  if (PKCS11_OBJECT_private_key_find(&token, token.obj_id.c_str(), nullptr) != Found::yes)
    return std::nullopt;
  return find_public_half(token);
}

std::optional<CK_OBJECT_HANDLE> find_temporary_pair(PKCS11_OBJECT& token) {
  // Of several, nothing tells which go together.
  const auto keys = find_temporary_keys(token);
  if (!keys || keys->private_keys.size() != 1 || keys->public_keys.size() != 1) return std::nullopt;
  token.current = keys->private_keys.front();
  token.generated_public_key = keys->public_keys.front();
  return token.generated_public_key;
}

std::optional<CK_OBJECT_HANDLE> find_private_key_of(const EVP_PKEY& record, PKCS11_OBJECT& token) {
  const CurrentObject current{token, CK_INVALID_HANDLE};
  const auto names = lock_key_names();
  const auto public_key = token.obj_id.empty() ? find_temporary_pair(token) : find_written_pair(token);
  if (!public_key || !holds_public_key_of(token, *public_key, record)) return std::nullopt;
  return token.current;
}

}  // namespace

int pkcs11_rebind_required(PKCS11_OBJECT* token, CK_RV result) {
  if (token == nullptr || std::ranges::count(signs_of_a_lost_binding, result) == 0) return 0;
  const std::scoped_lock lock{token->lock};
  return pkcs11_token_present(token->pse_path.c_str(), nullptr);
}

int pkcs11_rebind_private_key(const EVP_PKEY* record) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_rebind_private_key};
  if (record == nullptr || record->token_object == nullptr) return fail(Reason::null_parameter);
  PKCS11_OBJECT& token = *record->token_object;
  const std::scoped_lock lock{token.lock};

  token.current = CK_INVALID_HANDLE;
  if (!PKCS11_OBJECT_open_session(&token) || !PKCS11_OBJECT_login(&token, 0))
    return fail(Reason::internal_error);
  const auto private_key = find_private_key_of(*record, token);
  if (!private_key) return fail(Reason::internal_error);
  token.current = *private_key;
  return 1;
}

}  // namespace tarnwell
