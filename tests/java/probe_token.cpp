// The native half of ru.korvel.Token: the controls of the token's stand-in.
#include <jni.h>

#include "jni/values.h"
#include "support/token/loaded_token.h"

namespace tarnwell {
namespace {

// One token serves all the controls below. It is loaded on first use and never destroyed, so its
// state lasts from one Java call to the next until a control changes it.
const LoadedToken& token() {
  static const auto& loaded = *new LoadedToken;
  return loaded;
}

// Copies the bytes, because the buffer is released on return.
Bytes bytes_in(JNIEnv* env, jbyteArray array) {
  const Owned<BUFFER> buffer = bytes_from_java(env, array);
  return {buffer->data, buffer->data + buffer->length};
}

// Throws if the Java string yields no text.
std::string text_in(JNIEnv* env, jstring text) { return text_from_java(env, text).value(); }

/// The numbers of PKCS #11 have 32 bits and no sign.
CK_ULONG number_in(jint number) { return static_cast<uint32_t>(number); }

}  // namespace

extern "C" {

// The arrow reaches the controls of the token, while the dot, as in logIn, reaches the LoadedToken
// itself.
JNIEXPORT void Java_ru_korvel_Token_reset(JNIEnv*, jclass) { token()->reset(); }
JNIEXPORT void Java_ru_korvel_Token_remove(JNIEnv*, jclass) { token()->remove(); }
JNIEXPORT void Java_ru_korvel_Token_insert(JNIEnv*, jclass) { token()->insert(); }
JNIEXPORT void Java_ru_korvel_Token_swap(JNIEnv*, jclass) { token()->swap(); }

// Logs the user in through a session of its own and leaves that session open. In PKCS #11 a login
// holds for all sessions the application has with the token and ends when the last of them closes,
// so closing this one here could undo the login.
JNIEXPORT jboolean Java_ru_korvel_Token_logIn(JNIEnv*, jclass) {
  const CK_FUNCTION_LIST& module = token().functions();
  // A copy, since C_Login takes a pointer to bytes that are not const.
  Bytes pin = text_value(TokenControl::user_pin);
  CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
  // The login is tried only after C_OpenSession has filled in the handle.
  return module.C_OpenSession(TokenControl::slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session) == CKR_OK &&
         module.C_Login(session, CKU_USER, pin.data(), pin.size()) == CKR_OK;
}

JNIEXPORT void Java_ru_korvel_Token_withhold(JNIEnv* env, jclass, jintArray mechanisms) {
  std::vector<jint> numbers(env->GetArrayLength(mechanisms));
  // The region is copied out, so there are no array elements to release afterwards.
  env->GetIntArrayRegion(mechanisms, 0, static_cast<jsize>(numbers.size()), numbers.data());
  std::vector<CK_MECHANISM_TYPE> types;
  // A mechanism from 0x80000000 up reaches C++ as a negative jint. Widened directly to a 64-bit
  // CK_ULONG, it would become 0xffffffff80000000 and match no mechanism; number_in keeps
  // 0x80000000.
  for (const jint number : numbers) types.push_back(number_in(number));
  token()->withhold(types);
}

JNIEXPORT void Java_ru_korvel_Token_failCall(JNIEnv* env, jclass, jint nth, jint result, jstring function) {
  // Result codes need the same conversion, as those defined by vendors start at 0x80000000.
  token()->fail_call(nth, number_in(result), text_in(env, function));
}

JNIEXPORT jboolean Java_ru_korvel_Token_stopFailing(JNIEnv*, jclass) { return token()->stop_failing(); }

JNIEXPORT jint Java_ru_korvel_Token_calls(JNIEnv* env, jclass, jstring function) {
  return token()->calls(text_in(env, function));
}

JNIEXPORT jint Java_ru_korvel_Token_wrongPins(JNIEnv*, jclass) { return token()->wrong_pins(); }
JNIEXPORT jint Java_ru_korvel_Token_openSessions(JNIEnv*, jclass) { return token()->open_sessions(); }
JNIEXPORT jint Java_ru_korvel_Token_objects(JNIEnv*, jclass) {
  return static_cast<jint>(token()->objects().size());
}

JNIEXPORT void Java_ru_korvel_Token_importKeyPair(JNIEnv* env, jclass, jstring id, jint key_type,
                                                  jbyteArray curve, jbyteArray digest_parameters,
                                                  jbyteArray private_value, jbyteArray public_value) {
  // The braces fill the fields by position, so their order has to follow that of the structure.
  token().import_key_pair(text_in(env, id),
                          {number_in(key_type), bytes_in(env, curve), bytes_in(env, digest_parameters),
                           bytes_in(env, private_value), bytes_in(env, public_value)});
}

}  // extern "C"
}  // namespace tarnwell
