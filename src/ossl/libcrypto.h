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
#define ASN1_TIME_print libcrypto_ASN1_TIME_print
// Macro names match whole tokens, so the define for `ASN1_TIME_print` leaves `ASN1_TIME_print_ex`
// alone and the longer name needs a line of its own. While the define stands, the header's
// declaration of `ASN1_TIME_print_ex` becomes one of `libcrypto_ASN1_TIME_print_ex`.
#define ASN1_TIME_print_ex libcrypto_ASN1_TIME_print_ex
// Each define of this list has its #undef after the includes. Without that, our own declaration of
// `ASN1_TIME_to_tm` further on would be renamed as well.
#define ASN1_TIME_to_tm libcrypto_ASN1_TIME_to_tm
// `BIO` is a type of the global namespace, so an unqualified call with a `BIO*` argument looks
// there too, even from inside tarnwell. With the rename there is no `::BIO_dump` for that lookup
// to find.
#define BIO_dump libcrypto_BIO_dump
// The decoder of a control shows the need: it calls `OBJ_obj2nid` unqualified on an `ASN1_OBJECT*`
// and stores the result as a `Nid`. Libcrypto's namesake returns an int, and by its argument type
// it would join the candidates for that call.
#define OBJ_obj2nid libcrypto_OBJ_obj2nid
#define X509V3_EXT_d2i libcrypto_X509V3_EXT_d2i
#define X509V3_EXT_get libcrypto_X509V3_EXT_get
#define X509V3_EXT_print libcrypto_X509V3_EXT_print
#define X509_CRL_print libcrypto_X509_CRL_print
#define X509_NAME_oneline libcrypto_X509_NAME_oneline
#define X509_NAME_print libcrypto_X509_NAME_print
#define X509_NAME_print_ex libcrypto_X509_NAME_print_ex
#define X509_print libcrypto_X509_print
#define X509_print_fp libcrypto_X509_print_fp
// The header does not spell this name out but pastes it together in a declaring macro. The result
// of a paste is scanned for macros again, so the rename reaches it; `ASN1_PRINTABLE_new` and
// `ASN1_PRINTABLE_free`, made by the same macro, keep their names.
#define d2i_ASN1_PRINTABLE libcrypto_d2i_ASN1_PRINTABLE
#define i2d_ASN1_PRINTABLE libcrypto_i2d_ASN1_PRINTABLE
#define i2s_ASN1_ENUMERATED_TABLE libcrypto_i2s_ASN1_ENUMERATED_TABLE
#define i2s_ASN1_IA5STRING libcrypto_i2s_ASN1_IA5STRING
#define i2s_ASN1_OCTET_STRING libcrypto_i2s_ASN1_OCTET_STRING
#define i2s_ASN1_UTF8STRING libcrypto_i2s_ASN1_UTF8STRING
#define i2v_ASN1_BIT_STRING libcrypto_i2v_ASN1_BIT_STRING
// One argument of a libcrypto type is enough to bring in the global namespace. The text is a plain
// `const char*`, which brings in none; the method and context pointers beside it do.
#define s2i_ASN1_IA5STRING libcrypto_s2i_ASN1_IA5STRING
// The whole list has to come before the first openssl header that a source file sees. Those
// headers are guarded: one included earlier would have declared the real names already, and the
// includes below would then add nothing.
#define s2i_ASN1_UTF8STRING libcrypto_s2i_ASN1_UTF8STRING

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

#undef ASN1_TIME_print
#undef ASN1_TIME_print_ex
#undef ASN1_TIME_to_tm
#undef BIO_dump
#undef OBJ_obj2nid
#undef X509V3_EXT_d2i
#undef X509V3_EXT_get
#undef X509V3_EXT_print
#undef X509_CRL_print
#undef X509_NAME_oneline
#undef X509_NAME_print
#undef X509_NAME_print_ex
#undef X509_print
#undef X509_print_fp
#undef d2i_ASN1_PRINTABLE
#undef i2d_ASN1_PRINTABLE
#undef i2s_ASN1_ENUMERATED_TABLE
#undef i2s_ASN1_IA5STRING
#undef i2s_ASN1_OCTET_STRING
#undef i2s_ASN1_UTF8STRING
#undef i2v_ASN1_BIT_STRING
#undef s2i_ASN1_IA5STRING
#undef s2i_ASN1_UTF8STRING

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
#undef PKCS7_get_attributes
#undef X509_STORE_CTX_get_app_data
#undef X509_STORE_CTX_set_app_data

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

