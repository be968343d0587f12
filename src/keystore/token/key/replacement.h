// Putting a key pair under an id that another may have, so that a failure loses neither.
//
// PKCS #11 has no transactions. The old keys first move to "<id>.old", then the new ones take the id, and
// only then are the old ones destroyed; a failure on the way is undone. A token that is pulled out meanwhile
// keeps what was done so far, but never has halves of different pairs under one id.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "keystore/token/search.h"

namespace tarnwell {

/// Held while pairs change their ids or labels, and while the two halves of one are looked up. It comes after
/// a token object's lock, and nothing logs in under it.
[[nodiscard]] std::unique_lock<std::mutex> lock_key_names();

struct KeyHandles {
  bool empty() const { return private_keys.empty() && public_keys.empty(); }

  ObjectHandles private_keys;
  ObjectHandles public_keys;
};

/// Those that have been generated and not yet written.
std::optional<KeyHandles> find_temporary_keys(PKCS11_OBJECT& token);

/// Changes to keys that can be taken back. They leave the current object as it was.
class KeyChanges {
 public:
  explicit KeyChanges(PKCS11_OBJECT& token) : token_{token} {}

  /// A null `label` keeps the key's.
  bool rename(CK_OBJECT_HANDLE key, std::string_view id, const char* label = nullptr);
  bool create(const PKCS11_ATTRIBUTES& key);

  /// As far as the token lets it.
  void undo();

 private:
  struct Step {
    CK_OBJECT_HANDLE key;
    Owned<PKCS11_ATTRIBUTES> before;  ///< Null for a key that was created.
  };

  PKCS11_OBJECT& token_;
  std::vector<Step> steps_;
};

/// Replaces the keys with that id, but for `spared`, by those that `place` puts there. The caller holds
/// `lock_key_names`.
bool replace_key_pair(PKCS11_OBJECT& token, const std::string& id, std::span<const CK_OBJECT_HANDLE> spared,
                      const std::function<bool(KeyChanges&)>& place);

}  // namespace tarnwell
