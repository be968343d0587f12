/*
 * Gathers certificates, CRLs and private keys as SafeBags in a P12_CTX and writes them as one PFX.
 * The push functions encode an object at once, add its attributes and keep the bag in one of three
 * lists; P12_CTX_write_bio then wraps the lists, adds the MAC and writes the result. The order of
 * calls matters: the key scheme and the key id digest are read at each push, so they must be set
 * before it, while the certificate scheme, the passwords held in the context and the MAC settings
 * are read at writing. The iteration count is read at both times.
 */
#include "messages/pkcs12/context.h"

#include <string_view>

#include "frame/asn1/string.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/pkcs12.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/random/rand_lib.h"
#include "frame/text/symset.h"
#include "gost/evp/standard_digests.h"
#include "gost/key/pkcs8.h"
#include "gost/key/public_key_info.h"
#include "gost/pbe/pkcs8.h"
#include "messages/pkcs12/protection.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

// RFC 7292, 4.2 and 5.1: [0] EXPLICIT, and the MAC salt, as long as the usual PBE salt.
constexpr Tag explicit_value{0, true, TagClass::context};
constexpr int mac_salt_size = 8;

// An absent password and one of no bytes both come out as an empty view.
ByteView text_or_empty(const SecretBytes* text) { return text == nullptr ? ByteView{} : ByteView{*text}; }

// A length below 1 becomes -1, which asks for the text up to its first zero byte: of the bytes
// "ab", 0, "c", a length of 4 keeps all four and a length of 0 keeps two. The result always holds
// a value, even for a password of no bytes.
std::optional<SecretBytes> copy_of(const char* text, int length) {
  const ByteView bytes = bytes_or_text_at(text, length > 0 ? length : -1);
  return SecretBytes{bytes.begin(), bytes.end()};
}

// The library copies both the object and the value into the attribute, so the object is freed here
// and the caller keeps its bytes.
Owned<X509_ATTRIBUTE> make_attribute(Nid nid, int type, ByteView value) {
  const LibcryptoErrorScope scope;
  const Owned<ASN1_OBJECT> object = OBJ_nid2obj(nid);
  return Owned<X509_ATTRIBUTE>{::X509_ATTRIBUTE_create_by_OBJ(nullptr, object.get(), type, value.data(),
                                                              static_cast<int>(value.size()))};
}

// Accepts null so that callers can pass the result of make_attribute straight on and test only
// once.
bool add_attribute(PKCS12_SAFEBAG& bag, Owned<X509_ATTRIBUTE> attribute) {
  if (!attribute) return false;
  // The list is made with the first attribute: a null list leaves the optional SET out of the
  // encoding, where an empty one would be written as an empty SET.
  if (bag.attributes == nullptr) bag.attributes = allocated(sk_X509_ATTRIBUTE_new_null());
  // The push comes before the release, so that the attribute still has an owner if this throws.
  if (sk_X509_ATTRIBUTE_push(bag.attributes, attribute.get()) == 0) throw std::bad_alloc{};
  static_cast<void>(attribute.release());  // The bag holds it now.
  return true;
}

/// RFC 7292, 4.2: friendlyName holds a BMPString, made here from the input character set.
bool add_friendly_name(PKCS12_SAFEBAG& bag, const char* name) {
  // Null means no name and succeeds without an attribute, whereas an empty name gets an attribute
  // with an empty BMPString.
  if (name == nullptr) return true;
  if (*name == '\0') return add_attribute(bag, make_attribute(Nid::friendly_name, V_ASN1_BMPSTRING, {}));
  const Owned<BUFFER> bmp{convert_to_unicode(name, static_cast<int>(std::string_view{name}.size()))};
  return bmp && add_attribute(bag, make_attribute(Nid::friendly_name, V_ASN1_BMPSTRING, bmp->bytes()));
}

bool add_local_key_id(PKCS12_SAFEBAG& bag, ByteView key_id) {
  return add_attribute(bag, make_attribute(Nid::local_key_id, V_ASN1_OCTET_STRING, key_id));
}

