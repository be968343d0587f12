// quenta: the native methods of ru.korvel.crypto.rand.TrueRandomNumberGenerator, and the JVM's load hooks.
#include <jni.h>

#include "frame/error/failure.h"
#include "frame/start/start.h"
#include "jni/report.h"
#include "jni/rng/quenta_err.h"
#include "keystore/random/pse_rand.h"

namespace tarnwell {
namespace {

constexpr Failure fail{Lib::quenta, QuentaFunction::nextBytes};

/// The card answered at load.
bool available = false;

/// The array changes only once all its bytes have come.
bool fill_from_card(JNIEnv* env, jbyteArray array) {
  if (!available) return fail(QuentaReason::no_trng);
  if (array == nullptr) return fail(Reason::internal_error);

  const Owned<BUFFER> bytes{BUFFER_rand(env->GetArrayLength(array))};
  if (!bytes) return fail(Reason::internal_error);
  env->SetByteArrayRegion(array, 0, bytes->length, reinterpret_cast<const jbyte*>(bytes->data));
  return true;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM*, void*) try {
  CADB_init();
  ERR_load_QUENTA_strings();
  // The start may have seeded the gamma generator, but only the card's own bytes will do here.
  RAND_set_rand_method(nullptr);
  available = PSE_rand_init_hardware(nullptr);
  return JNI_VERSION_1_6;
} catch (...) {
  CADB_close();
  return JNI_ERR;
}

JNIEXPORT void JNI_OnUnload(JavaVM*, void*) try {
  ERR_remove_state();
  CADB_close();
} catch (...) {
  // The JVM has nowhere to take a failure of the unload, and no exception may reach it.
}

JNIEXPORT jboolean Java_ru_korvel_crypto_rand_TrueRandomNumberGenerator_available(JNIEnv*, jobject) {
  return available;
}

JNIEXPORT jboolean Java_ru_korvel_crypto_rand_TrueRandomNumberGenerator_nextBytes(JNIEnv* env, jobject,
                                                                                  jbyteArray array) {
  if (guarded(fail, false, [&] { return fill_from_card(env, array); })) return JNI_TRUE;
  print_error_queue();
  return JNI_FALSE;
}

}  // extern "C"
}  // namespace tarnwell
