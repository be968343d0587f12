/*
 * Computes GOST R 34.11-94 and Streebog hashes behind one set of entry points. TARN_DigestNew
 * looks up a row of `kinds`, which gives the object its method record and S-box; Init, Update and
 * Final then run through that record's function pointers, and the hash state lives in the object's
 * variant `context`. Init has to come first: an update with data, or a final, fails when the
 * context of its type is missing. Final drops the context whether it succeeds or not, and another
 * Init starts the next message on the same object.
 */
#include "api/digest.h"

#include <algorithm>
#include <climits>

#include "api/handle.h"
#include "frame/base/memory.h"
#include "gost/cipher/sbox.h"

namespace tarnwell {
namespace {

constexpr int gosth_block_length = gosth_size;
constexpr int stribog_block_length = STRIBOG::block_size;
constexpr int stribog_256_length = 32;
constexpr int stribog_512_length = 64;
constexpr int no_sbox = 0;  // Streebog has none.

// Replacing the alternative destroys the context held and leaves nothing for `std::get_if` to
// find, so later steps fail until Init.
void drop_context(TARN_DIGEST& digest) { digest.context.emplace<std::monostate>(); }

// GOST R 34.11-94 (RFC 5831), from a zero start vector.

const uint8_t* sbox_of(const TARN_DIGEST& digest) { return GOSTH_nid2sbox(static_cast<SboxId>(digest.sbox)); }

bool gosth_init(TARN_DIGEST& digest) {
  // The S-box is read only when a hash starts, so a change made by TARN_DigestCtrl counts from the
  // next Init, not for the message in progress.
  return GOSTH_init(&digest.context.emplace<GOSTH>(), nullptr, sbox_of(digest)) != 0;
}

bool cp_gosth_init(TARN_DIGEST& digest) {
  // The context type is the same as in `gosth_init`, which is why both records can share
  // `gosth_update`.
  return CP_GOSTH_init(&digest.context.emplace<GOSTH>(), nullptr, sbox_of(digest)) != 0;
}

bool gosth_update(TARN_DIGEST& digest, ByteView data) {
  // Null when no GOSTH is held, as before Init or after Final; the test below turns that into
  // false.
  GOSTH* context = std::get_if<GOSTH>(&digest.context);
  const auto length = static_cast<int>(data.size());  // The interface hands over an int.
  return context != nullptr && GOSTH_update(context, data.data(), length) == length;
}

/// GOSTH_final writes the most significant byte first.
bool gosth_final(TARN_DIGEST& digest, uint8_t* output) {
  GOSTH* context = std::get_if<GOSTH>(&digest.context);
  return context != nullptr && GOSTH_final(context, output) == gosth_size;
}

bool gosth_final_invert(TARN_DIGEST& digest, uint8_t* output) {
  if (!gosth_final(digest, output)) return false;
  // Reverses in place, and only a finished digest: of 32 bytes, the first and the last change
  // places.
  TARNLIB_invert(output, gosth_size);
  return true;
}

// Streebog (RFC 6986)

template <int bits>
bool stribog_init(TARN_DIGEST& digest) {
  // The `init` pointer takes no size, so the size is a template argument: 8 * 32 gives 256 bits
  // for one record, 8 * 64 gives 512 for the other.
  return STRIBOG_Init(&digest.context.emplace<Secret<STRIBOG>>(), bits) != 0;
}

bool stribog_update(TARN_DIGEST& digest, ByteView data) {
  STRIBOG* context = std::get_if<Secret<STRIBOG>>(&digest.context);
  return context != nullptr && STRIBOG_Update(context, data.data(), data.size()) != 0;
}

/// STRIBOG_Final writes the least significant byte first, as RFC 6986's byte strings read.
bool stribog_final(TARN_DIGEST& digest, uint8_t* output) {
  STRIBOG* context = std::get_if<Secret<STRIBOG>>(&digest.context);
  int length = 0;
  // The length reported must match the record's, 32 or 64, so a context started for the other size
  // does not pass as finished.
  return context != nullptr && STRIBOG_Final(context, output, &length) != 0 &&
         length == digest.method->digest_length;
}

constexpr TARN_DIGEST_METHOD gostr3411_94{TARN_DIGEST_GOSTR3411_94_CRYPTOPRO,
                                          gosth_block_length,
                                          gosth_size,
                                          gosth_init,
                                          gosth_update,
                                          gosth_final,
                                          drop_context};
constexpr TARN_DIGEST_METHOD gostr3411_94_invert{TARN_DIGEST_GOSTR3411_94_CRYPTOPRO,
                                                 gosth_block_length,
                                                 gosth_size,
                                                 cp_gosth_init,
                                                 gosth_update,
                                                 gosth_final_invert,
                                                 drop_context};
constexpr TARN_DIGEST_METHOD stribog_256{TARN_DIGEST_STREEBOG_256,
                                         stribog_block_length,
                                         stribog_256_length,
                                         stribog_init<CHAR_BIT * stribog_256_length>,
                                         stribog_update,
                                         stribog_final,
                                         drop_context};
constexpr TARN_DIGEST_METHOD stribog_512{TARN_DIGEST_STREEBOG_512,
                                         stribog_block_length,
                                         stribog_512_length,
                                         stribog_init<CHAR_BIT * stribog_512_length>,
                                         stribog_update,
                                         stribog_final,
                                         drop_context};

struct Kind {
  int algorithm;
  const TARN_DIGEST_METHOD* method;
  // The S-box an object starts with; TARN_DigestCtrl may change it.
  int sbox;
};

// The default and test ids share one record and differ only in their S-box, so
// `TARN_DIGEST::algorithm`, not the record's `algorithm`, tells which id an object was made with.
constexpr Kind kinds[] = {
    {TARN_DIGEST_GOSTR3411_94_CRYPTOPRO, &gostr3411_94_invert, TARN_HASH_SBOX_CRYPTOPRO},
    {TARN_DIGEST_GOSTR3411_94, &gostr3411_94, TARN_HASH_SBOX_DEFAULT},
    {TARN_DIGEST_GOSTR3411_94_TEST, &gostr3411_94, TARN_HASH_SBOX_TEST},
    {TARN_DIGEST_STREEBOG_256, &stribog_256, no_sbox},
    {TARN_DIGEST_STREEBOG_512, &stribog_512, no_sbox},
};

}  // namespace

// The records are static constants: the pointers stay valid for the whole run and are not to be
// freed.
const TARN_DIGEST_METHOD* TARN_gostr3411_94() { return &gostr3411_94; }
const TARN_DIGEST_METHOD* TARN_gostr3411_94_invert() { return &gostr3411_94_invert; }
const TARN_DIGEST_METHOD* TARN_stribog_256() { return &stribog_256; }
const TARN_DIGEST_METHOD* TARN_stribog_512() { return &stribog_512; }

TARN_DIGEST* TARN_DigestNew(int algorithm) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestNew);
  const Kind* kind = std::ranges::find(kinds, algorithm, &Kind::algorithm);
  if (kind == std::ranges::end(kinds)) return fail(Reason::unknown_algorithm).with(LastError::unsupported);

  return guarded(fail, static_cast<TARN_DIGEST*>(nullptr), [&] {
    // No context is set here, so the object needs Init before it takes data.
    return new TARN_DIGEST{.algorithm = algorithm, .method = kind->method, .sbox = kind->sbox};
  });
}

