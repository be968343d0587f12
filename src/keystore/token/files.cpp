/*
 * Lists, tests, destroys and renames token objects by their ids. Listing turns the flags into one
 * search template, reads the ids and hands the resulting names to the callback; the test of
 * existence reads ids the same way. Destroying and renaming work on an Entry, which says which
 * kinds of object belong together and how to destroy them, so key pairs and certificates share one
 * path. A search leaves its match in `token.current`, the object that attribute calls then work
 * on, so handles needed later are copied out first.
 */
#include "keystore/token/files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "frame/error/codes/pkcs11.h"
#include "frame/error/mark.h"
#include "frame/file/path.h"
#include "frame/text/symset.h"
#include "keystore/token/login.h"
#include "keystore/token/path.h"
#include "keystore/token/search.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

// An object with a longer id is passed over by ids_of without an error, so neither a listing nor
// the test of existence sees it.
constexpr int max_id_length = 4096;

/// Makes the search template of a kind of object.
using Kind = PKCS11_ATTRIBUTES* (*)();

/// What is destroyed and renamed as one: a key pair, or a certificate.
struct Entry {
  // The order counts: destroy_if_present searches for the first kind alone, while find_entry needs
  // an object of each.
  std::span<const Kind> kinds;
  // Objects in `spared` survive even if they match `id`; move_entry passes those that it is about
  // to rename.
  int (*destroy)(PKCS11_OBJECT* object, const char* id, std::span<const CK_OBJECT_HANDLE> spared);
};

constexpr Kind key_kinds[] = {PKCS11_ATTRIBUTES_private_key, PKCS11_ATTRIBUTES_public_key};
constexpr Kind certificate_kinds[] = {PKCS11_ATTRIBUTES_certificate};
constexpr Entry key_pair{key_kinds, PKCS11_OBJECT_key_pair_destroy};
constexpr Entry certificate{certificate_kinds, PKCS11_OBJECT_certificate_destroy};

// Listing

struct Selection {
  WalkFlag flag;
  Kind kind;
  // 0 keeps the category out of the template, so certificates of any category match.
  CK_ULONG category = 0;
};

constexpr Selection selections[] = {
    {WalkFlag::private_keys, PKCS11_ATTRIBUTES_private_key},
    {WalkFlag::public_keys, PKCS11_ATTRIBUTES_public_key},
    {WalkFlag::certificates, PKCS11_ATTRIBUTES_certificate},
    {WalkFlag::user_certificates, PKCS11_ATTRIBUTES_certificate, user_category},
    {WalkFlag::authority_certificates, PKCS11_ATTRIBUTES_certificate, authority_category},
};

Owned<PKCS11_ATTRIBUTES> template_for(WalkFlag flags) {
  // The first match in table order wins, and flags do not add up: private_keys together with
  // certificates lists private keys alone. Flags that name no kind give null, on which `walk`
  // fails.
  for (const Selection& selection : selections) {
    if (!has(flags, selection.flag)) continue;
    Owned<PKCS11_ATTRIBUTES> list{selection.kind()};
    if (selection.category != 0) list->set_number(CKA_CERTIFICATE_CATEGORY, selection.category);
    return list;
  }
  return nullptr;
}

/// The presented ids of the matches that have one. They are all read before any is used, so that a callback
/// is free to change the token.
std::optional<std::vector<std::string>> ids_of(PKCS11_OBJECT& token, const PKCS11_ATTRIBUTES& list) {
  const auto handles = find_all(token, list);
  // Nothing means that the search failed; a token without matches gives an empty list instead.
  if (!handles) return std::nullopt;
  std::vector<std::string> ids;
  for (const CK_OBJECT_HANDLE handle : *handles) {
    token.current = handle;
    const ErrorMark mark;
    const Owned<BUFFER> id = read_optional_attribute(token, CKA_ID);
    // Another session may destroy a match after the search, as replacing a key does (PKCS #11 v2.40, 5.7):
    // it is then no longer on the token.
    if (!id && ERR_get_last_token_error() == CKR_OBJECT_HANDLE_INVALID) {
      mark.restore();
      continue;
    }
    if (!id) return std::nullopt;
    // An object with an empty id has no name to show. A length of 4096 is still taken, 4097 is
    // not.
    if (id->length > 0 && id->length <= max_id_length) ids.emplace_back(id->text());
  }
  return ids;
}

