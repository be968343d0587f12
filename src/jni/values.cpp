#include "jni/values.h"

#include <bit>
#include <vector>

#include "jni/local_ref.h"

namespace tarnwell {
namespace {

constexpr char32_t replacement_character = 0xFFFD;
constexpr char32_t first_supplementary = 0x10000;
constexpr char32_t last_code_point = 0x10FFFF;
constexpr jchar high_surrogate = 0xD800;
constexpr jchar low_surrogate = 0xDC00;

struct Decoded {
  char32_t code_point;
  size_t length;
};

/// The first character of `text`. Beyond RFC 3629 it takes what modified UTF-8 adds (JVMS 4.4.7): single
/// surrogates, and U+0000 in two bytes.
Decoded first_character(ByteView text) {
  constexpr Decoded invalid{replacement_character, 1};
  constexpr char32_t least_of_length[] = {0, 0, 0x80, 0x800, first_supplementary};

  const size_t length = std::countl_one(text[0]);
  if (length == 0) return {text[0], 1};
  if (length == 1 || length >= std::size(least_of_length) || length > text.size()) return invalid;

  char32_t code_point = text[0] & (0x7F >> length);
  for (const uint8_t byte : text.subspan(1, length - 1)) {
    if (std::countl_one(byte) != 1) return invalid;
    code_point = code_point << 6 | (byte & 0x3F);
  }
  const bool overlong = code_point < least_of_length[length] && !(code_point == 0 && length == 2);
  return overlong || code_point > last_code_point ? invalid : Decoded{code_point, length};
}

jstring name_to_java(JNIEnv* env, std::string_view name) {
  std::vector<jchar> units;
  for (ByteView rest = bytes_of(name); !rest.empty();) {
    const auto [code_point, length] = first_character(rest);
    rest = rest.subspan(length);
    if (code_point < first_supplementary) {
      units.push_back(code_point);
    } else {
      units.push_back(high_surrogate | (code_point - first_supplementary) >> 10);
      units.push_back(low_surrogate | (code_point & 0x3FF));
    }
  }
  return or_cleared(env, env->NewString(units.data(), static_cast<jsize>(units.size())));
}

}  // namespace

std::optional<std::string> text_from_java(JNIEnv* env, jstring text) {
  if (text == nullptr) return std::nullopt;
  const auto release = [&](const char* chars) { env->ReleaseStringUTFChars(text, chars); };
  const std::unique_ptr<const char, decltype(release)> chars{
      or_cleared(env, env->GetStringUTFChars(text, nullptr)), release};
  if (!chars) return std::nullopt;
  return chars.get();
}

Owned<BUFFER> bytes_from_java(JNIEnv* env, jbyteArray array) {
  if (array == nullptr) return nullptr;
  Owned<BUFFER> bytes = make_buffer(env->GetArrayLength(array));
  env->GetByteArrayRegion(array, 0, bytes->length, reinterpret_cast<jbyte*>(bytes->data));
  return bytes;
}

Owned<BUFFER> chars_from_java(JNIEnv* env, jcharArray array) {
  if (array == nullptr) return nullptr;
  const jsize count = env->GetArrayLength(array);
  Owned<BUFFER> chars = make_buffer(count * sizeof(jchar));
  env->GetCharArrayRegion(array, 0, count, reinterpret_cast<jchar*>(chars->data));
  for (int i = 0; i < chars->length; i += sizeof(jchar)) std::swap(chars->data[i], chars->data[i + 1]);
  return chars;
}

jbyteArray bytes_to_java(JNIEnv* env, ByteView bytes) {
  const auto length = static_cast<jsize>(bytes.size());
  jbyteArray array = or_cleared(env, env->NewByteArray(length));
  if (array != nullptr) {
    env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(bytes.data()));
  }
  return array;
}

jobjectArray names_to_java(JNIEnv* env, std::span<const std::string> names) {
  const LocalRef<jclass> type{env, or_cleared(env, env->FindClass("java/lang/String"))};
  if (!type) return nullptr;
  const auto count = static_cast<jsize>(names.size());
  LocalRef<jobjectArray> array{env, or_cleared(env, env->NewObjectArray(count, type.get(), nullptr))};
  if (!array) return nullptr;

  for (jsize i = 0; i < count; ++i) {
    const LocalRef<jstring> name{env, name_to_java(env, names[i])};
    if (!name) return nullptr;
    env->SetObjectArrayElement(array.get(), i, name.get());
  }
  return array.release();
}

}  // namespace tarnwell
