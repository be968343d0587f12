// The native methods of ru.korvel.io: TokenFile, TokenFileInputStream and TokenFileOutputStream.
#include <jni.h>

#include <optional>
#include <string>

#include "frame/error/failure.h"
#include "frame/file/content.h"
#include "frame/file/directory.h"
#include "frame/file/status.h"
#include "frame/file/token.h"
#include "jni/token/brisel_cache.h"
#include "jni/token/brisel_callbacks.h"
#include "jni/token/brisel_err.h"
#include "jni/values.h"

namespace tarnwell {
namespace {

constexpr FileFlag file_flags = FileFlag::callback_data;

/// The frame of every file method. `operation` takes the path and the callback data, and gives the method's
/// result or nothing; a failed method returns 0, false or null.
template <class Result>
Result file_method(JNIEnv* env, jobject self, jstring path, BriselFunction function,
                   auto operation) noexcept {
  const Failure fail{Lib::brisel, function};
  CallbackRecord caller{env, self};

  const Result result = guarded(fail, Result{}, [&] {
    const auto name = text_from_java(env, path);
    std::optional<Result> outcome;
    if (name) outcome = operation(name->c_str(), &caller);
    if (!outcome || caller.has_exception()) return fail(Reason::internal_error).returning(Result{});

    // What the token said on the way to an answer is no error. A logout reports it all the same.
    if (function != BriselFunction::tokenLogout) clear_token_error();
    return *outcome;
  });
  print_errors();
  return result;
}

/// The outcome of an operation for which a result of 0, false or null is a failure, not an answer.
template <class T>
std::optional<T> required(T result) {
  return result ? std::optional{result} : std::nullopt;
}

jint write_file(JNIEnv* env, jobject self, jstring path, jbyteArray data, FileFlag flags) {
  const auto write = [&](const char* name, void* caller) {
    const KeyChange change;
    const Owned<BUFFER> content = bytes_from_java(env, data);
    const bool written =
        content && BUFFER_write_file_ex(name, content.get(), flags, caller) == content->length;
    return written ? std::optional{content->length} : std::nullopt;
  };
  return file_method<jint>(env, self, path, BriselFunction::tokenFileWrite, write);
}

int collect_base_name(const char* path, void* names) {
  const std::string_view whole = path;
  static_cast<Names*>(names)->emplace_back(whole.substr(whole.rfind('/') + 1));
  return 1;
}

/// An empty directory is listed as null.
std::optional<jobjectArray> list_directory(JNIEnv* env, const char* path, void* caller) {
  Names names;
  if (!CADB_is_dir_ex(path, file_flags, caller)) return std::nullopt;
  if (!CADB_by_dir(path, WalkFlag::none, collect_base_name, &names)) return std::nullopt;
  if (names.empty()) return nullptr;
  return required(names_to_java(env, names));
}

}  // namespace

extern "C" {

JNIEXPORT jbyteArray Java_ru_korvel_io_TokenFileInputStream_tokenFileRead(JNIEnv* env, jobject self,
                                                                          jstring path) {
  const auto read = [&](const char* name, void* caller) {
    const Owned<BUFFER> content{BUFFER_read_file_ex(name, file_flags, caller)};
    return required(content ? bytes_to_java(env, content->bytes()) : nullptr);
  };
  return file_method<jbyteArray>(env, self, path, BriselFunction::tokenFileRead, read);
}

JNIEXPORT jint Java_ru_korvel_io_TokenFileOutputStream_tokenFileWrite(JNIEnv* env, jobject self, jstring path,
                                                                      jbyteArray data) {
  return write_file(env, self, path, data, file_flags);
}

JNIEXPORT jint Java_ru_korvel_io_TokenFileOutputStream_tokenPrivateFileWrite(JNIEnv* env, jobject self,
                                                                             jstring path, jbyteArray data) {
  return write_file(env, self, path, data, file_flags | FileFlag::owner_only);
}

JNIEXPORT jlong Java_ru_korvel_io_TokenFile_tokenFileLength(JNIEnv* env, jobject self, jstring path) {
  const auto length = [](const char* name, void* caller) {
    return CADB_file_size_ex(name, file_flags, caller);
  };
  return file_method<jlong>(env, self, path, BriselFunction::tokenFileLength, length);
}

JNIEXPORT jboolean Java_ru_korvel_io_TokenFile_tokenFileDelete(JNIEnv* env, jobject self, jstring path) {
  const auto remove = [](const char* name, void* caller) {
    const KeyChange change;
    return required(CADB_is_dir_ex(name, file_flags, caller) ? CADB_rmdir_ex(name, file_flags, caller)
                                                             : CADB_erase_file_ex(name, file_flags, caller));
  };
  return file_method<jboolean>(env, self, path, BriselFunction::tokenFileDelete, remove);
}

JNIEXPORT jboolean Java_ru_korvel_io_TokenFile_tokenFileExists(JNIEnv* env, jobject self, jstring path) {
  const auto exists = [](const char* name, void* caller) {
    return CADB_file_exists_ex(name, file_flags, caller);
  };
  return file_method<jboolean>(env, self, path, BriselFunction::tokenFileExists, exists);
}

JNIEXPORT jboolean Java_ru_korvel_io_TokenFile_tokenIsFile(JNIEnv* env, jobject self, jstring path) {
  const auto is_file = [](const char* name, void* caller) {
    return CADB_is_file_ex(name, file_flags, caller);
  };
  return file_method<jboolean>(env, self, path, BriselFunction::tokenIsFile, is_file);
}

JNIEXPORT jboolean Java_ru_korvel_io_TokenFile_tokenIsDirectory(JNIEnv* env, jobject self, jstring path) {
  const auto is_directory = [](const char* name, void* caller) {
    return CADB_is_dir_ex(name, file_flags, caller);
  };
  return file_method<jboolean>(env, self, path, BriselFunction::tokenIsDirectory, is_directory);
}

JNIEXPORT jboolean Java_ru_korvel_io_TokenFile_tokenIsInserted(JNIEnv* env, jobject self, jstring path) {
  const auto is_inserted = [](const char* name, void*) { return CADB_token_inserted(name); };
  return file_method<jboolean>(env, self, path, BriselFunction::tokenIsInserted, is_inserted);
}

JNIEXPORT jboolean Java_ru_korvel_io_TokenFile_tokenMkdir(JNIEnv* env, jobject self, jstring path) {
  // The file layer makes directories up to the last separator. One more must not turn "" into the root.
  const auto make = [](const std::string& name, void* caller) {
    return required(!name.empty() && CADB_mkdir_ex((name + '/').c_str(), file_flags, caller));
  };
  return file_method<jboolean>(env, self, path, BriselFunction::tokenMkdir, make);
}

JNIEXPORT jobjectArray Java_ru_korvel_io_TokenFile_tokenFileList(JNIEnv* env, jobject self, jstring path) {
  const auto list = [&](const char* name, void* caller) { return list_directory(env, name, caller); };
  return file_method<jobjectArray>(env, self, path, BriselFunction::tokenFileList, list);
}

JNIEXPORT jboolean Java_ru_korvel_io_TokenFile_tokenLogout(JNIEnv* env, jobject self, jstring path) {
  const auto log_out = [](const char* name, void*) { return required(CADB_token_logout(name)); };
  return file_method<jboolean>(env, self, path, BriselFunction::tokenLogout, log_out);
}

}  // extern "C"
}  // namespace tarnwell
