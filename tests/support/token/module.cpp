// The module's list of functions, and what every call goes through.
#include "support/token/functions.h"

namespace tarnwell::stand_in {
namespace {

/// What becomes of a call that the controls make fail.
enum class WhenFailed { has_no_effect, has_its_effect, ends_digest, ends_signature };

// Runs the action and turns its outcome into a return value: CKR_OK when it returns, the code
// carried by a Refusal, or CKR_HOST_MEMORY when memory runs out. Being noexcept, it ends the
// program on an exception of another type instead of letting it cross the C interface.
CK_RV result_of(auto action) noexcept {
  try {
    action();
    return CKR_OK;
  } catch (const Refusal& refusal) {
    return refusal.result;
  } catch (const std::bad_alloc&) {
    return CKR_HOST_MEMORY;
  }
}

// Picks the session handle from the front of a call's arguments and ignores the rest, so that one
// expression serves C_Digest and C_Sign alike.
Session& session_in(CK_SESSION_HANDLE handle, auto...) { return device().session(handle); }

template <auto Function, WhenFailed When = WhenFailed::has_no_effect>
CK_RV call(std::string_view name, auto... arguments) {
  // Held until the function has returned, so the functions themselves can use the shared device
  // and `initialised` without locking.
  const std::scoped_lock lock{mutex};
  // Comes before the check of `initialised`, so the device is told even of a call that is then
  // refused for want of C_Initialize.
  const CK_RV ordered = device().begin_call(name);
  if (!initialised && name != "C_Initialize") return CKR_CRYPTOKI_NOT_INITIALIZED;
  if (ordered == CKR_OK) return result_of([&] { Function(arguments...); });

  // The caller hears the ordered result, so whatever these effects come to is dropped.
  // C_CloseSession made to fail, for example, returns the ordered code although the session is
  // closed.
  result_of([&] {
    if constexpr (When == WhenFailed::has_its_effect) Function(arguments...);
    // Chosen at compile time: an entry such as C_Initialize, whose argument is a pointer, could
    // not be compiled with session_in.
    if constexpr (When == WhenFailed::ends_digest) session_in(arguments...).digesting.reset();
    if constexpr (When == WhenFailed::ends_signature) session_in(arguments...).signing.reset();
  });
  return ordered;
}

// A generic lambda takes its parameters from the pointer that it is converted to.
#define ENTRY(name, ...) .name = [](auto... arguments) { return call<__VA_ARGS__>(#name, arguments...); }

// The functions that the library never calls are null, so that a call cannot go unnoticed.
constinit CK_FUNCTION_LIST function_list{
    .version = {CRYPTOKI_VERSION_MAJOR, CRYPTOKI_VERSION_MINOR},
    ENTRY(C_Initialize, initialise),
    ENTRY(C_Finalize, finalise, WhenFailed::has_its_effect),
    .C_GetFunctionList = ::C_GetFunctionList,
    ENTRY(C_GetSlotList, get_slot_list),
    ENTRY(C_GetSlotInfo, get_slot_info),
    ENTRY(C_GetTokenInfo, get_token_info),
    ENTRY(C_GetMechanismList, get_mechanism_list),
    ENTRY(C_InitToken, init_token),
    ENTRY(C_InitPIN, init_pin),
    ENTRY(C_SetPIN, set_pin),
    ENTRY(C_OpenSession, open_session),
    ENTRY(C_CloseSession, close_session, WhenFailed::has_its_effect),
    ENTRY(C_CloseAllSessions, close_all_sessions, WhenFailed::has_its_effect),
    ENTRY(C_GetSessionInfo, get_session_info),
    ENTRY(C_Login, login),
    ENTRY(C_Logout, logout),
    ENTRY(C_CreateObject, create_object),
    ENTRY(C_DestroyObject, destroy_object),
    ENTRY(C_GetAttributeValue, get_attribute_value),
    ENTRY(C_SetAttributeValue, set_attribute_value),
    ENTRY(C_FindObjectsInit, find_objects_init),
    ENTRY(C_FindObjects, find_objects),
    ENTRY(C_FindObjectsFinal, find_objects_final, WhenFailed::has_its_effect),
    ENTRY(C_DigestInit, digest_init),
    ENTRY(C_Digest, digest, WhenFailed::ends_digest),
    ENTRY(C_SignInit, sign_init),
    ENTRY(C_Sign, sign, WhenFailed::ends_signature),
    ENTRY(C_GenerateKeyPair, generate_key_pair),
    ENTRY(C_UnwrapKey, unwrap_key),
    ENTRY(C_DeriveKey, derive_key),
    ENTRY(C_GenerateRandom, generate_random),
};

#undef ENTRY

}  // namespace
}  // namespace tarnwell::stand_in

// Does not go through call, because a caller needs the list before it can reach C_Initialize, so
// `initialised` is not asked here.
[[gnu::visibility("default")]] CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
  using namespace tarnwell::stand_in;
  const std::scoped_lock lock{mutex};
  const CK_RV ordered = device().begin_call("C_GetFunctionList");
  return ordered != CKR_OK ? ordered : result_of([&] { given(list) = &function_list; });
}
