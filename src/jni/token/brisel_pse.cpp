// The native methods of PKCS11Wrapper that copy and erase a whole PSE.
#include <jni.h>

#include <array>

#include "frame/file/content.h"
#include "frame/file/path.h"
#include "jni/token/brisel_cache.h"
#include "jni/token/brisel_call.h"
#include "keystore/pse/context.h"

namespace tarnwell {
namespace {

constexpr PseFlag as_stored = PseFlag::leave_generator | PseFlag::raw | PseFlag::stored_random;

/// The parts as Java passes them, and their setters.
using JavaParts = std::array<jbyteArray, 4>;
constexpr std::array part_setters{PSE_CTX_set_mkey, PSE_CTX_set_masks, PSE_CTX_set_kek, PSE_CTX_set_rand};

/// A caller that copies a PSE and then erases the original must hear of every part that was not read or
/// stored, even on a token that could do without.
Owned<PSE_CTX> new_context(PseFlag flags) {
  Owned<PSE_CTX> ctx{PSE_CTX_new()};
  ctx->flags = flags | PseFlag::every_part;
  return ctx;
}

bool set_place(PSE_CTX& ctx, WrapperCall& call, const char* path) {
  return PSE_CTX_set_path(&ctx, path, 0) && PSE_CTX_set_user_data(&ctx, call.user_data());
}

/// Opening a directory uses its random state at most, and does not keep it.
void load_random_state(PSE_CTX& ctx, const char* path) {
  PsePart& part = ctx.random_state;
  if (part.content || is_pkcs11_token(path)) return;
  if (const auto file = path_in(path, part.file)) part.content.reset(BUFFER_read_file(file->c_str()));
}

jbyteArray read_image(JNIEnv* env, jobject self, jstring pse_path, PseFlag flags) {
  WrapperCall call{env, self, BriselFunction::nativeReadPSE};
  return call.run<jbyteArray>(pse_path, [&](const char* path) -> Owned<BUFFER> {
    const Owned<PSE_CTX> ctx = new_context(flags);
    if (!set_place(*ctx, call, path)) return call.fail(Reason::internal_error);
    if (!PSE_CTX_read(ctx.get())) return call.fail(BriselReason::pse_not_found);
    load_random_state(*ctx, path);

    Owned<BUFFER> image{BUFFER_new()};
    for (const PsePart* part : {&ctx->master_key, &ctx->masks, &ctx->kek, &ctx->random_state}) {
      if (!part->content) return call.fail(BriselReason::pse_not_found);
      image->append(part->content->bytes());
    }
    return image;
  });
}

/// Gives the context the parts. Only a raw write may go without one, which then stays as stored.
bool set_parts(PSE_CTX& ctx, JNIEnv* env, const JavaParts& parts) {
  const bool may_lack = has(ctx.flags, PseFlag::raw);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == nullptr && may_lack) continue;
    const Owned<BUFFER> bytes = bytes_from_java(env, parts[i]);
    if (!bytes || !part_setters[i](&ctx, bytes->data, bytes->length)) return false;
  }
  return true;
}

/// `open` gives the context, which has the parts and no path yet, its PSE.
jboolean write_parts(JNIEnv* env, jobject self, jstring pse_path, const JavaParts& parts, PseFlag flags,
                     auto open) {
  WrapperCall call{env, self, BriselFunction::nativeWritePSE};
  return call.run<jboolean>(pse_path, [&](const char* path) -> bool {
    const KeyChange change;
    const Owned<PSE_CTX> ctx = new_context(flags);
    const bool written =
        set_parts(*ctx, env, parts) && open(*ctx) && set_place(*ctx, call, path) && PSE_CTX_write(ctx.get());
    return written || call.fail(Reason::internal_error);
  });
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeReadPSE(JNIEnv* env, jobject self,
                                                                              jstring pse_path) {
  return read_image(env, self, pse_path, PseFlag::always_read_parts);
}

JNIEXPORT jbyteArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeReadRawPSE(JNIEnv* env, jobject self,
                                                                                 jstring pse_path) {
  return read_image(env, self, pse_path, as_stored);
}

JNIEXPORT jboolean Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeWritePSE(JNIEnv* env, jobject self,
                                                                             jstring pse_path,
                                                                             jbyteArray master_key,
                                                                             jbyteArray masks, jbyteArray kek,
                                                                             jbyteArray random) {
  const auto open = [](PSE_CTX& ctx) { return PSE_CTX_read(&ctx); };
  return write_parts(env, self, pse_path, {master_key, masks, kek, random}, PseFlag::none, open);
}

JNIEXPORT jboolean Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeWriteRawPSE(
    JNIEnv* env, jobject self, jstring pse_path, jbyteArray master_key, jbyteArray masks, jbyteArray kek,
    jbyteArray random) {
  const auto leave_closed = [](PSE_CTX& ctx) {
    ctx.pse.reset(PSE_new());
    return true;
  };
  return write_parts(env, self, pse_path, {master_key, masks, kek, random}, as_stored, leave_closed);
}

JNIEXPORT jboolean Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeErasePSE(JNIEnv* env, jobject self,
                                                                             jstring pse_path) {
  WrapperCall call{env, self, BriselFunction::nativeErasePSE};
  return call.run<jboolean>(pse_path, [&](const char* path) -> bool {
    const KeyChange change;
    const Owned<PSE_CTX> ctx = new_context(PseFlag::none);
    return (set_place(*ctx, call, path) && PSE_CTX_erase(ctx.get())) || call.fail(Reason::internal_error);
  });
}

}  // extern "C"
}  // namespace tarnwell