bool lies_directly_in(std::string_view name, const char* directory) {
  // One trailing slash is dropped, then the last part: `d/a` and `d/a/` both lie directly in `d`,
  // while `d/a/b` lies in `d/a`.
  if (name.ends_with('/')) name.remove_suffix(1);
  return name.substr(0, name.rfind('/')) == normalised_path(directory);
}

bool walk(const char* directory, WalkFlag flags, WalkCallback callback, void* user_data) {
  // Without callback_data, `user_data` is meant for `callback` alone, so the token is opened
  // without it.
  const auto token = open_token(directory, has(flags, WalkFlag::callback_data) ? user_data : nullptr);
  const auto path = pkcs11_path_split(directory);
  const auto list = template_for(flags);
  if (!token || !path || !list) return false;
  // Public keys and certificates are listed without this login.
  if (has(flags, WalkFlag::private_keys) && !PKCS11_OBJECT_login(token.get(), 0)) return false;
  const auto ids = ids_of(*token, *list);
  if (!ids) return false;

  for (const std::string& id : *ids) {
    const Owned<BUFFER> shown{convert_from_utf8(id.data(), static_cast<int>(id.size()))};
    if (!shown) return false;
    std::array<char, file_name_size> name;
    CADB_make_fname(name.data(), path->prefix.c_str(), shown->c_str(), nullptr);
    const bool wanted = has(flags, WalkFlag::recursive) || lies_directly_in(name.data(), directory);
    // A callback that returns 0 ends the walk, and pkcs11_by_dir then reports a failure. Names
    // outside the directory are skipped before the callback is asked.
    if (wanted && callback(name.data(), user_data) == 0) return false;
  }
  return true;
}

bool is_at_or_below(std::string_view id, std::string_view name) {
  // Looking for the separator keeps a shared beginning from matching: for `a`, the ids `a` and
  // `a\b` match but `ab` does not. The index is in range, because an id that starts with `name`
  // and differs in size must be longer.
  return id.starts_with(name) &&
         (id.size() == name.size() || name.ends_with('\\') || id[name.size()] == '\\');
}

bool exists(const char* path) {
  std::string prefix;
  const Owned<char> name{pkcs11_get_obj_id(path, &prefix)};
  const auto token = name ? open_token(prefix.c_str()) : nullptr;
  if (!token) return false;

  const auto matches = [&](const std::string& id) { return is_at_or_below(id, name.get()); };
  // `walk` reads these two kinds without logging in, and so does this test. A private key without
  // its public key is therefore not seen. Certificates are read only when no public key matches.
  return std::ranges::any_of(std::array{WalkFlag::public_keys, WalkFlag::certificates}, [&](WalkFlag kind) {
    const auto ids = ids_of(*token, *template_for(kind));
    // An id list that cannot be read counts as no match, and the next kind is still tried.
    return ids && std::ranges::any_of(*ids, matches);
  });
}

// Destroying

/// An entry counts as present by its first kind: a public key alone is no pair.
Found destroy_if_present(PKCS11_OBJECT& token, const Entry& entry, const char* id) {
  const auto matches = find_all_with_id(token, *Owned<PKCS11_ATTRIBUTES>{entry.kinds.front()()}, id);
  if (matches && matches->empty()) return Found::no;
  return matches && entry.destroy(&token, id, {}) ? Found::yes : Found::error;
}

bool destroy_either(const char* path) {
  std::string prefix;
  const Owned<char> id{pkcs11_get_obj_id(path, &prefix)};
  const auto token = id ? log_in_to(prefix.c_str()) : nullptr;
  if (!token) return false;

  // The certificate's turn comes only when no private key has the id. Where both exist, one call
  // destroys the pair and leaves the certificate. Finding neither is a success.
  Found destroyed = destroy_if_present(*token, key_pair, id.get());
  if (destroyed == Found::no) destroyed = destroy_if_present(*token, certificate, id.get());
  return destroyed != Found::error;
}

int destroy(const Entry& entry, const char* token_path, const char* path_or_id, const Failure& fail) {
  if (path_or_id == nullptr) return fail(Reason::null_parameter);
  std::string prefix;
  // When `token_path` is given it decides the token, and the prefix in `path_or_id` is not asked
  // for.
  const Owned<char> id{pkcs11_get_obj_id(path_or_id, token_path == nullptr ? &prefix : nullptr)};
  const auto token = id ? log_in_to(token_path == nullptr ? prefix.c_str() : token_path) : nullptr;
  if (!token || destroy_if_present(*token, entry, id.get()) == Found::error) {
    return fail(Reason::internal_error);
  }
  return 1;
}

// Renaming

