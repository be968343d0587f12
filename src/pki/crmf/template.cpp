#include "pki/crmf/template.h"

#include <ctime>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "frame/time/asn1_time.h"

namespace tarnwell {
namespace {

using NameCodec = CodecOf<X509_NAME, ::d2i_X509_NAME, ::i2d_X509_NAME, ::X509_NAME_free>;
using TimeCodec = CodecOf<ASN1_TIME, ::d2i_ASN1_TIME, ::i2d_ASN1_TIME, ::ASN1_TIME_free>;

void free_extension_list(X509_EXTENSIONS* extensions) {
  sk_X509_EXTENSION_pop_free(extensions, ::X509_EXTENSION_free);
}
using ExtensionsCodec =
    CodecOf<X509_EXTENSIONS, ::d2i_X509_EXTENSIONS, ::i2d_X509_EXTENSIONS, free_extension_list>;

/// libcrypto does not look into the text of a time it reads; the calendar does.
void* decode_time(ByteView der) {
  auto* time = static_cast<ASN1_TIME*>(TimeCodec::decode(der));
  tm checked{};
  if (time != nullptr && ASN1_TIME_to_tm(time, &checked) == nullptr) {
    ::ASN1_TIME_free(time);
    return nullptr;
  }
  return time;
}

std::optional<Der> encode_time(const void* value) {
  const int type = static_cast<const ASN1_TIME*>(value)->type;
  if (type != V_ASN1_UTCTIME && type != V_ASN1_GENERALIZEDTIME) return std::nullopt;
  return TimeCodec::encode(value);
}

std::optional<Der> encode_extensions(const void* value) {
  if (sk_X509_EXTENSION_num(static_cast<const X509_EXTENSIONS*>(value)) <= 0) return Der{};
  return ExtensionsCodec::encode(value);
}

constexpr int as_sequence[] = {V_ASN1_SEQUENCE};
// RFC 5280, 4.1.2.5: a Time is a UTCTime or a GeneralizedTime, which look alike under an IMPLICIT tag.
constexpr int as_time[] = {V_ASN1_UTCTIME, V_ASN1_GENERALIZEDTIME};
constexpr UniversalCodec time_codec{decode_time, encode_time, TimeCodec::destroy};
constexpr UniversalCodec extensions_codec{ExtensionsCodec::decode, encode_extensions,
                                          ExtensionsCodec::destroy};

constexpr ImplicitCoding not_before{TagClass::context, 0, as_time, time_codec};
constexpr ImplicitCoding not_after{TagClass::context, 1, as_time, time_codec};
constexpr ImplicitCoding issuer{TagClass::context, 3, as_sequence, NameCodec::codec};
constexpr ImplicitCoding subject{TagClass::context, 5, as_sequence, NameCodec::codec};
constexpr ImplicitCoding extensions{TagClass::context, 9, as_sequence, extensions_codec};

}  // namespace

// clang-format off
TARNWELL_IMPLICIT_ITEM(CRMF_NOT_BEFORE, not_before)
TARNWELL_IMPLICIT_ITEM(CRMF_NOT_AFTER, not_after)
TARNWELL_IMPLICIT_ITEM(CRMF_ISSUER, issuer)
TARNWELL_IMPLICIT_ITEM(CRMF_SUBJECT, subject)
TARNWELL_IMPLICIT_ITEM(CRMF_EXTENSIONS, extensions)

// RFC 4211: OptionalValidity ::= SEQUENCE { notBefore [0] Time OPTIONAL, notAfter [1] Time OPTIONAL }
ASN1_SEQUENCE(CRMF_VAL) = {
    ASN1_IMP_OPT(CRMF_VAL, notBefore, CRMF_NOT_BEFORE, 0),
    ASN1_IMP_OPT(CRMF_VAL, notAfter, CRMF_NOT_AFTER, 1),
} ASN1_SEQUENCE_END(CRMF_VAL)

// RFC 4211: CertTemplate ::= SEQUENCE { version [0] Version OPTIONAL, serialNumber [1] INTEGER OPTIONAL,
//   signingAlg [2] AlgorithmIdentifier OPTIONAL, issuer [3] Name OPTIONAL, validity [4] OptionalValidity
//   OPTIONAL, subject [5] Name OPTIONAL, publicKey [6] SubjectPublicKeyInfo OPTIONAL, issuerUID [7]
//   UniqueIdentifier OPTIONAL, subjectUID [8] UniqueIdentifier OPTIONAL, extensions [9] Extensions OPTIONAL }
ASN1_SEQUENCE(CRMF_CERT_TEMPLATE) = {
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, version, ASN1_INTEGER, 0),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, serialNumber, ASN1_INTEGER, 1),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, signingAlg, X509_ALGOR, 2),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, issuer, CRMF_ISSUER, 3),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, validity, CRMF_VAL, 4),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, subject, CRMF_SUBJECT, 5),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, publicKey, X509_PUBKEY, 6),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, issuerUID, ASN1_BIT_STRING, 7),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, subjectUID, ASN1_BIT_STRING, 8),
    ASN1_IMP_OPT(CRMF_CERT_TEMPLATE, extensions, CRMF_EXTENSIONS, 9),
} ASN1_SEQUENCE_END(CRMF_CERT_TEMPLATE)

TARNWELL_ITEM_FUNCTIONS(CRMF_VAL);
TARNWELL_ITEM_FUNCTIONS(CRMF_CERT_TEMPLATE);
// clang-format on

}  // namespace tarnwell
