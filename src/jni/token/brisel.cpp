// Loading and unloading brisel.
//
// These are the JVM's hooks, not the loader's: a library destructor would run at exit, after libcrypto and
// the token modules have torn themselves down.
#include <jni.h>

#include "frame/error/state.h"
#include "frame/file/token.h"
#include "frame/start/start.h"
#include "frame/text/symset.h"
#include "jni/token/brisel_cache.h"
#include "jni/token/brisel_callbacks.h"
#include "jni/token/brisel_err.h"
#include "keystore/token/object.h"

namespace tarnwell {

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM*, void*) try {
  CADB_init();
  PKEY_CACHE_init();
  ERR_load_BRISEL_strings();
  CADB_set_token_passwd_callback(token_passwd_cb);
  PKCS11_set_default_password_callback(token_passwd_cb);
  X509_NAME_set_insymset(SYMSET_UTF8);
  X509_NAME_set_outsymset(SYMSET_UTF8);
  return JNI_VERSION_1_6;
} catch (...) {
  PKEY_CACHE_close();
  CADB_close();
  return JNI_ERR;
}

extern "C" JNIEXPORT void JNI_OnUnload(JavaVM*, void*) try {
  PKEY_CACHE_close();
  ERR_remove_state();
  CADB_close();
} catch (...) {
  // The JVM has nowhere to take a failure of the unload, and no exception may reach it.
}

}  // namespace tarnwell
