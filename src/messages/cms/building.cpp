/*
 * Builds a CMS message step by step and collects the input of one to be parsed. `CMS_set_type`
 * installs a fresh record and resets the progress marks; content types, certificates and signers
 * are then set on that record. The first `CMS_update` opens a stream chain over the record as it
 * stands at that moment, later ones write into the same chain, and `CMS_final` flushes and closes
 * it once. The `building` mark decides whether bytes go to that chain or are stored as input or
 * detached data for parsing.
 */
#include <ctime>
#include <tuple>

#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/names.h"
#include "gost/key/sign.h"
#include "messages/cms/cms.h"
#include "messages/pkcs7/attributes.h"
#include "messages/pkcs7/builder.h"
#include "messages/pkcs7/envelope.h"
#include "messages/pkcs7/streams.h"

namespace tarnwell {
namespace {

/// The EncryptedContentInfo of the three enciphered types, or null.
PKCS7_ENC_CONTENT* encrypted_content(const PKCS7* record) {
  // Each getter gives null for a record of another type, so the first one that answers decides.
  if (const PKCS7_ENVELOPE* enveloped = PKCS7_get0_enveloped(record)) return enveloped->enc_data;
  if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(record)) return both->enc_data;
  if (const PKCS7_ENCRYPT* encrypted = PKCS7_get0_encrypted(record)) return encrypted->enc_data;
  return nullptr;
}

/// The flags word in the record, but for the mark that its decoder keeps.
void store_flags(PKCS7& record, CmsFlag flags) {
  // The `raw_content` bit comes from the record alone. A caller who passes it cannot set it here,
  // and one who leaves it out cannot clear it.
  record.flags = (flags & ~CmsFlag::raw_content) | (record.flags & CmsFlag::raw_content);
}

bool set_cipher(PKCS7& record, Nid cipher) {
  const EVP_CIPHER* found = EVP_get_cipherbynid(cipher);
  return found != nullptr && PKCS7_set_cipher(&record, found) == 1;
}

bool set_digest(PKCS7_DIGEST& digested, Nid digest) {
  Owned<ASN1_OBJECT> object = OBJ_nid2obj(digest);
  if (!object || ::X509_ALGOR_set0(digested.md, object.get(), V_ASN1_UNDEF, nullptr) != 1) return false;
  // Ownership passes only on success; on the failure path above, `object` still frees the
  // identifier.
  std::ignore = object.release();  // The algorithm holds it now.
  return true;
}

/// The ContentInfo gets the type; its content is the empty one of that type unless it holds a message.
bool retype(PKCS7& inner, Nid type) {
  // Absent content and plain octets are replaced by the empty content of the new type. A nested
  // message takes the path below, where only the identifier changes, so content placed by
  // `CMS_set_content` survives.
  if (std::holds_alternative<std::monostate>(inner.content) || PKCS7_get0_octets(&inner) != nullptr) {
    return PKCS7_set_type(&inner, type) == 1;
  }
  Owned<ASN1_OBJECT> object = OBJ_nid2obj(type);
  // An identifier of length zero belongs to a NID that has none, and would leave the content
  // without a usable type.
  if (!object || ::OBJ_length(object.get()) == 0) return false;
  inner.type = std::move(object);
  return true;
}

// For id-data the version is left as it stands and the call succeeds.
bool set_version(ASN1_INTEGER* version, Nid type) {
  // RFC 5652, 5.1: version 3 when the encapsulated content is not id-data.
  return type == Nid::pkcs7_data || ::ASN1_INTEGER_set(version, 3) == 1;
}

}  // namespace

CMS* CMS_new() {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_new};
  // The object stays in the smart pointer until its record exists, so the failure path below frees
  // it.
  auto cms = std::make_unique<CMS>();
  cms->message.reset(PKCS7_new());
  if (!cms->message) return fail(Reason::out_of_memory);
  return cms.release();
}

void CMS_free(CMS* cms) { delete cms; }

