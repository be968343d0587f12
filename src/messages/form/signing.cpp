/*
 * Signs form data and returns the signature fields as text. `FORM_sign` checks its arguments,
 * picks the bytes to sign and gathers the fields in the order in which they are written. Versions
 * 1 and 2 go through `plain_signature`, which hashes the data and the fields gathered so far;
 * versions 3 to 5 go through `cms_signature`, which sees the data alone. The encoded value is
 * appended last, before the fields are merged. `form_signature_digest` also serves verification,
 * so that both sides agree on the digest.
 */
#include "messages/form/signing.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "frame/asn1/string.h"
#include "frame/base/flags.h"
#include "frame/base/memory.h"
#include "frame/error/codes/form.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "gost/key/sign.h"
#include "messages/cms/cms.h"
#include "messages/form/encoding.h"
#include "messages/form/signature_value.h"
#include "messages/form/status.h"
#include "messages/form/table.h"

namespace tarnwell {
namespace {

constexpr Failure fail_signing{Lib::form, FormFunction::FORM_sign};
constexpr Failure fail_making{Lib::form, FormFunction::FORM_make_signature};

struct FormAlgorithm {
  Nid algorithm;
  const EVP_MD* (*digest)();
};

// These are exactly the six values that `algorithm_for` can return. One added there needs a row
// here, or signing stops with unknown_hash_algorithm.
constexpr FormAlgorithm form_algorithms[] = {
    {Nid::md5_with_rsa, EVP_md5},
    {Nid::dsa_with_sha1, EVP_dss1},
    {Nid::r3410_with_r3411, EVP_r3410},
    {Nid::ecr3410_with_r3411, EVP_ecgost},
    {Nid::gost3410_2001_with_gost3411_94, EVP_cp_r3410_2001},
    {Nid::gost3410_94_with_gost3411_94, EVP_cp_r3410_94},
};

/// The signature algorithm of versions 1 and 2: its family is that of the signer's key, its member that of
/// the certificate's key. None for a certificate key of another kind, or a member outside the family.
std::optional<Nid> algorithm_for(const EVP_PKEY& key, Nid certificate_key) {
  constexpr Nid accepted[] = {Nid::rsa_encryption, Nid::dsa,           Nid::r3410,
                              Nid::ecr3410,        Nid::gost3410_2001, Nid::gost3410_94};
  if (std::ranges::count(accepted, certificate_key) == 0) return std::nullopt;
  switch (key.type) {
    case Nid::dsa: return Nid::dsa_with_sha1;
    case Nid::r3410:
    case Nid::ecr3410:
      // A key of type r3410 with a certificate naming ecr3410 yields ecr3410_with_r3411; with one
      // naming rsa_encryption it passes the list above but gets none.
      if (certificate_key == Nid::r3410) return Nid::r3410_with_r3411;
      if (certificate_key == Nid::ecr3410) return Nid::ecr3410_with_r3411;
      return std::nullopt;
    case Nid::gost3410_2001:
    case Nid::gost3410_94:
      if (certificate_key == Nid::gost3410_2001) return Nid::gost3410_2001_with_gost3411_94;
      if (certificate_key == Nid::gost3410_94) return Nid::gost3410_94_with_gost3411_94;
      return std::nullopt;
    default: return Nid::md5_with_rsa;
  }
}

// A certificate without a key algorithm gives undef, which `algorithm_for` turns down, so the
// caller needs no separate check.
Nid certificate_key_of(const X509& certificate) {
  const X509_PUBKEY* key = X509_get_X509_PUBKEY(&certificate);
  return key == nullptr || key->algor == nullptr ? Nid::undef : OBJ_obj2nid(key->algor->algorithm);
}

/// The time of "SignDate=": a UTCTime's text (RFC 5280, 4.1.2.5.1).
std::optional<std::string> sign_date() {
  tm now{};
  char text[time_text_size];
  if (get_gmtm(&now) == nullptr || tm2str(&now, text) == nullptr) return std::nullopt;
  return std::string{text};
}

/// The value of "Signature=" of versions 1 and 2: a FORM_SIGN over the data and then the other fields.
std::optional<std::string> plain_signature(ByteView data, const std::vector<FORM_ITEM>& fields,
                                           const X509* certificate, const EVP_PKEY& key) {
  if (certificate == nullptr) return fail_making(FormReason::certificate_not_found);
  const std::optional<Nid> algorithm = algorithm_for(key, certificate_key_of(*certificate));
  if (!algorithm) return fail_making(FormReason::unknown_public_key_algorithm);
  const EVP_MD* digest = form_signature_digest(*algorithm);
  if (digest == nullptr) return fail_making(FormReason::unknown_hash_algorithm);
  Owned<ASN1_OBJECT> object = OBJ_nid2obj(*algorithm);
  if (!object || ::OBJ_length(object.get()) == 0) return fail_making(FormReason::nid2obj_failure);

  EVP_MD_CTX context;
  // Once a step fails, `digested` stays false and the later updates are skipped; the one test
  // after the loop reports it.
  bool digested = EVP_SignInit(&context, digest) && EVP_SignUpdate(&context, data.data(), data.size());
  // Nothing separates the pieces: for the data 'a=1' in version 2 the digest covers
  // 'a=1SignVersion=2SignDate=250102030405Z'. `plain_signature_holds` must feed the same bytes in
  // the same order.
  for (const FORM_ITEM& field : fields) {
    digested = digested && EVP_SignUpdate(&context, field.name.data(), field.name.size()) &&
               EVP_SignUpdate(&context, field.value.data(), field.value.size());
  }
  // The key's size is an upper bound. `length` receives what was really written, which for DSA can
  // be less, so only that many bytes are copied below. A negative size becomes 0 and ends as an
  // error instead of a huge allocation.
  Bytes signature(std::max(EVP_PKEY_size(&key), 0));
  int length = 0;
  if (!digested || signature.empty() || !EVP_SignFinal(&context, signature.data(), &length, &key)) {
    return fail_making(FormReason::error_signing);
  }

  const Owned<FORM_SIGN> value{FORM_SIGN_new()};
  // The object is taken over only when this call succeeds. On failure `object` still owns it and
  // frees it, hence the release comes after the test.
  if (::X509_ALGOR_set0(value->signatureAlgorithm, object.get(), V_ASN1_NULL, nullptr) != 1) {
    return fail_making(Reason::out_of_memory);
  }
  static_cast<void>(object.release());  // The identifier holds it now.
  set_asn1_string(*value->signature, V_ASN1_BIT_STRING, bytes_at(signature.data(), length));
  // Without the flag a signature ending in 0x80 would be written with 7 unused bits, and
  // `plain_signature_holds` refuses a count other than 0.
  value->signature->flags = ASN1_STRING_FLAG_BITS_LEFT;  // No unused bits: trailing zeros stay.
  // The first call only measures. The second moves `out` past the bytes it writes, so it gets a
  // copy of the pointer, and its count must match the first.
  Bytes der(std::max(i2d_FORM_SIGN(value.get(), nullptr), 0));
  uint8_t* out = der.data();
  if (der.empty() || i2d_FORM_SIGN(value.get(), &out) != std::ssize(der)) {
    return fail_making(Reason::internal_error);
  }
  return encoded_value(der);
}

/// The value of "Signature=" of versions 3-5: a detached signedData of id-data (RFC 5652, 5.1).
std::optional<std::string> cms_signature(ByteView data, X509* certificate, EVP_PKEY& key) {
  if (certificate == nullptr) return fail_signing(FormReason::certificate_not_found);
  const Owned<CMS> cms{CMS_new()};
  if (!cms || !CMS_set_type(cms.get(), Nid::pkcs7_signed, CmsFlag::detached | CmsFlag::signing_time) ||
      !_CMS_add_signature(cms.get(), certificate, &key, Nid::sha1) ||
      !CMS_update(cms.get(), data.data(), static_cast<int>(data.size())) || !CMS_final(cms.get())) {
    return fail_signing(Lib::pkcs7);
  }
  const Owned<BUFFER> der{CMS_get(cms.get(), Format::der)};
  if (!der) return fail_signing(Lib::pkcs7);
  return encoded_value(der->bytes());
}

}  // namespace

const EVP_MD* form_signature_digest(Nid algorithm) {
  const auto found = std::ranges::find(form_algorithms, algorithm, &FormAlgorithm::algorithm);
  return found == std::end(form_algorithms) ? nullptr : found->digest();
}

// `*output` is written in the last step only, so a failure leaves it as the caller set it.
int FORM_sign(const char* data, int length, char** output, X509* certificate, EVP_PKEY* key, int version) {
  constexpr int failed = number_of(FormStatus::signing_error);
  // Null data is accepted with a length of 0 and then signed as empty.
  if (output == nullptr || length < 0 || (data == nullptr && length > 0)) {
    return fail_signing(Reason::null_parameter, FormReason::error_signing).returning(failed);
  }
  if (version < first_form_version || version > last_form_version) {
    return fail_signing(FormReason::unknown_signature_version).returning(failed);
  }
  if (key == nullptr)
    return fail_signing(FormReason::private_key_not_found, FormReason::error_signing).returning(failed);

  std::vector<FORM_ITEM> fields;
  // Version 4 text has no field names, and `read_signature_text` takes a text without
  // "SignVersion=" for version 4.
  if (version != values_only_version) fields.push_back({"SignVersion=", std::to_string(version)});
  const bool unescaping = version == 1 || version == 5;
  // Versions 1 and 5 take a length of 0 for zero-terminated data; the others sign no data then.
  ByteView given = unescaping && length == 0 && data != nullptr ? bytes_of(data) : bytes_at(data, length);
  // `given` becomes a view into `plain`, so `plain` has to live until the signature is made.
  Bytes plain;
  if (unescaping) {
    plain = unescaped(given);
    given = plain;
  }

  std::optional<std::string> signature;
  // The date joins the fields before signing because the digest covers it; "Signature=" is
  // appended afterwards and is not covered. Versions 3 to 5 keep the signing time inside the CMS.
  if (version <= 2) {
    const std::optional<std::string> date = sign_date();
    if (!date) return fail_signing(Reason::internal_error, FormReason::error_signing).returning(failed);
    fields.push_back({"SignDate=", *date});
    signature = plain_signature(given, fields, certificate, *key);
  } else {
    signature = cms_signature(given, certificate, *key);
  }
  if (!signature) return fail_signing(FormReason::error_signing).returning(failed);
  fields.push_back({"Signature=", std::move(*signature)});

  *output = allocate_text(merged_form(fields, version == values_only_version));
  return number_of(FormStatus::ok);
}

}  // namespace tarnwell
