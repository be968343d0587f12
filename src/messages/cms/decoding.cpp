/*
 * Turns the input gathered in the object into a record and spreads that record over the object's
 * plain fields. `CMS_get_type` drives it: it drops what the last decode left, tries DER or BER and
 * then PEM, stores the record and has the fields filled by message type. The signer accessors go
 * through the same decode, but only when the input's length differs from the one last decoded.
 * Signer pointers handed out belong to the record, so a new decode ends their life.
 */
#include "frame/asn1/numbers.h"
#include "frame/encoding/armour.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "messages/cms/cms.h"
#include "messages/pkcs7/builder.h"

namespace tarnwell {
namespace {

/// A SEQUENCE tag and then the indefinite form or a long definite form of one to four octets (X.690,
/// 8.1.3): the start of a BER message that may be unfinished, never of PEM text.
bool begins_as_der(ByteView input) {
  // `30 82` is true and rules PEM out. A short definite length such as `30 0B` is false, so such
  // input still gets the PEM attempt, as does text beginning `2D 2D`.
  return input.size() >= 2 && input[0] == 0x30 && input[1] >= 0x80 && input[1] <= 0x84;
}

// The caller takes ownership of the record. Null stands for empty and for undecodable input alike.
PKCS7* decode(ByteView input) {
  const uint8_t* in = input.data();
  return input.empty() ? nullptr : d2i_PKCS7(nullptr, &in, static_cast<long>(input.size()));
}

// No stream, no armoured block and an undecodable body all end in null, which the caller treats as
// a message that is not whole yet.
PKCS7* decode_pem(ByteView input) {
  const Owned<BIO> stream = stream_of(input);
  const std::optional<PemBlock> block = stream ? read_armour(stream.get(), pem_label::pkcs7) : std::nullopt;
  return block ? decode(block->body) : nullptr;
}

// The list holds the exact values accepted, not a range: with {1, 3}, version 2 is refused.
bool has_version(const ASN1_INTEGER* version, std::initializer_list<long> allowed) {
  const long value = small_integer(version);
  return std::ranges::find(allowed, value) != allowed.end();
}

Nid nid_of_object(const ASN1_OBJECT* object) { return OBJ_obj2nid(object); }

/// The certificates and CRLs of the message, split.
bool split_certificates(CMS& cms, const PKCS7_CERTIFICATES* certificates, const PKCS7_CRLS* crls) {
  // Both lists are made anew even when the message carries neither field, so after success they
  // are empty rather than null.
  cms.certificates.reset(sk_CERT_new_null());
  cms.crls.reset(sk_CRL_new_null());
  for (X509* certificate : certificates == nullptr ? Stack<X509>{} : *certificates->list) {
    Owned<CERT> split{CERT_split(certificate, 0)};
    // The lists may be half filled here; `CMS_get_type` clears them when the failure reaches it.
    if (!split) return false;
    cms.certificates->adopt(std::move(split));
  }
  for (X509_CRL* crl : crls == nullptr ? Stack<X509_CRL>{} : *crls->list) {
    Owned<CRL> split{CRL_split(crl)};
    if (!split) return false;
    cms.crls->adopt(std::move(split));
  }
  return true;
}

/// One record a RecipientInfo (RFC 5652, 6.2), named by the issuer and serial of its certificate, or of the
/// first recipient of a key agreement.
bool split_recipients(CMS& cms, const Stack<PKCS7_RECIP_INFO>* infos, const Failure& fail) {
  cms.recipients.reset(sk_CMS_RECIPIENT_new_null());
  for (const PKCS7_RECIP_INFO* info : *infos) {
    const PKCS7_ISSUER_AND_SERIAL* names = nullptr;
    RecipientVariant variant = info->variant;
    // Version 0 is a key transport named by issuer and serial. Version 2, the key transport named
    // by subject key identifier, matches neither branch and is refused, since the recipient record
    // needs an issuer and serial.
    if (has_version(info->version.get(), {0})) {
      names = info->issuer_and_serial.get();
      // The key encryption algorithm overrides the variant the record came with.
      if (info->key_enc_algor && OBJ_obj2nid(info->key_enc_algor->algorithm.get()) == Nid::r3410) {
        variant = RecipientVariant::pseudo;
      }
    } else if (has_version(info->version.get(), {3})) {
      // A key agreement may list several encrypted keys, but one record is made for it. With no
      // first key, `names` stays null and the message is refused below.
      const PKCS7_RECIP_ENC_KEY* first =
          sk_PKCS7_RECIP_ENC_KEY_value(info->recipient_encrypted_keys.get(), 0);
      if (first != nullptr) names = first->recipient;
    } else {
      return fail(Reason::internal_error);
    }
    if (names == nullptr) return fail(Reason::internal_error);
    Owned<CMS_RECIPIENT> recipient{CMS_RECIPIENT_new()};
    if (!recipient || !CMS_set_issuer_and_serial(*recipient, names->issuer, names->serial)) {
      return fail(Reason::out_of_memory);
    }
    recipient->variant = variant;
    cms.recipients->adopt(std::move(recipient));
  }
  return true;
}

/// Fills the fields by the type of the message just decoded; false after the entry.
bool fill_fields(CMS& cms, PKCS7& record, const Failure& fail) {
  // Each getter gives null for a record of another type, so one branch at most runs.
  const Nid type = PKCS7_type_nid(&record);
  if (const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(&record)) {
    if (signed_data->contents == nullptr || !has_version(signed_data->version, {1, 3})) {
      return fail(Reason::internal_error);
    }
    cms.inner_type = nid_of_object(PKCS7_written_type(signed_data->contents));
    // Without signers `signatures` stays null, as `forget_message` left it; a caller must look at
    // `certificates_only` before reading the list.
    if (sk_PKCS7_SIGNER_INFO_num(signed_data->signer_info) == 0) {
      cms.certificates_only = 1;
    } else if (!CMS_parse_signer_infos(&cms)) {
      return fail(Reason::out_of_memory);
    }
    if (!split_certificates(cms, signed_data->cert, signed_data->crl)) return fail(Lib::cadb);
  } else if (const PKCS7_ENVELOPE* enveloped = PKCS7_get0_enveloped(&record)) {
    cms.inner_type = nid_of_object(enveloped->enc_data->content_type);
    cms.cipher = nid_of_object(enveloped->enc_data->algorithm->algorithm);
    if (!split_recipients(cms, enveloped->recipientinfo, fail)) return false;
  } else if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record)) {
    if (!has_version(both->version, {1, 2})) return fail(Reason::internal_error);
    cms.inner_type = nid_of_object(both->enc_data->content_type);
    cms.cipher = nid_of_object(both->enc_data->algorithm->algorithm);
    // Having no signers is accepted here too, but does not set `certificates_only`, which is kept
    // for signedData.
    if (sk_PKCS7_SIGNER_INFO_num(both->signer_info) > 0 && !CMS_parse_signer_infos(&cms)) {
      return fail(Reason::out_of_memory);
    }
    if (!split_certificates(cms, both->cert, both->crl)) return fail(Lib::cadb);
    if (!split_recipients(cms, both->recipientinfo, fail)) return false;
  } else if (const PKCS7_DIGEST* digested = PKCS7_get0_digested(&record)) {
    cms.inner_type = nid_of_object(PKCS7_written_type(digested->contents));
  } else if (const PKCS7_ENCRYPT* encrypted = PKCS7_get0_encrypted(&record)) {
    cms.inner_type = nid_of_object(encrypted->enc_data->content_type);
    cms.cipher = nid_of_object(encrypted->enc_data->algorithm->algorithm);
  } else if (type != Nid::pkcs7_data) {
    return true;
  }
  cms.type = type;
  return true;
}

