// The native half of ru.korvel.Probe: brisel's callbacks called directly, and what Java cannot do itself.
#include <fcntl.h>
#include <jni.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "frame/error/failure.h"
#include "frame/error/state.h"
#include "frame/start/start.h"
#include "jni/token/brisel_cache.h"
#include "jni/token/brisel_callbacks.h"
#include "jni/token/brisel_err.h"
#include "jni/values.h"
#include "keystore/token/cryptoki.h"
#include "support/card/loaded_card.h"

namespace tarnwell {

extern "C" {

// The VM calls this while loading the library, so the cache and the error strings are ready before
// Java can reach the methods below.
JNIEXPORT jint JNI_OnLoad(JavaVM*, void*) {
  CADB_init();
  PKEY_CACHE_init();
  ERR_load_BRISEL_strings();
  return JNI_VERSION_1_6;
}

JNIEXPORT jint Java_ru_korvel_Probe_askForPin(JNIEnv* env, jclass, jobject object, jbyteArray buffer,
                                              jint size) {
  CallbackRecord caller{env, object};
  const Owned<BUFFER> pin = bytes_from_java(env, buffer);
  // Without a Java object the callback gets a null record, not a record around null.
  const int length = token_passwd_cb(reinterpret_cast<char*>(pin->data), size, 0, object ? &caller : nullptr);
  // The callback fills the native buffer, so its bytes have to be written back before Java can see
  // them. This happens after a failure too.
  env->SetByteArrayRegion(buffer, 0, pin->length, reinterpret_cast<const jbyte*>(pin->data));
  if (length < 0) set_pkcs11_error(caller, 0xA0);
  print_errors();
  return length;
}

JNIEXPORT void Java_ru_korvel_Probe_reportTokenError(JNIEnv* env, jclass, jobject object, jint value) {
  CallbackRecord caller{env, object};
  ERR_set_last_token_error_soft(value, TokenErrorSource::pkcs11);
  // The value is read back from the error state, so Java is told what that state kept.
  set_pkcs11_error(caller, ERR_get_last_token_error());
  print_errors();
}

// Tells whether a cache operation leaves the caller's errors alone. One queued error and one token
// error are planted, the named operation runs, and both must still be there.
JNIEXPORT jboolean Java_ru_korvel_Probe_keptErrorsOfCache(JNIEnv* env, jclass, jstring operation,
                                                          jstring path) {
  const std::string name = text_from_java(env, operation).value();
  // A path without text becomes a null key name, while an operation without text throws at
  // value().
  const std::optional<std::string> key_path = text_from_java(env, path);
  const char* key_name = key_path ? key_path->c_str() : nullptr;
  const Owned<PKEY_CTX> key{PKEY_CTX_new()};

  Failure{Lib::brisel, BriselFunction::nativeSign}(Reason::internal_error);
  ERR_set_last_token_error(CKR_DEVICE_ERROR, TokenErrorSource::pkcs11);
  if (name == "put") {
    PKEY_CACHE_put_pkey(key_name, key.get(), PKEY_CACHE_epoch());
  } else if (name == "put nothing") {
    PKEY_CACHE_put_pkey(key_name, nullptr, PKEY_CACHE_epoch());
  } else if (name == "get") {
    // The key found is released at the end of this branch, so the release is covered by the check
    // as well.
    const Owned<PKEY_CTX> found{PKEY_CACHE_get_pkey(key_name)};
  } else if (name == "remove") {
    PKEY_CACHE_remove_pkey(key_name);
  }
  // A size of 0 would mean that the operation cleared the queue, and 2 that it added an entry of
  // its own.
  const bool kept = ERR_get_last_token_error() == CKR_DEVICE_ERROR && ERR_peek_errors().size() == 1;
  // The planted errors must not reach the next call on this thread.
  ERR_remove_state();
  return kept;
}

JNIEXPORT void Java_ru_korvel_Probe_createFile(JNIEnv* env, jclass, jbyteArray path) {
  // The path comes as bytes, so a name need not be valid text. Closing at once leaves an empty
  // file.
  close(creat(bytes_from_java(env, path)->c_str(), S_IRUSR | S_IWUSR));
}

JNIEXPORT void Java_ru_korvel_Probe_removeTree(JNIEnv* env, jclass, jstring path) {
  std::filesystem::remove_all(text_from_java(env, path).value());
}

JNIEXPORT void Java_ru_korvel_Probe_setCard(JNIEnv*, jclass, jint good_reads, jint failing_reads) {
  // Created on the first call and never destroyed, so no destructor runs at exit. Later calls
  // replace just the settings.
  static const auto& card = *new LoadedCard;
  *card = {.good_reads = good_reads, .failing_reads = failing_reads};
}

// Returns at most the first 4096 bytes that the action writes to standard error. The output waits
// in the pipe until the action is over.
JNIEXPORT jbyteArray Java_ru_korvel_Probe_captureStandardError(JNIEnv* env, jclass, jobject action) {
  CallbackRecord caller{env, action};
  std::array<int, 2> ends;
  if (pipe(ends.data()) != 0) return nullptr;
  const int original = dup(STDERR_FILENO);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);

  env->CallVoidMethod(action, caller.find_method("run", "()V"));
  caller.call_returned();

  // With ends[1] closed above, this drops this process's last write end. If the action printed
  // nothing, read then meets the end of the pipe and returns 0 instead of waiting.
  dup2(original, STDERR_FILENO);
  close(original);
  std::array<uint8_t, 4096> text;
  const ssize_t length = read(ends[0], text.data(), text.size());
  close(ends[0]);
  return length < 0 ? nullptr : bytes_to_java(env, bytes_at(text.data(), length));
}

}  // extern "C"
}  // namespace tarnwell
