#include "messages/pkcs7/streams.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "frame/asn1/string.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/names.h"
#include "gost/key/sign.h"
#include "messages/pkcs7/attributes.h"
#include "messages/pkcs7/envelope.h"
#include "messages/pkcs7/signer.h"
#include "pki/verify/chain.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

std::vector<const X509_ALGOR*> algorithms_in(const STACK_OF(X509_ALGOR) * list) {
  std::vector<const X509_ALGOR*> algorithms;
  algorithms.reserve(std::max(sk_X509_ALGOR_num(list), 0));
  for (int index = 0; index < sk_X509_ALGOR_num(list); ++index) {
    algorithms.push_back(sk_X509_ALGOR_value(list, index));
  }
  return algorithms;
}

/// The digest algorithms of a message that carries a signature or a digest, none of an envelopedData or
/// encryptedData, and no value for another type.
std::optional<std::vector<const X509_ALGOR*>> digest_algorithms(const PKCS7& record) {
  if (const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(&record))
    return algorithms_in(signed_data->md_algs);
  if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record)) {
    return algorithms_in(both->md_algs);
  }
  if (const PKCS7_DIGEST* digested = PKCS7_get0_digested(&record)) {
    return std::vector<const X509_ALGOR*>{digested->md};
  }
  if (PKCS7_get0_enveloped(&record) != nullptr || PKCS7_get0_encrypted(&record) != nullptr) {
    return std::vector<const X509_ALGOR*>{};
  }
  return std::nullopt;
}

/// The encrypted content info of an envelopedData, signedAndEnvelopedData or encryptedData, or null.
PKCS7_ENC_CONTENT* encrypted_content(const PKCS7& record) {
  if (const PKCS7_ENVELOPE* envelope = PKCS7_get0_enveloped(&record)) return envelope->enc_data;
  if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record)) return both->enc_data;
  if (const PKCS7_ENCRYPT* encrypted = PKCS7_get0_encrypted(&record)) return encrypted->enc_data;
  return nullptr;
}

/// The ContentInfo whose content is signed or digested.
PKCS7* inner_content(const PKCS7& record) {
  if (const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(&record)) return signed_data->contents;
  if (const PKCS7_DIGEST* digested = PKCS7_get0_digested(&record)) return digested->contents;
  return nullptr;
}

/// The bytes that are signed or digested (RFC 5652, 5.4): the content of an OCTET STRING or a bare CMC
/// body where the record holds them, or the encoding of a nested ContentInfo, made here.
struct Body {
  ByteView held;
  Bytes made;
  bool present = false;  ///< False for a ContentInfo that ends after its type.
};

std::optional<Body> body_of(const PKCS7* inner) {
  Body body;
  if (inner == nullptr || std::holds_alternative<std::monostate>(inner->content)) return body;
  body.present = true;
  if (PKCS7_get0_octets(inner) != nullptr) {
    body.held = PKCS7_content_bytes(inner);
    return body;
  }
  body.made.resize(std::max(i2d_PKCS7(inner, nullptr), 0));
  uint8_t* out = body.made.data();
  if (body.made.empty() || i2d_PKCS7(inner, &out) != std::ssize(body.made)) return std::nullopt;
  return body;
}

/// The source of the content: a memory stream that holds the body. The stream keeps a view of the bytes the
/// record holds, and owns those made for it.
std::unique_ptr<Stream> memory_source(Body&& body) {
  if (body.made.empty()) return std::make_unique<MemoryStream>(body.held);
  auto source = std::make_unique<MemoryStream>();
  source->write(body.made);
  return source;
}