/// A bag of the type whose value is `value`; null when that cannot be read back.
Owned<PKCS12_SAFEBAG> make_bag(Nid type, const Der& value) {
  // An empty `value` cannot be decoded either, so an encoding that failed further up ends here as
  // a null bag, and the callers need no check of their own before this one.
  Owned<ASN1_TYPE> read{decode_der(::d2i_ASN1_TYPE, nullptr, value)};
  if (!read) return nullptr;
  // A new bag already holds an empty type and value; each is exchanged for the real one and freed,
  // and the bag owns what replaces it.
  Owned<PKCS12_SAFEBAG> bag{PKCS12_SAFEBAG_new()};
  ::ASN1_OBJECT_free(std::exchange(bag->type, OBJ_nid2obj(type).release()));
  ::ASN1_TYPE_free(std::exchange(bag->value, read.release()));
  return bag;
}

/// RFC 7292, 4.2.3 and 4.2.4: CertBag and CRLBag, with the DER in an OCTET STRING.
Der der_bag_value(Nid type, const Der& der) {
  // Passes a failed encoding on as empty, for make_bag to turn into null.
  if (der.empty()) return {};
  return der_sequence({der_oid(type), der_element(explicit_value, der_element(tag::octet_string, der))});
}

// A list exists only once a bag was kept, and P12_CTX_write_bio takes a null list to mean that
// there is nothing to write for it.
void keep(Owned<Stack<PKCS12_SAFEBAG>>& list, Owned<PKCS12_SAFEBAG> bag) {
  if (!list) list.reset(new Stack<PKCS12_SAFEBAG>);
  list->adopt(std::move(bag));
}

// The common part of both certificate pushes; `function` is the one that failures are reported
// under. A null `keyid_digest` means no localKeyId here, since the context's default is chosen by
// the caller.
int push_certificate(P12_CTX* context, X509* certificate, const char* friendly_name,
                     const EVP_MD* keyid_digest, Pkcs12Function function) {
  const Failure fail{Lib::pkcs12, function};
  if (context == nullptr || certificate == nullptr) return fail(Reason::internal_error);

  Owned<PKCS12_SAFEBAG> bag =
      make_bag(Nid::cert_bag, der_bag_value(Nid::x509_certificate, der_of(i2d_X509, certificate)));
  if (!bag || !add_friendly_name(*bag, friendly_name)) return fail(Reason::internal_error);
  if (keyid_digest != nullptr) {
    uint8_t key_id[max_digest_size];
    int length = 0;
    if (!X509_get_keyid(certificate, keyid_digest, key_id, &length) ||
        !add_local_key_id(*bag, bytes_at(key_id, length))) {
      return fail(Reason::internal_error);
    }
  }
  // Kept only when complete, so that a failure above frees the bag and leaves the list unchanged.
  keep(context->certificate_bags, std::move(bag));
  return 1;
}

/// RFC 5280, 4.2.1.3: the keyUsage bits in one octet, as a PrivateKeyInfo attribute (RFC 5208, 5).
Der der_key_usage(int key_usage) {
  const LibcryptoErrorScope scope;
  // Only the low eight bits are kept. The first named bit is the highest one, so digitalSignature
  // with keyEncipherment is 0xA0, and as DER drops the five trailing zero bits, the BIT STRING is
  // 03 02 05 A0.
  uint8_t bits = static_cast<uint8_t>(key_usage);
  const Owned<ASN1_BIT_STRING> string{allocated(::ASN1_BIT_STRING_new())};
  if (::ASN1_BIT_STRING_set(string.get(), &bits, 1) != 1) throw std::bad_alloc{};
  return der_sequence(
      {der_oid(Nid::key_usage), der_element(tag::set, der_of(::i2d_ASN1_BIT_STRING, string.get()))});
}

