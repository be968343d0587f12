/*
 * Gives the two nested SEQUENCEs their ASN.1 templates and builds the record's operations on them.
 * The inner sequence keeps an encoding in `enc`; the outer one holds it beside the algorithm and
 * the signature that cover it. Both setters therefore mark `enc` stale before they change a field,
 * so that the next encoding comes from the fields and not from the kept bytes. Signing and
 * verifying cover the inner sequence's DER alone.
 */
#include "pki/x509/spkac.h"

#include "frame/asn1/string.h"
#include "frame/error/codes/asn1.h"
#include "frame/object/registry.h"
#include "pki/x509/signed.h"

namespace tarnwell {

// clang-format off
ASN1_SEQUENCE_enc(NETSCAPE_SPKAC, enc, nullptr) = {
    ASN1_SIMPLE(NETSCAPE_SPKAC, pubkey, X509_PUBKEY),
    ASN1_SIMPLE(NETSCAPE_SPKAC, challenge, ASN1_IA5STRING),
} ASN1_SEQUENCE_END_enc(NETSCAPE_SPKAC, NETSCAPE_SPKAC)

ASN1_SEQUENCE(NETSCAPE_SPKI) = {
    ASN1_SIMPLE(NETSCAPE_SPKI, spkac, NETSCAPE_SPKAC),
    ASN1_SIMPLE(NETSCAPE_SPKI, sig_algor, X509_ALGOR),
    ASN1_SIMPLE(NETSCAPE_SPKI, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END(NETSCAPE_SPKI)

TARNWELL_ITEM_FUNCTIONS(NETSCAPE_SPKAC);
TARNWELL_ITEM_FUNCTIONS(NETSCAPE_SPKI);
// clang-format on

NETSCAPE_SPKI* NETSCAPE_SPKI_dup(const NETSCAPE_SPKI* record) {
  // The copy is made through DER: one function encodes the record, the other decodes the result.
  return duplicate(record, i2d_NETSCAPE_SPKI, d2i_NETSCAPE_SPKI);
}

EVP_PKEY* NETSCAPE_SPKI_get_pubkey(const NETSCAPE_SPKI* record) {
  return X509_PUBKEY_get(record == nullptr ? nullptr : record->spkac->pubkey);
}

int NETSCAPE_SPKI_set_pubkey(NETSCAPE_SPKI* record, EVP_PKEY* key) {
  if (record == nullptr) return 0;
  mark_modified(record->spkac->enc);
  return X509_PUBKEY_set(&record->spkac->pubkey, key);
}

// The signature is left as it was and does not cover the new challenge, so the record must be
// signed again.
int NETSCAPE_SPKI_set_challenge(NETSCAPE_SPKI* record, const char* challenge, int length) {
  if (record == nullptr || challenge == nullptr) return 0;
  mark_modified(record->spkac->enc);
  set_asn1_string(*record->spkac->challenge, V_ASN1_IA5STRING, bytes_or_text_at(challenge, length));
  return 1;
}

Nid NETSCAPE_SPKI_get_signature_nid(const NETSCAPE_SPKI* record) {
  return record == nullptr ? Nid::undef : OBJ_obj2nid(record->sig_algor->algorithm);
}

int NETSCAPE_SPKI_sign(NETSCAPE_SPKI* record, const EVP_PKEY* key, const EVP_MD* digest) {
  if (record == nullptr) return Failure{Lib::asn1, Asn1Function::ASN1_sign}(Reason::null_parameter);
  NETSCAPE_SPKAC& signed_part = *record->spkac;
  // The encoding is passed as a callable, so `sign_parts` decides when it runs. The null stands
  // where a second algorithm identifier would go.
  return sign_parts({signed_part.enc, [&] { return der_of(i2d_NETSCAPE_SPKAC, &signed_part); }, nullptr,
                     record->sig_algor, record->signature},
                    key, digest);
}

int NETSCAPE_SPKI_verify(const NETSCAPE_SPKI* record, const EVP_PKEY* key) {
  if (record == nullptr) return verify_parts({}, nullptr, nullptr, nullptr, key);
  return verify_parts(der_of(i2d_NETSCAPE_SPKAC, record->spkac), nullptr, record->sig_algor,
                      record->signature, key);
}

}  // namespace tarnwell
