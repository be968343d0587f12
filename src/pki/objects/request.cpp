/*
 * Turns encoded PKCS #10 requests into PKCS10 records, writes and makes them, and checks their
 * signatures and key pairs. The buffer readers go through `read_any` or `read_msie` to
 * `read_first`, which has `PKCS10_read_bio` parse the bytes and `PKCS10_split` take the request
 * apart, with `fill` for what follows the key. `PKCS10_make` builds and signs a request, encodes
 * it and sends it down that same path, so a made record is filled like a read one. A record shares
 * its X509_REQ by reference, and reading may clear the thread's error queue along the way.
 */
#include "pki/objects/request.h"

#include <span>
#include <string>

#include "frame/encoding/armour.h"
#include "frame/encoding/stream.h"
#include "frame/encoding/text.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/text/name.h"
#include "gost/evp/name_digest.h"
#include "gost/evp/names.h"
#include "gost/key/public_key_info.h"
#include "gost/key/sign.h"
#include "gost/key/validation.h"
#include "pki/decomposed/values.h"
#include "pki/issuing/fields.h"
#include "pki/objects/reading.h"
#include "pki/objects/request_print.h"

namespace tarnwell {
namespace {

// `read_in_form` refuses `Format::detect`, so `attempts_of` must have turned it into DER and PEM
// before a reader gets here; the last three members serve `PKCS10_get`.
constexpr ObjectForms<X509_REQ> request_forms{
    .read_function = CadbFunction::PKCS10_read_bio,
    .from_der = d2i_X509_REQ_bio,
    .from_pem = PEM_read_bio_X509_REQ,
    .to_der = i2d_X509_REQ,
    .print = X509_REQ_print,
    .label = pem_label::certificate_request,
};

/// What follows the key in the split: all of it fails alike.
bool fill(PKCS10& record, X509_REQ& request, EVP_PKEY* key) {
  X509_REQ_INFO& info = *request.req_info;
  if (!split_entries(info.subject, record.subject)) return false;

  // The split gathers the extensions asked for into the request info's list, afresh.
  free_extensions(std::exchange(info.extensions, nullptr));
  // An empty chain is null too: only a new entry tells a failure.
  const size_t entries_before = ERR_peek_errors().size();
  // Fills `info.extensions` through the second argument. `split_extensions` reads that list below,
  // so this call must come first.
  record.attributes.reset(X509_ATTRIBUTES_split(info.attributes, &info.extensions));
  if (!record.attributes && ERR_peek_errors().size() > entries_before) return false;

  record.subject_fingerprint.reset(X509_NAME_finger_print(info.subject));
  record.key_fingerprint.reset(EVP_PKEY_get_finger_print(key));
  if (!record.subject_fingerprint || !record.key_fingerprint) return false;

  Owned<V3EXTS> entries;
  if (!split_extensions(
          info.extensions, [&] { return V3EXT_EXTENSIONS_parse(info.extensions); }, entries,
          record.extensions)) {
    return false;
  }
  // Borrowed from `record.extensions`, so it holds good only as long as that list does.
  record.key_usage_period = key_usage_period_of(record.extensions.get());
  return true;
}

/// The request of the first of the attempts that reads, split.
Owned<PKCS10> read_first_of(std::span<const Attempt> attempts, int split_argument) {
  return read_first(attempts, PKCS10_read_bio,
                    [&](X509_REQ* request) { return PKCS10_split(request, split_argument); });
}

/// Bare base64 as a PEM block, read once.
Owned<PKCS10> read_msie(ByteView text, int split_argument) {
  const std::string block = armoured(text, pem_label::certificate_request, "\r\n");
  Owned<PKCS10> record = read_first_of(attempts_of(Format::pem, bytes_of(block)), split_argument);
  // Set after the split, which marks each request it returns as `encoded`.
  if (record) record->kind = RequestKind::msie;
  return record;
}

/// The request in the form asked for, else as bare base64.
Owned<PKCS10> read_any(Format format, ByteView bytes, int split_argument) {
  Owned<PKCS10> record = read_first_of(attempts_of(format, bytes), split_argument);
  if (record) {
    record->kind = RequestKind::encoded;
    return record;
  }
  // The failed tries may have left entries, those of a request that parsed but did not split among
  // them; a success below must not come with them.
  ERR_clear_error();
  return read_msie(bytes, split_argument);
}

/// Only the characters of base64 (RFC 4648, 4) and line ends.
std::string base64_characters(ByteView bytes) {
  std::string kept;
  for (const uint8_t byte : bytes) {
    const char c = static_cast<char>(byte);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
        c == '=' || c == '\r' || c == '\n') {
      kept += c;
    }
  }
  return kept;
}

int verify_with(const PKCS10* record, const EVP_PKEY* key) {
  // 0 answers for a missing part as well as for a bad signature, and callers rely on this when a
  // key could not be extracted and is null.
  if (record == nullptr || !record->request || key == nullptr ||
      (record->kind != RequestKind::encoded && record->kind != RequestKind::msie)) {
    return 0;
  }
  return X509_REQ_verify(record->request.get(), key);
}

/// RFC 2985, 5.4.2: the extensions issued into the request info's list, packed into one extensionRequest
/// attribute whose single value is the DER of Extensions.
bool add_extension_request(X509_REQ& request, const V3EXTS& extensions) {
  const Failure fail{Lib::cadb, CadbFunction::add_attribute_object};
  X509V3_CTX context;
  X509V3_set_ctx(&context, nullptr, nullptr, &request, nullptr, nullptr, 0, ExtSubject::request);
  if (!V3EXT_X509_REQ_add_exts(&extensions, &context, &request)) return fail(Lib::cadb);

  const LibcryptoErrorScope scope;
  uint8_t* der = nullptr;
  // `der` starts as null, so libcrypto allocates the output, which must be freed here.
  const int length = ::i2d_X509_EXTENSIONS(request.req_info->extensions, &der);
  // Extensions just issued fail to encode only for want of memory.
  if (length <= 0) return fail(Reason::out_of_memory);
  // Copies the bytes, which is why `der` is freed before the result is looked at: both outcomes
  // then release it.
  Owned<X509_ATTRIBUTE> attribute{::X509_ATTRIBUTE_create_by_OBJ(
      nullptr, OBJ_nid2obj(Nid::extension_request).get(), V_ASN1_SEQUENCE, der, length)};
  ::OPENSSL_free(der);
  if (!attribute) return fail(Lib::cadb);
  completed(sk_X509_ATTRIBUTE_push(X509_REQ_attributes_to_change(&request), attribute.get()) > 0);
  // The request's list owns the attribute once the push has gone through; letting go here keeps it
  // from being freed twice.
  std::ignore = attribute.release();
  return true;
}

/// The request as `PKCS10_make` fills it, signed.
bool build(X509_REQ& request, const X509_NAME* subject, EVP_PKEY& key, const EVP_PKEY& signer, Nid digest,
           const ATTRIBUTE* attributes, const V3EXTS* extensions, int save_parameters, RequestFlag flags,
           const Failure& fail) {
  // 0 is the encoded version 1, the one value that `PKCS10_split` accepts when `PKCS10_make` reads
  // the result back. Without a subject the new request keeps its empty name.
  if (!X509_REQ_set_version(&request, 0)) return fail(Reason::internal_error);
  if (subject != nullptr && !X509_REQ_set_subject_name(&request, subject)) {
    return fail(CadbReason::subject_is_empty);
  }
  {
    // `written` ends with this block, once the key has been put into the request: `signer` may be
    // the same object as `key`, and the signing comes later.
    const ParametersWritten written{key, save_parameters};
    if (!X509_REQ_set_pubkey(&request, &key)) return fail(Lib::x509);
  }

  for (const ATTRIBUTE* node = attributes; node != nullptr; node = node->next.get()) {
    if (!X509_ATTRIBUTES_add(X509_REQ_attributes_to_change(&request), node->nid, node->value.data,
                             node->value.length, node->type, NameFlag::type_required)) {
      return fail(Lib::cadb);
    }
  }
  // The packing closes its own failure, and `PKCS10_make` closes the whole.
  if (sk_V3EXT_num(extensions) > 0 && !add_extension_request(request, *extensions)) return false;

  const EVP_MD* md = signing_digest(signer, digest);
  if (md == nullptr) return fail(CadbReason::unknown_algorithm);
  // The request info has no field for the signature algorithm, so its DER is final here, before
  // the signing. A signer whose token method has no digest is passed over in spite of the flag.
  if (has(flags, RequestFlag::digest_on_token) && signer.token_method != nullptr &&
      signer.token_method->digest != nullptr) {
    const Der info = der_of(i2d_X509_REQ_INFO, request.req_info);
    if (info.empty() ||
        !signer.token_method->digest(&signer, info.data(), std::ssize(info), nullptr, nullptr)) {
      return fail(Reason::internal_error);
    }
  }
  // Comes last because the signature covers version, subject, key and attributes: a change to any
  // of them afterwards would make it fail to verify.
  if (X509_REQ_sign(&request, &signer, md) <= 0) return fail(Lib::x509);
  return true;
}

}  // namespace

