/*
 * Describes an issuer name followed by a serial number as one ASN.1 SEQUENCE template, and hands
 * that template to the generic item helpers to create, free, write and read the record.
 */
#include "messages/pkcs7/issuer_and_serial.h"

#include "frame/asn1/item.h"

namespace tarnwell {

// clang-format off
// RFC 5652: IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber CertificateSerialNumber }
ASN1_SEQUENCE(PKCS7_ISSUER_AND_SERIAL) = {
    ASN1_SIMPLE(PKCS7_ISSUER_AND_SERIAL, issuer, X509_NAME),
    ASN1_SIMPLE(PKCS7_ISSUER_AND_SERIAL, serial, ASN1_INTEGER),
} ASN1_SEQUENCE_END(PKCS7_ISSUER_AND_SERIAL)
    // clang-format on

    PKCS7_ISSUER_AND_SERIAL
    * PKCS7_ISSUER_AND_SERIAL_new() {
  return new_item<PKCS7_ISSUER_AND_SERIAL>(PKCS7_ISSUER_AND_SERIAL_it());
}

void PKCS7_ISSUER_AND_SERIAL_free(PKCS7_ISSUER_AND_SERIAL* record) {
  // Goes by the template, which frees the name and the serial along with the record, so a caller
  // must not free either one separately.
  free_item(record, PKCS7_ISSUER_AND_SERIAL_it());
}

int i2d_PKCS7_ISSUER_AND_SERIAL(const PKCS7_ISSUER_AND_SERIAL* record, uint8_t** out) {
  return encode_item(record, out, PKCS7_ISSUER_AND_SERIAL_it());
}

PKCS7_ISSUER_AND_SERIAL* d2i_PKCS7_ISSUER_AND_SERIAL(PKCS7_ISSUER_AND_SERIAL** slot, const uint8_t** in,
                                                     long length) {
  return decode_item(slot, in, length, PKCS7_ISSUER_AND_SERIAL_it(), Asn1Function::d2i_PKCS7);
}

}  // namespace tarnwell
