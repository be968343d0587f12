#include "pki/x509/signed.h"

#include <algorithm>

#include "frame/asn1/string.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/names.h"
#include "gost/key/sign.h"
#include "gost/key/sign_structure.h"

namespace tarnwell {
namespace {

/// The record that verifies signatures of the algorithm, or null.
const EVP_MD* verifier_of(const X509_ALGOR& algorithm) {
  const Nid nid = OBJ_obj2nid(algorithm.algorithm);
  const EVP_MD* digest = nid == Nid::undef ? nullptr : EVP_get_digestbynid(nid);
  // A plain digest's name finds its record too, which signs nothing.
  if (digest == nullptr || digest->pkey_type != nid || digest->signature.verify == nullptr) return nullptr;
  return digest;
}

bool fits(const EVP_MD& digest, const EVP_PKEY& key) {
  return key.type != Nid::undef && std::ranges::count(digest.required_pkey_type, key.type) > 0;
}

}  // namespace

int sign_parts(const SignedParts& parts, const EVP_PKEY* key, const EVP_MD* digest) {
  // The identifiers change first, and so the bytes kept from a read no longer hold.
  const auto encode = [&parts] {
    mark_modified(parts.encoding);
    return parts.encode();
  };
  return ASN1_sign(encode, parts.inner, parts.outer, parts.signature, key, digest);
}

int verify_parts(ByteView signed_part, const X509_ALGOR* inner, const X509_ALGOR* outer,
                 const ASN1_BIT_STRING* signature, const EVP_PKEY* key) {
  const Failure fail{Lib::asn1, Asn1Function::ASN1_verify};
  if (outer == nullptr || signature == nullptr || key == nullptr || signed_part.empty()) {
    return fail(Reason::null_parameter).returning(-1);
  }
  // RFC 5280, 4.1.1.2: the signature field of the signed part MUST hold the same identifier, or the
  // signed part would not bind the algorithm.
  if (inner != nullptr && ::X509_ALGOR_cmp(inner, outer) != 0) {
    return fail(Asn1Reason::signature_algorithm_mismatch).returning(0);
  }
  // Every signature of these records is a whole number of octets.
  if ((signature->flags & ASN1_STRING_FLAG_BITS_LEFT) != 0 && (signature->flags & 0x07) != 0) {
    return fail(Asn1Reason::invalid_bit_string_bits_left).returning(-1);
  }
  const EVP_MD* digest = verifier_of(*outer);
  if (digest == nullptr) return fail(Reason::unknown_algorithm).returning(-1);
  if (!fits(*digest, *key)) return fail(Asn1Reason::wrong_public_key_type).returning(-1);

  EVP_MD_CTX context;
  const ByteView value = bytes_of(*signature);
  if (!EVP_VerifyInit(&context, digest) ||
      !EVP_VerifyUpdate(&context, signed_part.data(), signed_part.size()) ||
      !EVP_VerifyFinal(&context, value.data(), std::ssize(value), key)) {
    return fail(Lib::evp).returning(0);
  }
  return 1;
}

int add_extension_copy(STACK_OF(X509_EXTENSION) * *list, const X509_EXTENSION* extension, int position) {
  const Failure fail{Lib::x509, X509Function::X509v3_add_ext};
  if (list == nullptr || extension == nullptr) return fail(Reason::null_parameter);

  const LibcryptoErrorScope scope;
  Owned<STACK_OF(X509_EXTENSION)> made;
  if (*list == nullptr) made.reset(allocated(sk_X509_EXTENSION_new_null()));
  STACK_OF(X509_EXTENSION)* extensions = *list != nullptr ? *list : made.get();
  const int count = sk_X509_EXTENSION_num(extensions);
  if (position < 0 || position > count) position = count;

  X509_EXTENSION* copy = allocated(::X509_EXTENSION_dup(extension));
  if (sk_X509_EXTENSION_insert(extensions, copy, position) == 0) {
    ::X509_EXTENSION_free(copy);
    throw std::bad_alloc{};
  }
  if (made) *list = made.release();
  return 1;
}

int set_version(ASN1_INTEGER** slot, long version, long absent) {
  const LibcryptoErrorScope scope;
  if (version == absent) {
    ::ASN1_INTEGER_free(std::exchange(*slot, nullptr));
    return 1;
  }
  if (*slot == nullptr) *slot = allocated(::ASN1_INTEGER_new());
  return ::ASN1_INTEGER_set(*slot, version);
}

int refuse_password(char*, int, int, void*) { return -1; }

}  // namespace tarnwell