PKCS10* PKCS10_new() { return new PKCS10; }

void PKCS10_clean(PKCS10* record) {
  if (record == nullptr) return;
  *record = PKCS10{};
  record->signature_status = 0;
}

void PKCS10_free(PKCS10* record) { delete record; }

PKCS10* PKCS10_split(X509_REQ* request, int /*unused*/) {
  const Failure fail{Lib::cadb, CadbFunction::PKCS10_split};
  if (request == nullptr || request->req_info == nullptr) return nullptr;

  Owned<PKCS10> record{PKCS10_new()};
  record->request = share(request);
  // The same in every build, however large the INTEGER.
  record->version = int_of(request->req_info->version);
  if (record->version != 0) return fail(CadbReason::invalid_pkcs10_version, Lib::cadb);
  record->key_algorithm = OBJ_obj2nid(X509_REQ_get_X509_PUBKEY(request)->algor->algorithm);
  record->signature_algorithm = X509_REQ_get_signature_nid(request);

  const Owned<EVP_PKEY> key{X509_REQ_get_pubkey(request)};
  if (!key) return fail(CadbReason::unable_to_get_public_key, Lib::cadb);
  record->key_bits = EVP_PKEY_bits(key.get());
  if (!fill(*record, *request, key.get())) return fail(Lib::cadb);

  record->kind = RequestKind::encoded;
  // A returned record does not imply a good signature: callers must compare `signature_status`
  // with 1.
  record->signature_status = X509_REQ_verify(request, key.get());
  // Empties the thread's whole queue, entries from before the call included; those of a failed
  // check would otherwise stay behind a split that succeeds.
  ERR_clear_error();
  // A bad signature is the caller's to judge, but only over a key that is sound.
  if (record->signature_status != 1 && !EVP_PKEY_is_pubkey_valid(key.get(), 1)) return fail(Lib::cadb);
  return record.release();
}