/// The digest filters of the algorithms, head first: none for no algorithm, and no value on failure.
std::optional<std::unique_ptr<Stream>> digest_filters(const std::vector<const X509_ALGOR*>& algorithms,
                                                      const Failure& fail) {
  std::unique_ptr<Stream> head;
  for (const X509_ALGOR* algorithm : algorithms) {
    const EVP_MD* digest = EVP_get_digestbyobj(algorithm->algorithm);
    if (digest == nullptr) return fail(Pkcs7Reason::unknown_digest_type).returning(std::nullopt);
    auto filter = std::make_unique<DigestFilter>(digest);
    if (filter->digest() == nullptr) return fail(Lib::bio).returning(std::nullopt);
    if (head) {
      head->push(std::move(filter));
    } else {
      head = std::move(filter);
    }
  }
  return head;
}

/// The digest filters, then the cipher filter, followed by `source`, or by the caller's `stream`; the first
/// of them present is the head, and an empty link when there is nothing.
std::unique_ptr<Stream> chain_of(std::unique_ptr<Stream> filters, std::unique_ptr<Stream> cipher,
                                 std::unique_ptr<Stream> source, Stream* stream) {
  const bool has_source = source != nullptr;
  std::unique_ptr<Stream> head = std::move(filters);
  for (std::unique_ptr<Stream>* link : {&cipher, &source}) {
    if (!*link) continue;
    if (head) {
      head->push(std::move(*link));
    } else {
      head = std::move(*link);
    }
  }
  if (!head) head = std::make_unique<Stream>();
  if (!has_source && stream != nullptr) head->push_borrowed(*stream);
  return head;
}

bool is_compressed(const PKCS7& record) { return PKCS7_type_nid(&record) == Nid::compressed_data; }

}  // namespace

std::unique_ptr<Stream> PKCS7_dataInit(PKCS7* record, Stream* stream) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_dataInit};
  if (record == nullptr) return fail(Reason::null_parameter);
  if (is_compressed(*record)) return fail(Pkcs7Reason::bad_pkcs7_type);  // RFC 3274 is not supported.
  const auto algorithms = digest_algorithms(*record);
  if (!algorithms) return fail(Pkcs7Reason::unsupported_content_type);

  auto filters = digest_filters(*algorithms, fail);
  if (!filters) return nullptr;
  if (encrypted_content(*record) != nullptr) {
    std::unique_ptr<Stream> cipher = encrypting_filter(*record, fail);
    if (!cipher) return nullptr;
    std::unique_ptr<Stream> sink;
    if (stream == nullptr) sink = std::make_unique<MemoryStream>();
    return chain_of(std::move(*filters), std::move(cipher), std::move(sink), stream);
  }
  std::unique_ptr<Stream> source;
  if (stream == nullptr && record->detached != 0) {
    source = std::make_unique<NullStream>();
  } else if (stream == nullptr && inner_content(*record) != nullptr) {
    // A signedData or digestedData given its content by `PKCS7_set_content` starts with those bytes.
    auto body = body_of(inner_content(*record));
    if (!body) return fail(Reason::out_of_memory);
    source = memory_source(std::move(*body));
  } else if (stream == nullptr) {
    source = std::make_unique<MemoryStream>();
  }
  return chain_of(std::move(*filters), nullptr, std::move(source), stream);
}