/// The PrivateKeyInfo of the key as a keyBag, or shrouded under the scheme (RFC 7292, 4.2.1 and 4.2.2).
Owned<PKCS12_SAFEBAG> key_bag(const PKCS8_PRIV_KEY_INFO& info, Nid scheme, int iterations,
                              const std::optional<ByteView>& password) {
  // Only an absent password gives a clear keyBag; one that is present but empty still encrypts.
  if (!password) return make_bag(Nid::key_bag, der_of(i2d_PKCS8_PRIV_KEY_INFO, &info));
  // The algorithm, with its salt and count, must exist before the encryption, because both
  // scheme_password and PKCS8_encrypt work from it.
  const Owned<X509_ALGOR> algorithm{PKCS5_pbe_set(scheme, iterations, nullptr, 0)};
  if (!algorithm) return nullptr;
  const Owned<X509_SIG> shrouded{
      PKCS8_encrypt(algorithm.get(), scheme_password(algorithm.get(), *password), &info)};
  return shrouded ? make_bag(Nid::pkcs8_shrouded_key_bag, der_of(::i2d_X509_SIG, shrouded.get())) : nullptr;
}

Owned<PKCS7> data_content_info(ByteView content) {
  Owned<PKCS7> info{PKCS7_new()};
  // The type must be set first, since it decides which content the record has; the octets are then
  // filled with a copy of `content`.
  PKCS7_set_type(info.get(), Nid::pkcs7_data);
  if (::ASN1_OCTET_STRING_set(PKCS7_get0_octets(info.get()), content.data(),
                              static_cast<int>(content.size())) != 1) {
    throw std::bad_alloc{};
  }
  return info;
}

/// RFC 7292, 5.1, step 1 and RFC 2315, 13: an encryptedData of the SafeContents under a PBE scheme.
Owned<PKCS7> encrypted_content_info(ByteView content, Nid scheme, int iterations, ByteView password) {
  Owned<X509_ALGOR> algorithm{PKCS5_pbe_set(scheme, iterations, nullptr, 0)};
  if (!algorithm) return nullptr;
  const Owned<BUFFER> encrypted{PKCS12_pbe_crypt(algorithm.get(), scheme_password(algorithm.get(), password),
                                                 content, CipherDirection::encrypt)};
  if (!encrypted) return nullptr;

  // The outer type is encryptedData, the type inside is data. The algorithm stored is the very one
  // that encrypted, so a reader finds the salt and count that were used.
  Owned<PKCS7> info{PKCS7_new()};
  PKCS7_set_type(info.get(), Nid::pkcs7_encrypted);
  PKCS7_ENC_CONTENT& enc = *PKCS7_get0_encrypted(info.get())->enc_data;
  ::ASN1_OBJECT_free(std::exchange(enc.content_type, OBJ_nid2obj(Nid::pkcs7_data).release()));
  ::X509_ALGOR_free(std::exchange(enc.algorithm, algorithm.release()));
  enc.enc_data = make_asn1_string(V_ASN1_OCTET_STRING, encrypted->bytes()).release();
  return info;
}

/// RFC 7292, 5.1, step 4: MacData over the content of the authSafe.
Owned<PKCS12_MAC_DATA> mac_data(const EVP_MD* digest, ByteView password, int iterations, ByteView content) {
  const Owned<BUFFER> salt{BUFFER_rand(mac_salt_size)};
  if (!salt) return nullptr;
  const SecretBytes mac = pkcs12_mac(digest, password, salt->bytes(), iterations, content);
  if (mac.empty()) return nullptr;

  Owned<PKCS12_MAC_DATA> data{PKCS12_MAC_DATA_new()};
  // These will point into the DigestInfo of `data`, which goes on owning them, so they are filled
  // in place and not freed.
  X509_ALGOR* algorithm = nullptr;
  ASN1_OCTET_STRING* value = nullptr;
  ::X509_SIG_getm(data->mac, &algorithm, &value);
  const LibcryptoErrorScope scope;
  if (::X509_ALGOR_set0(algorithm, OBJ_nid2obj(digest->type).release(), V_ASN1_NULL, nullptr) != 1 ||
      ::ASN1_OCTET_STRING_set(value, mac.data(), std::ssize(mac)) != 1 ||
      ::ASN1_OCTET_STRING_set(data->salt, salt->data, salt->length) != 1) {
    throw std::bad_alloc{};
  }
  // DER leaves out a value equal to its DEFAULT, so a count of 1 stays null; 2048 is written as 02
  // 02 08 00.
  if (iterations != 1) {
    data->iterations = allocated(::ASN1_INTEGER_new());
    if (::ASN1_INTEGER_set(data->iterations, iterations) != 1) throw std::bad_alloc{};
  }
  return data;
}

}  // namespace