int CMS_set_type(CMS* cms, Nid type, CmsFlag flags) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_set_type};
  if (cms == nullptr) return fail(Reason::internal_error);
  // The new record is completed apart from `cms`, so a type that is refused or a step that fails
  // leaves the earlier message and its state in place.
  Owned<PKCS7> record{PKCS7_new()};
  if (!PKCS7_set_type(record.get(), type)) return fail(Pkcs7Reason::unsupported_content_type);
  switch (type) {
    case Nid::pkcs7_signed: {
      PKCS7* inner = PKCS7_get0_signed(record.get())->contents;
      if (!PKCS7_set_type(inner, Nid::pkcs7_data)) return fail(Reason::out_of_memory);
      // `no_content` wins when both flags are given: the content is removed, and there is nothing
      // left to detach.
      if (has(flags, CmsFlag::no_content)) {
        PKCS7_content_free(inner);
      } else if (has(flags, CmsFlag::detached) &&
                 PKCS7_ctrl(record.get(), Pkcs7Control::set_detached, 1) != 1) {
        return fail(Reason::out_of_memory);
      }
      break;
    }
    case Nid::pkcs7_enveloped:
    case Nid::pkcs7_encrypted:
      // This cipher is the starting choice; `CMS_set_cipher` can replace it before the first
      // content is written.
      if (!set_cipher(*record, Nid::rus_gammar)) return fail(Lib::evp);
      break;
    case Nid::pkcs7_digested: {
      PKCS7_DIGEST* digested = PKCS7_get0_digested(record.get());
      // A digestedData starts with empty data content and a default digest, which
      // `CMS_digested_set_md` can replace.
      if (!PKCS7_set_type(digested->contents, Nid::pkcs7_data) || !set_digest(*digested, Nid::rus_hash)) {
        return fail(Reason::out_of_memory);
      }
      break;
    }
    // Types that a record can take but that are not built here, such as plain data, are refused at
    // this point.
    default: return fail(Pkcs7Reason::unsupported_content_type);
  }
  store_flags(*record, flags);
  // The old chain was opened over the old message, so it goes before the assignment below destroys
  // that message.
  cms->content_stream.reset();
  cms->message = std::move(record);
  // The object keeps the caller's word whole, while the record's copy was filtered by
  // `store_flags`.
  cms->flags = flags;
  cms->building = 1;
  // Clearing both marks lets one object build another message after `CMS_final`.
  cms->content_fed = false;
  cms->finished = false;
  cms->type = type;
  return 1;
}

int CMS_set_flags(CMS* cms, CmsFlag flags) {
  if (cms == nullptr) return 0;
  cms->flags = flags;
  // Only the flag words change; the content that `CMS_set_type` shaped is not rebuilt. Checks that
  // read `cms->flags`, such as those for `no_content` and `signing_time`, see the new word from
  // the next call on.
  if (cms->message) store_flags(*cms->message, flags);
  return 1;
}

CmsFlag CMS_get_flags(const CMS* cms) { return cms == nullptr ? CmsFlag::none : cms->flags; }

int CMS_set_content_type(CMS* cms, Nid type) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_set_type};
  if (cms == nullptr || !cms->message) return fail(Reason::internal_error);
  PKCS7& record = *cms->message;
  if (PKCS7_SIGNED* signed_data = PKCS7_get0_signed(&record)) {
    // This must be noted before `retype`, which gives absent content an empty value of the new
    // type. The value is removed again below, so a message without content stays without it.
    const bool empty = std::holds_alternative<std::monostate>(signed_data->contents->content);
    if (!retype(*signed_data->contents, type)) return fail(Reason::out_of_memory);
    if (empty) PKCS7_content_free(signed_data->contents);
    if (!set_version(signed_data->version, type)) return fail(Reason::out_of_memory);
    return 1;
  }
  if (PKCS7_DIGEST* digested = PKCS7_get0_digested(&record)) {
    if (!retype(*digested->contents, type)) return fail(Reason::out_of_memory);
    return 1;
  }
  if (PKCS7_ENC_CONTENT* encrypted = encrypted_content(&record)) {
    // For the enciphered types only the identifier in the EncryptedContentInfo changes; the cipher
    // and any content stay.
    Owned<ASN1_OBJECT> object = OBJ_nid2obj(type);
    if (!object || ::OBJ_length(object.get()) == 0) return fail(Reason::out_of_memory);
    ::ASN1_OBJECT_free(std::exchange(encrypted->content_type, object.release()));
    return 1;
  }
  return fail(Reason::internal_error);
}