/// One object of each of the entry's kinds; nothing when one is missing.
std::optional<ObjectHandles> find_entry(PKCS11_OBJECT& token, const Entry& entry, const char* id) {
  ObjectHandles handles;
  for (const Kind kind : entry.kinds) {
    const Owned<PKCS11_ATTRIBUTES> list{kind()};
    // A failed search ends like a missing object, since an incomplete set of handles must not be
    // renamed.
    if (PKCS11_OBJECT_find(&token, &list->set_text(CKA_ID, id)) != Found::yes) return std::nullopt;
    handles.push_back(token.current);
  }
  return handles;
}

bool set_id(PKCS11_OBJECT& token, CK_OBJECT_HANDLE handle, std::string_view id) {
  token.current = handle;
  return PKCS11_OBJECT_set_attribute(&token, &PKCS11_ATTRIBUTES{}.set_text(CKA_ID, id));
}

bool move_entry(PKCS11_OBJECT& token, const Entry& entry, const char* old_id, const char* new_id) {
  const auto handles = find_entry(token, entry, old_id);
  if (!handles) return false;
  // The bytes as stored, not as presented: a binary id must come back as it was, not as its hex text.
  std::vector<Owned<BUFFER>> stored_ids;
  for (const CK_OBJECT_HANDLE handle : *handles) {
    token.current = handle;
    if (!stored_ids.emplace_back(read_stored_id(token))) return false;
  }
  // The lookups and reads come before this step because nothing brings back what it destroys. The
  // objects being renamed are spared in case they match `new_id` as well.
  if (!entry.destroy(&token, new_id, *handles)) return false;

  // The ids change one object at a time. If the second key of a pair fails, `done` is 1 and the
  // first gets its stored id back; if the first fails, there is nothing to undo.
  for (size_t done = 0; done < handles->size(); ++done) {
    if (set_id(token, (*handles)[done], new_id)) continue;
    // Keys under two ids would be a pair under neither.
    while (done > 0) {
      --done;
      set_id(token, (*handles)[done], stored_ids[done]->text());
    }
    return false;
  }
  return true;
}

int rename(const Entry& entry, const char* old_path, const char* new_name, const Failure& fail) {
  if (old_path == nullptr || new_name == nullptr) return fail(Reason::null_parameter);
  std::string prefix;
  const Owned<char> old_id{pkcs11_get_obj_id(old_path, &prefix)};
  // A token named in `new_name` is ignored: the objects stay on the token of `old_path`.
  const Owned<char> new_id{pkcs11_get_obj_id(new_name, nullptr)};
  if (!old_id || !new_id || std::strcmp(old_id.get(), new_id.get()) == 0) return fail(Reason::internal_error);

  const auto token = log_in_to(prefix.c_str());
  if (!token || !move_entry(*token, entry, old_id.get(), new_id.get())) return fail(Reason::internal_error);
  return 1;
}

}  // namespace

int pkcs11_by_dir(const char* directory, WalkFlag flags, WalkCallback callback, void* user_data) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_by_dir};
  // With nothing to call there is nothing to do, so this succeeds even for a null directory.
  if (callback == nullptr) return 1;
  if (directory == nullptr) return fail(Reason::null_parameter);
  return walk(directory, flags, callback, user_data) ? 1 : fail(Reason::internal_error);
}

int pkcs11_file_exists(const char* path) {
  const bool found = exists(path);
  // A failure reads as false, like absence, so the errors it raised are cleared once `exists` is
  // done.
  ERR_clear_error();
  return found;
}

int pkcs11_file_destroy(const char* path) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_file_destroy};
  if (path == nullptr) return fail(Reason::null_parameter);
  return destroy_either(path) ? 1 : fail(Reason::internal_error);
}

int pkcs11_private_key_destroy(const char* token_path, const char* path_or_id) {
  return destroy(key_pair, token_path, path_or_id, {Lib::pkcs11, Pkcs11Function::pkcs11_private_key_destroy});
}

int pkcs11_certificate_destroy(const char* token_path, const char* path_or_id) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_certificate_destroy};
  return destroy(certificate, token_path, path_or_id, fail);
}

int pkcs11_file_rename(const char* old_path, const char* new_name) {
  return rename(key_pair, old_path, new_name, {Lib::pkcs11, Pkcs11Function::pkcs11_file_rename});
}

int pkcs11_certificate_rename(const char* old_path, const char* new_name) {
  return rename(certificate, old_path, new_name, {Lib::pkcs11, Pkcs11Function::pkcs11_certificate_rename});
}

}  // namespace tarnwell
