// The records of a PKCS #12 file (RFC 7292, 4): the PFX, its MAC, the SafeBags and the values of certificate
// and CRL bags, in the form that Tarnwell writes and reads.
//
// The four codec operations of each type follow the rules stated in pki/crmf/template.h, but that a `d2i_`
// pushes no entry: its caller reports the failure under its own PKCS #12 function. A bag's value is kept as
// the generic value it arrived as and is looked into only by whoever sorts the bags, so that a nested
// safeContentsBag is read no deeper than that reader allows. `i2d_PKCS12` writes DER throughout, the
// authSafe ContentInfo included.
#pragma once

#include "frame/asn1/values.h"
#include "frame/base/stack.h"
#include "messages/pkcs7/record.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// SafeBag. A new one holds an empty type and generic value and no attributes.
struct PKCS12_SAFEBAG {
  ASN1_OBJECT* type;
  ASN1_TYPE* value;                       ///< [0] EXPLICIT.
  STACK_OF(X509_ATTRIBUTE) * attributes;  ///< Null when absent.
};
TARNWELL_STACK(PKCS12_SAFEBAG);

const ASN1_ITEM* PKCS12_SAFEBAG_it();
PKCS12_SAFEBAG* PKCS12_SAFEBAG_new();
void PKCS12_SAFEBAG_free(PKCS12_SAFEBAG* record);
TARNWELL_OWNED(PKCS12_SAFEBAG, PKCS12_SAFEBAG_free);
int i2d_PKCS12_SAFEBAG(const PKCS12_SAFEBAG* record, uint8_t** out);
PKCS12_SAFEBAG* d2i_PKCS12_SAFEBAG(PKCS12_SAFEBAG** slot, const uint8_t** in, long length);

/// CertBag and CRLBag, which have the same form. A new one holds an empty type and generic value.
struct PKCS12_BAGS {
  ASN1_OBJECT* type;
  ASN1_TYPE* value;  ///< [0] EXPLICIT; an OCTET STRING for x509Certificate and x509CRL.
};

const ASN1_ITEM* PKCS12_BAGS_it();
PKCS12_BAGS* PKCS12_BAGS_new();
void PKCS12_BAGS_free(PKCS12_BAGS* record);
TARNWELL_OWNED(PKCS12_BAGS, PKCS12_BAGS_free);
int i2d_PKCS12_BAGS(const PKCS12_BAGS* record, uint8_t** out);
PKCS12_BAGS* d2i_PKCS12_BAGS(PKCS12_BAGS** slot, const uint8_t** in, long length);

/// MacData. A new one holds an empty DigestInfo and salt, and no count, which means 1.
struct PKCS12_MAC_DATA {
  X509_SIG* mac;
  ASN1_OCTET_STRING* salt;
  ASN1_INTEGER* iterations;  ///< Null for the DEFAULT 1.
};

const ASN1_ITEM* PKCS12_MAC_DATA_it();
PKCS12_MAC_DATA* PKCS12_MAC_DATA_new();
void PKCS12_MAC_DATA_free(PKCS12_MAC_DATA* record);
TARNWELL_OWNED(PKCS12_MAC_DATA, PKCS12_MAC_DATA_free);
int i2d_PKCS12_MAC_DATA(const PKCS12_MAC_DATA* record, uint8_t** out);
PKCS12_MAC_DATA* d2i_PKCS12_MAC_DATA(PKCS12_MAC_DATA** slot, const uint8_t** in, long length);

/// PFX. A new one holds version 3, an authSafe of no type and no MAC.
struct PKCS12 {
  ASN1_INTEGER* version;
  PKCS7* authsafe;
  PKCS12_MAC_DATA* mac;  ///< Null when absent.
};

const ASN1_ITEM* PKCS12_it();
PKCS12* PKCS12_new();
void PKCS12_free(PKCS12* record);
TARNWELL_OWNED(PKCS12, PKCS12_free);
int i2d_PKCS12(const PKCS12* record, uint8_t** out);
PKCS12* d2i_PKCS12(PKCS12** slot, const uint8_t** in, long length);

/// A ContentInfo of type data, or of encryptedData whose record is DER, written in DER; any other as
/// `i2d_PKCS7` writes it. Empty for null and for what cannot be written.
Der der_content_info(const PKCS7* record);

/// SEQUENCE OF written from the DER of each element: an AuthenticatedSafe or a SafeContents. Empty when one
/// cannot be written.
Der der_safe_contents(const Stack<PKCS12_SAFEBAG>* bags);

/// The elements of a SEQUENCE OF, each read with `d2i`, which must take all of its element; none when the
/// list or one of them cannot be read.
template <class T>
std::optional<Owned<Stack<T>>> read_sequence_of(ByteView der, T* (*d2i)(T**, const uint8_t**, long)) {
  BerReader outer{der};
  auto members = read_sequence(outer);
  if (!members || !outer.at_end()) return std::nullopt;
  Owned<Stack<T>> list{new Stack<T>};
  while (!members->at_end()) {
    Owned<T> element = decode_element(*members, d2i);
    if (!element) return std::nullopt;
    list->adopt(std::move(element));
  }
  return list;
}

}  // namespace tarnwell
