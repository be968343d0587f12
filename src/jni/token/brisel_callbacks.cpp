#include "jni/token/brisel_callbacks.h"

#include <algorithm>
#include <cstdio>

#include "frame/error/failure.h"
#include "frame/text/convert.h"
#include "jni/report.h"
#include "jni/token/brisel_err.h"
#include "jni/values.h"

namespace tarnwell {
namespace {

constexpr uint32_t general_token_error = 5;  // CKR_GENERAL_ERROR
constexpr int no_pin = -1;

/// The PIN in UTF-8, or null.
Owned<BUFFER> ask_for_pin(CallbackRecord& caller) {
  JNIEnv* env = caller.env();
  jmethodID callback = caller.find_method("callback", "()[C");
  if (callback == nullptr || caller.has_exception()) return nullptr;

  const LocalRef<jcharArray> answer{env, env->CallObjectMethod(caller.object(), callback)};
  if (!caller.call_returned()) return nullptr;
  Owned<BUFFER> pin = chars_from_java(env, answer.get());
  if (!pin || pin->length == 0) return pin;
  return Owned<BUFFER>{unicode2utf8(pin->data, pin->length)};
}

}  // namespace

int token_passwd_cb(char* buffer, int size, int, void* user_data) noexcept {
  const Failure fail{Lib::brisel, BriselFunction::token_passwd_callback};
  if (buffer == nullptr || size < 0 || user_data == nullptr) return no_pin;

  return guarded(fail, no_pin, [&] {
    const Owned<BUFFER> pin = ask_for_pin(*static_cast<CallbackRecord*>(user_data));
    if (!pin) return fail(Reason::internal_error).returning(no_pin);
    const int length = size == 0 ? pin->length : std::min(pin->length, size);
    std::copy_n(pin->c_str(), length, buffer);
    return length;
  });
}

void set_pkcs11_error(CallbackRecord& caller, uint32_t value) noexcept {
  jmethodID set_error = caller.find_method("setError", "(I)V");
  if (set_error == nullptr) return;
  caller.env()->CallVoidMethod(caller.object(), set_error,
                               static_cast<jint>(value == 0 ? general_token_error : value));
  caller.call_returned();
}

void print_errors() noexcept {
  if (const unsigned long token_error = ERR_get_last_token_error(); token_error != 0) {
    std::fprintf(stderr, "token error: 0x%lx\n", token_error);
    clear_token_error();
  }
  print_error_queue();
}

void clear_token_error() noexcept { ERR_set_last_token_error(0, TokenErrorSource::none); }

}  // namespace tarnwell
