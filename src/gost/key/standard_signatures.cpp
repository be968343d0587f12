/*
 * Signs and verifies a finished hash with RSA or DSA through libcrypto. RSA works on a DigestInfo
 * that names the hash, DSA on the bare hash. A signature that libcrypto processes but that does
 * not fit is marked `LastError::signature_mismatch`, which sets it apart from other failures.
 */
#include "gost/key/standard_signatures.h"

#include <algorithm>

#include "frame/asn1/values.h"
#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

constexpr Failure fail_signing{Lib::evp, EvpFunction::EVP_SignFinal};
constexpr Failure fail_verifying{Lib::evp, EvpFunction::EVP_VerifyFinal};

// RFC 8017, 9.2: DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }
Der digest_info(Nid type, ByteView hash) {
  // The NULL parameters are always written, and verifying compares these bytes exactly, so a
  // signature whose DigestInfo omits them is refused. A 20-byte SHA-1 hash gives 35 bytes.
  return der_sequence({der_sequence({der_oid(type), der_null()}), der_element(tag::octet_string, hash)});
}

}  // namespace

bool sign_with_rsa(Nid type, ByteView hash, uint8_t* signature, int* length, const EVP_PKEY& record) {
  if (!has_private_value(&record)) return fail_signing(Reason::internal_error);
  const Der info = digest_info(type, hash);

  const LibcryptoErrorScope scope;
  const int size =
      ::RSA_private_encrypt(info.size(), info.data(), signature, key_in<RSA>(&record), RSA_PKCS1_PADDING);
  // The caller's length is written only past this point, so a failure leaves it alone.
  if (size <= 0) return fail_signing(Lib::rsa);
  *length = size;
  return true;
}

bool verify_with_rsa(Nid type, ByteView hash, ByteView signature, const EVP_PKEY& record) {
  // An RSA signature is as long as the modulus, 256 bytes for 2048 bits, so one with its leading
  // zeros cut is refused. This failure is not marked as a mismatch.
  if (signature.empty() || std::ssize(signature) != EVP_PKEY_size(&record)) return fail_verifying(Lib::rsa);

  const LibcryptoErrorScope scope;
  // The padding is stripped, so what is recovered always fits in the signature's own length.
  Bytes info(signature.size());
  const int size = ::RSA_public_decrypt(signature.size(), signature.data(), info.data(), key_in<RSA>(&record),
                                        RSA_PKCS1_PADDING);
  // Compared whole and never parsed: a lenient parser leaves room for forgery under a small exponent.
  if (size <= 0 || !std::ranges::equal(bytes_at(info.data(), size), digest_info(type, hash))) {
    return fail_verifying(Lib::rsa).with(LastError::signature_mismatch);
  }
  return true;
}

bool sign_with_dsa(Nid, ByteView hash, uint8_t* signature, int* length, const EVP_PKEY& record) {
  if (!has_private_value(&record)) return fail_signing(Reason::internal_error);

  const LibcryptoErrorScope scope;
  // `DSA_sign` stores an unsigned length, hence the separate variable.
  unsigned size = 0;
  if (::DSA_sign(0, hash.data(), hash.size(), signature, &size, key_in<DSA>(&record)) != 1) {
    return fail_signing(Lib::dsa);
  }
  *length = size;
  return true;
}

bool verify_with_dsa(Nid, ByteView hash, ByteView signature, const EVP_PKEY& record) {
  DSA* key = key_in<DSA>(&record);
  if (::DSA_get0_pub_key(key) == nullptr) return fail_verifying(Reason::internal_error);

  const LibcryptoErrorScope scope;
  const int verdict = ::DSA_verify(0, hash.data(), hash.size(), signature.data(), signature.size(), key);
  // Negative means that the check could not be done, for instance on malformed DER; zero means
  // that it was done and the signature does not fit.
  if (verdict < 0) return fail_verifying(Lib::dsa);
  if (verdict == 0) return fail_verifying(Lib::dsa).with(LastError::signature_mismatch);
  return true;
}

}  // namespace tarnwell
