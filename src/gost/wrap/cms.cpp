/*
 * Wraps content keys under a key-encryption key, with the double CBC encryption of RFC 3217 for
 * Triple DES, RC2 and GOST, and with a single encryption for the plain pair. Each public function
 * makes a Call, which takes over the output pointer and capacity, checks the arguments and reports
 * failures. The scheme functions then do the cryptography in a private buffer, and the result
 * reaches the caller only through the last step, deliver. The argument check has to come before
 * the room check, which writes through the length pointer.
 */
#include "gost/wrap/cms.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/random/rand_lib.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"

namespace tarnwell {
namespace {

/// Of a block, an IV and a check value.
constexpr int block_size = 8;
using Block = std::array<uint8_t, block_size>;

/// What wrapping adds: the IV and the check value.
constexpr int overhead = 2 * block_size;

// Three DES keys of 8 bytes each.
constexpr int des_ede3_key_size = 24;
// The key's length is stored in a single byte in front of it.
constexpr int max_rc2_key_size = 255;

/// RFC 3217, section 3.1, step 8.
constexpr Block second_iv = {0x4A, 0xDD, 0xA2, 0x2C, 0x79, 0xE8, 0x21, 0x05};

/// The caller's output area, and the failures of one call. Every failure but those of the plain wrap closes
/// with an entry for the library.
class Call {
 public:
  // Takes the capacity and leaves 0 in its place, so a call that fails early reports no output. A
  // null pointer is kept and refused later by the argument check.
  Call(Pkcs7Function function, uint8_t* out, int* capacity)
      : function_{function},
        out_{out},
        length_{capacity},
        capacity_{capacity == nullptr ? 0 : std::exchange(*capacity, 0)} {}

  Failed fail(Cause cause) const {
    const Failure push{Lib::pkcs7, function_};
    return function_ == Pkcs7Function::CMS_dummy_wrap ? push(cause) : push(cause, Lib::pkcs7);
  }

  bool accepts(std::initializer_list<const void*> arguments, bool is_right_length) const {
    // Null pointers are reported ahead of a wrong length, so callers may pass a length test that
    // came out false merely because a pointer was null.
    if (length_ == nullptr || std::ranges::count(arguments, nullptr) > 0) return fail(Reason::null_parameter);
    if (!is_right_length) return fail(Pkcs7Reason::wrong_input_length);
    return true;
  }

  bool has_room_for(int needed) const {
    // On failure the needed size is stored, so a caller can pass a null output to learn it: 40 for
    // a Triple DES key. On success the length stays 0 until the result is delivered.
    if (out_ != nullptr && needed <= capacity_) return true;
    *length_ = needed;
    return fail(Pkcs7Reason::output_too_small);
  }

  bool deliver(ByteView result) const {
    // The room is checked here even if it was checked before, because unwrapping and the plain
    // pair come to this point without an earlier check.
    if (!has_room_for(static_cast<int>(result.size()))) return false;
    std::ranges::copy(result, out_);
    *length_ = static_cast<int>(result.size());
    return true;
  }

