#include "keystore/token/module.h"

#include <dlfcn.h>

#include <algorithm>
#include <utility>

#include "frame/base/lock.h"
#include "frame/error/codes/pkcs11.h"
#include "frame/error/failure.h"
#include "frame/upcalls.h"
#include "keystore/token/call.h"

namespace tarnwell {
namespace {

// Guarded by Lock::pkcs11. A module that is still in use after a stop stays in the list: a second record of
// it would be finalised together with the first.
PKCS11_MODULE* loaded_modules = nullptr;
int32_t users = 0;

CK_RV create_mutex(void** mutex) noexcept {
  if (mutex == nullptr) return CKR_GENERAL_ERROR;
  *mutex = new (std::nothrow) CRYPTO_LOCK_DATA;
  return *mutex != nullptr ? CKR_OK : CKR_GENERAL_ERROR;
}

CK_RV destroy_mutex(void* mutex) noexcept {
  if (mutex == nullptr) return CKR_GENERAL_ERROR;
  delete static_cast<CRYPTO_LOCK_DATA*>(mutex);
  return CKR_OK;
}

CK_RV lock_mutex(void* mutex) noexcept {
  return mutex != nullptr && CRYPTO_lock_data(static_cast<CRYPTO_LOCK_DATA*>(mutex)) ? CKR_OK
                                                                                     : CKR_GENERAL_ERROR;
}

CK_RV unlock_mutex(void* mutex) noexcept {
  return mutex != nullptr && CRYPTO_unlock_data(static_cast<CRYPTO_LOCK_DATA*>(mutex)) ? CKR_OK
                                                                                       : CKR_GENERAL_ERROR;
}

bool initialise(PKCS11_MODULE& module) {
  CK_C_INITIALIZE_ARGS arguments{create_mutex, destroy_mutex,     lock_mutex,
                                 unlock_mutex, CKF_OS_LOCKING_OK, nullptr};
  const CK_RV result = module.functions->C_Initialize(&arguments);
  module.initialised_here = result == CKR_OK;
  return succeeded(result, CKR_CRYPTOKI_ALREADY_INITIALIZED);
}

bool read_slot_table(PKCS11_MODULE& module) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::read_slot_table};
  const auto ids = list_slots(module);
  if (!ids) return fail(Reason::internal_error);
  for (const CK_SLOT_ID id : *ids) module.slots.push_back({id});
  return true;
}

Owned<PKCS11_MODULE> load(const std::string& name, const Failure& fail) {
  Owned<PKCS11_MODULE> module{new PKCS11_MODULE{name}};
  const std::string file_name = "lib" + name + ".so";
  module->library = dlopen(file_name.c_str(), RTLD_NOW);
  if (module->library == nullptr) return fail(Pkcs11Reason::module_not_found).with_data({file_name});

  auto* get_function_list =
      reinterpret_cast<CK_C_GetFunctionList>(dlsym(module->library, "C_GetFunctionList"));
  if (get_function_list == nullptr) return fail(Pkcs11Reason::function_not_found);
  CK_FUNCTION_LIST* functions = nullptr;
  if (!succeeded(get_function_list(&functions)) || functions == nullptr) {
    return fail(Pkcs11Reason::get_function_list_error);
  }
  module->functions = functions;

  if (!initialise(*module) || !read_slot_table(*module)) return fail(Pkcs11Reason::initialize_error);
  module->next = std::exchange(loaded_modules, module.get());
  return module;
}

void unload(PKCS11_MODULE* module) {
  PKCS11_MODULE** link = &loaded_modules;
  while (*link != nullptr && *link != module) link = &(*link)->next;
  if (*link != nullptr) *link = module->next;

  // A module that has another user lives on, and our sessions must not keep its tokens logged in.
  for (PKCS11_SLOT& slot : module->slots) close_session(*module, slot.shared_session);
  if (module->initialised_here) module->functions->C_Finalize(nullptr);
  if (module->library != nullptr) dlclose(module->library);
  delete module;
}

Owned<PKCS11_MODULE> find_loaded(std::string_view name) {
  PKCS11_MODULE* module = loaded_modules;
  while (module != nullptr && module->name != name) module = module->next;
  if (module != nullptr) ++module->references;
  return Owned<PKCS11_MODULE>{module};
}

}  // namespace

void PKCS11_init() {
  const GlobalLock lock{Lock::pkcs11};
  ++users;
}

void PKCS11_close() {
  const GlobalLock lock{Lock::pkcs11};
  if (users > 0 && --users == 0) PKCS11_MODULE_list_free();
}

PKCS11_MODULE* PKCS11_MODULE_get_by_name(const char* name) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_MODULE_get_by_name};
  if (name == nullptr) return fail(Reason::null_parameter);

  const GlobalLock lock{Lock::pkcs11};
  Owned<PKCS11_MODULE> module = find_loaded(name);
  if (!module) module = load(name, fail);
  if (module && !std::exchange(module->cached, true)) ++module->references;
  return module.release();
}

void PKCS11_MODULE_free(PKCS11_MODULE* module) {
  const GlobalLock lock{Lock::pkcs11};
  if (module != nullptr && --module->references == 0) unload(module);
}

void PKCS11_MODULE_list_free() {
  const GlobalLock lock{Lock::pkcs11};
  for (PKCS11_MODULE* next = loaded_modules; next != nullptr;) {
    PKCS11_MODULE* module = std::exchange(next, next->next);
    if (std::exchange(module->cached, false)) PKCS11_MODULE_free(module);
  }
}

int PKCS11_MODULE_slot_find(const PKCS11_MODULE* module, CK_SLOT_ID slot_id) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_MODULE_slot_find};
  if (module == nullptr) return fail(Reason::null_parameter).returning(-1);
  const auto slot = std::ranges::find(module->slots, slot_id, &PKCS11_SLOT::id);
  return slot == module->slots.end() ? -1 : static_cast<int>(slot - module->slots.begin());
}

std::optional<std::vector<CK_SLOT_ID>> list_slots(const PKCS11_MODULE& module) {
  return list_from_module([&](CK_SLOT_ID* ids, CK_ULONG* count) {
    return module.functions->C_GetSlotList(CK_FALSE, ids, count);
  });
}

bool open_session(const PKCS11_MODULE& module, CK_SLOT_ID slot_id, CK_SESSION_HANDLE& session) {
  constexpr CK_FLAGS read_write = CKF_SERIAL_SESSION | CKF_RW_SESSION;
  CK_SESSION_HANDLE opened = CK_INVALID_HANDLE;
  if (!succeeded(module.functions->C_OpenSession(slot_id, read_write, nullptr, nullptr, &opened)))
    return false;
  session = opened;
  return true;
}

void close_session(const PKCS11_MODULE& module, CK_SESSION_HANDLE& session) noexcept {
  if (session != CK_INVALID_HANDLE)
    module.functions->C_CloseSession(std::exchange(session, CK_INVALID_HANDLE));
}

void close_shared_session(PKCS11_MODULE& module, CK_SLOT_ID slot_id) {
  const GlobalLock lock{Lock::pkcs11};
  const int index = PKCS11_MODULE_slot_find(&module, slot_id);
  if (index >= 0) close_session(module, module.slots[index].shared_session);
}

}  // namespace tarnwell