int PKCS10_verify_by_CERT(const PKCS10* record, const CERT* cert) {
  if (cert == nullptr || !cert->certificate) return 0;
  const Owned<EVP_PKEY> key{X509_get_pubkey(cert->certificate.get())};
  return verify_with(record, key.get());
}

// Given the same record twice, this checks a request against its own key.
int PKCS10_verify_by_PKCS10(const PKCS10* record, const PKCS10* other) {
  if (other == nullptr || !other->request) return 0;
  const Owned<EVP_PKEY> key{X509_REQ_get_pubkey(other->request.get())};
  return verify_with(record, key.get());
}

int PKCS10_verify_by_PKEY(const PKCS10* record, const PKEY* key) {
  return key == nullptr ? 0 : verify_with(record, key->key.get());
}

X509_REQ* PKCS10_read_bio(Format format, BIO* stream) { return read_in_form(request_forms, format, stream); }

PKCS10* PKCS10_read_buffer(Format format, const void* bytes, int length, int split_argument) {
  const Failure fail{Lib::cadb, CadbFunction::PKCS10_read_buffer};
  if (bytes == nullptr) return nullptr;
  if (length < 0) return fail(Reason::internal_error, Lib::cadb);
  Owned<PKCS10> record = read_any(format, bytes_at(bytes, length), split_argument);
  if (!record) return fail(Lib::cadb);
  return record.release();
}

PKCS10* PKCS10_MSIE_read_buffer(const void* text, int length, int split_argument) {
  const Failure fail{Lib::cadb, CadbFunction::PKCS10_read_buffer};
  if (text == nullptr) return nullptr;
  if (length < 0) return fail(Reason::internal_error, Lib::cadb);
  // Length 0 means a zero-terminated text here; `PKCS10_read` takes the same 0 as no bytes at all.
  const ByteView bytes = length == 0 ? bytes_of(static_cast<const char*>(text)) : bytes_at(text, length);
  Owned<PKCS10> record = read_msie(bytes, split_argument);
  if (!record) return fail(Lib::cadb);
  return record.release();
}

