// The PSE handles of the TARN interface: the library's PSE context, whose own operations check the handle,
// hold its lock and report their failures. Only the release checks the handle here.
#include "api/handle.h"
#include "api/tarn.h"
#include "frame/error/codes/cadb.h"
#include "keystore/pse/context.h"
#include "keystore/random/entropy.h"

namespace tarnwell {
namespace {

/// These operations have no codes of their own: lack of memory is reported under the callee's.
int forwarded(CadbFunction callee, std::invocable auto&& call) {
  // Whatever the call returns, 0 for a failure included, goes back unchanged. The Failure given
  // here comes into play only when the call throws; the result is then 0.
  return guarded(Failure{Lib::cadb, callee}, 0, call);
}

int set_part_path(PSE_CTX* pse, int (*setter)(PSE_CTX*, const char*, int), const char* path) {
  // The interface receives a path as a plain C string without a length, so the setter's length
  // argument is -1 for all five paths.
  return forwarded(CadbFunction::PSE_CTX_set_path, [&] { return setter(pse, path, -1); });
}

int set_part(PSE_CTX* pse, int (*setter)(PSE_CTX*, const void*, int), const void* bytes, int length) {
  // The bytes and the length go on untested: the setter judges a null pointer or a negative
  // length, and the handle too.
  return forwarded(CadbFunction::PSE_CTX_set_path, [&] { return setter(pse, bytes, length); });
}

int get_part(PSE_CTX* pse, int (*getter)(PSE_CTX*, uint8_t*, int*), uint8_t* destination, int* length) {
  return forwarded(CadbFunction::PSE_CTX_set_path, [&] { return getter(pse, destination, length); });
}

}  // namespace

PSE_CTX* TARN_PSENew() {
  // An exception must not cross into a C caller, so lack of memory becomes a null handle with an
  // entry under PSE_CTX_new.
  return guarded(Failure{Lib::cadb, CadbFunction::PSE_CTX_new}, static_cast<PSE_CTX*>(nullptr),
                 [] { return PSE_CTX_new(); });
}

int TARN_PSEFree(PSE_CTX* pse) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PSEFree);
  // PSE_CTX_free returns nothing that could tell of a wrong handle, so the type is checked first.
  // A handle of another type is left untouched and gives 0.
  if (!is_handle(pse, TypeTag::pse_ctx, fail)) return 0;
  PSE_CTX_free(pse);
  return 1;
}

int TARN_PSESetPath(PSE_CTX* pse, const char* path) { return set_part_path(pse, PSE_CTX_set_path, path); }

int TARN_PSESetMkeyPath(PSE_CTX* pse, const char* path) {
  return set_part_path(pse, PSE_CTX_set_mk_path, path);
}

int TARN_PSESetMasksPath(PSE_CTX* pse, const char* path) {
  return set_part_path(pse, PSE_CTX_set_masks_path, path);
}

int TARN_PSESetKEKPath(PSE_CTX* pse, const char* path) {
  return set_part_path(pse, PSE_CTX_set_kek_path, path);
}

int TARN_PSESetRandPath(PSE_CTX* pse, const char* path) {
  return set_part_path(pse, PSE_CTX_set_rand_path, path);
}

int TARN_PSESetMkey(PSE_CTX* pse, const void* bytes, int length) {
  return set_part(pse, PSE_CTX_set_mkey, bytes, length);
}

int TARN_PSESetMasks(PSE_CTX* pse, const void* bytes, int length) {
  return set_part(pse, PSE_CTX_set_masks, bytes, length);
}

int TARN_PSESetKEK(PSE_CTX* pse, const void* bytes, int length) {
  return set_part(pse, PSE_CTX_set_kek, bytes, length);
}

int TARN_PSESetRand(PSE_CTX* pse, const void* bytes, int length) {
  return set_part(pse, PSE_CTX_set_rand, bytes, length);
}

