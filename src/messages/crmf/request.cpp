#include "messages/crmf/request.h"

#include <utility>

#include "frame/encoding/rendering.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/time/calendar.h"
#include "gost/key/public_key_info.h"
#include "pki/extensions/context.h"
#include "pki/issuing/fields.h"
#include "pki/objects/reading.h"
#include "pki/x509/signed.h"

namespace tarnwell {
namespace {

/// The template of the record's message, to be changed: the request's kept bytes no longer hold.
CRMF_CERT_TEMPLATE* template_to_change(CRMF* record) {
  if (record == nullptr || !record->message) return nullptr;
  CRMF_CERT_REQUEST& request = *record->message->certReq;
  mark_modified(request.enc);
  return request.certTemplate;
}

/// The closing entry of every setter: the CRMF library's number, which has no text.
constexpr Lib setter_closing = Lib::crmf;

int set_name(CRMF* record, const X509_NAME* name, X509_NAME* CRMF_CERT_TEMPLATE::*member,
             CadbFunction function) {
  const Failure fail{Lib::cadb, function};
  CRMF_CERT_TEMPLATE* certificate_template = name == nullptr ? nullptr : template_to_change(record);
  if (certificate_template == nullptr) return fail(Reason::internal_error, setter_closing);
  replace_with_copy(&(certificate_template->*member), name, ::X509_NAME_dup, ::X509_NAME_free);
  return 1;
}

int set_pubkey(CRMF* record, EVP_PKEY* key, int save_parameters) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_pubkey};
  CRMF_CERT_TEMPLATE* certificate_template = key == nullptr ? nullptr : template_to_change(record);
  if (certificate_template == nullptr) return fail(Reason::internal_error, setter_closing);
  const ParametersWritten written{*key, save_parameters};
  if (!X509_PUBKEY_set(&certificate_template->publicKey, key)) return fail(Lib::x509, setter_closing);
  return 1;
}

/// Steps 3-7 of the split: the template as plain fields, and the decoded key, if it has one.
bool split_template(CRMF& record, const CRMF_CERT_REQUEST& request, Owned<EVP_PKEY>& key,
                    const Failure& fail) {
  {
    const LibcryptoErrorScope scope;
    if (::ASN1_INTEGER_get_int64(&record.certReqId, request.certReqId) != 1) return fail(Lib::cadb);
  }
  const CRMF_CERT_TEMPLATE& fields = *request.certTemplate;
  if (fields.version != nullptr) record.version = int_of(fields.version);
  if (fields.signingAlg != nullptr) record.signing_algorithm = OBJ_obj2nid(fields.signingAlg->algorithm);
  if (fields.serialNumber != nullptr) record.serial.reset(ASN1_INTEGER_parse(fields.serialNumber));

  if (fields.subject != nullptr && !split_entries(fields.subject, record.subject)) return fail(Lib::cadb);
  if (fields.validity != nullptr) {
    // A time was checked against the calendar as it was read.
    if (fields.validity->notBefore != nullptr)
      record.not_before.reset(ASN1_TIME_parse(fields.validity->notBefore));
    if (fields.validity->notAfter != nullptr)
      record.not_after.reset(ASN1_TIME_parse(fields.validity->notAfter));
  }
  if (fields.issuer != nullptr && !split_entries(fields.issuer, record.issuer)) return fail(Lib::cadb);

  if (fields.publicKey != nullptr) {
    record.key_algorithm = OBJ_obj2nid(fields.publicKey->algor->algorithm);
    key.reset(X509_PUBKEY_get(fields.publicKey));
    if (!key) return fail(CadbReason::unable_to_get_public_key);
    record.key_bits = EVP_PKEY_bits(key.get());
    record.fingerprint.reset(EVP_PKEY_get_finger_print(key.get()));
    if (!record.fingerprint) return fail(Lib::cadb);
  }

  if (!split_extensions(
          fields.extensions, [&] { return V3EXT_EXTENSIONS_parse(fields.extensions); }, record.extensions,
          record.decomposed_extensions)) {
    return fail(Lib::cadb);
  }
  return true;
}

}  // namespace

CRMF* CRMF_new() {
  Owned<CRMF> record{new CRMF};
  record->message.reset(CRMF_CERT_REQ_MSG_new());
  return record.release();
}

void CRMF_clean(CRMF* record) {
  if (record == nullptr) return;
  *record = CRMF{};
  record->version = 0;
  record->pop_kind = PopoKind::ra_verified;
  record->pop_result = 0;
}

