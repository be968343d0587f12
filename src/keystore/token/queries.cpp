// Questions to a token as a whole. frame/upcalls.h declares them.
#include <cstring>
#include <utility>

#include "frame/upcalls.h"
#include "keystore/token/login.h"

namespace tarnwell {
namespace {

/// PKCS #11 pads its texts with blanks and does not terminate them.
int give_text(ByteView field, char* destination, int* size) {
  if (size == nullptr) return 0;
  const std::string_view padded = text_of(field);
  const std::string text{padded.substr(0, padded.find_last_not_of(' ') + 1)};
  const int room = std::exchange(*size, static_cast<int>(text.size()) + 1);
  if (destination == nullptr) return 1;
  if (room < *size) return 0;
  std::memcpy(destination, text.c_str(), text.size() + 1);
  return 1;
}

}  // namespace

int pkcs11_logout(const char* path) {
  const auto token = open_token(path);
  return token && PKCS11_OBJECT_logout(token.get());
}

int pkcs11_change_pin(const char* path, const char* old_pin, const char* new_pin) {
  const auto token = open_token(path);
  return token && PKCS11_OBJECT_change_pin(token.get(), old_pin, new_pin);
}

int pkcs11_pin_required(const char* path) {
  const auto token = path != nullptr ? open_token(path) : nullptr;
  return !token || PKCS11_OBJECT_pin_required(token.get());
}

int pkcs11_get_label(const char* path, char* destination, int* size) {
  const auto token = open_token(path);
  return token && give_text(token->token_info.label, destination, size);
}

int pkcs11_get_id(const char* path, char* destination, int* size) {
  const auto token = open_token(path);
  return token && give_text(token->token_info.serialNumber, destination, size);
}

int pkcs11_get_slot_name(const char* path, char* destination, int* size) {
  const auto token = open_token(path);
  CK_SLOT_INFO slot{};
  return token && succeeded(token->cryptoki().C_GetSlotInfo(token->slot_id, &slot)) &&
         give_text(slot.slotDescription, destination, size);
}

}  // namespace tarnwell
