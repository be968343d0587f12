// Starting and stopping the module, and what it tells about its slots and the token.
#include "support/token/functions.h"

namespace tarnwell::stand_in {
namespace {

constexpr char manufacturer[] = "Tarnwell";

/// Texts are padded with blanks and have no terminator.
void set_text(MutableByteView field, std::string_view text) {
  // The whole field is blanked before the copy, and a text longer than the field is cut to its
  // size. "Tarnwell" in a field of 32 bytes is thus followed by 24 blanks.
  std::ranges::fill(field, ' ');
  std::ranges::copy(text.substr(0, field.size()), field.begin());
}

}  // namespace

void initialise(void* arguments) {
  // A null argument is accepted and skips these checks.
  if (const auto* record = static_cast<const CK_C_INITIALIZE_ARGS*>(arguments)) {
    const std::array callbacks{record->CreateMutex != nullptr, record->DestroyMutex != nullptr,
                               record->LockMutex != nullptr, record->UnlockMutex != nullptr};
    // The four callbacks come together or not at all: the count is of those that differ from the
    // first. With three set and the last null it is 1, and the call is refused.
    require(record->pReserved == nullptr && std::ranges::count(callbacks, !callbacks[0]) == 0,
            CKR_ARGUMENTS_BAD);
    // The module locks with its own mutex and does not use the callbacks, so a caller that
    // supplies them must also allow the system's locking.
    require(!callbacks[0] || (record->flags & CKF_OS_LOCKING_OK) != 0, CKR_CANT_LOCK);
  }
  // Comes after the arguments are checked, so bad arguments are reported as such even on a second
  // call.
  require(!initialised, CKR_CRYPTOKI_ALREADY_INITIALIZED);
  initialised = true;
}

void finalise(void* reserved) {
  require(reserved == nullptr, CKR_ARGUMENTS_BAD);
  // Sessions end with the module, so a later C_Initialize starts without them.
  device().close_all_sessions();
  initialised = false;
}

void get_slot_list(CK_BBOOL with_token, CK_SLOT_ID* slots, CK_ULONG* count) {
  std::vector<CK_SLOT_ID> list;
  // The empty slot is listed first, and just when slots without a token are asked for. With the
  // token absent and with_token set, the list is empty.
  if (!with_token) list.push_back(TokenControl::empty_slot);
  if (!with_token || device().present) list.push_back(TokenControl::slot);
  give_out(list, slots, count);
}

void get_slot_info(CK_SLOT_ID slot, CK_SLOT_INFO* info) {
  require(slot == TokenControl::slot || slot == TokenControl::empty_slot, CKR_SLOT_ID_INVALID);
  // Assigning the whole structure clears the fields that are not named, so the flag and the texts
  // have to be written after it.
  given(info) = {.flags = CKF_REMOVABLE_DEVICE};
  if (slot == TokenControl::slot && device().present) info->flags |= CKF_TOKEN_PRESENT;
  set_text(info->slotDescription, TokenControl::slot_description);
  set_text(info->manufacturerID, manufacturer);
}

void get_token_info(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
  device().require_token(slot);
  const Token& token = device().token;
  // Must come before the set_text calls below, since the assignment overwrites the text fields
  // too.
  given(info) = {
      .flags = device().flags | CKF_TOKEN_INITIALIZED | (token.user_pin ? CKF_USER_PIN_INITIALIZED : 0),
      .ulMaxSessionCount = CK_EFFECTIVELY_INFINITE,
      .ulSessionCount = device().sessions.size(),
      .ulMaxRwSessionCount = CK_EFFECTIVELY_INFINITE,
      .ulRwSessionCount = CK_UNAVAILABLE_INFORMATION,
      .ulMaxPinLen = device().max_pin_length,
      .ulMinPinLen = min_pin_length,
      .ulTotalPublicMemory = CK_UNAVAILABLE_INFORMATION,
      .ulFreePublicMemory = CK_UNAVAILABLE_INFORMATION,
      .ulTotalPrivateMemory = CK_UNAVAILABLE_INFORMATION,
      .ulFreePrivateMemory = CK_UNAVAILABLE_INFORMATION};
  set_text(info->label, token.label);
  set_text(info->manufacturerID, manufacturer);
  set_text(info->model, TokenControl::module_name);
  set_text(info->serialNumber, token.serial_number);
  set_text(info->utcTime, "");
}

void get_mechanism_list(CK_SLOT_ID slot, CK_MECHANISM_TYPE* types, CK_ULONG* count) {
  device().require_token(slot);
  give_out(device().mechanisms(), types, count);
}

}  // namespace tarnwell::stand_in
