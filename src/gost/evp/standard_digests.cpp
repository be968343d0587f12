/*
 * Wraps libcrypto's hashes in records that also hold their signature slots. A record's init puts a
 * new LibcryptoDigest into the state; update and final work on it, and fail if the state holds
 * anything else. The RSA records come from one template, while the DSA record is written out.
 */
#include "gost/evp/standard_digests.h"

#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/key/standard_signatures.h"
#include "ossl/algorithms.h"

namespace tarnwell {
namespace {

bool start(DigestState& state, const ::EVP_MD* algorithm) {
  const Failure fail{Lib::evp, EvpFunction::EVP_DigestInit};
  if (algorithm == nullptr) return fail(Reason::unknown_algorithm).with(LastError::unsupported);

  const LibcryptoErrorScope scope;
  // The emplace drops whatever the state held, so an init may also come in the middle of a
  // message.
  return ::EVP_DigestInit_ex2(state.emplace<LibcryptoDigest>().context.get(), algorithm, nullptr);
}

template <Nid hash>
bool init(DigestState& state) {
  // The result of the first fetch, null included, is kept for the life of the process.
  static const ::EVP_MD* const algorithm = fetch_digest(OBJ_nid2sn(hash));
  return start(state, algorithm);
}

bool update(DigestState& state, ByteView data) {
  const LibcryptoDigest* hash = std::get_if<LibcryptoDigest>(&state);
  const LibcryptoErrorScope scope;
  return hash != nullptr && ::EVP_DigestUpdate(hash->context.get(), data.data(), data.size());
}

bool final(DigestState& state, MutableByteView digest) {
  const LibcryptoDigest* hash = std::get_if<LibcryptoDigest>(&state);
  const LibcryptoErrorScope scope;
  // libcrypto writes its whole digest without knowing the size of the span, so a span of another
  // size is refused before anything is written.
  return hash != nullptr && EVP_MD_CTX_get_size(hash->context.get()) == std::ssize(digest) &&
         ::EVP_DigestFinal_ex(hash->context.get(), digest.data(), nullptr);
}

// The block size is also the length to which HMAC pads its key: 128 bytes for SHA-384 and SHA-512,
// 64 for the others.
template <Nid hash, Nid signature, int size, int block_size>
constexpr EVP_MD with_rsa{hash,
                          signature,
                          size,
                          block_size,
                          {init<hash>, update, final},
                          {Nid::rsa_encryption, Nid::rsa},
                          {sign_with_rsa, verify_with_rsa}};

// The type names a key algorithm, not a hash, so init is given Nid::sha1 separately; in the RSA
// records one Nid serves for both.
constexpr EVP_MD sha1_with_dsa{Nid::dsa,
                               Nid::dsa_with_sha1,
                               20,
                               64,
                               {init<Nid::sha1>, update, final},
                               {Nid::dsa, Nid::dsa_with_sha, Nid::dsa_with_sha1, Nid::dsa_with_sha1_old},
                               {sign_with_dsa, verify_with_dsa}};

}  // namespace

const EVP_MD* EVP_md5() { return &with_rsa<Nid::md5, Nid::md5_with_rsa, 16, 64>; }
const EVP_MD* EVP_sha1() { return &with_rsa<Nid::sha1, Nid::sha1_with_rsa, 20, 64>; }
const EVP_MD* EVP_sha224() { return &with_rsa<Nid::sha224, Nid::sha224_with_rsa, 28, 64>; }
const EVP_MD* EVP_sha256() { return &with_rsa<Nid::sha256, Nid::sha256_with_rsa, 32, 64>; }
const EVP_MD* EVP_sha384() { return &with_rsa<Nid::sha384, Nid::sha384_with_rsa, 48, 128>; }
const EVP_MD* EVP_sha512() { return &with_rsa<Nid::sha512, Nid::sha512_with_rsa, 64, 128>; }
const EVP_MD* EVP_ripemd160() { return &with_rsa<Nid::ripemd160, Nid::ripemd160_with_rsa, 20, 64>; }
const EVP_MD* EVP_dss1() { return &sha1_with_dsa; }

}  // namespace tarnwell
