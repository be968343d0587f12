/*
 * Finds and compares certificates and CRLs by thumbprint, encoding, signature value, or issuer and
 * serial number, and computes key identifiers. The thumbprint functions share one helper that
 * keeps the SHA-1 on the certificate under Lock::x509, so a repeated search does not hash again
 * until X509_set_modified drops it. The comparisons return 0 for a match, but only the issuer and
 * serial one gives an order.
 */
#include "pki/x509/comparison.h"

#include <algorithm>
#include <array>
#include <span>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/base/lock.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "gost/evp/standard_digests.h"

namespace tarnwell {
namespace {

/// The certificate's SHA-1, computed on first use and kept with it; false when it cannot be encoded.
bool thumbprint_of(X509& certificate, std::span<uint8_t, sha1_thumbprint_size> thumbprint) {
  {
    // The bytes are copied out while the lock is held, because the kept array may be freed once it
    // is released. The lock ends with this block, so encoding and hashing run without it.
    const GlobalLock held{Lock::x509};
    if (certificate.sha1_hash != nullptr) {
      std::copy_n(certificate.sha1_hash, sha1_thumbprint_size, thumbprint.begin());
      return true;
    }
  }
  const Der der = der_of(i2d_X509, &certificate);
  if (der.empty() || !EVP_Digest(der.data(), der.size(), thumbprint.data(), nullptr, EVP_sha1()))
    return false;

  // Of racing threads the first one's copy stays; all hold the same bytes.
  auto* kept = new uint8_t[sha1_thumbprint_size];
  std::ranges::copy(thumbprint, kept);
  const GlobalLock held{Lock::x509};
  // Tested again because the lock was released in between: overwriting an array stored meanwhile
  // would leak it. The caller's output is already filled either way.
  if (certificate.sha1_hash == nullptr) {
    certificate.sha1_hash = kept;
  } else {
    delete[] kept;
  }
  return true;
}

}  // namespace

X509* X509_find_by_sha1_thumbprint(const Stack<X509>* certificates, const uint8_t* thumbprint) {
  if (thumbprint == nullptr) return nullptr;
  std::array<uint8_t, sha1_thumbprint_size> own{};
  for (int index = 0; index < sk_X509_num(certificates); ++index) {
    X509* certificate = sk_X509_value(certificates, index);
    // A certificate that cannot be encoded is passed over and the search goes on. The one returned
    // still belongs to the stack.
    if (certificate != nullptr && thumbprint_of(*certificate, own) &&
        std::ranges::equal(own, bytes_at(thumbprint, sha1_thumbprint_size))) {
      return certificate;
    }
  }
  return nullptr;
}

int X509_get_sha1_thumbprint(const X509* certificate, uint8_t* thumbprint) {
  if (certificate == nullptr || thumbprint == nullptr) return 0;
  // The thumbprint is kept beside the certificate's value, which stays as it is.
  return thumbprint_of(const_cast<X509&>(*certificate),
                       std::span<uint8_t, sha1_thumbprint_size>{thumbprint, sha1_thumbprint_size});
}

int X509_compare(const X509* a, const X509* b) {
  if (a == nullptr || b == nullptr) return -1;
  const Der first = der_of(i2d_X509, a);
  // The first must be non-empty, or two certificates that both fail to encode would count as
  // equal. The -1 means only "different", so this cannot serve for sorting.
  return !first.empty() && first == der_of(i2d_X509, b) ? 0 : -1;
}

int X509_CRL_compare(const X509_CRL* a, const X509_CRL* b) {
  if (a == nullptr || b == nullptr || a->signature == nullptr || b->signature == nullptr) return -1;
  // Only the signature values are compared; issuer, dates and entries are not looked at.
  return std::ranges::equal(bytes_of(*a->signature), bytes_of(*b->signature)) ? 0 : -1;
}

int X509_issuer_and_serial_cmp(const X509* a, const X509* b) {
  // Null sorts first: two nulls give 0, a null on the left -1, a null on the right 1.
  if (a == nullptr || b == nullptr) return a == b ? 0 : a == nullptr ? -1 : 1;
  return X509_issuer_and_serial_cmp(a, X509_get_issuer_name(b), X509_get_serialNumber(b));
}

int X509_issuer_and_serial_cmp(const X509* certificate, const X509_NAME* issuer, const ASN1_INTEGER* serial) {
  if (certificate == nullptr) return -1;
  if (issuer == nullptr || serial == nullptr) return 1;
  const LibcryptoErrorScope scope;
  // The serial counts only when the names match. libcrypto compares names in canonical form, so
  // "Test CA" and "test ca" are equal here.
  if (const int names = ::X509_NAME_cmp(X509_get_issuer_name(certificate), issuer); names != 0) return names;
  return ::ASN1_INTEGER_cmp(X509_get_serialNumber(certificate), serial);
}

int X509_get_keyid(const X509* certificate, const EVP_MD* digest, uint8_t* output, int* length) {
  const Failure fail{Lib::x509, X509Function::X509_get_keyid};
  if (certificate == nullptr || digest == nullptr || output == nullptr)
    return fail(Reason::invalid_parameter);
  if (length != nullptr) *length = 0;

  // Hashes the contents of the BIT STRING alone, without tag, length or unused-bits octet. The
  // output must have room for the whole digest, 20 bytes for SHA-1 or 32 for SHA-256.
  const ByteView bits = bytes_of(*X509_get_X509_PUBKEY(certificate)->public_key);
  return EVP_Digest(bits.data(), bits.size(), output, length, digest);
}

}  // namespace tarnwell