/// Back to a parsing object that holds no message.
void forget_message(CMS& cms) {
  // The stream reads the record, so it goes before the message does. The input, the flags, the
  // saved content and the detached content fed so far are left as they are.
  cms.content_stream.reset();
  cms.type = Nid::undef;
  cms.detached = 0;
  cms.inner_type = Nid::undef;
  cms.cipher = Nid::undef;
  cms.signatures.reset();
  cms.recipients.reset();
  cms.certificates.reset();
  cms.crls.reset();
  cms.certificates_only = 0;
  cms.message.reset();
}

/// `CMS_get_type` when the input has grown since the last decode, else what was found then.
bool decoded_as_is(CMS& cms) {
  // `decoded_length` starts at -1, which no buffer length equals, so the first call decodes. After
  // a decode at 900 bytes, a call at 900 reuses the result, even if that was no message, and one
  // at 1200 decodes again.
  if (cms.building == 0 && cms.input && cms.input->length != cms.decoded_length) CMS_get_type(&cms);
  return cms.message != nullptr;
}

}  // namespace

Nid CMS_get_type(CMS* cms) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_get_type};
  if (cms == nullptr || !cms->input || cms->building != 0)
    return fail(Reason::internal_error).returning(Nid::undef);
  // Read before `forget_message`, which frees the record holding these flags.
  const CmsFlag remembered = cms->message ? cms->message->flags : CmsFlag::none;
  forget_message(*cms);
  // Noted before the outcome is known, so that the accessors do not repeat a fruitless decode of
  // the same bytes.
  cms->decoded_length = cms->input->length;

  const ByteView input = cms->input->bytes();
  const ErrorMark mark;
  const LentInput lent{cms->input};
  Owned<PKCS7> record{decode(input)};
  if (!record && !has(cms->flags, CmsFlag::der_only) && !begins_as_der(input)) {
    // Drops the entries of the DER attempt, which say nothing about PEM input.
    mark.restore();
    record.reset(decode_pem(input));
  }
  // Not yet one whole message: more input may follow.
  mark.restore();
  if (!record) return Nid::undef;

  // Whether the content is raw depends on the record just decoded, so that bit comes from it and
  // the others from the earlier record. If the earlier one had `raw_content` and the new one has
  // not, the bit ends up clear.
  record->flags = (remembered & ~CmsFlag::raw_content) | (record->flags & CmsFlag::raw_content);
  cms->detached = record->detached;
  // Stored before the fields are filled, because `CMS_parse_signer_infos` reads the record through
  // the object.
  cms->message = std::move(record);
  if (!fill_fields(*cms, *cms->message, fail)) {
    forget_message(*cms);
    return Nid::undef;
  }
  return cms->type;
}

