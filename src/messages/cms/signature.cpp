#include "messages/cms/signature.h"

#include "frame/asn1/numbers.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"

namespace tarnwell {

CMS_SIGNATURE* CMS_SIGNATURE_new() {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_signature_new};
  auto* made = new (std::nothrow) CMS_SIGNATURE;
  if (made == nullptr) return fail(Reason::out_of_memory);
  return made;
}

void CMS_SIGNATURE_free(CMS_SIGNATURE* signature) { delete signature; }

CMS_RECIPIENT* CMS_RECIPIENT_new() {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_recipient_new};
  auto* made = new (std::nothrow) CMS_RECIPIENT;
  if (made == nullptr) return fail(Reason::out_of_memory);
  return made;
}

void CMS_RECIPIENT_free(CMS_RECIPIENT* recipient) { delete recipient; }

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

template int CMS_set_issuer_and_serial(CMS_SIGNATURE&, const X509_NAME*, const ASN1_INTEGER*);
template int CMS_set_issuer_and_serial(CMS_RECIPIENT&, const X509_NAME*, const ASN1_INTEGER*);

CMS_RECIPIENT* CMS_RECIPIENT_dup(const CMS_RECIPIENT* recipient) {
  if (recipient == nullptr) return nullptr;
  Owned<CMS_RECIPIENT> copy{CMS_RECIPIENT_new()};
  if (!copy ||
      !CMS_set_issuer_and_serial(*copy, recipient->issuer_name.get(), recipient->serial_number.get())) {
    return nullptr;
  }
  copy->variant = recipient->variant;
  return copy.release();
}

}  // namespace tarnwell
