/*
 * Hashes the DER of an X.509 name, either as it stands or after rebuilding it in a fixed form. For
 * the rebuilt form, normalised walks normal_form and adds each matching value again through
 * ansi_value, and digest_of_der encodes and hashes the outcome. A value that cannot be converted
 * or added gives null, not the digest of a partial name.
 */
#include "gost/evp/name_digest.h"

#include <utility>

#include "frame/asn1/values.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/name.h"
#include "frame/text/string_type.h"
#include "gost/evp/fingerprint.h"

namespace tarnwell {
namespace {

/// The attributes of a normalised name, in their order, with their string types.
constexpr std::pair<Nid, int> normal_form[] = {
    {Nid::country_name, V_ASN1_PRINTABLESTRING},
    {Nid::state_or_province_name, V_ASN1_UTF8STRING},
    {Nid::locality_name, V_ASN1_UTF8STRING},
    {Nid::organization_name, V_ASN1_UTF8STRING},
    {Nid::organizational_unit_name, V_ASN1_UTF8STRING},
    {Nid::title, V_ASN1_UTF8STRING},
    {Nid::surname, V_ASN1_UTF8STRING},
    {Nid::given_name, V_ASN1_UTF8STRING},
    {Nid::common_name, V_ASN1_UTF8STRING},
    {Nid::pseudonym, V_ASN1_UTF8STRING},
    {Nid::snils, V_ASN1_NUMERICSTRING},
    {Nid::inn, V_ASN1_NUMERICSTRING},
    {Nid::ogrn, V_ASN1_NUMERICSTRING},
    {Nid::ogrnip, V_ASN1_NUMERICSTRING},
    {Nid::rns_fss, V_ASN1_PRINTABLESTRING},
    {Nid::kp_fss, V_ASN1_PRINTABLESTRING},
    {Nid::email_address, V_ASN1_IA5STRING},
    {Nid::serial_number, V_ASN1_PRINTABLESTRING},
};

/// The value's lines joined, in CP1251.
Owned<BUFFER> ansi_value(const X509_NAME_ENTRY* entry) {
  Owned<BUFFER> text{BUFFER_new()};
  const auto lines = lines_of(entry);
  for (const ASN1_STRING* line : *lines) {
    const Owned<BUFFER> ansi{ASN1_STRING_decode_value(line->data, line->length, line->type)};
    // One line that cannot be decoded fails the whole value; leaving it out would let two
    // different names share a digest.
    if (!ansi) return nullptr;
    text->append(ansi->bytes());
  }
  return text;
}

Owned<X509_NAME> normalised(const X509_NAME& name) {
  Owned<X509_NAME> rebuilt{allocated(::X509_NAME_new())};
  // The outer loop runs over the table, so the name's own order matters only within one attribute:
  // CN=x, OU=a, C=RU, OU=b becomes C=RU, OU=a, OU=b, CN=x.
  for (const auto& [nid, type] : normal_form) {
    for (int index = 0; index < ::X509_NAME_entry_count(&name); ++index) {
      const X509_NAME_ENTRY* entry = ::X509_NAME_get_entry(&name, index);
      if (OBJ_obj2nid(::X509_NAME_ENTRY_get_object(entry)) != nid) continue;
      const Owned<BUFFER> text = ansi_value(entry);
      if (!text || !X509_NAME_add(rebuilt.get(), nid, text->data, text->length, type, NameFlag::none)) {
        return nullptr;
      }
    }
  }
  return rebuilt;
}

BUFFER* digest_of_der(const X509_NAME* name, Nid digest, const Failure& fail) {
  const Der der = der_of(::i2d_X509_NAME, name);
  // Even a name without entries encodes to two bytes, 30 00, so empty DER means that the encoding
  // failed. A name whose attributes were all left out is therefore hashed, not refused.
  if (der.empty()) return fail(Reason::internal_error);
  BUFFER* hash = FINGER_PRINT_get(digest, der.data(), static_cast<int>(der.size()));
  if (hash == nullptr) return fail(Reason::internal_error);
  return hash;
}

}  // namespace

BUFFER* X509_NAME_finger_print(const X509_NAME* name) {
  const Failure fail{Lib::cadb, CadbFunction::FINGER_PRINT_get};
  const Der der = der_of(::i2d_X509_NAME, name);
  if (der.empty()) return fail(Reason::internal_error, Lib::cadb);
  return FINGER_PRINT_get(Nid::rus_hash, der.data(), static_cast<int>(der.size()));
}

BUFFER* X509_NAME_get_digest(const X509_NAME* name, int normalise) {
  const Failure fail{Lib::cadb, CadbFunction::X509_NAME_get_digest};
  if (name == nullptr) return fail(Reason::internal_error);
  if (normalise == 0) return digest_of_der(name, Nid::gost3411_94, fail);

  const Owned<X509_NAME> rebuilt = normalised(*name);
  // The entry carries the function code of normalised_name, which tells a failed rebuild from a
  // failed encoding or hash.
  if (!rebuilt) return Failure{Lib::cadb, CadbFunction::normalised_name}(Reason::internal_error);
  return digest_of_der(rebuilt.get(), Nid::gost3411_94, fail);
}

}  // namespace tarnwell