int TARN_PSEGetMkey(PSE_CTX* pse, uint8_t* destination, int* length) {
  return get_part(pse, PSE_CTX_get_mkey, destination, length);
}

int TARN_PSEGetMasks(PSE_CTX* pse, uint8_t* destination, int* length) {
  return get_part(pse, PSE_CTX_get_masks, destination, length);
}

int TARN_PSEGetKEK(PSE_CTX* pse, uint8_t* destination, int* length) {
  return get_part(pse, PSE_CTX_get_kek, destination, length);
}

int TARN_PSEGetRand(PSE_CTX* pse, uint8_t* destination, int* length) {
  return get_part(pse, PSE_CTX_get_rand, destination, length);
}

int TARN_PSESetPasswordCallback(PSE_CTX* pse, TARN_PASSWORD_CALLBACK callback, void* user_data) {
  // The user data is set only after the callback has been accepted. The result is 1 when both
  // setters succeed, else 0.
  return PSE_CTX_set_passwd_callback(pse, callback) != 0 && PSE_CTX_set_user_data(pse, user_data) != 0;
}

// The gathering routine belongs to the process and not to one PSE, so a callback set on one handle
// turns the plug-in off for all of them. It comes back only when TARN_Close and then TARN_Init
// load it again, since TARN_Init does nothing while the library is started.
int TARN_PSESetRandCallback(PSE_CTX* pse, TARN_KEY_PRESS_CALLBACK callback, void* user_data) {
  // The caller's prompts replace a plug-in's gathering, which would never ask them.
  if (pse != nullptr && callback != nullptr) RAND_set_entropy_gathering_cb(nullptr);
  return PSE_CTX_set_rand_callback(pse, callback) != 0 && PSE_CTX_set_rand_user_data(pse, user_data) != 0;
}

int TARN_PSESetDeviceCallback(PSE_CTX* pse, TARN_DEVICE_CALLBACK callback, void* user_data) {
  return PSE_CTX_set_device_callback(pse, callback) != 0 && PSE_CTX_set_device_user_data(pse, user_data) != 0;
}

int TARN_PSESetLockCallback(PSE_CTX* pse, TARN_LOCK_CALLBACK callback) {
  return PSE_CTX_set_lock_callback(pse, callback);
}

int TARN_PSESetPassword(PSE_CTX* pse, const void* password, int length) {
  // The length is not tested here, unlike in TARN_PrivateKeySetPassword, which refuses a negative
  // one itself.
  return forwarded(CadbFunction::PSE_CTX_set_path, [&] { return PSE_CTX_set_passwd(pse, password, length); });
}

// No range check is made here: the number reaches PSE_CTX_set_sbox as the caller gave it, and that
// function's result is the answer.
int TARN_PSESetSbox(PSE_CTX* pse, int sbox) { return PSE_CTX_set_sbox(pse, SboxId{sbox}); }

int TARN_PSERead(PSE_CTX* pse) {
  // Reading a PSE also starts the process's random generator, which TARN_SecretKeyRandomBytes
  // needs. TARN_RandomInit makes the same call when no generator runs yet.
  return forwarded(CadbFunction::PSE_CTX_read, [&] { return PSE_CTX_read(pse); });
}

int TARN_PSEWrite(PSE_CTX* pse) {
  // Reading, writing, generating and erasing each pass their own function code, so an entry for
  // lack of memory tells which of the four was under way.
  return forwarded(CadbFunction::PSE_CTX_write, [&] { return PSE_CTX_write(pse); });
}

int TARN_PSEGenerate(PSE_CTX* pse) {
  return forwarded(CadbFunction::PSE_CTX_generate, [&] { return PSE_CTX_generate(pse); });
}

int TARN_PSEErase(PSE_CTX* pse) {
  return forwarded(CadbFunction::PSE_CTX_erase, [&] { return PSE_CTX_erase(pse); });
}

}  // namespace tarnwell