// libcrypto's stacks of its certificates, CRLs and entries; ours are pki/x509/'s.
#undef sk_X509_num
#undef sk_X509_value
#undef sk_X509_new
#undef sk_X509_new_null
#undef sk_X509_new_reserve
#undef sk_X509_reserve
#undef sk_X509_free
#undef sk_X509_zero
#undef sk_X509_delete
#undef sk_X509_delete_ptr
#undef sk_X509_push
#undef sk_X509_unshift
#undef sk_X509_pop
#undef sk_X509_shift
#undef sk_X509_pop_free
#undef sk_X509_insert
#undef sk_X509_set
#undef sk_X509_find
#undef sk_X509_find_ex
#undef sk_X509_find_all
#undef sk_X509_sort
#undef sk_X509_is_sorted
#undef sk_X509_dup
#undef sk_X509_deep_copy
#undef sk_X509_set_cmp_func
#undef sk_X509_CRL_num
#undef sk_X509_CRL_value
#undef sk_X509_CRL_new
#undef sk_X509_CRL_new_null
#undef sk_X509_CRL_new_reserve
#undef sk_X509_CRL_reserve
#undef sk_X509_CRL_free
#undef sk_X509_CRL_zero
#undef sk_X509_CRL_delete
#undef sk_X509_CRL_delete_ptr
#undef sk_X509_CRL_push
#undef sk_X509_CRL_unshift
#undef sk_X509_CRL_pop
#undef sk_X509_CRL_shift
#undef sk_X509_CRL_pop_free
#undef sk_X509_CRL_insert
#undef sk_X509_CRL_set
#undef sk_X509_CRL_find
#undef sk_X509_CRL_find_ex
#undef sk_X509_CRL_find_all
#undef sk_X509_CRL_sort
#undef sk_X509_CRL_is_sorted
#undef sk_X509_CRL_dup
#undef sk_X509_CRL_deep_copy
#undef sk_X509_CRL_set_cmp_func
#undef sk_X509_REVOKED_num
#undef sk_X509_REVOKED_value
#undef sk_X509_REVOKED_new
#undef sk_X509_REVOKED_new_null
#undef sk_X509_REVOKED_new_reserve
#undef sk_X509_REVOKED_reserve
#undef sk_X509_REVOKED_free
#undef sk_X509_REVOKED_zero
#undef sk_X509_REVOKED_delete
#undef sk_X509_REVOKED_delete_ptr
#undef sk_X509_REVOKED_push
#undef sk_X509_REVOKED_unshift
#undef sk_X509_REVOKED_pop
#undef sk_X509_REVOKED_shift
#undef sk_X509_REVOKED_pop_free
#undef sk_X509_REVOKED_insert
#undef sk_X509_REVOKED_set
#undef sk_X509_REVOKED_find
#undef sk_X509_REVOKED_find_ex
#undef sk_X509_REVOKED_find_all
#undef sk_X509_REVOKED_sort
#undef sk_X509_REVOKED_is_sorted
#undef sk_X509_REVOKED_dup
#undef sk_X509_REVOKED_deep_copy
#undef sk_X509_REVOKED_set_cmp_func

// libcrypto's stack of its store's lookups, which x509_vfy.h declares; ours is pki/store/lookup.h's.
#undef sk_X509_LOOKUP_num
#undef sk_X509_LOOKUP_value
#undef sk_X509_LOOKUP_new
#undef sk_X509_LOOKUP_new_null
#undef sk_X509_LOOKUP_new_reserve
#undef sk_X509_LOOKUP_reserve
#undef sk_X509_LOOKUP_free
#undef sk_X509_LOOKUP_zero
#undef sk_X509_LOOKUP_delete
#undef sk_X509_LOOKUP_delete_ptr
#undef sk_X509_LOOKUP_push
#undef sk_X509_LOOKUP_unshift
#undef sk_X509_LOOKUP_pop
#undef sk_X509_LOOKUP_shift
#undef sk_X509_LOOKUP_pop_free
#undef sk_X509_LOOKUP_insert
#undef sk_X509_LOOKUP_set
#undef sk_X509_LOOKUP_find
#undef sk_X509_LOOKUP_find_ex
#undef sk_X509_LOOKUP_find_all
#undef sk_X509_LOOKUP_sort
#undef sk_X509_LOOKUP_is_sorted
#undef sk_X509_LOOKUP_dup
#undef sk_X509_LOOKUP_deep_copy
#undef sk_X509_LOOKUP_set_cmp_func