int CMS_set_encapsulated_content_type(CMS* cms, Nid type) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_set_type};
  if (cms == nullptr || !cms->message) return fail(Reason::internal_error);
  PKCS7_SIGNED* signed_data = PKCS7_get0_signed(cms->message.get());
  // For a message that is not a signedData this does nothing and still reports success.
  if (signed_data == nullptr) return 1;
  Owned<ASN1_OBJECT> object = OBJ_nid2obj(type);
  if (!object || ::OBJ_length(object.get()) == 0) return fail(Reason::out_of_memory);
  // The type goes into `second_type` alone: the content and its main type stay, unlike in
  // `CMS_set_content_type`.
  signed_data->contents->second_type = std::move(object);
  if (!set_version(signed_data->version, type)) return fail(Reason::out_of_memory);
  return 1;
}

int CMS_set_content(CMS* cms, CMS* inner) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_set_type};
  if (cms == nullptr || inner == nullptr || !cms->message || !inner->message) {
    return fail(Reason::internal_error);
  }
  // Content placed this way does not set `content_fed`, which is how `CMS_final` knows that it
  // must still be read through the chain.
  if (!PKCS7_set_content(cms->message.get(), inner->message.get())) return fail(Reason::out_of_memory);
  return 1;
}

namespace {

int update(CMS* cms, ByteView data, bool detached) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_update};
  // Both public callers pass a null `cms` on to here, so this is where it is refused.
  if (cms == nullptr || has(cms->flags, CmsFlag::no_content)) return fail(Reason::internal_error);
  if (cms->building != 0) {
    // A second stream would start the content over, under a new content key.
    if (cms->finished) return fail(Reason::internal_error);
    // The chain is opened by the first call, even one with no bytes, and kept for those that
    // follow. What shapes the content must therefore be set earlier.
    if (!cms->content_stream) {
      cms->content_stream = PKCS7_dataInit(cms->message.get(), nullptr);
      if (!cms->content_stream) return fail(Reason::out_of_memory);
    }
    // No flush: a cipher filter pads at its finish, which only `CMS_final` may ask for.
    if (!cms->content_stream->write(data)) return fail(Reason::out_of_memory);
    // From here on `CMS_final` does not read the chain through, as the bytes were already
    // processed on their way in.
    cms->content_fed = true;
    return 1;
  }
  if (!detached) {
    // A record decoded before holds a share of the input, whose bytes must stay where they are.
    if (!cms->input || cms->input.use_count() > 1) {
      // With a use count of 1 the buffer is the object's own and grows in place. At 2 a decoded
      // record shares it, so the bytes are copied and only the copy grows.
      cms->input = cms->input ? std::make_shared<BUFFER>(cms->input->bytes()) : std::make_shared<BUFFER>();
    }
    cms->input->append(data);
    return 1;
  }
  // Detached data is accepted only for an object marked as detached; its buffer is made on the
  // first call.
  if (cms->detached == 0) return fail(Reason::internal_error);
  if (!cms->detached_data) cms->detached_data = std::make_unique<MemoryStream>();
  if (!cms->detached_data->write(data)) return fail(Reason::out_of_memory);
  return 1;
}

ByteView bytes_given(const void* data, int length) {
  // No view is formed from a null pointer or a length of zero or less; an empty one stands in for
  // it.
  return length <= 0 || data == nullptr ? ByteView{} : bytes_at(static_cast<const uint8_t*>(data), length);
}

}  // namespace

int CMS_update(CMS* cms, const void* data, int length) {
  // A null pointer is accepted with length 0, which makes an empty update; a negative length fails
  // whatever the pointer.
  if (length < 0 || (data == nullptr && length > 0)) {
    return Failure{Lib::pkcs7, Pkcs7Function::CMS_update}(Reason::internal_error);
  }
  // While a message is being built, the detached mark passed here has no effect, as `update` looks
  // at `building` first.
  return update(cms, bytes_given(data, length), cms != nullptr && cms->detached != 0);
}

int CMS_update_detached(CMS* cms, const void* data, int length) {
  // This entry is for parsed messages only: during building the content goes through `CMS_update`,
  // detached or not.
  if (length < 0 || (data == nullptr && length > 0) || (cms != nullptr && cms->building != 0)) {
    return Failure{Lib::pkcs7, Pkcs7Function::CMS_update}(Reason::internal_error);
  }
  return update(cms, bytes_given(data, length), true);
}