std::unique_ptr<Stream> PKCS7_dataDecode(PKCS7* record, EVP_PKEY* key, X509* recipient, Stack<EVP_PKEY>* keys,
                                         Stack<X509>* certificates, Stream* stream) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_dataDecode};
  if (record == nullptr) return fail(Reason::null_parameter);
  if (is_compressed(*record)) return fail(Pkcs7Reason::bad_pkcs7_type);  // RFC 3274 is not supported.
  const auto algorithms = digest_algorithms(*record);
  if (!algorithms) return fail(Pkcs7Reason::unsupported_content_type);

  auto filters = digest_filters(*algorithms, fail);
  if (!filters) return nullptr;
  if (const PKCS7_ENC_CONTENT* content = encrypted_content(*record)) {
    std::unique_ptr<Stream> cipher = decrypting_filter(*record, key, recipient, keys, certificates, fail);
    if (!cipher) return nullptr;
    std::unique_ptr<Stream> source;
    if (stream == nullptr) source = std::make_unique<MemoryStream>(bytes_of(*content->enc_data));
    return chain_of(std::move(*filters), std::move(cipher), std::move(source), stream);
  }
  auto body = body_of(inner_content(*record));
  if (!body) return fail(Reason::out_of_memory);

  if (const PKCS7_DIGEST* digested = PKCS7_get0_digested(record)) {
    // RFC 5652, 7: the digest covers the content, which a digestedData must carry to be checked at all.
    const EVP_MD* digest = EVP_get_digestbyobj(digested->md->algorithm);
    if (digest == nullptr) return fail(Pkcs7Reason::unknown_digest_type);
    if (!body->present) return fail(Pkcs7Reason::invalid_data_digest);
    const ByteView content = body->made.empty() ? body->held : ByteView{body->made};
    uint8_t value[max_digest_size];
    int length = 0;
    if (!EVP_Digest(content.data(), content.size(), value, &length, digest)) {
      return fail(Pkcs7Reason::unknown_digest_type);
    }
    const ByteView expected = bytes_of(*digested->digest);
    if (!std::ranges::equal(expected, ByteView{value, static_cast<size_t>(length)})) {
      return fail(Pkcs7Reason::invalid_data_digest);
    }
  }

  std::unique_ptr<Stream> source;
  if (stream == nullptr && record->detached == 0) source = memory_source(std::move(*body));
  return chain_of(std::move(*filters), nullptr, std::move(source), stream);
}

namespace {

/// The content type that contentType must name (RFC 5652, 11.1): that of the signed content.
const ASN1_OBJECT* signed_content_type(const PKCS7& record) {
  if (const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(&record))
    return PKCS7_written_type(signed_data->contents);
  if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record))
    return both->enc_data->content_type;
  return nullptr;
}

/// The running hash of the signer's digest: a copy of its filter's, or none after the entry.
std::optional<EVP_MD_CTX> signer_hash(Stream* chain, const PKCS7_SIGNER_INFO& signer, const Failure& fail) {
  const DigestFilter* filter = find_digest_filter(chain, EVP_get_digestbyobj(signer.digest_alg->algorithm));
  if (filter == nullptr) return fail(Pkcs7Reason::unable_to_find_message_digest);
  EVP_MD_CTX context;
  if (!EVP_MD_CTX_copy(&context, &filter->context())) return fail(Pkcs7Reason::internal_error);
  return context;
}

/// The value of messageDigest: the hash finished, reversed for the keys whose standards say so.
std::optional<Bytes> message_digest(EVP_MD_CTX& context, Nid key_type) {
  Bytes value(max_digest_size);
  int length = 0;
  if (!EVP_DigestFinal(&context, value.data(), &length)) return std::nullopt;
  value.resize(length);
  if (reverses_message_digest(key_type)) std::ranges::reverse(value);
  return value;
}

/// Restarts the hash over the signed attributes, which the signature then covers (RFC 5652, 5.4).
bool hash_signed_attributes(EVP_MD_CTX& context, const EVP_MD* digest, ByteView attributes) {
  return EVP_DigestInit(&context, digest) && EVP_DigestUpdate(&context, attributes.data(), attributes.size());
}

/// The signing or verifying record of the key takes the hash over, which must be the key's own.
bool hand_to_key(EVP_MD_CTX& context, Nid key_type) {
  if (!PKCS7_digest_fits_key(context.digest, key_type)) return false;
  if (const EVP_MD* signing = PKCS7_signing_digest(key_type)) context.digest = signing;
  return true;
}