// libcrypto's stacks of its PKCS #7 signer and recipient infos; ours are messages/'s.
#undef sk_PKCS7_RECIP_INFO_deep_copy
#undef sk_PKCS7_RECIP_INFO_delete
#undef sk_PKCS7_RECIP_INFO_delete_ptr
#undef sk_PKCS7_RECIP_INFO_dup
#undef sk_PKCS7_RECIP_INFO_find
#undef sk_PKCS7_RECIP_INFO_find_all
#undef sk_PKCS7_RECIP_INFO_find_ex
#undef sk_PKCS7_RECIP_INFO_free
#undef sk_PKCS7_RECIP_INFO_insert
#undef sk_PKCS7_RECIP_INFO_is_sorted
#undef sk_PKCS7_RECIP_INFO_new
#undef sk_PKCS7_RECIP_INFO_new_null
#undef sk_PKCS7_RECIP_INFO_new_reserve
#undef sk_PKCS7_RECIP_INFO_num
#undef sk_PKCS7_RECIP_INFO_pop
#undef sk_PKCS7_RECIP_INFO_pop_free
#undef sk_PKCS7_RECIP_INFO_push
#undef sk_PKCS7_RECIP_INFO_reserve
#undef sk_PKCS7_RECIP_INFO_set
#undef sk_PKCS7_RECIP_INFO_set_cmp_func
#undef sk_PKCS7_RECIP_INFO_shift
#undef sk_PKCS7_RECIP_INFO_sort
#undef sk_PKCS7_RECIP_INFO_unshift
#undef sk_PKCS7_RECIP_INFO_value
#undef sk_PKCS7_RECIP_INFO_zero
#undef sk_PKCS7_SIGNER_INFO_deep_copy
#undef sk_PKCS7_SIGNER_INFO_delete
#undef sk_PKCS7_SIGNER_INFO_delete_ptr
#undef sk_PKCS7_SIGNER_INFO_dup
#undef sk_PKCS7_SIGNER_INFO_find
#undef sk_PKCS7_SIGNER_INFO_find_all
#undef sk_PKCS7_SIGNER_INFO_find_ex
#undef sk_PKCS7_SIGNER_INFO_free
#undef sk_PKCS7_SIGNER_INFO_insert
#undef sk_PKCS7_SIGNER_INFO_is_sorted
#undef sk_PKCS7_SIGNER_INFO_new
#undef sk_PKCS7_SIGNER_INFO_new_null
#undef sk_PKCS7_SIGNER_INFO_new_reserve
#undef sk_PKCS7_SIGNER_INFO_num
#undef sk_PKCS7_SIGNER_INFO_pop
#undef sk_PKCS7_SIGNER_INFO_pop_free
#undef sk_PKCS7_SIGNER_INFO_push
#undef sk_PKCS7_SIGNER_INFO_reserve
#undef sk_PKCS7_SIGNER_INFO_set
#undef sk_PKCS7_SIGNER_INFO_set_cmp_func
#undef sk_PKCS7_SIGNER_INFO_shift
#undef sk_PKCS7_SIGNER_INFO_sort
#undef sk_PKCS7_SIGNER_INFO_unshift
#undef sk_PKCS7_SIGNER_INFO_value
#undef sk_PKCS7_SIGNER_INFO_zero

// libcrypto's stack of POLICY_MAPPING, which x509v3.h declares; ours is pki/extensions/policy_mappings.h's.
#undef sk_POLICY_MAPPING_num
#undef sk_POLICY_MAPPING_value
#undef sk_POLICY_MAPPING_new
#undef sk_POLICY_MAPPING_new_null
#undef sk_POLICY_MAPPING_new_reserve
#undef sk_POLICY_MAPPING_reserve
#undef sk_POLICY_MAPPING_free
#undef sk_POLICY_MAPPING_zero
#undef sk_POLICY_MAPPING_delete
#undef sk_POLICY_MAPPING_delete_ptr
#undef sk_POLICY_MAPPING_push
#undef sk_POLICY_MAPPING_unshift
#undef sk_POLICY_MAPPING_pop
#undef sk_POLICY_MAPPING_shift
#undef sk_POLICY_MAPPING_pop_free
#undef sk_POLICY_MAPPING_insert
#undef sk_POLICY_MAPPING_set
#undef sk_POLICY_MAPPING_find
#undef sk_POLICY_MAPPING_find_ex
#undef sk_POLICY_MAPPING_find_all
#undef sk_POLICY_MAPPING_sort
#undef sk_POLICY_MAPPING_is_sorted
#undef sk_POLICY_MAPPING_dup
#undef sk_POLICY_MAPPING_deep_copy
#undef sk_POLICY_MAPPING_set_cmp_func

