// The random-number operations of the TARN interface: the process's generator, which reading a PSE starts.
#include "api/handle.h"
#include "api/tarn.h"
#include "frame/base/lock.h"
#include "frame/error/codes/cadb.h"
#include "keystore/pse/context.h"
#include "keystore/random/pse_rand.h"

namespace tarnwell {

int TARN_RandomGetType() {
  const GlobalLock lock{Lock::rand};
  return static_cast<int>(PSE_get_rand_type());
}

int TARN_RandomInited() {
  const GlobalLock lock{Lock::rand};
  if (PSE_rand_inited() == 0) return 0;
  return static_cast<int>(PSE_get_rand_type());
}

int TARN_RandomInit(PSE_CTX* pse) {
  // Not under Lock::rand, which comes after the context's lock: a read that finds a generator started
  // meanwhile leaves it running.
  if (generator_runs()) return 1;
  return guarded(Failure{Lib::cadb, CadbFunction::PSE_CTX_read}, 0, [&] { return PSE_CTX_read(pse); });
}

int TARN_RandomClose() {
  const Failure fail = tarn_failure(TarnFunction::TARN_RandomClose);
  const GlobalLock lock{Lock::rand};
  if (RAND_get_rand_method() == nullptr) return fail(Reason::illegal_state).with(LastError::illegal_state);
  RAND_cleanup();
  if (RAND_get_rand_method() != nullptr) return fail(Reason::internal_error).with(LastError::internal);
  return 1;
}

int TARN_RandomBytes(uint8_t* buffer, int length) {
  if (buffer == nullptr || length < 0) return fail_with(LastError::bad_argument);
  const GlobalLock lock{Lock::rand};
  return PSE_rand_inited() != 0 && RAND_bytes(buffer, length) == length;
}

}  // namespace tarnwell
