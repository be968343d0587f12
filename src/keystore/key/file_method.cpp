// The default method of PKEY_CTX: keys in files.

#include <mutex>

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/file/content.h"
#include "frame/file/path.h"
#include "frame/file/replacement.h"
#include "gost/key/parameters.h"
#include "keystore/key/context.h"
#include "keystore/key/generation.h"
#include "keystore/pse/file_names.h"

namespace tarnwell {
namespace {

constexpr Failure fail_reading{Lib::cadb, CadbFunction::private_key_read};

int generate_key_pair(PKEY_CTX* ctx, Nid algorithm, Nid parameter_set) {
  const Failure fail{Lib::cadb, CadbFunction::generate_key_pair};
  if (ctx == nullptr) return fail(Lib::cadb).with(LastError::bad_argument);
  const std::scoped_lock lock{ctx->lock};

  Owned<PKEY> made{PKEY_generate_key_pair(algorithm, number_of(parameter_set), ctx->keygen_callback, nullptr,
                                          ctx->pse.get())};
  if (!made) return fail(Reason::internal_error, Lib::cadb);
  ctx->pkey = std::move(made);
  return 1;
}

Owned<BUFFER> read_key_file(const PKEY_CTX& ctx) {
  std::array<char, file_name_size> usual_path{};
  if (!ctx.path) {
    if (!ctx.pse || !ctx.pse->path) return fail_reading(Reason::internal_error);
    if (PSE_CTX_pkey_fname(ctx.pse->path->c_str(), usual_path.data()) == nullptr) return nullptr;
  }
  Owned<BUFFER> content{BUFFER_read_file(ctx.path ? ctx.path->c_str() : usual_path.data())};
  if (!content) return fail_reading(Reason::internal_error);
  return content;
}

Owned<PKEY> decode(const PKEY_CTX& ctx, const BUFFER& encoded) {
  if (encoded.length == 0) return fail_reading(Reason::internal_error);
  const BUFFER none;
  const BUFFER& password = ctx.password ? *ctx.password : none;
  Owned<PKEY> key{
      ctx.password || ctx.password_callback == nullptr
          ? PKEY_read(encoded.data, encoded.length, ctx.pse.get(), password.data, password.length)
          : PKEY_read_cb(encoded.data, encoded.length, ctx.pse.get(), ctx.password_callback, ctx.user_data)};
  if (!key) return fail_reading(Lib::cadb);
  return key;
}

int private_key_read(PKEY_CTX* ctx) {
  const std::scoped_lock lock{ctx->lock};
  ctx->pkey.reset();

  const Owned<BUFFER> file = ctx->buffer ? nullptr : read_key_file(*ctx);
  const BUFFER* encoded = ctx->buffer ? ctx->buffer.get() : file.get();
  if (encoded != nullptr) ctx->pkey = decode(*ctx, *encoded);
  if (!ctx->pkey) return fail_reading(Lib::cadb);
  return 1;
}

BUFFER* encode(const PKEY_CTX& ctx, Format format, KeyForm form) {
  if (ctx.password) {
    return PKEY_get(ctx.pkey.get(), format, form, ctx.pse.get(), ctx.password->data, ctx.password->length);
  }
  return PKEY_get_cb(ctx.pkey.get(), format, form, ctx.pse.get(), ctx.password_callback, ctx.user_data);
}

/// Some forms leave out the parameters, or pass for a key of another type. The trial goes without the
/// password, which would be asked for again.
bool comes_back(const PKEY_CTX& ctx, Format format, KeyForm form) {
  const ErrorMark mark;
  const Owned<BUFFER> trial{PKEY_get(ctx.pkey.get(), format, form, ctx.pse.get(), nullptr, 0)};
  const Owned<PKEY> read{trial ? PKEY_read(trial->data, trial->length, ctx.pse.get(), nullptr, 0) : nullptr};
  mark.restore();

  const EVP_PKEY* key = ctx.pkey->key.get();
  return read && read->key->type == key->type && EVP_PKEY_cmp_parameters(read->key.get(), key) != 0;
}

int private_key_write(PKEY_CTX* ctx, Format format, KeyForm form) {
  const Failure fail{Lib::cadb, CadbFunction::private_key_write};
  const std::scoped_lock lock{ctx->lock};
  const Owned<BUFFER> encoded{ctx->path ? encode(*ctx, format, form) : nullptr};
  if (!encoded || !comes_back(*ctx, format, form)) return fail(Reason::internal_error, Lib::cadb);

  // Even for one file: should the wait after the rename fail, the old key is put back.
  const NewFile file{ctx->path->c_str(), encoded->bytes()};
  if (!replace_together({&file, 1})) return fail(Reason::internal_error, Lib::cadb).with(LastError::write);
  return 1;
}

constexpr PKEY_CTX_METHOD pkey_ctx_default_meth{"PKEY_CTX default method", generate_key_pair,
                                                private_key_read, private_key_write};

}  // namespace

const PKEY_CTX_METHOD* PKEY_CTX_get_default_method() { return &pkey_ctx_default_meth; }

}  // namespace tarnwell
