// The functions of PKCS #11 that the stand-in has, with the standard's arguments. Each runs under the mutex,
// in an initialised module, and refuses where the standard's function returns an error.
#pragma once

#include <algorithm>
#include <utility>

#include "support/token/device.h"

namespace tarnwell::stand_in {

/// The convention for output of varying length (PKCS #11 v2.40, 5.2). False when only the length was asked
/// for.
template <class T>
bool give_out(const std::vector<T>& items, T* out, CK_ULONG* count) {
  const CK_ULONG room = std::exchange(given(count), items.size());
  if (out == nullptr) return false;
  require(room >= items.size(), CKR_BUFFER_TOO_SMALL);
  std::ranges::copy(items, out);
  return true;
}

// slots.cpp
void initialise(void* arguments);
void finalise(void* reserved);
void get_slot_list(CK_BBOOL with_token, CK_SLOT_ID* slots, CK_ULONG* count);
void get_slot_info(CK_SLOT_ID slot, CK_SLOT_INFO* info);
void get_token_info(CK_SLOT_ID slot, CK_TOKEN_INFO* info);
void get_mechanism_list(CK_SLOT_ID slot, CK_MECHANISM_TYPE* types, CK_ULONG* count);

// sessions.cpp
void open_session(CK_SLOT_ID slot, CK_FLAGS flags, void* application, CK_NOTIFY notify,
                  CK_SESSION_HANDLE* handle);
void close_session(CK_SESSION_HANDLE handle);
void close_all_sessions(CK_SLOT_ID slot);
void get_session_info(CK_SESSION_HANDLE handle, CK_SESSION_INFO* info);
void login(CK_SESSION_HANDLE handle, CK_USER_TYPE user, CK_BYTE* pin, CK_ULONG length);
void logout(CK_SESSION_HANDLE handle);
void init_token(CK_SLOT_ID slot, CK_BYTE* pin, CK_ULONG length, CK_BYTE* label);
void init_pin(CK_SESSION_HANDLE handle, CK_BYTE* pin, CK_ULONG length);
void set_pin(CK_SESSION_HANDLE handle, CK_BYTE* old_pin, CK_ULONG old_length, CK_BYTE* new_pin,
             CK_ULONG new_length);

// objects.cpp
void create_object(CK_SESSION_HANDLE handle, CK_ATTRIBUTE* attributes, CK_ULONG count,
                   CK_OBJECT_HANDLE* object);
void destroy_object(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object);
void get_attribute_value(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes,
                         CK_ULONG count);
void set_attribute_value(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes,
                         CK_ULONG count);
void find_objects_init(CK_SESSION_HANDLE handle, CK_ATTRIBUTE* attributes, CK_ULONG count);
void find_objects(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE* objects, CK_ULONG room, CK_ULONG* count);
void find_objects_final(CK_SESSION_HANDLE handle);

/// Gives a new object its defaults, and refuses it unless it is sound and the session may make it.
void admit(const Session& session, TokenObject& object);

// mechanisms.cpp
void generate_random(CK_SESSION_HANDLE handle, CK_BYTE* out, CK_ULONG length);
void digest_init(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism);
void digest(CK_SESSION_HANDLE handle, CK_BYTE* data, CK_ULONG length, CK_BYTE* out, CK_ULONG* out_length);
void sign_init(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key);
void sign(CK_SESSION_HANDLE handle, CK_BYTE* data, CK_ULONG length, CK_BYTE* out, CK_ULONG* out_length);
void generate_key_pair(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism, CK_ATTRIBUTE* public_attributes,
                       CK_ULONG public_count, CK_ATTRIBUTE* private_attributes, CK_ULONG private_count,
                       CK_OBJECT_HANDLE* public_handle, CK_OBJECT_HANDLE* private_handle);
void derive_key(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE base_key,
                CK_ATTRIBUTE* attributes, CK_ULONG count, CK_OBJECT_HANDLE* new_key);
void unwrap_key(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE unwrapping_key,
                CK_BYTE* wrapped, CK_ULONG length, CK_ATTRIBUTE* attributes, CK_ULONG count,
                CK_OBJECT_HANDLE* new_key);

}  // namespace tarnwell::stand_in
