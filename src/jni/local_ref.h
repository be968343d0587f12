// References to Java objects that last for a scope.
#pragma once

#include <jni.h>

#include <utility>

namespace tarnwell {

/// Owns a local reference, which may be null. A native method is promised room for only 16 at a time.
template <class Reference>
class LocalRef {
 public:
  LocalRef(JNIEnv* env, jobject reference) noexcept
      : env_{env}, reference_{static_cast<Reference>(reference)} {}
  ~LocalRef() { reset(nullptr); }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;

  explicit operator bool() const { return reference_ != nullptr; }
  Reference get() const { return reference_; }
  Reference release() { return std::exchange(reference_, nullptr); }

  void reset(Reference reference) noexcept {
    if (reference_ != nullptr) env_->DeleteLocalRef(reference_);
    reference_ = reference;
  }

 private:
  JNIEnv* env_;
  Reference reference_;
};

}  // namespace tarnwell