bool sign(const PKCS7& record, PKCS7_SIGNER_INFO& signer, Stream* chain, const Failure& fail) {
  std::optional<EVP_MD_CTX> context = signer_hash(chain, signer, fail);
  if (!context) return false;
  const EVP_MD* digest = context->digest;
  const EVP_PKEY& key = *signer.pkey;
  if (sk_X509_ATTRIBUTE_num(PKCS7_SIGNER_INFO_get0_signed_attributes(&signer)) > 0) {
    if (!has(record.flags, CmsFlag::no_content_type)) {
      Owned<ASN1_OBJECT> type{::OBJ_dup(signed_content_type(record))};
      if (!type || !PKCS7_add_signed_attribute(&signer, Nid::content_type, V_ASN1_OBJECT, type.release())) {
        return fail(Reason::internal_error);
      }
    }
    const std::optional<Bytes> value = message_digest(*context, key.type);
    if (!value) return fail(Reason::internal_error);
    Owned<ASN1_OCTET_STRING> octets{allocated(::ASN1_OCTET_STRING_new())};
    if (::ASN1_STRING_set(octets.get(), value->data(), static_cast<int>(value->size())) != 1) {
      return fail(Reason::internal_error);
    }
    if (!PKCS7_add_signed_attribute(&signer, Nid::message_digest, V_ASN1_OCTET_STRING, octets.release())) {
      return fail(Reason::internal_error);
    }
    const Der attributes = PKCS7_SIGNER_INFO_signed_attributes_der(&signer);
    if (attributes.empty()) return fail(Reason::out_of_memory);
    if (const EVP_PKEY_METHOD* token = key.token_method;
        has(record.flags, CmsFlag::token_digest) && token != nullptr && token->digest != nullptr &&
        !token->digest(&key, attributes.data(), static_cast<int>(attributes.size()), nullptr, nullptr)) {
      return fail(Reason::internal_error);
    }
    if (!hash_signed_attributes(*context, digest, attributes)) return fail(Reason::internal_error);
  }
  Bytes signature(std::max(EVP_PKEY_size(&key), 0));
  int length = 0;
  if (!hand_to_key(*context, key.type) || !EVP_SignFinal(&*context, signature.data(), &length, &key)) {
    return fail(Lib::evp);
  }
  if (::ASN1_STRING_set(signer.enc_digest, signature.data(), length) != 1) return fail(Lib::asn1);
  return true;
}

/// The string that holds the content of the ContentInfo, or null for a nested record or none; no value
/// when the kind of content is not that of its type: data and TSTInfo are OCTET STRINGs (RFC 5652, 5.2;
/// RFC 3161, 2.4.2), PKIData and ResponseBody bare (RFC 5272, 3.2.1).
std::optional<Owned<ASN1_OCTET_STRING>*> content_string(PKCS7& inner) {
  const Nid type = PKCS7_type_nid(&inner);
  const bool bare_type = type == Nid::pki_data || type == Nid::response_body;
  if (auto* octets = std::get_if<OctetContent>(&inner.content)) {
    if (bare_type) return std::nullopt;
    return &octets->octets;
  }
  if (auto* bare = std::get_if<BareContent>(&inner.content)) {
    if (!bare_type) return std::nullopt;
    return &bare->der;
  }
  if (bare_type || type == Nid::pkcs7_data || type == Nid::tst_info) return std::nullopt;
  return nullptr;
}

/// What the memory sink holds, as the string of `record`'s content. The written bytes alone are borrowed from
/// the sink, so that a large content is not held twice; held and written bytes together are copied. The held
/// bytes may be those of the string replaced: the new one is made first.
Owned<ASN1_OCTET_STRING> string_of_sink(const MemoryStream& memory, PKCS7& record) {
  if (memory.held().empty()) return PKCS7_borrowed_string(record, memory.written_buffer(), memory.written());
  Owned<ASN1_OCTET_STRING> string{allocated(::ASN1_OCTET_STRING_new())};
  if (::ASN1_STRING_set(string.get(), nullptr, static_cast<int>(memory.size())) != 1) return nullptr;
  std::ranges::copy(memory.written(), std::ranges::copy(memory.held(), string->data).out);
  return string;
}

