// The door to libcrypto: the only way its declarations enter Tarnwell.
//
// Our error queue, registries and algorithm records go by the familiar names, in namespace tarnwell. A
// call into libcrypto is written `::BN_new()`; an unqualified name is ours.
#pragma once

// Drops the compatibility macros of old releases, many of which bear our names.
#define OPENSSL_API_COMPAT 10101
#define OPENSSL_NO_DEPRECATED

// These functions of ours take libcrypto's types, so argument-dependent lookup would find libcrypto's
// namesakes too. They are declared under other names, which also keeps them from being called.
#define ASN1_TIME_to_tm libcrypto_ASN1_TIME_to_tm
#define BIO_dump libcrypto_BIO_dump
#define OBJ_obj2nid libcrypto_OBJ_obj2nid
#define X509V3_EXT_d2i libcrypto_X509V3_EXT_d2i
#define X509V3_EXT_get libcrypto_X509V3_EXT_get
#define X509_NAME_oneline libcrypto_X509_NAME_oneline

#include <openssl/asn1.h>
#include <openssl/asn1t.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/dsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#undef ASN1_TIME_to_tm
#undef BIO_dump
#undef OBJ_obj2nid
#undef X509V3_EXT_d2i
#undef X509V3_EXT_get
#undef X509_NAME_oneline

// Macros that bear our names.
#undef CRYPTO_num_locks
#undef ERR_put_error
#undef EVP_CIPHER_CTX_cleanup
#undef EVP_CIPHER_type
#undef EVP_PKEY_bits
#undef EVP_PKEY_size
#undef EVP_SignInit
#undef EVP_SignUpdate
#undef EVP_VerifyInit
#undef EVP_VerifyUpdate
#undef EVP_get_cipherbynid
#undef EVP_get_cipherbyobj
#undef EVP_get_digestbynid
#undef EVP_get_digestbyobj

// libcrypto's stack of ASN1_STRING, which x509v3.h declares; ours is frame/asn1/string.h's.
#undef sk_ASN1_STRING_num
#undef sk_ASN1_STRING_value
#undef sk_ASN1_STRING_new
#undef sk_ASN1_STRING_new_null
#undef sk_ASN1_STRING_new_reserve
#undef sk_ASN1_STRING_reserve
#undef sk_ASN1_STRING_free
#undef sk_ASN1_STRING_zero
#undef sk_ASN1_STRING_delete
#undef sk_ASN1_STRING_delete_ptr
#undef sk_ASN1_STRING_push
#undef sk_ASN1_STRING_unshift
#undef sk_ASN1_STRING_pop
#undef sk_ASN1_STRING_shift
#undef sk_ASN1_STRING_pop_free
#undef sk_ASN1_STRING_insert
#undef sk_ASN1_STRING_set
#undef sk_ASN1_STRING_find
#undef sk_ASN1_STRING_find_ex
#undef sk_ASN1_STRING_find_all
#undef sk_ASN1_STRING_sort
#undef sk_ASN1_STRING_is_sorted
#undef sk_ASN1_STRING_dup
#undef sk_ASN1_STRING_deep_copy
#undef sk_ASN1_STRING_set_cmp_func

#include "ossl/owned.h"

namespace tarnwell {

// Records of ours that hide libcrypto's, so that a name means the same whatever else a file includes.
struct DH;
struct EVP_CIPHER;
struct EVP_CIPHER_CTX;
struct EVP_MD;
struct EVP_MD_CTX;
struct EVP_PKEY;
struct EVP_PKEY_METHOD;
struct HMAC_CTX;
struct PKCS8_PRIV_KEY_INFO;
struct X509_PUBKEY;

TARNWELL_OWNED(ASN1_OBJECT, ::ASN1_OBJECT_free);
TARNWELL_OWNED(ASN1_STRING, ::ASN1_STRING_free);
TARNWELL_OWNED(ASN1_TYPE, ::ASN1_TYPE_free);
TARNWELL_OWNED(BIGNUM, ::BN_clear_free);
TARNWELL_OWNED(BIO, ::BIO_free_all);
TARNWELL_OWNED(BN_CTX, ::BN_CTX_free);
TARNWELL_OWNED(BN_MONT_CTX, ::BN_MONT_CTX_free);
TARNWELL_OWNED(DSA, ::DSA_free);
TARNWELL_OWNED(::EVP_CIPHER_CTX, ::EVP_CIPHER_CTX_free);
TARNWELL_OWNED(::EVP_MD_CTX, ::EVP_MD_CTX_free);
TARNWELL_OWNED(RSA, ::RSA_free);
TARNWELL_OWNED(X509_ALGOR, ::X509_ALGOR_free);
TARNWELL_OWNED(X509_ATTRIBUTE, ::X509_ATTRIBUTE_free);
TARNWELL_OWNED(X509_NAME, ::X509_NAME_free);

/// libcrypto frees a list of extensions only item by item.
inline void free_extensions(STACK_OF(X509_EXTENSION) * extensions) {
  sk_X509_EXTENSION_pop_free(extensions, ::X509_EXTENSION_free);
}
TARNWELL_OWNED(STACK_OF(X509_EXTENSION), free_extensions);

/// Leaves libcrypto's error queue, which we share with the rest of the process, as it was found: entries
/// pushed during this object's life are dropped. One stands before every libcrypto call that may fail.
class LibcryptoErrorScope {
 public:
  LibcryptoErrorScope() noexcept { ::ERR_set_mark(); }
  ~LibcryptoErrorScope() { ::ERR_pop_to_mark(); }
  LibcryptoErrorScope(const LibcryptoErrorScope&) = delete;
  LibcryptoErrorScope& operator=(const LibcryptoErrorScope&) = delete;
};

}  // namespace tarnwell
