// The 48 global locks and the lock inside each context object. All are recursive and exclusive.
//
// Order: an object's lock, then `evp_pkey`, `r3410` or `ecgost`, `rand`, `pse`, `check`, then `rus` or
// `mask`.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace tarnwell {

// clang-format off
#define TARNWELL_LOCKS(X)                                                                                \
  X(invalid, "<<ERROR>>") X(err, "err") X(err_hash, "err_hash") X(x509, "x509")                          \
  X(x509_info, "x509_info") X(x509_pkey, "x509_pkey") X(x509_crl, "x509_crl") X(x509_req, "x509_req")    \
  X(dsa, "dsa") X(rsa, "rsa") X(evp_pkey, "evp_pkey") X(x509_store, "x509_store")                        \
  X(ssl_ctx, "ssl_ctx") X(ssl_cert, "ssl_cert") X(ssl_session, "ssl_session")                            \
  X(ssl_sess_cert, "ssl_sess_cert") X(ssl, "ssl") X(rand, "rand") X(debug_malloc, "debug_malloc")        \
  X(bio, "BIO") X(gethostbyname, "gethostbyname") X(getservbyname, "getservbyname")                      \
  X(readdir, "readdir") X(rsa_blinding, "RSA_blinding") X(r3410, "r3410") X(pse, "pse") X(mask, "mask")  \
  X(ecgost, "ecgost") X(cms, "cms") X(rus, "rus") X(asn1, "asn1") X(etoken, "eToken")                    \
  X(pse_cache, "pse_cache") X(check, "check") X(tsp, "tsp") X(rutoken, "ruToken") X(pkcs11, "PKCS11")    \
  X(ikey, "iKey") X(gost_ecb_check, "GOST_ECB_CHECK") X(gost_cbc_check, "GOST_CBC_CHECK")                \
  X(gost_cfb_check, "GOST_CFB_CHECK") X(gost_cnt_check, "GOST_CNT_CHECK")                                \
  X(gost_mac_check, "GOST_MAC_CHECK") X(gosth_check, "GOSTH_CHECK")                                      \
  X(ecgost_sign_check, "ECGOST_SIGN_CHECK") X(ecgost_verify_check, "ECGOST_VERIFY_CHECK")                \
  X(ecdh_check, "ECDH_CHECK") X(kuznyechik, "kuznyechik")
// clang-format on

/// A global lock, numbered from 0 in the order above.
enum class Lock : int {
#define X(id, name) id,
  TARNWELL_LOCKS(X)
#undef X
};

/// Only bit 0 counts: there are no shared locks.
enum class LockMode : int { lock = 9, unlock = 10 };

int CRYPTO_num_locks();

/// "ERROR" for a number outside the table.
const char* CRYPTO_get_lock_name(Lock lock);

unsigned long CRYPTO_thread_id();

/// Takes or releases a global lock through the locking callback; does nothing while none is installed.
void CRYPTO_lock(LockMode mode, Lock lock);

/// Adds `amount` to `*counter` under the lock and returns the sum.
int32_t CRYPTO_add_lock(int32_t* counter, int amount, Lock lock);

/// The locking callback. It ignores a number outside the table.
void unix_locking_callback(LockMode mode, Lock lock);

/// Install and remove the locking callback; the library's start and stop call them.
void thread_setup();
void thread_cleanup();

/// Holds a global lock for a scope.
class GlobalLock {
 public:
  explicit GlobalLock(Lock lock) noexcept;
  ~GlobalLock();
  GlobalLock(const GlobalLock&) = delete;
  GlobalLock& operator=(const GlobalLock&) = delete;

 private:
  Lock lock_;
  bool taken_;  // A start or stop meanwhile must not unbalance the mutex.
};

/// The lock inside a context object. Its operations hold it with `std::scoped_lock`, and may call one
/// another meanwhile.
class CRYPTO_LOCK_DATA {
 public:
  CRYPTO_LOCK_DATA() noexcept;
  ~CRYPTO_LOCK_DATA();
  CRYPTO_LOCK_DATA(const CRYPTO_LOCK_DATA&) = delete;
  CRYPTO_LOCK_DATA& operator=(const CRYPTO_LOCK_DATA&) = delete;

  void lock() noexcept;
  void unlock() noexcept;

  pthread_mutex_t mutex;
};

/// Each gives 1 when the POSIX call succeeds, else 0. The lock's constructor and destructor call the
/// first and the last.
int CRYPTO_lock_data_init(CRYPTO_LOCK_DATA* lock);
int CRYPTO_lock_data(CRYPTO_LOCK_DATA* lock);
int CRYPTO_unlock_data(CRYPTO_LOCK_DATA* lock);
int CRYPTO_lock_data_destroy(CRYPTO_LOCK_DATA* lock);

}  // namespace tarnwell
