/*
 * Carries the settings and stored parts of a PSE and passes the work of generating, reading,
 * writing and erasing to the method in the context. Nearly all calls go through with_context,
 * which tests the handle, takes the context's lock and runs a lambda; operate and change wrap it
 * for bodies that return a bool or cannot fail. Setters only record values, which the method uses
 * later. PSE_CTX_set_path also picks the method, so it comes before the operation it is meant for.
 */
#include "keystore/pse/context.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "frame/asn1/ber.h"
#include "frame/encoding/copy_out.h"
#include "frame/encoding/password.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/file/path.h"
#include "frame/upcalls.h"
#include "gost/pbe/kdf.h"
#include "keystore/random/pse_rand.h"
#include "keystore/token/pse_method.h"

namespace tarnwell {
namespace {

constexpr Failure access_failure{Lib::cadb, CadbFunction::PSE_CTX_set_path};  // Of setters and getters.
constexpr FileFlag device_file_flag{0x01};

/// Runs `body` under the lock of a good context.
int with_context(PSE_CTX* ctx, const Failure& fail, auto body) {
  // The handle is tested before the lock is taken, because the lock lies inside the context and a
  // foreign handle has none.
  if (!TARN_check_type(ctx, TypeTag::pse_ctx)) return fail(Reason::internal_error);
  const std::scoped_lock lock{ctx->lock};
  return body();
}

/// The same for a body that leaves it to this function to report its failure.
int operate(PSE_CTX* ctx, CadbFunction function, auto body) {
  const Failure fail{Lib::cadb, function};
  // The body's bool becomes 1 or 0, and this adds the entry for the failure, so bodies need not
  // report one themselves.
  return with_context(ctx, fail, [&]() -> int { return body() ? 1 : fail(Reason::internal_error); });
}

/// The same for a body that cannot fail.
int change(PSE_CTX* ctx, auto body, CadbFunction function = CadbFunction::PSE_CTX_set_path) {
  return operate(ctx, function, [&] {
    body();
    return true;
  });
}

bool place_is_reachable(const PSE_CTX& ctx) {
  // Without a path there is no device to ask about, and the place counts as reachable.
  return !ctx.path || CADB_device_present(ctx.path->c_str(), ctx.device_callback, ctx.device_user_data);
}

/// The masks are under a password when they are a ContentInfo (RFC 5652, 3) of id-encryptedData
/// (1.2.840.113549.1.7.6); the clear ones are a share of 32 bytes.
bool is_encrypted_data(ByteView masks) {
  static constexpr uint8_t encrypted_data[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x06};
  BerReader outer{masks};
  const auto content_info = outer.read(tag::sequence);
  // A clear share can begin with the SEQUENCE tag by chance. So the length must also cover the
  // input exactly, and the first element must be the right object identifier, before a password is
  // asked for.
  if (!content_info || !outer.at_end()) return false;
  const auto type = BerReader{content_info->contents}.read(tag::object_identifier);
  return type && std::ranges::equal(type->contents, encrypted_data);
}

Failed refuse_argument() { return access_failure(Reason::internal_error).with(LastError::bad_argument); }

// Turns a length of 0 into -1, which bytes_or_text_at takes as text up to the zero byte: 5 stays
// 5, while 0 and -3 both become -1.
ByteView text_at(const void* text, int length) { return bytes_or_text_at(text, length > 0 ? length : -1); }

std::optional<std::string> path_at(const char* text, int length) {
  if (text == nullptr) return std::nullopt;
  const std::string_view path = text_of(text_at(text, length));
  // Cuts at a zero byte inside the given length, since paths are later handed on as C strings: the
  // 5 bytes "ab\0cd" give "ab". Without a zero byte, find returns npos and substr keeps the whole
  // text.
  return std::string{path.substr(0, path.find('\0'))};
}

int set_part_path(PSE_CTX* ctx, PsePart PSE_CTX::*part, const char* path, int length) {
  // Only the place changes. Content that the part already holds stays until a read or a setter
  // replaces it.
  return change(ctx, [&] { (ctx->*part).path = path_at(path, length); });
}

int set_part(PSE_CTX* ctx, PsePart PSE_CTX::*member, const void* bytes, int length) {
  return with_context(ctx, access_failure, [&]() -> int {
    // The parts are binary, so no length is taken to mean "up to the first zero byte".
    if (bytes == nullptr || length < 0) return refuse_argument();
    PsePart& part = ctx->*member;
    part.content = make_buffer(bytes_at(bytes, length));
    // With the origin cleared and given set, the bytes no longer count as the copy of a file. All
    // three fields must change together, or a read could treat the new content as an old file's. A
    // length of 0 is accepted and gives an empty part.
    part.origin.reset();
    part.given = true;
    return 1;
  });
}

int give_part(const BUFFER* content, uint8_t* out, int* length) {
  if (length == nullptr) return refuse_argument();
  // An absent part is an error and leaves *length alone, unlike an empty part, which is copied out
  // with a length of 0.
  if (content == nullptr) return access_failure(Reason::internal_error);
  return copy_out_quietly(content->bytes(), out, length);
}

int give_fresh_state(PSE* pse, uint8_t* out, int* length) {
  if (length == nullptr) return refuse_argument();
  if (!generator_runs()) return access_failure(Reason::internal_error).with(LastError::generator_failed);
  // The needed size is stored whether or not the room suffices. A *length of 20 becomes 36 and the
  // call returns 0 without an entry; a *length of 36 goes on, and with a null out succeeds there.
  if (std::exchange(*length, opaque_size) < opaque_size) return 0;
  if (out == nullptr || PSE31_rand_save_state(pse, out)) return 1;
  return access_failure(Reason::internal_error).with_soft(LastError::generator_failed);
}

}  // namespace

PSE_CTX* PSE_CTX_new() { return new PSE_CTX; }

void PSE_CTX_free(PSE_CTX* ctx) {
  if (!TARN_check_type(ctx, TypeTag::pse_ctx)) return;
  // The tag is wiped before the memory is given back, so that the bytes left behind are no longer
  // marked as a context.
  wipe(ctx->tag);
  delete ctx;
}

int PSE_CTX_generate(PSE_CTX* ctx) {
  return operate(ctx, CadbFunction::PSE_CTX_generate,
                 [&] { return ctx->method->generate == nullptr || ctx->method->generate(ctx); });
}

int PSE_CTX_read(PSE_CTX* ctx) {
  return operate(ctx, CadbFunction::PSE_CTX_read, [&] {
    // Dropped before anything can fail, so a failed read never leaves the earlier PSE to be taken
    // for the new one. A method without a read slot succeeds and also leaves none.
    ctx->pse.reset();
    if (ctx->method->read == nullptr) return true;
    if (place_is_reachable(*ctx)) ctx->pse.reset(ctx->method->read(ctx));
    return ctx->pse != nullptr;
  });
}

int PSE_CTX_write(PSE_CTX* ctx) {
  return operate(ctx, CadbFunction::PSE_CTX_write, [&]() -> bool {
    if (ctx->method->write == nullptr) return true;
    // Tested before the device is asked for, so that a context without an open PSE does not make
    // the user insert one in vain.
    if (!ctx->pse) return fail_with(LastError::bad_argument);
    return place_is_reachable(*ctx) && ctx->method->write(ctx);
  });
}

int PSE_CTX_erase(PSE_CTX* ctx) {
  return operate(ctx, CadbFunction::PSE_CTX_erase, [&] {
    // Needs no open PSE, unlike writing, so a stored PSE can be erased without being read.
    return ctx->method->erase == nullptr || (place_is_reachable(*ctx) && ctx->method->erase(ctx));
  });
}

PSE* PSE_CTX_get_pse(PSE_CTX* ctx) {
  // Null is answered here, before TARN_check_type sees it, so asking with a null handle leaves no
  // entry.
  if (ctx == nullptr || !TARN_check_type(ctx, TypeTag::pse_ctx)) return nullptr;
  const std::scoped_lock lock{ctx->lock};
  // The lock ends with this call but the pointer goes on. A later PSE_CTX_read or PSE_CTX_free
  // drops the context's reference, so the pointer must not be used past those without a reference
  // of its own.
  return ctx->pse.get();
}

int PSE_CTX_set_path(PSE_CTX* ctx, const char* path, int length) {
  return change(ctx, [&] {
    ctx->path = path_at(path, length);
    // The method follows from the path at each call: a token path selects PKCS#11, and any other,
    // or null, goes back to the default. A PSE that is already open stays in the context.
    const bool is_on_token = ctx->path && is_pkcs11_token(ctx->path->c_str());
    ctx->method = is_on_token ? PSE_CTX_pkcs11_method() : PSE_CTX_get_default_method();
  });
}

int PSE_CTX_set_mk_path(PSE_CTX* ctx, const char* path, int length) {
  return set_part_path(ctx, &PSE_CTX::master_key, path, length);
}

int PSE_CTX_set_masks_path(PSE_CTX* ctx, const char* path, int length) {
  return set_part_path(ctx, &PSE_CTX::masks, path, length);
}

int PSE_CTX_set_kek_path(PSE_CTX* ctx, const char* path, int length) {
  return set_part_path(ctx, &PSE_CTX::kek, path, length);
}

int PSE_CTX_set_rand_path(PSE_CTX* ctx, const char* path, int length) {
  return set_part_path(ctx, &PSE_CTX::random_state, path, length);
}

int PSE_CTX_set_passwd(PSE_CTX* ctx, const void* password, int length) {
  return change(
      ctx, [&] { ctx->password = password != nullptr ? make_buffer(text_at(password, length)) : nullptr; });
}

int PSE_CTX_set_mkey(PSE_CTX* ctx, const void* bytes, int length) {
  return set_part(ctx, &PSE_CTX::master_key, bytes, length);
}

int PSE_CTX_set_masks(PSE_CTX* ctx, const void* bytes, int length) {
  return set_part(ctx, &PSE_CTX::masks, bytes, length);
}

int PSE_CTX_set_kek(PSE_CTX* ctx, const void* bytes, int length) {
  return set_part(ctx, &PSE_CTX::kek, bytes, length);
}

int PSE_CTX_set_rand(PSE_CTX* ctx, const void* bytes, int length) {
  return set_part(ctx, &PSE_CTX::random_state, bytes, length);
}

Owned<BUFFER> stored_masks(const PSE_CTX& ctx) {
  if (!ctx.masks.content) return nullptr;
  // Raw masks were never opened, so they are stored as they came, under their password or not.
  if (!ctx.password || has(ctx.flags, PseFlag::raw)) return make_buffer(ctx.masks.content->bytes());
  const BUFFER& masks = *ctx.masks.content;
  // Works from the password in the context and encrypts anew at each call, so the held content
  // stays clear.
  return Owned<BUFFER>{_BUFFER_encrypt_ex(masks.data, masks.length, Nid::rus_gammar, ctx.password->data,
                                          ctx.password->length, default_iterations, nullptr, Format::der, 0)};
}

int PSE_CTX_decrypt_masks(BUFFER* masks, PSE_CTX* ctx) {
  if (masks == nullptr || ctx == nullptr) return 0;
  const Failure fail{Lib::cadb, CadbFunction::PSE_CTX_read};
  const std::scoped_lock lock{ctx->lock};
  // Clear masks succeed at once, before any password is looked for, so the callback is not called
  // for them.
  if (!is_encrypted_data(masks->bytes())) return 1;
  const Owned<BUFFER> asked =
      ctx->password ? nullptr : ask_password(ctx->password_callback, ctx->user_data, PasswordUse::reading);
  // The context's own password wins over the callback. An asked one stays owned by asked, which
  // must live until the decryption below is done.
  const BUFFER* password = ctx->password ? ctx->password.get() : asked.get();
  if (password == nullptr) return fail(Reason::internal_error);
  Owned<BUFFER> clear{_BUFFER_decrypt_ex(masks->data, masks->length, password->data, password->length,
                                         default_iterations, 0)};
  if (!clear) return fail(Reason::internal_error);
  // The caller's buffer is emptied only after the decryption has succeeded, so a wrong password
  // leaves the masks as they were. It is refilled and not replaced, which keeps the caller's
  // pointer good.
  BUFFER_clean(masks);
  masks->append(clear->bytes());
  return 1;
}

int PSE_CTX_get_mkey(PSE_CTX* ctx, uint8_t* out, int* length) {
  return with_context(ctx, access_failure,
                      [&] { return give_part(ctx->master_key.content.get(), out, length); });
}

int PSE_CTX_get_masks(PSE_CTX* ctx, uint8_t* out, int* length) {
  // The temporary buffer lives until give_part has returned. With a password set, asking for the
  // length and then for the bytes runs the encryption twice.
  return with_context(ctx, access_failure, [&] { return give_part(stored_masks(*ctx).get(), out, length); });
}

int PSE_CTX_get_kek(PSE_CTX* ctx, uint8_t* out, int* length) {
  return with_context(ctx, access_failure, [&] { return give_part(ctx->kek.content.get(), out, length); });
}

int PSE_CTX_get_rand(PSE_CTX* ctx, uint8_t* out, int* length) {
  return with_context(ctx, access_failure, [&] {
    if (!has(ctx->flags, PseFlag::stored_random)) return give_fresh_state(ctx->pse.get(), out, length);
    // An empty buffer takes the place of an absent state, because give_part reports null content
    // as an error. The caller then gets a length of 0.
    const BUFFER none;
    return give_part(ctx->random_state.content ? ctx->random_state.content.get() : &none, out, length);
  });
}

int PSE_CTX_set_masks_num(PSE_CTX* ctx, int shares) {
  // Out of range values are moved to the nearest limit and not refused: 1 becomes 2, 12 becomes 8,
  // and 5 stays.
  return change(ctx, [&] { ctx->shares = std::clamp(shares, fewest_shares, most_shares); });
}

int PSE_CTX_set_sbox(PSE_CTX* ctx, SboxId sbox_id) {
  return with_context(ctx, access_failure, [&]() -> int {
    // Looked up now, so that an unknown id is refused here and the earlier choice stays.
    if (GOSTE_nid2sbox(sbox_id) == nullptr) return refuse_argument();
    ctx->sbox_id = sbox_id;
    return 1;
  });
}

int PSE_CTX_set_etoken(PSE_CTX* ctx, const char* pin, int pin_length, FileFlag flags) {
  return change(ctx, [&] {
    // The device flag is added whatever the caller passes, and the earlier flags are replaced, not
    // merged.
    ctx->file_flags = flags | device_file_flag;
    // The length goes on unchanged, without the step in text_at that makes 0 mean a
    // zero-terminated text. A null pin keeps the PIN set before, though the flags have changed.
    if (pin != nullptr) ctx->file_pin = make_buffer(bytes_or_text_at(pin, pin_length));
  });
}

int PSE_CTX_set_passwd_callback(PSE_CTX* ctx, pem_password_cb* callback) {
  return change(ctx, [&] { ctx->password_callback = callback; });
}

int PSE_CTX_set_user_data(PSE_CTX* ctx, void* user_data) {
  // Only the pointer is kept, so what it points to must last as long as a callback may be called
  // with it.
  return change(ctx, [&] { ctx->user_data = user_data; });
}

int PSE_CTX_set_rand_callback(PSE_CTX* ctx, KeyPressCallback callback) {
  return change(ctx, [&] { ctx->prompt.callback = callback; });
}

int PSE_CTX_set_rand_user_data(PSE_CTX* ctx, void* user_data) {
  return change(ctx, [&] { ctx->prompt.user_data = user_data; });
}

int PSE_CTX_set_device_callback(PSE_CTX* ctx, DeviceCallback callback) {
  const auto set = [&] { ctx->device_callback = callback; };
  // The function code differs from the other setters only in the entry for a bad handle, since the
  // body itself cannot fail.
  return change(ctx, set, CadbFunction::PSE_CTX_set_device_callback);
}

int PSE_CTX_set_device_user_data(PSE_CTX* ctx, void* user_data) {
  const auto set = [&] { ctx->device_user_data = user_data; };
  return change(ctx, set, CadbFunction::PSE_CTX_set_device_userdata);
}

int PSE_CTX_set_lock_callback(PSE_CTX* ctx, StateLockCallback callback) {
  return change(ctx, [&] { ctx->lock_callback = callback; });
}

}  // namespace tarnwell