int TARN_DigestInit(TARN_DIGEST* digest) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestInit);
  if (!is_handle(digest, TypeTag::digest, fail)) return 0;
  // Dropping the old context lets Init restart a message halfway through. The S-box and the
  // reversal flag stay as they were set.
  digest->method->cleanup(*digest);
  if (!digest->method->init(*digest)) {
    // `init` puts a context in place before its result is known; left there after a failure, it
    // would let Update go on with it.
    digest->method->cleanup(*digest);
    return fail(Reason::internal_error);
  }
  return 1;
}

int TARN_DigestReset(TARN_DIGEST* digest) { return TARN_DigestInit(digest); }

int TARN_DigestCtrl(TARN_DIGEST* digest, int code, int value) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestCtrl);
  if (!is_handle(digest, TypeTag::digest, fail)) return -1;
  switch (code) {
    case TARN_DIGEST_SET_SBOX:
      // Accepts the whole range from the default to the test id. A Streebog object stores the
      // value too, but its `init` does not read it.
      if (value < TARN_HASH_SBOX_DEFAULT || value > TARN_HASH_SBOX_TEST) break;
      digest->sbox = value;
      return value;
    case TARN_DIGEST_GET_SBOX: return digest->sbox;
    // Gives the new state: 1 after the first call, 0 after the second. On a record whose `final`
    // already inverts, the two reversals cancel out.
    case TARN_DIGEST_TOGGLE_REVERSAL: digest->reversal ^= 1; return digest->reversal;
    default: break;
  }
  // Failure is -1 because 0 is a proper answer here, such as a reversal just switched off.
  return fail(Reason::invalid_parameter).with(LastError::bad_argument).returning(-1);
}