/// The content enciphered goes into the encryptedContent once the cipher has added its last block; the
/// signers of a signedAndEnvelopedData sign what went in (RFC 2315, 11.1).
int finish_encrypted(PKCS7& record, PKCS7_ENC_CONTENT& content, Stream* chain, const Failure& fail) {
  if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record)) {
    for (PKCS7_SIGNER_INFO* signer : *both->signer_info) {
      if (signer->pkey != nullptr && !sign(record, *signer, chain, fail)) return 0;
    }
  }
  CipherFilter* cipher = find_in_chain<CipherFilter>(chain);
  if (cipher == nullptr) return fail(Pkcs7Reason::cipher_not_initialized);
  if (!cipher->finish()) return fail(Lib::evp);
  const MemoryStream* memory = find_in_chain<MemoryStream>(chain);
  if (memory == nullptr) return fail(Pkcs7Reason::unable_to_find_mem_bio);
  Owned<ASN1_OCTET_STRING> encrypted = string_of_sink(*memory, record);
  if (!encrypted) return fail(Reason::out_of_memory);
  ::ASN1_OCTET_STRING_free(std::exchange(content.enc_data, encrypted.release()));
  return 1;
}

bool is_string_type(Nid type) {
  return type == Nid::pkcs7_data || type == Nid::tst_info || type == Nid::pki_data ||
         type == Nid::response_body;
}

}  // namespace

int PKCS7_dataFinal(PKCS7* record, Stream* chain) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_dataFinal};
  if (record == nullptr || chain == nullptr) return fail(Reason::null_parameter);
  if (PKCS7_ENC_CONTENT* content = encrypted_content(*record))
    return finish_encrypted(*record, *content, chain, fail);
  PKCS7* inner = inner_content(*record);
  if (inner == nullptr) return fail(Pkcs7Reason::unsupported_content_type);
  PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record);
  if (signed_data != nullptr && record->detached != 0 && is_string_type(PKCS7_type_nid(inner))) {
    PKCS7_content_free(inner);
  }
  const auto string = content_string(*inner);
  if (!string && !std::holds_alternative<std::monostate>(inner->content)) return fail(Reason::internal_error);

  if (signed_data != nullptr) {
    for (PKCS7_SIGNER_INFO* signer : *signed_data->signer_info) {
      if (signer->pkey != nullptr && !sign(*record, *signer, chain, fail)) return 0;
    }
  }

  if (record->detached == 0 && string && *string != nullptr) {
    const MemoryStream* memory = find_in_chain<MemoryStream>(chain);
    if (memory == nullptr) return fail(Pkcs7Reason::unable_to_find_mem_bio);
    Owned<ASN1_OCTET_STRING> content = string_of_sink(*memory, *inner);
    if (!content) return fail(Reason::out_of_memory);
    **string = std::move(content);
  }

  if (PKCS7_DIGEST* digested = PKCS7_get0_digested(record)) {
    const EVP_MD* digest = EVP_get_digestbyobj(digested->md->algorithm);
    if (digest == nullptr) return fail(Reason::internal_error);
    const auto body = body_of(inner);
    if (!body) return fail(Reason::out_of_memory);
    const ByteView content = body->made.empty() ? body->held : ByteView{body->made};
    uint8_t value[max_digest_size];
    int length = 0;
    if (!EVP_Digest(content.data(), content.size(), value, &length, digest))
      return fail(Reason::internal_error);
    if (::ASN1_STRING_set(digested->digest, value, length) != 1) return fail(Reason::out_of_memory);
  }
  return 1;
}

