#include "keystore/token/path.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "frame/error/codes/pkcs11.h"
#include "frame/error/failure.h"
#include "frame/file/path.h"
#include "frame/text/symset.h"
#include "keystore/token/call.h"
#include "keystore/token/module.h"

namespace tarnwell {
namespace {

constexpr std::string_view scheme = "pkcs11";

int slot_index_from(const std::string& text) {
  if (text.empty()) return TokenPath::any_slot;
  // Clamped, so that no huge number wraps round to a slot that exists.
  using Limits = std::numeric_limits<int>;
  return static_cast<int>(
      std::clamp<long>(std::strtol(text.c_str(), nullptr, 10), Limits::min(), Limits::max()));
}

Owned<PKCS11_MODULE> module_of(const std::optional<TokenPath>& path) {
  return Owned<PKCS11_MODULE>{path ? PKCS11_MODULE_get_by_name(path->module_name.c_str()) : nullptr};
}

char* id_in_utf8(const std::string& id) {
  if (id.empty()) return nullptr;
  const Owned<BUFFER> converted{convert_to_utf8(id.data(), static_cast<int>(id.size()))};
  return converted ? allocate_text(converted->text()) : nullptr;
}

}  // namespace

std::string with_backslashes(std::string_view path) {
  std::string result{path};
  std::ranges::replace(result, '/', '\\');
  return result;
}

std::optional<TokenPath> pkcs11_path_split(const char* path) {
  if (!is_pkcs11_token(path)) return std::nullopt;
  const std::string text = with_backslashes(path);
  const size_t colon = text.find(':');
  if (text.size() > max_path_length || colon == std::string::npos || text[colon + 1] != '\\')
    return std::nullopt;

  const size_t module_start = colon + 2;
  const size_t module_end = std::min(text.find('\\', module_start), text.size());
  return TokenPath{.prefix = text.substr(0, module_end),
                   .module_name = text.substr(module_start, module_end - module_start),
                   .slot_index = slot_index_from(text.substr(scheme.size(), colon - scheme.size())),
                   .object_id = text.substr(std::min(module_end + 1, text.size()))};
}

char* pkcs11_get_obj_id(const char* path, std::string* token_prefix) {
  if (path == nullptr) return nullptr;
  const std::string_view text = path;
  if (!is_pkcs11_token(path) || text.find(':') == std::string_view::npos) {
    return token_prefix == nullptr && text.size() <= max_path_length ? id_in_utf8(with_backslashes(text))
                                                                     : nullptr;
  }

  const auto pieces = pkcs11_path_split(path);
  if (!pieces) return nullptr;
  if (token_prefix != nullptr) *token_prefix = pieces->prefix;
  return id_in_utf8(pieces->object_id);
}

int pkcs11_inited(const char* path) {
  const bool loaded = module_of(pkcs11_path_split(path)) != nullptr;
  ERR_clear_error();
  return loaded;
}

int pkcs11_token_present(const char* path, CK_SLOT_ID* slot_id) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_token_present};
  const auto pieces = pkcs11_path_split(path);
  const Owned<PKCS11_MODULE> module = module_of(pieces);
  if (!module) return fail(Reason::internal_error);
  const auto slots = list_slots(*module);
  if (!slots) return fail(Reason::internal_error);
  if (slots->empty()) return 0;

  for (int index = 0; index < std::ssize(*slots); ++index) {
    CK_SLOT_INFO slot{};
    if (!succeeded(module->functions->C_GetSlotInfo((*slots)[index], &slot)))
      return fail(Reason::internal_error);
    const bool wanted = pieces->slot_index == TokenPath::any_slot || pieces->slot_index == index;
    if (wanted && (slot.flags & CKF_TOKEN_PRESENT) != 0) {
      if (slot_id != nullptr) *slot_id = (*slots)[index];
      return 1;
    }
  }
  note_token_error(CKR_TOKEN_NOT_PRESENT);
  return 0;
}

int pkcs11_token_inserted(const char* path) { return pkcs11_token_present(path, nullptr); }

}  // namespace tarnwell