// libcrypto's stack of ACCESS_DESCRIPTION, which x509v3.h declares; ours is pki/extensions/info_access.h's.
#undef sk_ACCESS_DESCRIPTION_num
#undef sk_ACCESS_DESCRIPTION_value
#undef sk_ACCESS_DESCRIPTION_new
#undef sk_ACCESS_DESCRIPTION_new_null
#undef sk_ACCESS_DESCRIPTION_new_reserve
#undef sk_ACCESS_DESCRIPTION_reserve
#undef sk_ACCESS_DESCRIPTION_free
#undef sk_ACCESS_DESCRIPTION_zero
#undef sk_ACCESS_DESCRIPTION_delete
#undef sk_ACCESS_DESCRIPTION_delete_ptr
#undef sk_ACCESS_DESCRIPTION_push
#undef sk_ACCESS_DESCRIPTION_unshift
#undef sk_ACCESS_DESCRIPTION_pop
#undef sk_ACCESS_DESCRIPTION_shift
#undef sk_ACCESS_DESCRIPTION_pop_free
#undef sk_ACCESS_DESCRIPTION_insert
#undef sk_ACCESS_DESCRIPTION_set
#undef sk_ACCESS_DESCRIPTION_find
#undef sk_ACCESS_DESCRIPTION_find_ex
#undef sk_ACCESS_DESCRIPTION_find_all
#undef sk_ACCESS_DESCRIPTION_sort
#undef sk_ACCESS_DESCRIPTION_is_sorted
#undef sk_ACCESS_DESCRIPTION_dup
#undef sk_ACCESS_DESCRIPTION_deep_copy
#undef sk_ACCESS_DESCRIPTION_set_cmp_func

// libcrypto's stack of GENERAL_SUBTREE, which x509v3.h declares; ours is pki/extensions/name_constraints.h's.
#undef sk_GENERAL_SUBTREE_num
#undef sk_GENERAL_SUBTREE_value
#undef sk_GENERAL_SUBTREE_new
#undef sk_GENERAL_SUBTREE_new_null
#undef sk_GENERAL_SUBTREE_new_reserve
#undef sk_GENERAL_SUBTREE_reserve
#undef sk_GENERAL_SUBTREE_free
#undef sk_GENERAL_SUBTREE_zero
#undef sk_GENERAL_SUBTREE_delete
#undef sk_GENERAL_SUBTREE_delete_ptr
#undef sk_GENERAL_SUBTREE_push
#undef sk_GENERAL_SUBTREE_unshift
#undef sk_GENERAL_SUBTREE_pop
#undef sk_GENERAL_SUBTREE_shift
#undef sk_GENERAL_SUBTREE_pop_free
#undef sk_GENERAL_SUBTREE_insert
#undef sk_GENERAL_SUBTREE_set
#undef sk_GENERAL_SUBTREE_find
#undef sk_GENERAL_SUBTREE_find_ex
#undef sk_GENERAL_SUBTREE_find_all
#undef sk_GENERAL_SUBTREE_sort
#undef sk_GENERAL_SUBTREE_is_sorted
#undef sk_GENERAL_SUBTREE_dup
#undef sk_GENERAL_SUBTREE_deep_copy
#undef sk_GENERAL_SUBTREE_set_cmp_func

#include "ossl/owned.h"