int CMS_final(CMS* cms) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_final};
  if (cms == nullptr) return fail(Reason::internal_error);
  // A parsed message has nothing to finish, so the call succeeds and may be repeated.
  if (cms->building == 0) return 1;
  if (cms->finished) return fail(Reason::internal_error);
  // The mark is set before any work is done, so a call that fails below cannot be retried;
  // `CMS_set_type` starts afresh.
  cms->finished = true;
  // No update was made, so the chain is opened now, for a message with preloaded content or none.
  if (!cms->content_stream) {
    cms->content_stream = PKCS7_dataInit(cms->message.get(), nullptr);
    if (!cms->content_stream) return fail(Reason::internal_error);
  }
  // Content preloaded by `CMS_set_content` lies in the chain's source, not yet hashed: read it through. A
  // digestedData needs no reading, as `PKCS7_dataFinal` hashes its content where it lies.
  if (!cms->content_fed && PKCS7_get0_signed(cms->message.get()) != nullptr && !drain(*cms->content_stream)) {
    return fail(Lib::bio);
  }
  // The chain moves into a local, so it is destroyed on every way out and the object keeps no
  // stream over a finished message.
  const std::unique_ptr<Stream> chain = std::move(cms->content_stream);
  // The flush comes first because it makes a cipher filter write its last padded block;
  // `PKCS7_dataFinal` must find the content complete. If the flush fails, the second call is not
  // made.
  if (!chain->flush() || !PKCS7_dataFinal(cms->message.get(), chain.get())) {
    return fail(Reason::out_of_memory);
  }
  return 1;
}

int CMS_add_CERT(CMS* cms, const CERT* cert) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_add_cert};
  // A wrapper that holds no certificate is refused like a null one.
  if (cms == nullptr || cert == nullptr || !cert->certificate) return fail(Reason::internal_error);
  if (!PKCS7_add_certificate(cms->message.get(), cert->certificate.get())) return fail(Reason::out_of_memory);
  return 1;
}

int CMS_add_CRL(CMS* cms, const CRL* crl) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_add_crl};
  if (cms == nullptr || crl == nullptr || !crl->crl) return fail(Reason::internal_error);
  if (!PKCS7_add_crl(cms->message.get(), crl->crl.get())) return fail(Reason::out_of_memory);
  return 1;
}

int CMS_add_signature(CMS* cms, const CERT* cert, const PKEY* key, Nid digest) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_add_signature};
  // The key must belong to the certificate, or the signature could not be verified with it. `cms`
  // is not tested here, as the next function does that.
  if (cert == nullptr || key == nullptr || !cert->certificate || !key->key || !CERT_PKEY_is_pair(cert, key)) {
    return fail(Reason::internal_error);
  }
  return _CMS_add_signature(cms, cert->certificate.get(), key->key.get(), digest);
}

int _CMS_add_signature(CMS* cms, X509* certificate, EVP_PKEY* key, Nid digest) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_add_signature};
  // A message flagged `no_content`, for instance one that only carries certificates, takes no
  // signers.
  if (cms == nullptr || certificate == nullptr || key == nullptr || !cms->message ||
      has(cms->flags, CmsFlag::no_content)) {
    return fail(Reason::internal_error);
  }
  // The key has a say in the digest: the requested NID is first passed through
  // `EVP_PKEY_fix_digest`, and the result is looked up by short name.
  const EVP_MD* md = EVP_get_digestbyname(OBJ_nid2sn(EVP_PKEY_fix_digest(key, digest)));
  if (md == nullptr) return fail(Lib::evp);
  PKCS7_SIGNER_INFO* signer = PKCS7_add_signature(cms->message.get(), certificate, key, md);
  if (signer == nullptr) return fail(Reason::out_of_memory);
  if (has(cms->flags, CmsFlag::signing_time)) {
    // UTCTime has two digits for the year and covers 1950 to 2049; for a clock outside that range
    // libcrypto returns null and the call fails.
    ASN1_UTCTIME* now = ::ASN1_UTCTIME_adj(nullptr, ::time(nullptr), 0, 0);
    if (now == nullptr || !PKCS7_add_signed_attribute(signer, Nid::signing_time, V_ASN1_UTCTIME, now)) {
      return fail(Reason::out_of_memory);
    }
  }
  if (has(cms->flags, CmsFlag::signing_certificate) && !PKCS7_add_signing_cert(signer, certificate)) {
    return fail(Reason::out_of_memory);
  }
  return 1;
}

}  // namespace tarnwell