void CRMF_free(CRMF* record) { delete record; }

int CRMF_set_id(CRMF* record, int64_t id) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_set_id};
  if (template_to_change(record) == nullptr) return fail(Reason::internal_error, setter_closing);
  const LibcryptoErrorScope scope;
  if (::ASN1_INTEGER_set_int64(record->message->certReq->certReqId, id) != 1) throw std::bad_alloc{};
  return 1;
}

int CRMF_set_subject(CRMF* record, const X509_NAME* name) {
  return set_name(record, name, &CRMF_CERT_TEMPLATE::subject, CadbFunction::CRMF_set_subject);
}

int CRMF_set_issuer(CRMF* record, const X509_NAME* name) {
  return set_name(record, name, &CRMF_CERT_TEMPLATE::issuer, CadbFunction::CRMF_set_issuer);
}

int CRMF_set_validity(CRMF* record, const tm* not_before, const tm* not_after, int days) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_set_validity};
  CRMF_CERT_TEMPLATE* certificate_template = template_to_change(record);
  if (certificate_template == nullptr) return fail(Reason::internal_error, setter_closing);
  CRMF_VAL_free(std::exchange(certificate_template->validity, CRMF_VAL_new()));
  CRMF_VAL& validity = *certificate_template->validity;

  tm start{};
  if (not_before != nullptr) {
    start = *not_before;
  } else {
    get_gmtm(&start);
  }
  Owned<ASN1_TIME> from = issued_time(start);
  if (!from) return fail(Reason::invalid_parameter, setter_closing);
  validity.notBefore = from.release();

  tm end = start;
  if (not_after != nullptr) {
    end = *not_after;
  } else {
    tm_adjust(&end, days, 0, 0);
  }
  Owned<ASN1_TIME> to = issued_time(end);
  if (!to) return fail(Reason::invalid_parameter, setter_closing);
  validity.notAfter = to.release();
  return 1;
}

int CRMF_set_serial(CRMF* record, const BUFFER* serial) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_set_serial};
  CRMF_CERT_TEMPLATE* certificate_template = serial == nullptr ? nullptr : template_to_change(record);
  if (certificate_template == nullptr) return fail(Reason::internal_error, setter_closing);
  const LibcryptoErrorScope scope;
  ::ASN1_INTEGER_free(
      std::exchange(certificate_template->serialNumber, issued_serial(serial->bytes()).release()));
  return 1;
}

int CRMF_set_extensions(CRMF* record, const V3EXTS* extensions, const CERT* issuer) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_set_extensions};
  if (record == nullptr || !record->message || extensions == nullptr) {
    return fail(Reason::internal_error, setter_closing);
  }
  if (sk_V3EXT_num(extensions) == 0) return 1;

  CRMF_CERT_TEMPLATE* certificate_template = template_to_change(record);
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer != nullptr ? issuer->certificate.get() : nullptr, nullptr, nullptr, nullptr,
                 certificate_template, 0, ExtSubject::crmf_template);
  if (!V3EXT_CRMF_add_exts(extensions, &context, certificate_template)) return fail(setter_closing);
  return 1;
}

int CRMF_set_pubkey_PKCS10(CRMF* record, const PKCS10* request, int save_parameters) {
  const Owned<EVP_PKEY> key{request == nullptr ? nullptr : X509_REQ_get_pubkey(request->request.get())};
  return set_pubkey(record, key.get(), save_parameters);
}

int CRMF_set_pubkey_PKEY(CRMF* record, const PKEY* key, int save_parameters) {
  return set_pubkey(record, key == nullptr ? nullptr : key->key.get(), save_parameters);
}

int CRMF_sign(CRMF* record, const PKEY* key, Nid digest) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_sign};
  if (record == nullptr || !record->message || key == nullptr || !key->key) {
    return fail(Reason::internal_error, setter_closing);
  }
  CRMF_CERT_REQ_MSG& message = *record->message;
  message.popo_value.reset();
  message.signature.reset(CRMF_POPOSIGNINGKEY_new());
  message.popo_kind = PopoKind::signature;

  const EVP_MD* md = signing_digest(*key->key, digest);
  if (md == nullptr) return fail(Reason::unknown_algorithm, setter_closing);
  if (CRMF_CERT_REQ_MSG_sign(&message, key->key.get(), md) <= 0) return fail(setter_closing);
  return 1;
}