int PKCS7_signatureVerify(Stream* chain, PKCS7* record, PKCS7_SIGNER_INFO* signer, X509* certificate) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_signatureVerify};
  if (record == nullptr || signer == nullptr || certificate == nullptr) return fail(Reason::null_parameter);
  const ASN1_OBJECT* content_type = signed_content_type(*record);
  if (content_type == nullptr) return fail(Pkcs7Reason::wrong_pkcs7_type);
  std::optional<EVP_MD_CTX> context = signer_hash(chain, *signer, fail);
  if (!context) return 0;
  const EVP_MD* digest = context->digest;
  const Owned<EVP_PKEY> key{X509_get_pubkey(certificate)};
  if (!key) return fail(Pkcs7Reason::internal_error);

  const STACK_OF(X509_ATTRIBUTE)* attributes = PKCS7_SIGNER_INFO_get0_signed_attributes(signer);
  if (sk_X509_ATTRIBUTE_num(attributes) > 0) {
    const std::optional<Bytes> value = message_digest(*context, key->type);
    if (!value) return fail(Pkcs7Reason::internal_error);
    const ASN1_OCTET_STRING* held = PKCS7_digest_from_attributes(attributes);
    if (held == nullptr) return fail(Pkcs7Reason::unable_to_find_message_digest);
    if (!std::ranges::equal(bytes_of(*held), *value)) return fail(Pkcs7Reason::digest_failure);
    // RFC 5652, 11.1: contentType may be left out, but when present it names what was signed.
    const std::optional<const ASN1_OBJECT*> named = PKCS7_content_type_from_attributes(attributes);
    if (!named || (*named != nullptr && ::OBJ_cmp(*named, content_type) != 0)) {
      return fail(Pkcs7Reason::content_type_mismatch);
    }
    // The bytes as they came, in their order: the signer hashed those (RFC 5652, 5.4).
    const Der received = PKCS7_SIGNER_INFO_signed_attributes_der(signer);
    if (received.empty()) return fail(Reason::out_of_memory);
    if (!hash_signed_attributes(*context, digest, received)) return fail(Pkcs7Reason::internal_error);
  }
  const ByteView signature = bytes_of(*signer->enc_digest);
  if (!hand_to_key(*context, key->type) ||
      EVP_VerifyFinal(&*context, signature.data(), static_cast<int>(signature.size()), key.get()) <= 0) {
    return fail(Pkcs7Reason::signature_failure);
  }
  return 1;
}

int PKCS7_dataVerify(X509_STORE* store, X509_STORE_CTX* context, Stream* chain, PKCS7* record,
                     PKCS7_SIGNER_INFO* signer) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_dataVerify};
  if (record == nullptr || signer == nullptr || context == nullptr) return fail(Reason::null_parameter);
  const PKCS7_CERTIFICATES* certificates = nullptr;
  if (const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(record)) {
    certificates = signed_data->cert;
  } else if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(record)) {
    certificates = both->cert;
  } else {
    return fail(Pkcs7Reason::wrong_pkcs7_type);
  }
  Stack<X509>* untrusted = certificates == nullptr ? nullptr : certificates->list;
  const PKCS7_ISSUER_AND_SERIAL* names = signer->issuer_and_serial;
  X509* found = nullptr;
  for (X509* certificate : names == nullptr || untrusted == nullptr ? Stack<X509>{} : *untrusted) {
    if (X509_issuer_and_serial_cmp(certificate, names->issuer, names->serial) == 0) {
      found = certificate;
      break;
    }
  }
  if (found == nullptr) return fail(Pkcs7Reason::unable_to_find_certificate);
  if (!X509_STORE_CTX_init(context, store, found, untrusted)) return fail(Lib::x509);
  const int verified = X509_verify_cert(context);
  X509_STORE_CTX_cleanup(context);
  if (verified <= 0) return fail(Lib::x509);
  return PKCS7_signatureVerify(chain, record, signer, found);
}

PKCS7_ISSUER_AND_SERIAL* PKCS7_get_issuer_and_serial(PKCS7* record, int index) {
  const PKCS7_SIGN_ENVELOPE* signed_and_enveloped = PKCS7_get0_signed_and_enveloped(record);
  if (signed_and_enveloped == nullptr) return nullptr;
  const PKCS7_RECIP_INFO* recipient = sk_PKCS7_RECIP_INFO_value(signed_and_enveloped->recipientinfo, index);
  return recipient == nullptr ? nullptr : recipient->issuer_and_serial.get();
}

}  // namespace tarnwell