int CMS_parse_signer_infos(CMS* cms) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_verify};
  if (cms == nullptr || !cms->message) return fail(Reason::internal_error);
  const Stack<PKCS7_SIGNER_INFO>* signers = nullptr;
  const PKCS7_CERTIFICATES* certificates = nullptr;
  if (const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(cms->message.get())) {
    signers = signed_data->signer_info;
    certificates = signed_data->cert;
  } else if (const PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(cms->message.get())) {
    signers = both->signer_info;
    certificates = both->cert;
  } else {
    return fail(Reason::internal_error);
  }

  // Built aside and moved in at the end, so a failure midway leaves the earlier list in place.
  Owned<Stack<CMS_SIGNATURE>> parsed{sk_CMS_SIGNATURE_new_null()};
  for (const PKCS7_SIGNER_INFO* signer : *signers) {
    // One mark a signer: a certificate the message does not carry is no failure, and entries
    // pushed while looking for it are dropped.
    const ErrorMark mark;
    Owned<CMS_SIGNATURE> signature{CMS_SIGNATURE_new()};
    if (!signature) return fail(Reason::out_of_memory);
    record_signer(*signature, *signer);
    const PKCS7_ISSUER_AND_SERIAL* names = signer->issuer_and_serial;
    // A signer named by subject key identifier gets no certificate here; its `certificate` is not
    // set by this function.
    if (signer->subject_key_id == nullptr && names != nullptr) {
      CMS_set_issuer_and_serial(*signature, names->issuer, names->serial);
      // Only the message's own certificates: the store is verification's to search.
      if (X509* found = X509_find_by_issuer_and_serial(certificates == nullptr ? nullptr : certificates->list,
                                                       names->issuer, names->serial)) {
        signature->certificate.reset(CERT_split(found, 0));
      }
    }
    parsed->adopt(std::move(signature));
    mark.restore();
  }
  cms->signatures = std::move(parsed);
  return 1;
}

int CMS_get_signer_info_num(CMS* cms) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_get_signatures};
  // The 0 returned on failure is also the count of a message without signers; only the error entry
  // tells them apart.
  if (cms == nullptr || cms->building != 0 || !decoded_as_is(*cms)) return fail(Reason::internal_error);
  const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(cms->message.get());
  if (signed_data == nullptr) return fail(Reason::internal_error);
  return sk_PKCS7_SIGNER_INFO_num(signed_data->signer_info);
}

PKCS7_SIGNER_INFO* CMS_get_signer_info(CMS* cms, int index) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_get_signatures};
  // A building object is let through without a decode, so its signers can be reached before the
  // message is finished.
  if (cms == nullptr || (cms->building == 0 && !decoded_as_is(*cms))) return fail(Reason::internal_error);
  const PKCS7_SIGNED* signed_data = PKCS7_get0_signed(cms->message.get());
  if (signed_data == nullptr || index < 0 || index >= sk_PKCS7_SIGNER_INFO_num(signed_data->signer_info)) {
    return fail(Reason::internal_error);
  }
  return sk_PKCS7_SIGNER_INFO_value(signed_data->signer_info, index);
}

bool parsed_message_is(CMS* cms, Nid type, const Failure& fail) {
  if (cms == nullptr || cms->building != 0 || !cms->input) return fail(Reason::internal_error, Lib::pkcs7);
  // Decodes only while no type is known. Unlike the signer accessors, it does not look at whether
  // the input has grown since a successful decode.
  if (cms->type == Nid::undef) CMS_get_type(cms);
  if (cms->type != type || !cms->message) return fail(Lib::pkcs7, Lib::pkcs7);
  return true;
}

}  // namespace tarnwell