int CRMF_set_pop_ra_verified(CRMF* record) {
  if (record == nullptr || !record->message) return 0;
  CRMF_CERT_REQ_MSG& message = *record->message;
  message.signature.reset();
  message.popo_value.reset();
  message.popo_kind = PopoKind::ra_verified;
  return 1;
}

BUFFER* CRMF_get(const CRMF* record) {
  if (record == nullptr || !record->message) return nullptr;
  return x2der(record->message.get(), i2d_CRMF_CERT_REQ_MSG);
}

CRMF* CRMF_split(CRMF_CERT_REQ_MSG* message, int /*unused*/) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_split};
  if (message == nullptr || !message->certReq || message->certReq->certTemplate == nullptr) return nullptr;

  Owned<CRMF> record{new CRMF};
  record->message = share(message);
  Owned<EVP_PKEY> key;
  if (!split_template(*record, *message->certReq, key, fail)) return fail(Lib::cadb);

  record->pop_kind = message->popo_kind;
  switch (message->popo_kind) {
    case PopoKind::none:
    case PopoKind::ra_verified: return record.release();
    case PopoKind::signature: {
      if (!key) return fail(Lib::cadb, Lib::cadb);
      // A proof that fails is the caller's to judge, through `pop_result`, not an error of the split.
      const ErrorMark mark;
      record->pop_result = CRMF_CERT_REQ_MSG_verify(message, key.get());
      mark.restore();
      return record.release();
    }
    default: return fail(Lib::cadb, Lib::cadb);
  }
}

CRMF_CERT_REQ_MSG* CRMF_CERT_REQ_MSG_read_bio(BIO* stream) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_read_bio};
  CRMF_CERT_REQ_MSG* message = d2i_CRMF_CERT_REQ_MSG_bio(stream, nullptr);
  if (message == nullptr) return fail(Reason::invalid_parameter);
  return message;
}

CRMF* CRMF_read(const void* bytes, int length) {
  const Failure fail{Lib::cadb, CadbFunction::CRMF_read_buffer};
  if (bytes == nullptr) return nullptr;
  if (length < 0) return fail(Reason::internal_error, Lib::cadb);
  const Owned<BIO> stream = stream_of(bytes_at(bytes, length));
  const Owned<CRMF_CERT_REQ_MSG> message{CRMF_CERT_REQ_MSG_read_bio(stream.get())};
  // The record takes a reference of its own, and so holds the only one once the reader's is dropped.
  CRMF* record = message ? CRMF_split(message.get(), -1) : nullptr;
  if (record == nullptr) return fail(Lib::cadb);
  return record;
}

int CRMF_CERT_REQ_MSG_sign(CRMF_CERT_REQ_MSG* message, const EVP_PKEY* key, const EVP_MD* digest) {
  const Failure fail{Lib::asn1, Asn1Function::ASN1_sign};
  if (message == nullptr || !message->certReq) return fail(Reason::null_parameter);
  // RFC 4211, 4.1: with poposkInput the signature would cover that instead.
  if (message->popo_kind != PopoKind::signature || !message->signature ||
      message->signature->poposkInput != nullptr) {
    return fail(Asn1Reason::bad_type);
  }
  CRMF_CERT_REQUEST& request = *message->certReq;
  CRMF_POPOSIGNINGKEY& proof = *message->signature;
  return sign_parts({request.enc, [&] { return der_of(i2d_CRMF_CERT_REQUEST, &request); }, nullptr,
                     proof.algorithmIdentifier, proof.signature},
                    key, digest);
}

int CRMF_CERT_REQ_MSG_verify(const CRMF_CERT_REQ_MSG* message, const EVP_PKEY* key) {
  const Failure fail{Lib::asn1, Asn1Function::ASN1_verify};
  if (message == nullptr || !message->certReq) return fail(Reason::null_parameter).returning(-1);
  if (message->popo_kind != PopoKind::signature || !message->signature ||
      message->signature->poposkInput != nullptr) {
    return fail(Asn1Reason::bad_type).returning(-1);
  }
  const CRMF_POPOSIGNINGKEY& proof = *message->signature;
  // The request as it came: the engine gives back the bytes it read unless they were marked stale.
  return verify_parts(der_of(i2d_CRMF_CERT_REQUEST, message->certReq.get()), nullptr,
                      proof.algorithmIdentifier, proof.signature, key);
}

}  // namespace tarnwell
