// The Java object behind a native call, as the library carries it to the callbacks.
#pragma once

#include <jni.h>

#include "jni/local_ref.h"

namespace tarnwell {

/// It stands first on the stack of a native method and serves that call, on that thread, only.
///
/// JNI allows next to nothing while an exception is pending, so the record holds the first one that a
/// callback throws and raises it again when it goes, after all other clean-up.
class CallbackRecord {
 public:
  CallbackRecord(JNIEnv* env, jobject object) noexcept;
  ~CallbackRecord();

  JNIEnv* env() const { return env_; }
  jobject object() const { return object_; }

  /// A method of the object's class; null, with nothing pending, when it has none.
  jmethodID find_method(const char* name, const char* descriptor) const noexcept;

  /// Follows every call into Java: true when it returned, false when it threw.
  bool call_returned() noexcept;

  /// Whether a callback has thrown, which fails the native method.
  bool has_exception() const { return static_cast<bool>(exception_); }

 private:
  JNIEnv* env_;
  jobject object_;
  LocalRef<jclass> class_;
  LocalRef<jthrowable> exception_;
};

}  // namespace tarnwell
