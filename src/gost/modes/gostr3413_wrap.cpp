/*
 * Wraps a key by computing a MAC over it and then encrypting key and MAC together in counter mode;
 * unwrapping decrypts first and then checks the MAC. Two contexts of the same cipher do the work,
 * each under its own key. The init keys both and starts the MAC with the initial value, so the MAC
 * covers that value and then the key. Either operation uses up both contexts when it succeeds, so
 * the next one needs a new init.
 */
#include "gost/modes/gostr3413_wrap.h"

#include <algorithm>

#include "frame/error/codes/gostr3413.h"
#include "frame/error/failure.h"
#include "gost/modes/gostr3413_inner.h"

namespace tarnwell {
namespace {

constexpr int key_size = GOSTR3413_METHOD::key_size;

/// A key followed by its MAC.
using KeyWithMac = SecretArray<key_size + GOSTR3413_METHOD::max_block_size>;

int block_size(const GOSTR3413_WRAP& wrap) { return wrap.ctr->method->block_len; }

// For a block of 8 bytes this is 32 + 8 = 40, and for one of 16 it is 48.
int wrapped_size(const GOSTR3413_WRAP& wrap) { return key_size + block_size(wrap); }

/// Spends the MAC context.
bool compute_mac(GOSTR3413_WRAP& wrap, const uint8_t* key, uint8_t* mac) {
  return GOSTR3413_mac_update(wrap.mac.get(), key, key_size) == key_size &&
         GOSTR3413_mac_final(wrap.mac.get(), mac, nullptr) == block_size(wrap);
}

/// Spends the counter context.
bool apply_gamma(GOSTR3413_WRAP& wrap, const uint8_t* in, uint8_t* out) {
  // The context is stopped whether or not the update took everything, so the same gamma cannot be
  // applied to a second key.
  const int done = wrap.ctr->update(wrap.ctr.get(), in, wrapped_size(wrap), out, nullptr);
  stop_message(*wrap.ctr);
  return done == wrapped_size(wrap);
}

}  // namespace

// The caller owns the result and gives it to `GOSTR3413_WRAP_free`. Until the release, `Owned`
// frees it if an allocation throws.
GOSTR3413_WRAP* GOSTR3413_WRAP_new(const GOSTR3413_METHOD* method) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_WRAP_new};
  if (method == nullptr) return fail(Reason::null_parameter);

  Owned<GOSTR3413_WRAP> wrap{new GOSTR3413_WRAP};
  wrap->ctr.reset(GOSTR3413_new(method));
  wrap->mac.reset(GOSTR3413_new(method));
  return wrap.release();
}

void GOSTR3413_WRAP_free(GOSTR3413_WRAP* wrap) { delete wrap; }

int GOSTR3413_WRAP_init(GOSTR3413_WRAP* wrap, const uint8_t* encryption_key, const uint8_t* mac_key,
                        const uint8_t* iv) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_WRAP_init};
  if (wrap == nullptr) return fail(Reason::null_parameter);
  stop_message(*wrap->mac);  // After a failure, the keys of an earlier init must not serve.
  if (encryption_key == nullptr || mac_key == nullptr || iv == nullptr) return fail(Reason::null_parameter);

  constexpr int encryption = GOSTR3413_METHOD::encryption;
  const int n = block_size(*wrap);
  // The MAC context takes no initial value as a parameter but gets it as the first n / 2 bytes of
  // its message: with n = 16, 8 bytes, to which the key later adds 32.
  if (!GOSTR3413_init(wrap->ctr.get(), encryption_key, iv, encryption, Gostr3413Mode::ctr, 8 * n, 0) ||
      !GOSTR3413_init(wrap->mac.get(), mac_key, nullptr, encryption, Gostr3413Mode::mac, 8 * n, 0) ||
      !GOSTR3413_mac_update(wrap->mac.get(), iv, n / 2)) {
    return fail(Reason::invalid_parameter);
  }
  return 1;
}

int GOSTR3413_WRAP_wrap(GOSTR3413_WRAP* wrap, const uint8_t* key, uint8_t* wrapped) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_WRAP_wrap};
  if (wrap == nullptr || key == nullptr || wrapped == nullptr) return fail(Reason::null_parameter);

  KeyWithMac clear;
  std::copy_n(key, key_size, clear.begin());
  // The MAC goes right behind the key, so one pass of gamma covers both. Nothing is written to
  // `wrapped` if the MAC fails.
  if (!compute_mac(*wrap, clear.data(), &clear[key_size]) || !apply_gamma(*wrap, clear.data(), wrapped)) {
    return fail(Reason::internal_error);
  }
  return wrapped_size(*wrap);
}

int GOSTR3413_WRAP_unwrap(GOSTR3413_WRAP* wrap, const uint8_t* wrapped, uint8_t* key) {
  const Failure fail{Lib::gostr3413, Gostr3413Function::GOSTR3413_WRAP_unwrap};
  if (wrap == nullptr || wrapped == nullptr || key == nullptr) return fail(Reason::null_parameter);

  KeyWithMac clear;
  Secret<GOSTR3413::Block> expected;
  if (!apply_gamma(*wrap, wrapped, clear.data()) || !compute_mac(*wrap, clear.data(), expected.data())) {
    return fail(Reason::internal_error);
  }
  const int n = block_size(*wrap);
  // Only n bytes are compared, since `expected` has room for the widest block. The comparison
  // takes constant time so that its duration does not tell how much of a wrong MAC matched.
  if (!equal_in_constant_time(bytes_at(expected.data(), n), bytes_at(&clear[key_size], n))) {
    return fail(Reason::invalid_mac);
  }
  // The key leaves `clear` only here, after the MAC has matched.
  std::copy_n(clear.begin(), key_size, key);
  return key_size;
}

}  // namespace tarnwell
