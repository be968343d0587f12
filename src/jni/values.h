// Strings and arrays on their way between Java and the library.
//
// Everything is copied, so nothing has to be released to the JVM. A null argument or a refusal by the JVM
// gives nothing or null, and leaves no exception pending.
#pragma once

#include <jni.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frame/base/buffer.h"

namespace tarnwell {

using Names = std::vector<std::string>;

/// Passes on what a JNI call gave; for a null it clears the exception that came with it.
template <class T>
T* or_cleared(JNIEnv* env, T* result) {
  if (result == nullptr) env->ExceptionClear();
  return result;
}

/// The string in modified UTF-8.
std::optional<std::string> text_from_java(JNIEnv* env, jstring text);

Owned<BUFFER> bytes_from_java(JNIEnv* env, jbyteArray array);

/// The characters as UCS-2, big-endian.
Owned<BUFFER> chars_from_java(JNIEnv* env, jcharArray array);

jbyteArray bytes_to_java(JNIEnv* env, ByteView bytes);

/// Takes UTF-8, standard or modified. Names on a disk or token may be any bytes: each one that is neither
/// becomes U+FFFD.
jobjectArray names_to_java(JNIEnv* env, std::span<const std::string> names);

}  // namespace tarnwell
