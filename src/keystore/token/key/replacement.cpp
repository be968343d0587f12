#include "keystore/token/key/replacement.h"

#include "frame/error/mark.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

constinit std::mutex key_names_mutex;

/// `search(kind, temporary_label)` for both kinds of key.
std::optional<KeyHandles> find_keys(const auto& search) {
  const Owned<PKCS11_ATTRIBUTES> private_kind{PKCS11_ATTRIBUTES_private_key()};
  const Owned<PKCS11_ATTRIBUTES> public_kind{PKCS11_ATTRIBUTES_public_key()};
  const auto private_keys = search(*private_kind, temporary_private_key_label);
  const auto public_keys = private_keys ? search(*public_kind, temporary_public_key_label) : std::nullopt;
  if (!private_keys || !public_keys) return std::nullopt;
  return KeyHandles{*private_keys, *public_keys};
}

std::optional<KeyHandles> keys_with_id(PKCS11_OBJECT& token, std::string_view id) {
  return find_keys([&](const PKCS11_ATTRIBUTES& kind, const char* /*label*/) {
    return find_all_with_id(token, kind, id);
  });
}

std::optional<std::string> free_id_beside(PKCS11_OBJECT& token, std::string id) {
  constexpr int max_attempts = 16;
  for (int attempt = 0; attempt < max_attempts; ++attempt) {
    id += ".old";
    const auto keys = keys_with_id(token, id);
    if (!keys) break;
    if (keys->empty()) return id;
  }
  return std::nullopt;
}

bool refuses_changes(uint32_t token_error) {
  return token_error == CKR_ATTRIBUTE_READ_ONLY || token_error == CKR_ACTION_PROHIBITED;
}

/// A key that cannot be changed can only be destroyed, for good.
bool set_aside(PKCS11_OBJECT& token, KeyHandles& old, const std::string& id, KeyChanges& changes) {
  if (old.empty()) return true;
  const auto aside = free_id_beside(token, id);
  if (!aside) return false;

  for (ObjectHandles* keys : {&old.private_keys, &old.public_keys}) {
    for (const CK_OBJECT_HANDLE key : std::exchange(*keys, {})) {
      const ErrorMark mark;
      if (changes.rename(key, *aside)) {
        keys->push_back(key);
        continue;
      }
      if (!refuses_changes(ERR_get_last_token_error())) return false;
      mark.restore();
      if (!destroy_objects(token, {&key, 1})) return false;
    }
  }
  return true;
}

}  // namespace

std::unique_lock<std::mutex> lock_key_names() { return std::unique_lock{key_names_mutex}; }

std::optional<KeyHandles> find_temporary_keys(PKCS11_OBJECT& token) {
  return find_keys([&](PKCS11_ATTRIBUTES& kind, const char* label) {
    return find_all(token, kind.set_text(CKA_LABEL, label));
  });
}

bool KeyChanges::rename(CK_OBJECT_HANDLE key, std::string_view id, const char* label) {
  const CurrentObject current{token_, key};
  Owned<PKCS11_ATTRIBUTES> before{PKCS11_ATTRIBUTES_new()};
  PKCS11_ATTRIBUTES after;

  const Owned<BUFFER> old_id = read_stored_id(token_);
  if (!old_id) return false;
  before->set(CKA_ID, old_id->bytes());
  after.set_text(CKA_ID, id);
  if (label != nullptr) {
    const Owned<BUFFER> old_label = read_optional_attribute(token_, CKA_LABEL);
    if (!old_label) return false;
    before->set(CKA_LABEL, old_label->bytes());
    after.set_text(CKA_LABEL, label);
  }

  if (!PKCS11_OBJECT_set_attribute(&token_, &after)) return false;
  steps_.push_back({key, std::move(before)});
  return true;
}

bool KeyChanges::create(const PKCS11_ATTRIBUTES& key) {
  const CurrentObject current{token_, CK_INVALID_HANDLE};
  if (!PKCS11_OBJECT_create(&token_, &key)) return false;
  steps_.push_back({token_.current, nullptr});
  return true;
}

void KeyChanges::undo() {
  // It stops at a failure, or an old key could come back beside a new one that has not left.
  for (; !steps_.empty(); steps_.pop_back()) {
    const Step& step = steps_.back();
    const CurrentObject current{token_, step.key};
    const int undone = step.before ? PKCS11_OBJECT_set_attribute(&token_, step.before.get())
                                   : PKCS11_OBJECT_destroy(&token_);
    if (!undone) return;
  }
}

bool replace_key_pair(PKCS11_OBJECT& token, const std::string& id, std::span<const CK_OBJECT_HANDLE> spared,
                      const std::function<bool(KeyChanges&)>& place) {
  const CurrentObject current{token, CK_INVALID_HANDLE};
  auto old = keys_with_id(token, id);
  if (!old) return false;
  for (const CK_OBJECT_HANDLE key : spared) {
    std::erase(old->private_keys, key);
    std::erase(old->public_keys, key);
  }

  KeyChanges changes{token};
  if (!set_aside(token, *old, id, changes) || !place(changes) || !destroy_objects(token, old->private_keys)) {
    changes.undo();
    return false;
  }

  // There is no way back now, and a public key that stays behind under the other id does no harm.
  const ErrorMark mark;
  if (!destroy_objects(token, old->public_keys)) mark.restore();
  return true;
}

}  // namespace tarnwell
