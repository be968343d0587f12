/*
 * Makes, frees and copies the records of one signer or one recipient, and fills them from parsed
 * message structures. Both record types get their issuer and serial number through one template,
 * which stores copies, so a record does not depend on the message it came from. A signer's
 * remaining fields come from its attributes and key identifier through record_signer, which leaves
 * the issuer and serial fields alone.
 */
#include "messages/cms/signature.h"

#include "frame/asn1/numbers.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/time/asn1_time.h"
#include "messages/pkcs7/attributes.h"

namespace tarnwell {

CMS_SIGNATURE* CMS_SIGNATURE_new() {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_signature_new};
  auto* made = new (std::nothrow) CMS_SIGNATURE;
  if (made == nullptr) return fail(Reason::out_of_memory);
  return made;
}

// The Owned members free themselves in the destructor, so a new owning member needs no line here.
void CMS_SIGNATURE_free(CMS_SIGNATURE* signature) { delete signature; }

CMS_RECIPIENT* CMS_RECIPIENT_new() {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_recipient_new};
  auto* made = new (std::nothrow) CMS_RECIPIENT;
  if (made == nullptr) return fail(Reason::out_of_memory);
  return made;
}

void CMS_RECIPIENT_free(CMS_RECIPIENT* recipient) { delete recipient; }

// Everything is built in locals and moved in at the end, so a return of 0 leaves the record as it
// was. The split form and the magnitude are made from the copies, not from the caller's objects.
template <class Record>
int CMS_set_issuer_and_serial(Record& record, const X509_NAME* issuer, const ASN1_INTEGER* serial) {
  if (issuer == nullptr || serial == nullptr) return 0;
  Owned<X509_NAME> name{::X509_NAME_dup(issuer)};
  Owned<ASN1_INTEGER> number{::ASN1_INTEGER_dup(serial)};
  if (!name || !number) return 0;
  Owned<ATTRIBUTE> split{X509_NAME_split(name.get())};
  Owned<BUFFER> magnitude{ASN1_INTEGER_buffer_copy(number.get())};
  if (!magnitude) return 0;
  record.issuer = std::move(split);
  record.serial = std::move(magnitude);
  record.issuer_name = std::move(name);
  record.serial_number = std::move(number);
  return 1;
}

// The header only declares the template, so other files link against these two instantiations; a
// further record type needs its own line here.
template int CMS_set_issuer_and_serial(CMS_SIGNATURE&, const X509_NAME*, const ASN1_INTEGER*);
template int CMS_set_issuer_and_serial(CMS_RECIPIENT&, const X509_NAME*, const ASN1_INTEGER*);

CMS_RECIPIENT* CMS_RECIPIENT_dup(const CMS_RECIPIENT* recipient) {
  if (recipient == nullptr) return nullptr;
  Owned<CMS_RECIPIENT> copy{CMS_RECIPIENT_new()};
  // A recipient without a name or serial number, as CMS_RECIPIENT_new makes it, cannot be copied
  // and gives null.
  if (!copy ||
      !CMS_set_issuer_and_serial(*copy, recipient->issuer_name.get(), recipient->serial_number.get())) {
    return nullptr;
  }
  // The call above does not touch the variant; without this line the copy would keep the default,
  // current.
  copy->variant = recipient->variant;
  return copy.release();
}

const ASN1_TIME* CMS_get_signing_time(const PKCS7_SIGNER_INFO* signer) {
  if (signer == nullptr) return nullptr;
  const AttributeValue time = PKCS7_get_signed_attribute(signer, Nid::signing_time);
  // RFC 5652, 11.3: a Time is one of the two; a value of several, joined for the view, is neither.
  if (time.type() != V_ASN1_UTCTIME && time.type() != V_ASN1_GENERALIZEDTIME) return nullptr;
  // The value is a union, and both time types are held in it as pointers to the same string
  // structure, so this member serves a GeneralizedTime too.
  return time->value.utctime;
}

bool record_signer(CMS_SIGNATURE& signature, const PKCS7_SIGNER_INFO& signer) {
  if (const ASN1_TIME* time = CMS_get_signing_time(&signer)) {
    auto broken_down = std::make_unique<tm>();
    // A time that does not convert leaves the field null in a new record and does not make the
    // function fail.
    if (ASN1_TIME_to_tm(time, broken_down.get()) != nullptr) signature.signing_time = std::move(broken_down);
  }
  if (const ASN1_STRING* comment = PKCS7_get_signature_comment(&signer)) {
    signature.comment =
        make_buffer(bytes_at(::ASN1_STRING_get0_data(comment), ::ASN1_STRING_length(comment)));
  }
  const ASN1_OCTET_STRING* id = signer.subject_key_id;
  // A signer named by issuer and serial number has no key identifier, which counts as success.
  if (id == nullptr) return true;
  signature.key_id = make_buffer(bytes_at(::ASN1_STRING_get0_data(id), ::ASN1_STRING_length(id)));
  signature.key_id_string.reset(::ASN1_OCTET_STRING_dup(id));
  return signature.key_id_string != nullptr;
}

}  // namespace tarnwell
