// The native methods of PKCS11Wrapper that read and store certificates, with the category that a token keeps
// beside each: 1 a user's, 2 an authority's (PKCS #11 v2.40, 4.6.2).
//
// They give the token no user data, so the PIN callback is never asked: a read needs no login, and a write
// needs an earlier one.
#include <jni.h>

#include <optional>

#include "frame/encoding/rendering.h"
#include "jni/token/brisel_call.h"
#include "pki/objects/certificate_context.h"

namespace tarnwell {
namespace {

/// A method of the attributes object; null, with nothing pending, when there is no object or no such method.
jmethodID attributes_method(JNIEnv* env, jobject attributes, const char* name, const char* descriptor) {
  if (attributes == nullptr) return nullptr;
  const LocalRef<jclass> type{env, env->GetObjectClass(attributes)};
  return type ? or_cleared(env, env->GetMethodID(type.get(), name, descriptor)) : nullptr;
}

/// `give_category(call, category)` hands the category of the certificate read to Java.
jbyteArray get_certificate(JNIEnv* env, jobject self, jstring certificate_path, auto give_category) {
  WrapperCall call{env, self, BriselFunction::nativeGetCertificate};
  return call.run<jbyteArray>(certificate_path, [&](const char* path) -> Owned<BUFFER> {
    const Owned<CERT_CTX> ctx{CERT_CTX_new()};
    if (!CERT_CTX_set_path(ctx.get(), path) || !CERT_CTX_read(ctx.get())) {
      return call.fail(Reason::internal_error);
    }
    Owned<BUFFER> der{x2der(ctx->certificate->certificate.get(), i2d_X509)};
    if (!der || !give_category(call, ctx->category)) return call.fail(Reason::internal_error);
    return der;
  });
}

/// `category_of(call)` gives the category to store, or nothing.
jboolean add_certificate(JNIEnv* env, jobject self, jstring certificate_path, jbyteArray certificate,
                         auto category_of) {
  WrapperCall call{env, self, BriselFunction::nativeAddCertificate};
  return call.run<jboolean>(certificate_path, [&](const char* path) -> bool {
    const Owned<BUFFER> bytes = bytes_from_java(env, certificate);
    const Owned<CERT_CTX> ctx{CERT_CTX_new()};
    // Parsed first: bytes that are no certificate never reach the token.
    if (!bytes || !CERT_CTX_set_buffer(ctx.get(), bytes->data, bytes->length) || !CERT_CTX_read(ctx.get()) ||
        !CERT_CTX_set_path(ctx.get(), path)) {
      return call.fail(Reason::internal_error);
    }
    const std::optional<int> category = category_of(call);
    if (!category || !CERT_CTX_set_category(ctx.get(), *category) ||
        !CERT_CTX_write(ctx.get(), Format::der)) {
      return call.fail(Reason::internal_error);
    }
    return true;
  });
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeGetCertificate(JNIEnv* env,
                                                                                     jobject self,
                                                                                     jstring path) {
  return get_certificate(env, self, path, [](WrapperCall&, int) { return true; });
}

JNIEXPORT jbyteArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeGetCertificateWithAttributes(
    JNIEnv* env, jobject self, jstring path, jobject attributes) {
  return get_certificate(env, self, path, [&](WrapperCall& call, int category) {
    jmethodID set_category = attributes_method(env, attributes, "setCategory", "(I)V");
    if (set_category == nullptr) return false;
    env->CallVoidMethod(attributes, set_category, static_cast<jint>(category));
    return call.call_returned();
  });
}

JNIEXPORT jboolean Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeAddCertificate(JNIEnv* env, jobject self,
                                                                                   jstring path,
                                                                                   jbyteArray certificate,
                                                                                   jboolean trusted) {
  return add_certificate(env, self, path, certificate, [&](WrapperCall&) -> std::optional<int> {
    return number_of(trusted ? CertCategory::authority : CertCategory::user);
  });
}

JNIEXPORT jboolean Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeAddCertificateWithAttributes(
    JNIEnv* env, jobject self, jstring path, jbyteArray certificate, jobject attributes) {
  return add_certificate(env, self, path, certificate, [&](WrapperCall& call) -> std::optional<int> {
    jmethodID get_category = attributes_method(env, attributes, "getCategory", "()I");
    if (get_category == nullptr) return std::nullopt;
    const jint category = env->CallIntMethod(attributes, get_category);
    if (!call.call_returned()) return std::nullopt;
    return category;
  });
}

}  // extern "C"
}  // namespace tarnwell
