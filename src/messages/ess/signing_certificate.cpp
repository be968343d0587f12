#include "messages/ess/signing_certificate.h"

#include <utility>
#include <vector>

#include "frame/asn1/item.h"

namespace tarnwell {
namespace {

// The engine does not know our stacks.
constexpr auto d2i_certificate_ids = d2i_sequence_of<ESS_CERT_ID, d2i_ESS_CERT_ID, ESS_CERT_ID_free>;
constexpr auto i2d_certificate_ids = i2d_sequence_of<ESS_CERT_ID, i2d_ESS_CERT_ID>;

}  // namespace

// clang-format off
// RFC 5035: IssuerSerial ::= SEQUENCE { issuer GeneralNames, serialNumber CertificateSerialNumber }
ASN1_SEQUENCE(ISSUER_SERIAL) = {
    ASN1_SEQUENCE_OF(ISSUER_SERIAL, issuer, GENERAL_NAME),
    ASN1_SIMPLE(ISSUER_SERIAL, serialNumber, ASN1_INTEGER),
} ASN1_SEQUENCE_END(ISSUER_SERIAL)

// RFC 2634: ESSCertID ::= SEQUENCE { certHash Hash, issuerSerial IssuerSerial OPTIONAL }
// RFC 5035: ESSCertIDv2 ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier DEFAULT {algorithm id-sha256},
//   certHash Hash, issuerSerial IssuerSerial OPTIONAL }
ASN1_SEQUENCE(ESS_CERT_ID) = {
    ASN1_OPT(ESS_CERT_ID, hashAlgorithm, X509_ALGOR),
    ASN1_SIMPLE(ESS_CERT_ID, certHash, ASN1_OCTET_STRING),
    ASN1_OPT(ESS_CERT_ID, issuerSerial, ISSUER_SERIAL),
} ASN1_SEQUENCE_END(ESS_CERT_ID)

TARNWELL_ITEM_FUNCTIONS(ISSUER_SERIAL);
TARNWELL_ITEM_FUNCTIONS(ESS_CERT_ID);
// clang-format on

SIGNING_CERT* SIGNING_CERT_new() { return new SIGNING_CERT; }

void SIGNING_CERT_free(SIGNING_CERT* record) { delete record; }

// RFC 2634: SigningCertificate ::= SEQUENCE { certs SEQUENCE OF ESSCertID,
//   policies SEQUENCE OF PolicyInformation OPTIONAL }
// RFC 5035: SigningCertificateV2 ::= SEQUENCE { certs SEQUENCE OF ESSCertIDv2,
//   policies SEQUENCE OF PolicyInformation OPTIONAL }
int i2d_SIGNING_CERT(const SIGNING_CERT* record, uint8_t** out) {
  if (record == nullptr || !record->certs) return 0;
  std::vector<Der> members{der_of(i2d_certificate_ids, record->certs.get())};
  if (record->policies) members.push_back(der_of(::i2d_CERTIFICATEPOLICIES, record->policies.get()));
  return emit(der_sequence(members), out);
}

SIGNING_CERT* d2i_SIGNING_CERT(SIGNING_CERT** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_SIGNING_CERT, input.data()};
  const auto element = read_sequence_element(input, fail);
  if (!element) return nullptr;
  BerReader members{element->contents};
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  SIGNING_CERT read{decode_element(members, d2i_certificate_ids), nullptr};
  if (!read.certs) return failed(Reason::nested_asn1_error);
  if (!members.at_end()) {
    read.policies = decode_element(members, ::d2i_CERTIFICATEPOLICIES);
    if (!read.policies) return failed(Reason::nested_asn1_error);
  }
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = element->encoding.data() + element->encoding.size();
  return deliver_decoded(std::move(read), slot);
}

}  // namespace tarnwell
