// Token paths, and the slots that they name.
//
//     pkcs11:\softhsm2\keys\alice    the object "keys\alice" on the first token of libsofthsm2.so
//     pkcs112:/softhsm2              the token in that module's third slot
//
// '/' is read as '\'. A path longer than `max_path_length` is refused.
//
// frame/upcalls.h declares `pkcs11_inited` and `pkcs11_token_inserted`.
#pragma once

#include <optional>
#include <string>

#include "frame/base/memory.h"
#include "frame/upcalls.h"
#include "keystore/token/cryptoki.h"

namespace tarnwell {

/// The pieces of a path, with backslashes.
struct TokenPath {
  static constexpr int any_slot = -1;

  std::string prefix;  ///< Up to the end of the module name: the path of the token itself.
  std::string module_name;
  int slot_index = any_slot;  ///< A position in the list of all the module's slots, not a slot id.
  std::string object_id;      ///< In the input character set; empty in the path of a token.
};

std::string with_backslashes(std::string_view path);

/// Nothing, and no entry, for what is not a token path.
std::optional<TokenPath> pkcs11_path_split(const char* path);

/// The object id in UTF-8, for `Owned<char>`; null when it is empty. With `token_prefix`, which gets the
/// prefix, `path` must be a token path; without, any other text is an id as a whole.
char* pkcs11_get_obj_id(const char* path, std::string* token_prefix);

/// 1 when the slot that the path names holds a token; `slot_id` may be null. An empty slot leaves
/// `CKR_TOKEN_NOT_PRESENT` and no entry.
int pkcs11_token_present(const char* path, CK_SLOT_ID* slot_id);

}  // namespace tarnwell