 private:
  Pkcs7Function function_;
  uint8_t* out_;
  int* length_;
  // The room at entry; `*length_` no longer holds it once the constructor has run.
  int capacity_;
};

/// In place, without padding. The cipher's IV is `iv` filled up with zeros.
bool run(const EVP_CIPHER* cipher, CipherDirection direction, const uint8_t* kek, ByteView iv,
         MutableByteView data) {
  EVP_CIPHER_CTX context;
  // The IV goes directly into the context, and init is given null for it. It must not be longer
  // than the context's own array.
  std::ranges::copy(iv, context.iv.begin());
  const auto update = direction == CipherDirection::encrypt ? EVP_CipherUpdate : _EVP_DecryptUpdate;
  const int size = static_cast<int>(data.size());
  int written = 0;
  // There is no final call, so the update has to hand back every byte. Data that is not whole
  // blocks, or a block held back, makes the sizes differ and the run fail.
  return EVP_CipherInit(&context, cipher, kek, nullptr, direction) &&
         update(&context, data.data(), &written, data.data(), size) && written == size;
}

// The key-wrapping cipher, which must have 8-byte blocks to suit the layout, and the digest behind
// the check value.
struct Scheme {
  const EVP_CIPHER* cipher;
  const EVP_MD* digest;
};

Scheme des_ede3_scheme() { return {EVP_des_ede3_cbc(), EVP_sha1()}; }
Scheme rc2_scheme() { return {EVP_rc2_cbc(), EVP_sha1()}; }
Scheme gost_scheme(const EVP_CIPHER* cipher) { return {cipher, EVP_rus_hash()}; }

bool compute_check_value(const Scheme& scheme, ByteView key, MutableByteView value) {
  SecretArray<max_digest_size> hash;
  if (!EVP_Digest(key.data(), key.size(), hash.data(), nullptr, scheme.digest)) return false;
  // The check value is the first 8 bytes of the digest. For RC2 the digest also covers the length
  // byte and the padding.
  std::copy_n(hash.begin(), block_size, value.begin());
  return true;
}

/// RFC 3217, section 3.1, from step 2. A null `iv` is drawn.
bool wrap(const Call& call, const Scheme& scheme, const uint8_t* kek, const uint8_t* iv, ByteView key) {
  // Holds the IV, the key and the check value in that order. A 24-byte key gives 40 bytes: IV at 0
  // to 7, key at 8 to 31, check value at 32 to 39. The two views below share this memory, so
  // encryption works in place.
  SecretBytes work(key.size() + overhead);
  const MutableByteView first_iv = MutableByteView{work}.first(block_size);
  const MutableByteView key_and_check = MutableByteView{work}.subspan(block_size);
  if (iv != nullptr) {
    std::copy_n(iv, block_size, first_iv.begin());
  } else if (RAND_bytes(first_iv.data(), block_size) != block_size) {
    return call.fail(Lib::rand);
  }

  std::ranges::copy(key, key_and_check.begin());
  // The check value is computed from the plain key, so it has to be in place before the encryption
  // overwrites both.
  if (!compute_check_value(scheme, key, key_and_check.last(block_size)) ||
      !run(scheme.cipher, CipherDirection::encrypt, kek, first_iv, key_and_check)) {
    return call.fail(Reason::internal_error);
  }
  // The first IV is still in the clear here. It moves to the end with its bytes reversed, and the
  // second encryption then covers it together with the rest.
  std::ranges::reverse(work);
  if (!run(scheme.cipher, CipherDirection::encrypt, kek, second_iv, work)) {
    return call.fail(Reason::internal_error);
  }
  return call.deliver(work);
}

/// RFC 3217, section 3.2, up to the check value. `wrapped` is longer than the overhead.
std::optional<SecretBytes> unwrap(const Call& call, const Scheme& scheme, const uint8_t* kek,
                                  ByteView wrapped) {
  // A copy, since decryption works in place and the caller's input is const.
  SecretBytes work(wrapped.begin(), wrapped.end());
  if (!run(scheme.cipher, CipherDirection::decrypt, kek, second_iv, work)) {
    return call.fail(Reason::internal_error);
  }
  std::ranges::reverse(work);

  // The second decryption leaves these 8 bytes alone, because it runs only over the part behind
  // them.
  const ByteView first_iv = ByteView{work}.first(block_size);
  const MutableByteView key_and_check = MutableByteView{work}.subspan(block_size);
  const ByteView key = key_and_check.first(wrapped.size() - overhead);
  Secret<Block> expected;
  // `key` is a view into the buffer and holds the plain key only after this decryption, so the
  // check value must be computed second.
  if (!run(scheme.cipher, CipherDirection::decrypt, kek, first_iv, key_and_check) ||
      !compute_check_value(scheme, key, expected)) {
    return call.fail(Reason::internal_error);
  }
  // A wrong key-encryption key or altered input normally ends here, before any byte of the key is
  // handed out.
  if (!equal_in_constant_time(expected, key_and_check.last(block_size))) {
    return call.fail(Pkcs7Reason::integrity_check_failure);
  }
  return SecretBytes(key.begin(), key.end());
}

// Flips the lowest bit when the number of set bits is even: 0x03 becomes 0x02, while 0x01 stays as
// it is.
uint8_t with_odd_parity(uint8_t byte) { return byte ^ (~std::popcount(byte) & 1); }

bool wrap_gost_key(const uint8_t* kek, const uint8_t* iv, const uint8_t* cek, int length, uint8_t* out,
                   int* capacity, const EVP_CIPHER* cipher) {
  const bool is_complete = kek != nullptr && cek != nullptr && out != nullptr && cipher != nullptr;
  // A null argument is turned into a null capacity, which the argument check then reports as a
  // null parameter. In that case the caller's length keeps its value. A null output counts as such
  // an argument here, so it does not serve to ask for the size.
  const Call call{Pkcs7Function::CMS_gost_wrap, out, is_complete ? capacity : nullptr};
  return call.accepts({}, length == goste_key_size) && call.has_room_for(length + overhead) &&
         wrap(call, gost_scheme(cipher), kek, iv, bytes_at(cek, length));
}

bool run_plain(const Call& call, CipherDirection direction, const uint8_t* kek, const uint8_t* in, int length,
               const EVP_CIPHER* cipher) {
  // The pointer is tested before the block size is read. A length of 0 counts as whole blocks;
  // with blocks of 8, a length of 20 is refused.
  const bool is_whole_blocks = cipher != nullptr && length >= 0 && length % cipher->block_size == 0;
  if (!call.accepts({kek, in, cipher}, is_whole_blocks)) return false;

  const ByteView input = bytes_at(in, length);
  SecretBytes work(input.begin(), input.end());
  // The empty IV means a block of zeros.
  if (!run(cipher, direction, kek, {}, work)) return call.fail(Reason::internal_error);
  return call.deliver(work);
}

}  // namespace

int CMS_3des_wrap(const uint8_t* kek, uint8_t* cek, int length, uint8_t* out, int* capacity) {
  const Call call{Pkcs7Function::CMS_3des_wrap, out, capacity};
  if (!call.accepts({kek, cek}, length == des_ede3_key_size) || !call.has_room_for(length + overhead)) {
    return 0;
  }

  const MutableByteView key = mutable_bytes_at(cek, length);
  // Sets the parity in the caller's own buffer, which is why `cek` is not const. This comes after
  // the checks, so a call that only asks for the size changes nothing.
  std::ranges::transform(key, key.begin(), with_odd_parity);
  return wrap(call, des_ede3_scheme(), kek, nullptr, key);
}

int CMS_3des_unwrap(const uint8_t* kek, const uint8_t* wrapped, int length, uint8_t* out, int* capacity) {
  const Call call{Pkcs7Function::CMS_3des_unwrap, out, capacity};
  if (!call.accepts({kek, wrapped}, length == des_ede3_key_size + overhead)) return 0;

  const auto key = unwrap(call, des_ede3_scheme(), kek, bytes_at(wrapped, length));
  if (!key) return 0;
  // Compares each byte with its odd-parity form; they are all equal only when every byte has odd
  // parity already.
  if (!std::ranges::equal(*key, *key, {}, with_odd_parity)) return call.fail(Pkcs7Reason::bad_des_parity);
  return call.deliver(*key);
}

int CMS_rc2_wrap(const uint8_t* kek, const uint8_t* cek, int length, uint8_t* out, int* capacity) {
  const Call call{Pkcs7Function::CMS_rc2_wrap, out, capacity};
  if (!call.accepts({kek, cek}, length >= 1 && length <= max_rc2_key_size)) return 0;
  // Fills the length byte and the key up to whole blocks: 16 bytes of key need 7 more, making 24,
  // and 7 bytes need none.
  const int padding = block_size - 1 - length % block_size;
  if (!call.has_room_for(1 + length + padding + overhead)) return 0;

  // RFC 3217, section 4.1: the length byte, the key, and random bytes up to whole blocks.
  SecretBytes padded(1 + length + padding);
  padded.front() = length;
  std::copy_n(cek, length, padded.begin() + 1);
  // The test for 0 comes first because the index would otherwise lie one past the end of the
  // buffer.
  if (padding > 0 && RAND_bytes(&padded[1 + length], padding) != padding) return call.fail(Lib::rand);
  return wrap(call, rc2_scheme(), kek, nullptr, padded);
}

int CMS_rc2_unwrap(const uint8_t* kek, const uint8_t* wrapped, int length, uint8_t* out, int* capacity) {
  const Call call{Pkcs7Function::CMS_rc2_unwrap, out, capacity};
  // More than the overhead and in whole blocks means at least 8 bytes after unwrapping, so the
  // length byte read below exists.
  if (!call.accepts({kek, wrapped}, length > overhead && length % block_size == 0)) return 0;

  const auto padded = unwrap(call, rc2_scheme(), kek, bytes_at(wrapped, length));
  if (!padded) return 0;
  const int key_length = padded->front();
  const int padding = length - overhead - 1 - key_length;
  // For 40 wrapped bytes, a length byte of 16 leaves 7 bytes of padding and is accepted, 8 leaves
  // 15 and is refused, and 200 gives a negative number. Zero needs its own test: with 24 wrapped
  // bytes it would leave 7 and pass.
  if (key_length == 0 || padding < 0 || padding >= block_size) return call.fail(Pkcs7Reason::bad_length_byte);
  return call.deliver(ByteView{*padded}.subspan(1, key_length));
}

int CMS_gost_wrap(const uint8_t* kek, const uint8_t* cek, int length, uint8_t* out, int* capacity,
                  const EVP_CIPHER* cipher) {
  return wrap_gost_key(kek, nullptr, cek, length, out, capacity, cipher);
}

int _CMS_gost_wrap(const uint8_t* kek, const uint8_t* iv, const uint8_t* cek, int length, uint8_t* out,
                   int* capacity, const EVP_CIPHER* cipher) {
  // Further down a null IV means that one is drawn, so it has to be refused here for a caller who
  // asked for a fixed one. The length is left as it was.
  if (iv == nullptr) return Call{Pkcs7Function::CMS_gost_wrap, out, nullptr}.fail(Reason::null_parameter);
  return wrap_gost_key(kek, iv, cek, length, out, capacity, cipher);
}

int CMS_gost_unwrap(const uint8_t* kek, const uint8_t* wrapped, int length, uint8_t* out, int* capacity,
                    const EVP_CIPHER* cipher) {
  const Call call{Pkcs7Function::CMS_gost_unwrap, out, capacity};
  // A 32-byte key and the overhead make exactly 48 bytes.
  if (!call.accepts({kek, wrapped, cipher}, length == goste_key_size + overhead)) return 0;

  const auto key = unwrap(call, gost_scheme(cipher), kek, bytes_at(wrapped, length));
  return key && call.deliver(*key);
}

int CMS_dummy_wrap(const uint8_t* kek, const uint8_t* in, int length, uint8_t* out, int* capacity,
                   const EVP_CIPHER* cipher) {
  const Call call{Pkcs7Function::CMS_dummy_wrap, out, capacity};
  // A null output is refused before the other arguments are looked at, and the length is left at
  // 0. The plain unwrap has no such test: given valid arguments, it decrypts first and then stores
  // the needed size.
  if (out == nullptr) return call.fail(Pkcs7Reason::output_too_small);
  return run_plain(call, CipherDirection::encrypt, kek, in, length, cipher);
}

int CMS_dummy_unwrap(const uint8_t* kek, const uint8_t* in, int length, uint8_t* out, int* capacity,
                     const EVP_CIPHER* cipher) {
  return run_plain({Pkcs7Function::CMS_dummy_unwrap, out, capacity}, CipherDirection::decrypt, kek, in,
                   length, cipher);
}

}  // namespace tarnwell
