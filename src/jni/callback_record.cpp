/*
 * Looks up callback methods in the object's class and, after a call that threw, clears the
 * exception but keeps the first for the destructor to rethrow.
 */
#include "jni/callback_record.h"

#include "jni/values.h"

namespace tarnwell {

CallbackRecord::CallbackRecord(JNIEnv* env, jobject object) noexcept
    : env_{env},
      object_{object},
      class_{env, object == nullptr ? nullptr : env->GetObjectClass(object)},
      exception_{env, nullptr} {}

CallbackRecord::~CallbackRecord() {
  // The members go after this body, and JNI still allows their `DeleteLocalRef` while the
  // exception is pending.
  if (exception_) env_->Throw(exception_.get());
}

jmethodID CallbackRecord::find_method(const char* name, const char* descriptor) const noexcept {
  return class_ ? or_cleared(env_, env_->GetMethodID(class_.get(), name, descriptor)) : nullptr;
}

bool CallbackRecord::call_returned() noexcept {
  if (!env_->ExceptionCheck()) return true;
  if (!exception_) exception_.reset(env_->ExceptionOccurred());
  env_->ExceptionClear();
  return false;
}

}  // namespace tarnwell