P12_INFO* P12_INFO_new() { return new P12_INFO; }

void P12_INFO_free(P12_INFO* info) { delete info; }

P12_CTX* P12_CTX_new() {
  // The other defaults come from the member initialisers of P12_CTX.
  auto* context = new P12_CTX;
  context->mac_digest = EVP_sha1();
  context->keyid_digest = EVP_sha1();
  return context;
}

void P12_CTX_free(P12_CTX* context) { delete context; }

void P12_CTX_set_pse(P12_CTX* context, PSE* pse) {
  // The new reference is taken before the old PSE is released, so passing the PSE already held
  // does no harm.
  if (context != nullptr) context->pse.reset(PSE_dup(pse));
}

void P12_CTX_set_iter(P12_CTX* context, int iterations) {
  if (context != nullptr) context->iterations = iterations;
}

void P12_CTX_set_mac_iter(P12_CTX* context, int iterations) {
  if (context != nullptr) context->mac_iterations = iterations;
}

void P12_CTX_set_default_nid_key(P12_CTX* context, Nid scheme) {
  // Applies to keys pushed from now on without a scheme of their own; bags already made keep
  // theirs.
  if (context != nullptr) context->key_pbe = scheme;
}

void P12_CTX_set_nid_cert(P12_CTX* context, Nid scheme) {
  // Applies to all certificates and CRLs in the context, those already pushed included, as they
  // are encrypted at writing.
  if (context != nullptr) context->certificate_pbe = scheme;
}

void P12_CTX_set_mac_md(P12_CTX* context, const EVP_MD* digest) {
  if (context != nullptr) context->mac_digest = digest;
}

void P12_CTX_set_default_keyid_md(P12_CTX* context, const EVP_MD* digest) {
  if (context != nullptr) context->keyid_digest = digest;
}

int P12_CTX_set_default_password(P12_CTX* context, const char* password, int length) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_set_default_password};
  if (context == nullptr) return fail(Reason::internal_error);
  // This password serves the certificates, the CRLs and, without one of its own, the MAC. Keys
  // take theirs from P12_CTX_push_EVP_PKEY alone.
  if (password != nullptr) context->password = copy_of(password, length);
  return 1;
}

int P12_CTX_set_mac_password(P12_CTX* context, const char* password, int length) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_set_mac_password};
  if (context == nullptr) return fail(Reason::internal_error);
  if (password != nullptr) context->mac_password = copy_of(password, length);
  return 1;
}

int P12_CTX_push_X509(P12_CTX* context, X509* certificate, const char* friendly_name,
                      const EVP_MD* keyid_digest) {
  // A null context is passed on without being read, so that push_certificate reports it.
  const EVP_MD* digest = keyid_digest != nullptr || context == nullptr ? keyid_digest : context->keyid_digest;
  return push_certificate(context, certificate, friendly_name, digest, Pkcs12Function::P12_CTX_push_X509);
}

int P12_CTX_push_X509_ca(P12_CTX* context, X509* certificate, const char* friendly_name) {
  // The null digest holds even when the context has a default one, so these certificates carry no
  // localKeyId that could tie them to a key.
  return push_certificate(context, certificate, friendly_name, nullptr, Pkcs12Function::P12_CTX_push_X509_ca);
}

int P12_CTX_push_X509_CRL(P12_CTX* context, X509_CRL* list, const char* friendly_name) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_push_X509_CRL};
  if (context == nullptr || list == nullptr) return fail(Reason::internal_error);

  Owned<PKCS12_SAFEBAG> bag =
      make_bag(Nid::crl_bag, der_bag_value(Nid::x509_crl, der_of(i2d_X509_CRL, list)));
  if (!bag || !add_friendly_name(*bag, friendly_name)) return fail(Reason::internal_error);
  keep(context->other_bags, std::move(bag));
  return 1;
}

