// The native methods of PKCS11Wrapper that list, rename and destroy the entries of a token.
#include <jni.h>
#include <strings.h>

#include <algorithm>
#include <string_view>

#include "frame/file/content.h"
#include "frame/file/directory.h"
#include "jni/token/brisel_cache.h"
#include "jni/token/brisel_call.h"
#include "keystore/token/files.h"

namespace tarnwell {
namespace {

/// A listing has one user data for both its PIN callback and its names.
struct Listing : WrapperCall {
  using WrapperCall::WrapperCall;
  Names aliases;
};

/// "keys/alice" for "pkcs11:/module/keys/alice".
std::optional<std::string_view> alias_in(const char* path) {
  constexpr std::string_view scheme = "pkcs11";
  if (path == nullptr || strncasecmp(path, scheme.data(), scheme.size()) != 0) return std::nullopt;

  std::string_view rest = path + scheme.size();
  rest.remove_prefix(std::min(rest.find_first_not_of("0123456789 /:\\"), rest.size()));
  for (const char separator : {'/', '\\'}) {
    if (const size_t end = rest.find(separator); end != std::string_view::npos) return rest.substr(end + 1);
  }
  return rest;
}

int collect_alias(const char* path, void* user_data) {
  const auto alias = alias_in(path);
  if (!alias) return Failure{Lib::brisel, BriselFunction::tokenFileList}(Reason::internal_error);
  static_cast<Listing*>(static_cast<CallbackRecord*>(user_data))->aliases.emplace_back(*alias);
  return 1;
}

jobjectArray list_aliases(JNIEnv* env, jobject self, jstring token_path, BriselFunction function,
                          WalkFlag kind) {
  Listing call{env, self, function};
  return call.run<jobjectArray>(token_path, [&](const char* path) -> std::optional<Names> {
    const WalkFlag flags = kind | WalkFlag::recursive | WalkFlag::callback_data;
    if (!CADB_by_dir(path, flags, collect_alias, call.user_data())) return call.fail(Reason::internal_error);
    return std::move(call.aliases);
  });
}

}  // namespace

extern "C" {

JNIEXPORT jobjectArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativePrivateKeyAliases(
    JNIEnv* env, jobject self, jstring token_path) {
  return list_aliases(env, self, token_path, BriselFunction::nativePrivateKeyAliases, WalkFlag::private_keys);
}

JNIEXPORT jobjectArray Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeCertificateAliases(
    JNIEnv* env, jobject self, jstring token_path) {
  return list_aliases(env, self, token_path, BriselFunction::nativeCertificateAliases,
                      WalkFlag::certificates);
}

JNIEXPORT jboolean Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeDestroyEntry(JNIEnv* env, jobject self,
                                                                                 jstring entry_path) {
  WrapperCall call{env, self, BriselFunction::nativeDestroyEntry};
  return call.run<jboolean>(entry_path, [&](const char* path) -> bool {
    const KeyChange change;
    return CADB_erase_file_ex(path, FileFlag::callback_data, call.user_data()) ||
           call.fail(Reason::internal_error);
  });
}

JNIEXPORT jboolean Java_ru_korvel_crypto_pkcs11_PKCS11Wrapper_nativeRenamePrivateKey(JNIEnv* env,
                                                                                     jobject self,
                                                                                     jstring old_path,
                                                                                     jstring new_path) {
  WrapperCall call{env, self, BriselFunction::nativeRenamePrivateKey};
  return call.run<jboolean>(old_path, [&](const char* path) -> bool {
    const KeyChange change;
    const auto new_name = text_from_java(env, new_path);
    return (new_name && pkcs11_file_rename(path, new_name->c_str())) || call.fail(Reason::internal_error);
  });
}

}  // extern "C"
}  // namespace tarnwell
