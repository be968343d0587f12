/*
 * Wraps libcrypto's ciphers in records. A record's init fetches the algorithm by its short name
 * and lets start put a keyed libcrypto context into the state, through which do_cipher then runs
 * the data. The RC2 records in CBC mode also write and read their ASN.1 parameters, and reading
 * may switch the context to another record. The accessors point into the array that
 * standard_ciphers returns, so a record can be recognised by its address.
 */
#include "gost/evp/standard_ciphers.h"

#include <algorithm>

#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "ossl/algorithms.h"

namespace tarnwell {
namespace {

using LibcryptoCipher = Owned<::EVP_CIPHER_CTX>;

// The key comes without a length. libcrypto reads as many bytes as its algorithm takes, so the
// record's key size must agree with that.
bool start(EVP_CIPHER_CTX& context, const ::EVP_CIPHER* algorithm, const uint8_t* key) {
  const Failure fail{Lib::evp, EvpFunction::EVP_CipherInit};
  if (algorithm == nullptr) return fail(Reason::unknown_algorithm).with(LastError::unsupported);

  const LibcryptoErrorScope scope;
  const LibcryptoCipher& cipher = context.state.emplace<LibcryptoCipher>(allocated(::EVP_CIPHER_CTX_new()));
  const int encrypts = context.direction != CipherDirection::decrypt;
  // Padding is off because do_cipher wants as many bytes out as went in; with padding, decryption
  // would hold back the last block.
  return ::EVP_CipherInit_ex2(cipher.get(), algorithm, key, context.iv.data(), encrypts, nullptr) &&
         ::EVP_CIPHER_CTX_set_padding(cipher.get(), 0);
}

template <Nid nid>
bool init(EVP_CIPHER_CTX& context, const uint8_t* key) {
  // Fetched once for each Nid, on first use. A null result is kept too, so a provider that is
  // loaded later goes unnoticed.
  static const ::EVP_CIPHER* const algorithm = fetch_cipher(OBJ_nid2sn(nid));
  return start(context, algorithm, key);
}

bool do_cipher(EVP_CIPHER_CTX& context, uint8_t* output, ByteView input) {
  const LibcryptoErrorScope scope;
  int length = 0;
  // A block mode needs whole blocks: 20 bytes given to DES in CBC yield only 16, and the call
  // fails.
  return ::EVP_CipherUpdate(std::get<LibcryptoCipher>(context.state).get(), output, &length, input.data(),
                            input.size()) &&
         length == std::ssize(input);
}

// RFC 3370: RC2CBCParameter ::= SEQUENCE { rc2ParameterVersion INTEGER, iv OCTET STRING }

struct Rc2Version {
  long number;  ///< Stands for the effective key bits (RFC 2268, section 6).
  const EVP_CIPHER* (*cipher)();
};

constexpr Rc2Version rc2_versions[] = {{160, EVP_rc2_40_cbc}, {120, EVP_rc2_64_cbc}, {58, EVP_rc2_cbc}};

// The search needs no test for the end, as the records that carry rc2_parameters all have a row in
// rc2_versions. Another record with these slots needs a row there first.
bool set_rc2_parameters(const EVP_CIPHER_CTX& context, ASN1_TYPE* parameters) {
  const auto* version =
      std::ranges::find(rc2_versions, context.cipher, [](Rc2Version v) { return v.cipher(); });
  auto iv = context.iv;  // A copy, for libcrypto asks for bytes that it may write.
  return ::ASN1_TYPE_set_int_octetstring(parameters, version->number, iv.data(), context.cipher->iv_len);
}

// This has to come before the key, since start reads the IV and the number decides the key size:
// an rc2_cbc context that reads 160 goes on as rc2_40_cbc, with a key of 5 bytes instead of 16.
bool get_rc2_parameters(EVP_CIPHER_CTX& context, const ASN1_TYPE* parameters) {
  const int iv_length = context.cipher->iv_len;
  long number = 0;
  // libcrypto copies at most `iv_length` bytes but returns the full length of the octet string, so
  // a longer IV is refused, not cut.
  if (::ASN1_TYPE_get_int_octetstring(parameters, &number, context.iv.data(), iv_length) != iv_length)
    return false;

  const auto* version = std::ranges::find(rc2_versions, number, &Rc2Version::number);
  if (version == std::end(rc2_versions)) return false;
  context.cipher = version->cipher();
  return true;
}

constexpr CipherParameterSlots rc2_parameters{set_rc2_parameters, get_rc2_parameters};

// A cipher without an IV, such as RC4 or one in ECB mode, gets empty parameter slots.
template <Nid nid>
constexpr EVP_CIPHER record(int block_size, int key_len, int iv_len,
                            CipherParameterSlots parameters = iv_as_octet_string) {
  return {nid,
          block_size,
          key_len,
          iv_len,
          {init<nid>, do_cipher},
          iv_len > 0 ? parameters : CipherParameterSlots{}};
}

// The sizes are those of the block, the key and the IV.
constexpr EVP_CIPHER records[] = {
    record<Nid::des_ecb>(8, 8, 0),
    record<Nid::des_cbc>(8, 8, 8),
    record<Nid::des_cfb>(1, 8, 8),
    record<Nid::des_ofb>(1, 8, 8),
    record<Nid::des_ede>(8, 16, 0),
    record<Nid::des_ede_cbc>(8, 16, 8),
    record<Nid::des_ede_cfb>(1, 16, 8),
    record<Nid::des_ede_ofb>(1, 16, 8),
    record<Nid::des_ede3>(8, 24, 0),
    record<Nid::des_ede3_cbc>(8, 24, 8),
    record<Nid::des_ede3_cfb>(1, 24, 8),
    record<Nid::des_ede3_ofb>(1, 24, 8),
    record<Nid::desx_cbc>(8, 24, 8),
    record<Nid::rc2_ecb>(8, 16, 0),
    record<Nid::rc2_cbc>(8, 16, 8, rc2_parameters),
    record<Nid::rc2_40_cbc>(8, 5, 8, rc2_parameters),
    record<Nid::rc2_64_cbc>(8, 8, 8, rc2_parameters),
    record<Nid::rc2_cfb>(1, 16, 8),
    record<Nid::rc2_ofb>(1, 16, 8),
    record<Nid::rc4>(1, 16, 0),
    record<Nid::rc4_40>(1, 5, 0),
    record<Nid::blowfish_ecb>(8, 16, 0),
    record<Nid::blowfish_cbc>(8, 16, 8),
    record<Nid::blowfish_cfb>(1, 16, 8),
    record<Nid::blowfish_ofb>(1, 16, 8),
    record<Nid::cast5_ecb>(8, 16, 0),
    record<Nid::cast5_cbc>(8, 16, 8),
    record<Nid::cast5_cfb>(1, 16, 8),
    record<Nid::cast5_ofb>(1, 16, 8),
    record<Nid::aes_128_cbc>(16, 16, 16),
    record<Nid::aes_256_cbc>(16, 32, 16),
};

// Evaluated at compile time. The Nid must have a row in `records`.
consteval const EVP_CIPHER* record_of(Nid nid) { return std::ranges::find(records, nid, &EVP_CIPHER::nid); }

}  // namespace

std::span<const EVP_CIPHER> standard_ciphers() { return records; }

const EVP_CIPHER* EVP_des_cbc() { return record_of(Nid::des_cbc); }
const EVP_CIPHER* EVP_des_ede_cbc() { return record_of(Nid::des_ede_cbc); }
const EVP_CIPHER* EVP_des_ede3_cbc() { return record_of(Nid::des_ede3_cbc); }
const EVP_CIPHER* EVP_rc2_cbc() { return record_of(Nid::rc2_cbc); }
const EVP_CIPHER* EVP_rc2_40_cbc() { return record_of(Nid::rc2_40_cbc); }
const EVP_CIPHER* EVP_rc2_64_cbc() { return record_of(Nid::rc2_64_cbc); }
const EVP_CIPHER* EVP_rc4() { return record_of(Nid::rc4); }
const EVP_CIPHER* EVP_rc4_40() { return record_of(Nid::rc4_40); }

}  // namespace tarnwell
