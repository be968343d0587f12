#include "pki/extensions/key_identifier.h"

#include <algorithm>
#include <array>

#include "frame/asn1/string.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "pki/extensions/list.h"
#include "pki/x509/request.h"

namespace tarnwell {
namespace {

/// The subject's key, as the kind of the context says where it lies; null when there is none.
const X509_PUBKEY* subject_key(const X509V3_CTX& context) {
  switch (context.subject_kind) {
    case ExtSubject::certificate: return X509_get_X509_PUBKEY(context.subject_cert);
    case ExtSubject::request: return X509_REQ_get_X509_PUBKEY(context.subject_req);
    case ExtSubject::crmf_template: return context.crmf == nullptr ? nullptr : context.crmf->publicKey;
  }
  return context.subject_req != nullptr ? X509_REQ_get_X509_PUBKEY(context.subject_req)
                                        : X509_get_X509_PUBKEY(context.subject_cert);
}

}  // namespace

int V3EXT_get_keyid(KeyIdMethod method, const uint8_t* data, int length, uint8_t* output,
                    int* output_length) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_get_keyid};
  const EVP_MD* digest = nullptr;
  switch (method) {
    case KeyIdMethod::sha1:
    case KeyIdMethod::sha1_truncated: digest = EVP_sha1(); break;
    case KeyIdMethod::gost94: digest = EVP_rus_hash(); break;
  }
  if (digest == nullptr) return fail(X509V3Reason::unknown_key_id_method, Lib::x509);
  if (output == nullptr || (data == nullptr && length > 0)) return fail(Reason::null_parameter, Lib::x509);

  std::array<uint8_t, max_key_id_size> hash{};
  int size = 0;
  if (!EVP_Digest(data, std::max(length, 0), hash.data(), &size, digest)) return fail(Lib::evp, Lib::x509);
  if (method == KeyIdMethod::sha1_truncated) {
    // RFC 5280, 4.2.1.2, method 2: the four-bit type field 0100, then the least significant 60 bits.
    constexpr int truncated = 8;
    std::copy_n(hash.begin() + size - truncated, truncated, hash.begin());
    hash[0] = 0x40 | (hash[0] & 0x0F);
    size = truncated;
  }
  std::copy_n(hash.begin(), size, output);
  if (output_length != nullptr) *output_length = size;
  return 1;
}

int a2i_SUBJECT_KEYID(const X509V3_EXT_METHOD* /*method*/, void* keyid, X509V3_CTX* context) {
  const Failure fail{Lib::x509v3, X509V3Function::a2i_SUBJECT_KEYID};
  auto* identifier = static_cast<ASN1_OCTET_STRING*>(keyid);
  if (identifier == nullptr) return fail(Reason::invalid_parameter, Lib::x509);
  if (identifier->length > 0) return 1;

  const X509_PUBKEY* key = context == nullptr ? nullptr : subject_key(*context);
  // A record made for issuing holds an empty BIT STRING until the key is set.
  if (key == nullptr || key->public_key == nullptr || key->public_key->length <= 0) {
    return fail(X509V3Reason::no_public_key, Lib::x509);
  }
  // The method travels in the entry's flags, and so the value must be issued from its list.
  const V3EXT* entry = V3EXT_get_v3ext_by_NID(context->extensions, Nid::subject_key_identifier);
  if (entry == nullptr) return fail(Reason::internal_error, Lib::x509);

  std::array<uint8_t, max_key_id_size> computed{};
  int size = 0;
  const ByteView bits = bytes_of(*key->public_key);
  if (!V3EXT_get_keyid(KeyIdMethod{entry->flags}, bits.data(), static_cast<int>(bits.size()), computed.data(),
                       &size)) {
    return fail(Lib::x509);
  }
  if (::ASN1_OCTET_STRING_set(identifier, computed.data(), size) == 0) {
    return fail(Reason::invalid_parameter, Lib::x509);
  }
  return 1;
}

}  // namespace tarnwell