int TARN_DigestUpdate(TARN_DIGEST* digest, const void* data, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestUpdate);
  if (!is_handle(digest, TypeTag::digest, fail)) return 0;
  if (data == nullptr) return fail(Reason::invalid_parameter);
  if (length < 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  // Keeps empty data away from `update`. It also means that an empty update succeeds without Init,
  // though `data` must still not be null.
  if (length == 0) return 1;
  if (!digest->method->update(*digest, bytes_at(data, length))) return fail(Reason::internal_error);
  return 1;
}

int TARN_DigestFinal(TARN_DIGEST* digest, uint8_t* output, int* length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestFinal);
  if (!is_handle(digest, TypeTag::digest, fail)) return 0;
  // The caller provides `digest_length` bytes at `output`; `*length` is written on success only,
  // and its old value is not read.
  if (output == nullptr || length == nullptr) return fail(Reason::invalid_parameter);

  const TARN_DIGEST_METHOD& method = *digest->method;
  // The result is kept while the context is dropped, so a failed Final ends the message as well.
  const bool finished = method.final(*digest, output);
  method.cleanup(*digest);  // A finished hash takes nothing more until Init.
  if (!finished) return fail(Reason::internal_error);
  if ((digest->reversal & 1) != 0) TARNLIB_invert(output, method.digest_length);
  *length = method.digest_length;
  return 1;
}

int TARN_DigestGetBlockLength(const TARN_DIGEST* digest) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestGetBlockLength);
  if (!is_handle(digest, TypeTag::digest, fail)) return -1;
  return digest->method->block_length;
}

int TARN_DigestGetDigestLength(const TARN_DIGEST* digest) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestGetDigestLength);
  if (!is_handle(digest, TypeTag::digest, fail)) return -1;
  return digest->method->digest_length;
}

TARN_DIGEST* TARN_DigestClone(const TARN_DIGEST* digest) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestClone);
  if (!is_handle(digest, TypeTag::digest, fail)) return nullptr;
  // Only a started, unfinished hash can be cloned. The clone takes over the S-box and the reversal
  // flag along with the state.
  if (std::holds_alternative<std::monostate>(digest->context)) return fail(Reason::internal_error);
  // The contexts are plain records: a copy goes on from the same state, on its own.
  return guarded(fail, static_cast<TARN_DIGEST*>(nullptr), [&] { return new TARN_DIGEST{*digest}; });
}

int TARN_DigestFree(TARN_DIGEST* digest) {
  const Failure fail = tarn_failure(TarnFunction::TARN_DigestFree);
  if (!is_handle(digest, TypeTag::digest, fail)) return 0;
  digest->method->cleanup(*digest);  // The contexts wipe themselves.
  delete digest;
  return 1;
}

}  // namespace tarnwell
