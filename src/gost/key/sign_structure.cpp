/*
 * Writes the signature algorithm into a structure, encodes the structure, signs the bytes and
 * stores the result as a BIT STRING. The steps must keep this order, because the inner identifier
 * is usually among the bytes that are signed.
 */
#include "gost/key/sign_structure.h"

#include <algorithm>

#include "frame/asn1/string.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

constexpr Nid with_null_parameters[] = {Nid::sha1_with_rsa,     Nid::sha1_with_rsa_old, Nid::sha224_with_rsa,
                                        Nid::sha256_with_rsa,   Nid::sha384_with_rsa,   Nid::sha512_with_rsa,
                                        Nid::ecr3410_with_r3411};

void name_algorithm(X509_ALGOR* identifier, Nid algorithm) {
  if (identifier == nullptr) return;
  // `V_ASN1_UNDEF` omits the parameters field, while `V_ASN1_NULL` writes an explicit NULL.
  const int parameters = std::ranges::count(with_null_parameters, algorithm) > 0 ? V_ASN1_NULL : V_ASN1_UNDEF;
  completed(::X509_ALGOR_set0(identifier, OBJ_nid2obj(algorithm).release(), parameters, nullptr));
}

}  // namespace

int ASN1_sign(const std::function<Der()>& encode, X509_ALGOR* inner, X509_ALGOR* outer,
              ASN1_BIT_STRING* signature, const EVP_PKEY* key, const EVP_MD* digest) {
  const Failure fail{Lib::asn1, Asn1Function::ASN1_sign};
  if (signature == nullptr || key == nullptr || digest == nullptr) return fail(Reason::null_parameter);
  // Tested before either identifier is touched, so an algorithm without an OID leaves both as they
  // were. Later failures leave them renamed.
  if (oid_of(digest->pkey_type).empty()) return fail(Reason::unknown_algorithm);
  name_algorithm(inner, digest->pkey_type);
  name_algorithm(outer, digest->pkey_type);
  const Der signed_part = encode();
  // Empty output is how `encode` reports failure.
  if (signed_part.empty()) return fail(Lib::asn1);

  EVP_MD_CTX context;
  // Room for the longest signature; a DER one can be shorter, so only `length` bytes are stored
  // below.
  Bytes value(EVP_PKEY_size(key));
  int length = 0;
  if (!EVP_SignInit(&context, digest) || !EVP_SignUpdate(&context, signed_part.data(), signed_part.size()) ||
      !EVP_SignFinal(&context, value.data(), &length, key)) {
    return fail(Lib::evp);
  }

  set_asn1_string(*signature, V_ASN1_BIT_STRING, bytes_at(value.data(), length));
  signature->flags = ASN1_STRING_FLAG_BITS_LEFT;  // No unused bits; without it, trailing zeros would be cut.
  return length;
}

}  // namespace tarnwell