namespace tarnwell {

// Records of ours that hide libcrypto's, so that a name means the same whatever else a file includes.
struct DH;
// From here on `EVP_CIPHER` inside tarnwell is ours, and libcrypto's has to be written
// `::EVP_CIPHER`, as `fetch_cipher` does in its return type.
struct EVP_CIPHER;
// Only declared here, which is enough for pointers and references. Code that holds a context by
// value, as `CipherFilter` does, needs the full definition and includes gost/evp/cipher.h for it.
struct EVP_CIPHER_CTX;
struct EVP_MD;
struct EVP_MD_CTX;
struct EVP_PKEY;
struct EVP_PKEY_METHOD;
struct HMAC_CTX;
struct PKCS8_PRIV_KEY_INFO;
// A type that is not declared in this list, such as `RSA` or `X509_ALGOR`, is still found in the
// enclosing global namespace, and so the lines below name it without `::`. Adding a name here
// changes what it means in every file that includes this header.
struct X509_PUBKEY;

// Each of these lines defines `Release` for one type. The template itself is only declared, so an
// `Owned` of a type without such a line does not compile once it is used. `ASN1_OBJECT_free` frees
// only what is marked as allocated, so an entry of libcrypto's built-in object table may be held
// as well.
TARNWELL_OWNED(ASN1_OBJECT, ::ASN1_OBJECT_free);
// `ASN1_INTEGER`, `ASN1_BIT_STRING` and their like are typedefs of the same struct, so this line
// serves them too. A second one for any of them would define the same specialisation twice.
TARNWELL_OWNED(ASN1_STRING, ::ASN1_STRING_free);
// The value inside is freed along with the wrapper, whatever its type, so a pointer taken from it
// lives no longer than the owner.
TARNWELL_OWNED(ASN1_TYPE, ::ASN1_TYPE_free);
// Wipes the digits before the memory is given back, which `::BN_free` does not do for ordinary
// memory; a number may be part of a private key. One that a `set0` call has taken over must be
// released from its owner, or it is freed twice.
TARNWELL_OWNED(BIGNUM, ::BN_clear_free);
// Frees the whole chain that starts at this link, so the owner must hold the head. A second owner
// for a later link would free that link again.
TARNWELL_OWNED(BIO, ::BIO_free_all);
// The numbers that `::BN_CTX_get` lends belong to the context and go with it. They must never be
// put into an `Owned<BIGNUM>`.
TARNWELL_OWNED(BN_CTX, ::BN_CTX_free);
// `::BN_MONT_CTX_set` copies the modulus into the context, so the number it was set from may be
// freed earlier.
TARNWELL_OWNED(BN_MONT_CTX, ::BN_MONT_CTX_free);
// A counted record: this gives up one reference, and the key's numbers go with the last. A second
// owner of the same key needs `::DSA_up_ref` first.
TARNWELL_OWNED(DSA, ::DSA_free);
// The `::` is needed here, since `EVP_CIPHER_CTX` alone now means our record, and a pointer to
// that does not convert to what `::EVP_CIPHER_CTX_free` takes.
TARNWELL_OWNED(::EVP_CIPHER_CTX, ::EVP_CIPHER_CTX_free);
// No `::` on the type: the list above declares no record of ours by this name.
TARNWELL_OWNED(EVP_ENCODE_CTX, ::EVP_ENCODE_CTX_free);
TARNWELL_OWNED(::EVP_MD_CTX, ::EVP_MD_CTX_free);
// Counted as `DSA` is: one owner stands for one reference, and `::RSA_up_ref` makes another.
TARNWELL_OWNED(RSA, ::RSA_free);
// The object identifier and the parameter go with the record. What `::X509_ALGOR_set0` was given
// therefore belongs to it and must have no other owner.
TARNWELL_OWNED(X509_ALGOR, ::X509_ALGOR_free);
TARNWELL_OWNED(X509_ATTRIBUTE, ::X509_ATTRIBUTE_free);
// Only for a name that was made or duplicated. `::X509_get_subject_name` and similar getters
// return a pointer into the certificate, which has to pass through `::X509_NAME_dup` before it may
// be owned.
TARNWELL_OWNED(X509_NAME, ::X509_NAME_free);

/// libcrypto frees a list of extensions only item by item.
inline void free_extensions(STACK_OF(X509_EXTENSION) * extensions) {
  // `sk_X509_EXTENSION_free` would free the array and leak the extensions in it; the `pop_free`
  // form calls the given function on each item first. A null list is accepted.
  sk_X509_EXTENSION_pop_free(extensions, ::X509_EXTENSION_free);
}
// The macro calls its function with the record as the sole argument, hence the wrapper above,
// which has to be declared before this line.
TARNWELL_OWNED(STACK_OF(X509_EXTENSION), free_extensions);

/// Leaves libcrypto's error queue, which we share with the rest of the process, as it was found: entries
/// pushed during this object's life are dropped. One stands before every libcrypto call that may fail.
class LibcryptoErrorScope {
 public:
  // Marks the newest entry. With two entries in the queue and three pushed later, the destructor
  // drops the three and leaves the two. An empty queue has no entry to mark, and then the
  // destructor empties it, which is again the state that was found. Marks are counted, so scopes
  // may nest.
  LibcryptoErrorScope() noexcept { ::ERR_set_mark(); }
  // Whatever is wanted from the new entries has to be read before this runs. The queue belongs to
  // the thread, so the object must end on the thread that made it.
  ~LibcryptoErrorScope() { ::ERR_pop_to_mark(); }
  // A copy would pop in its destructor without having set a mark, and so could drop entries that
  // were there before, or use up the mark of an outer scope.
  LibcryptoErrorScope(const LibcryptoErrorScope&) = delete;
  LibcryptoErrorScope& operator=(const LibcryptoErrorScope&) = delete;
};

}  // namespace tarnwell
