#include "keystore/key/context.h"

#include <mutex>
#include <string>

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/file/path.h"
#include "keystore/token/key/context_method.h"

namespace tarnwell {
namespace {

bool is_on_token(const PSE* pse) {
  return pse != nullptr && pse->path && is_pkcs11_token(pse->path->c_str());
}

/// Runs `body` under the context's lock.
int change(PKEY_CTX* ctx, CadbFunction function, auto body) {
  if (ctx == nullptr) return Failure{Lib::cadb, function}(Reason::internal_error);
  const std::scoped_lock lock{ctx->lock};
  body();
  return 1;
}

/// The callback may wait for the user, so it runs without the lock.
bool is_device_present(PKEY_CTX& ctx) {
  std::unique_lock lock{ctx.lock};
  if (!ctx.path) return true;
  const std::string path{ctx.path->text()};
  const DeviceCallback callback = ctx.device_callback;
  void* const user_data = ctx.device_user_data;
  lock.unlock();
  return CADB_device_present(path.c_str(), callback, user_data);
}

/// The slot runs without the lock, which it takes as far as it needs to.
template <class Slot, class... Arguments>
int dispatch(PKEY_CTX* ctx, CadbFunction function, Slot PKEY_CTX_METHOD::*member, Arguments... arguments) {
  Slot slot = nullptr;
  if (!change(ctx, function, [&] { slot = ctx->method->*member; })) return 0;
  if (slot == nullptr) return 1;
  if (function != CadbFunction::PKEY_CTX_generate_key_pair && !is_device_present(*ctx)) {
    return Failure{Lib::cadb, function}(Reason::internal_error);
  }
  return slot(ctx, arguments...);
}

}  // namespace

PKEY_CTX* PKEY_CTX_new() { return new PKEY_CTX; }

void PKEY_CTX_free(PKEY_CTX* ctx) {
  if (ctx == nullptr || ctx->references.drop() > 0) return;
  wipe(ctx->tag);
  delete ctx;
}

int PKEY_CTX_generate_key_pair(PKEY_CTX* ctx, Nid algorithm, Nid parameter_set) {
  return dispatch(ctx, CadbFunction::PKEY_CTX_generate_key_pair, &PKEY_CTX_METHOD::generate_key_pair,
                  algorithm, parameter_set);
}

int PKEY_CTX_read(PKEY_CTX* ctx) {
  return dispatch(ctx, CadbFunction::PKEY_CTX_read, &PKEY_CTX_METHOD::private_key_read);
}

int PKEY_CTX_write(PKEY_CTX* ctx, Format format, KeyForm form) {
  return dispatch(ctx, CadbFunction::PKEY_CTX_write, &PKEY_CTX_METHOD::private_key_write, format, form);
}

PKEY* PKEY_CTX_get_pkey(PKEY_CTX* ctx) { return ctx == nullptr ? nullptr : ctx->pkey.get(); }

int PKEY_CTX_set_buffer(PKEY_CTX* ctx, const void* bytes, int length) {
  return change(ctx, CadbFunction::PKEY_CTX_set_buffer, [&] {
    ctx->buffer = copy_or_null(bytes, length);
    ctx->path.reset();
  });
}

int PKEY_CTX_set_path(PKEY_CTX* ctx, const char* path) {
  return change(ctx, CadbFunction::PKEY_CTX_set_path, [&] {
    ctx->path = copy_or_null(path, -1);
    ctx->buffer.reset();
    if (!ctx->path) return;
    ctx->method = is_on_token(ctx->pse.get()) ? PKEY_CTX_pkcs11_method() : PKEY_CTX_get_default_method();
  });
}

int PKEY_CTX_set_passwd(PKEY_CTX* ctx, const void* password, int length) {
  return change(ctx, CadbFunction::PKEY_CTX_set_passwd,
                [&] { ctx->password = copy_or_null(password, length); });
}

int PKEY_CTX_set_PSE(PKEY_CTX* ctx, PSE* pse) {
  return change(ctx, CadbFunction::PKEY_CTX_set_pse, [&] {
    ctx->pse = share(pse);
    if (is_on_token(pse)) ctx->method = PKEY_CTX_pkcs11_method();
  });
}

int PKEY_CTX_set_flags(PKEY_CTX* ctx, KeyContextFlag flags) {
  return change(ctx, CadbFunction::PKEY_CTX_set_flags, [&] { ctx->flags = flags; });
}

int PKEY_CTX_set_passwd_callback(PKEY_CTX* ctx, pem_password_cb* callback) {
  return change(ctx, CadbFunction::PKEY_CTX_set_passwd_callback, [&] { ctx->password_callback = callback; });
}

int PKEY_CTX_set_user_data(PKEY_CTX* ctx, void* user_data) {
  return change(ctx, CadbFunction::PKEY_CTX_set_pse, [&] { ctx->user_data = user_data; });
}

int PKEY_CTX_set_keygen_callback(PKEY_CTX* ctx, KeygenCallback callback) {
  return change(ctx, CadbFunction::PKEY_CTX_set_keygen_callback, [&] { ctx->keygen_callback = callback; });
}

int PKEY_CTX_set_device_callback(PKEY_CTX* ctx, DeviceCallback callback) {
  return change(ctx, CadbFunction::PKEY_CTX_set_device_callback, [&] { ctx->device_callback = callback; });
}

int PKEY_CTX_set_device_user_data(PKEY_CTX* ctx, void* user_data) {
  return change(ctx, CadbFunction::PKEY_CTX_set_device_userdata, [&] { ctx->device_user_data = user_data; });
}

}  // namespace tarnwell
