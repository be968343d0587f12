// The frame of the native methods of ru.korvel.crypto.pkcs11.PKCS11Wrapper.
#pragma once

#include <jni.h>

#include <optional>

#include "frame/error/failure.h"
#include "jni/token/brisel_callbacks.h"
#include "jni/token/brisel_err.h"
#include "jni/values.h"

namespace tarnwell {

/// One call of such a method. It prints nothing when it succeeds. When it fails it has pushed one entry of
/// its own, calls `setError`, prints the errors and gives Java null or false.
class WrapperCall : public CallbackRecord {
 public:
  WrapperCall(JNIEnv* env, jobject self, BriselFunction function) noexcept
      : CallbackRecord{env, self}, fail{Lib::brisel, function} {}

  /// What `token_passwd_cb` expects.
  void* user_data() { return static_cast<CallbackRecord*>(this); }

  /// `operation` takes the path, which is not empty, and gives a `bool`, an `Owned<BUFFER>` or optional
  /// `Names`. It fails through `fail`.
  template <class Result>
  Result run(jstring path, auto operation) noexcept {
    ERR_remove_state();
    const auto result = guarded(fail, std::optional<Result>{}, [&]() -> std::optional<Result> {
      const auto name = text_from_java(env(), path);
      // An empty path would name the working directory, whose key store a slip could then replace or erase.
      if (!name || name->empty()) return refuse<Result>(Reason::internal_error);
      const auto outcome = operation(name->c_str());
      if (!outcome) return std::nullopt;
      return has_exception() ? refuse<Result>(Reason::internal_error) : to_java(outcome);
    });

    if (!result) {
      set_pkcs11_error(*this, ERR_get_last_token_error());
      print_errors();
    }
    ERR_remove_state();  // What was tolerated on the way must not be printed by a later call.
    return result.value_or(Result{});
  }

  const Failure fail;

 private:
  template <class Result>
  std::optional<Result> refuse(Cause cause) const {
    return fail(cause).returning(std::nullopt);
  }

  static std::optional<jboolean> to_java(bool /*success*/) { return JNI_TRUE; }

  std::optional<jbyteArray> to_java(const Owned<BUFFER>& bytes) const {
    jbyteArray array = bytes_to_java(env(), bytes->bytes());
    return array != nullptr ? array : refuse<jbyteArray>(Reason::out_of_memory);
  }

  /// An empty list is null.
  std::optional<jobjectArray> to_java(const std::optional<Names>& names) const {
    if (names->empty()) return nullptr;
    jobjectArray array = names_to_java(env(), *names);
    return array != nullptr ? array : refuse<jobjectArray>(Reason::internal_error);
  }
};

}  // namespace tarnwell