int P12_CTX_push_EVP_PKEY(P12_CTX* context, EVP_PKEY* key, const char* friendly_name,
                          const EVP_MD* keyid_digest, Nid scheme, const char* password, int password_length,
                          int key_usage) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_push_EVP_PKEY};
  if (context == nullptr || key == nullptr) return fail(Reason::internal_error);

  const Owned<PKCS8_PRIV_KEY_INFO> info{EVP_PKEY2PKCS8(key)};
  if (!info) return fail(Reason::internal_error);
  // Must come before key_bag, which encodes the PrivateKeyInfo: the attribute lies inside it and
  // is encrypted along with the key.
  if (key_usage != 0) info->attributes.push_back(der_key_usage(key_usage));

  // Left empty for a null password even when the context has a default one, and the key is then
  // written in clear.
  std::optional<ByteView> shrouding;
  if (password != nullptr && !has(context->flags, P12Flag::plain_keys)) {
    shrouding = bytes_or_text_at(password, password_length > 0 ? password_length : -1);
  }
  // The 1 stays in the context, so certificates and CRLs written later use it too.
  if (context->iterations == 0) context->iterations = 1;
  Owned<PKCS12_SAFEBAG> bag =
      key_bag(*info, scheme != Nid::undef ? scheme : context->key_pbe, context->iterations, shrouding);
  if (!bag || !add_friendly_name(*bag, friendly_name)) return fail(Reason::internal_error);

  // Gives the key the same id as its certificate only if both are pushed with the same digest. The
  // id and the name are attributes of the bag, outside the encrypted key, and can be read without
  // the password.
  if (const EVP_MD* digest = keyid_digest != nullptr ? keyid_digest : context->keyid_digest) {
    uint8_t key_id[max_digest_size];
    int length = 0;
    if (!EVP_PKEY_get_keyid(key, digest, key_id, &length) ||
        !add_local_key_id(*bag, bytes_at(key_id, length))) {
      return fail(Reason::internal_error);
    }
  }
  keep(context->key_bags, std::move(bag));
  return 1;
}

int P12_CTX_write_bio(BIO* stream, P12_CTX* context) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_write_bio};
  if (stream == nullptr || context == nullptr) return fail(Reason::internal_error);

  const ByteView password = text_or_empty(context->password ? &*context->password : nullptr);
  std::vector<Der> safes;
  for (const auto* list : {&context->certificate_bags, &context->other_bags}) {
    if (!*list) continue;
    const Der contents = der_safe_contents(list->get());
    // A failed encryption gives a null `safe`, which der_content_info turns into an empty member;
    // that empties the whole sequence and is reported after the loop. Each encryption draws its
    // own salt.
    const Owned<PKCS7> safe =
        context->certificate_pbe == Nid::undef
            ? data_content_info(contents)
            : encrypted_content_info(contents, context->certificate_pbe, context->iterations, password);
    safes.push_back(der_content_info(safe.get()));
  }
  // The keys are shrouded bag by bag.
  if (context->key_bags) {
    safes.push_back(der_content_info(data_content_info(der_safe_contents(context->key_bags.get())).get()));
  }
  const Der authenticated_safe = der_sequence(safes);
  if (authenticated_safe.empty()) return fail(Reason::internal_error);

  const Owned<PKCS12> pfx{PKCS12_new()};
  PKCS7_free(std::exchange(pfx->authsafe, data_content_info(authenticated_safe).release()));
  if (context->mac_digest != nullptr) {
    // A MAC password that was set to no bytes still counts as set and takes precedence over the
    // default one.
    const auto& mac_password = context->mac_password ? context->mac_password : context->password;
    if (context->mac_iterations == 0) context->mac_iterations = 1;
    // The MAC covers the bytes of the AuthenticatedSafe alone, without the OCTET STRING and
    // ContentInfo around them, so it must be given the same bytes that went into the authSafe.
    pfx->mac = mac_data(context->mac_digest, text_or_empty(mac_password ? &*mac_password : nullptr),
                        context->mac_iterations, authenticated_safe)
                   .release();
    if (pfx->mac == nullptr) return fail(Pkcs12Reason::mac_generation_error);
  }
  // The stream is first touched here, so the failures above write nothing. The bags remain in the
  // context, which can be written again.
  if (!write_der(stream, der_of(i2d_PKCS12, pfx.get()))) return fail(Reason::internal_error);
  return 1;
}

}  // namespace tarnwell