PKCS10* PKCS10_MSIE_read(const void* text, int length) { return PKCS10_MSIE_read_buffer(text, length, -1); }

PKCS10* PKCS10_read(const void* bytes, int length) {
  const Failure fail{Lib::cadb, CadbFunction::PKCS10_read_buffer};
  if (bytes == nullptr) return nullptr;
  if (length < 0) return fail(Reason::internal_error, Lib::cadb);
  // Each reader tries the bare base64 last; only the exact bytes are ever read, never up to a zero byte.
  const ByteView input = bytes_at(bytes, length);
  if (Owned<PKCS10> record = read_any(Format::detect, input, -1)) return record.release();
  ERR_clear_error();
  const std::string filtered = base64_characters(input);
  // The filter drops hyphens, so no PEM header is left to find; it is the last step of `read_any`,
  // which puts fresh armour round the text, that can read it. Base64 indented with spaces gets
  // through this way.
  if (Owned<PKCS10> record = read_any(Format::pem, bytes_of(filtered), -1)) return record.release();
  return fail(Lib::cadb);
}

BUFFER* PKCS10_get(const PKCS10* record, Format format) {
  const Failure fail{Lib::cadb, CadbFunction::PKCS10_get};
  if (record == nullptr || !record->request) return fail(Reason::internal_error, Lib::cadb);
  // The base64 is that of the DER.
  const bool base64 = format == Format::base64;
  Owned<BUFFER> encoded{written_in_form(request_forms, *record->request, base64 ? Format::der : format)};
  // `BUFFER_to_base64` works on the buffer in place. A failure drops it, so that both conversions
  // fail through the one exit below.
  if (encoded && base64 && BUFFER_to_base64(encoded.get()) == nullptr) encoded.reset();
  if (!encoded) return fail(Lib::cadb);
  return encoded.release();
}

PKCS10* PKCS10_make(const X509_NAME* subject, const PKEY* key, const PKEY* signer, Nid digest,
                    const ATTRIBUTE* attributes, const V3EXTS* extensions, int save_parameters,
                    RequestFlag flags) {
  const Failure fail{Lib::cadb, CadbFunction::PKCS10_make};
  if (key == nullptr || !key->key) return fail(CadbReason::public_key_not_found, Lib::cadb);
  // A null signer and one equal to `key` both mean that the request is signed with its own key.
  const PKEY* signing = signer != nullptr && signer != key ? signer : key;
  if (!signing->key) return fail(CadbReason::private_key_not_found, Lib::cadb);

  const Owned<X509_REQ> request{X509_REQ_new()};
  if (!build(*request, subject, *key->key, *signing->key, digest, attributes, extensions, save_parameters,
             flags, fail)) {
    return fail(Lib::cadb);
  }
  const Der der = der_of(i2d_X509_REQ, request.get());
  // The split verifies against the key inside the request. With a signer that holds another key
  // `signature_status` is therefore not 1, and the record still comes back if
  // `EVP_PKEY_is_pubkey_valid` accepts the request's key; `PKCS10_verify_by_PKEY` with the signer
  // checks the signature itself.
  PKCS10* made = der.empty() ? nullptr : PKCS10_read_buffer(Format::der, der.data(), std::ssize(der), -1);
  if (made == nullptr) return fail(Lib::cadb);
  return made;
}

int CERT_PKCS10_is_pair(const CERT* cert, const PKCS10* record) {
  if (cert == nullptr || !cert->certificate || record == nullptr || !record->request) return 0;
  const ErrorMark mark;
  const Owned<EVP_PKEY> key{X509_REQ_get_pubkey(record->request.get())};
  // libcrypto compares public parts here, so the request's public key is enough although the call
  // is named for a private one.
  const int paired = key && X509_check_private_key(cert->certificate.get(), key.get()) == 1;
  mark.restore();
  return paired;
}

int PKEY_PKCS10_is_pair(const PKEY* key, const PKCS10* record) {
  if (key == nullptr || !key->key || record == nullptr || !record->request) return 0;
  const ErrorMark mark;
  const Owned<EVP_PKEY> public_key{X509_REQ_get_pubkey(record->request.get())};
  // `EVP_PKEY_cmp` gives 0 or a negative value for keys that differ in value or type; all of these
  // become 0.
  const int paired = EVP_PKEY_cmp(key->key.get(), public_key.get()) == 1;
  mark.restore();
  return paired;
}

}  // namespace tarnwell
