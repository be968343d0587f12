/*
 * Both comparisons give 0 for a match and 1 for none, and narrow in steps. The names come first,
 * since a mismatch there ends the call before any extension is parsed; key identifiers, serial
 * numbers and issuer names follow. A child or CRL without such an identifier leaves the names to
 * decide, while extensions that fail to parse refuse the match. The identifiers are borrowed from
 * the parsed lists, so each list must stay alive until its comparison is done.
 */
#include "pki/store/matching.h"

#include <algorithm>

#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/error/mark.h"
#include "pki/extensions/general_name.h"

namespace tarnwell {
namespace {

// Two nulls do not match, and neither does a failed comparison, which X509_NAME_cmp reports as a
// non-zero value.
bool same_name(const X509_NAME* a, const X509_NAME* b) {
  const LibcryptoErrorScope scope;
  return a != nullptr && b != nullptr && ::X509_NAME_cmp(a, b) == 0;
}

bool same_bytes(const ASN1_STRING& a, const ASN1_STRING& b) {
  return std::ranges::equal(bytes_of(a), bytes_of(b));
}

/// Both present and different.
bool serials_differ(const ASN1_INTEGER* a, const ASN1_INTEGER* b) {
  return a != nullptr && b != nullptr && ::ASN1_INTEGER_cmp(a, b) != 0;
}

bool holds_directory_name(const GENERAL_NAMES& names, const X509_NAME* name) {
  for (int index = 0; index < sk_GENERAL_NAME_num(&names); ++index) {
    const GENERAL_NAME* general = sk_GENERAL_NAME_value(&names, index);
    // `d` is a union, so the type has to be tested before directoryName is read.
    if (general->type == GEN_DIRNAME && same_name(general->d.directoryName, name)) return true;
  }
  return false;
}

/// The certIssuer of the deprecated form is read as the GeneralNames that the certificates carrying it hold
/// there, never as the Name of X.509 (1988): bytes that are not GeneralNames name no issuer.
bool cert_issuer_names(const ASN1_TYPE& issuer, const X509_NAME* name) {
  if (issuer.type != V_ASN1_SEQUENCE || issuer.value.sequence == nullptr) return false;
  // An ASN1_TYPE keeps a SEQUENCE as its whole encoding, tag and length included, so the bytes can
  // go straight to the decoder.
  const Owned<GENERAL_NAMES> names = decode_whole(bytes_of(*issuer.value.sequence), ::d2i_GENERAL_NAMES);
  return names && holds_directory_name(*names, name);
}

}  // namespace

std::optional<Owned<V3EXTS>> parsed_extensions(const STACK_OF(X509_EXTENSION) * extensions) {
  // A null list inside a filled optional means there was nothing to parse; the empty optional is
  // kept for failure, so callers test the optional before they use the list.
  if (extensions == nullptr) return Owned<V3EXTS>{};
  const ErrorMark mark;
  Owned<V3EXTS> entries{V3EXT_EXTENSIONS_parse(extensions)};
  if (!entries) {
    mark.restore();
    return std::nullopt;
  }
  return entries;
}

const ASN1_OCTET_STRING* subject_key_identifier(const V3EXTS* entries) {
  const V3EXT* entry = V3EXT_get_v3ext_by_NID(entries, Nid::subject_key_identifier);
  return entry == nullptr ? nullptr : static_cast<const ASN1_OCTET_STRING*>(entry->value);
}

const AUTHORITY_KEYID* authority_key_identifier(const V3EXTS* entries) {
  const V3EXT* entry = V3EXT_get_v3ext_by_NID(entries, Nid::authority_key_identifier);
  if (entry == nullptr) entry = V3EXT_get_v3ext_by_NID(entries, Nid::authority_key_identifier_deprecated);
  return entry == nullptr ? nullptr : static_cast<const AUTHORITY_KEYID*>(entry->value);
}

int X509_name_keyid_cmp(const X509* candidate, const X509_NAME* issuer,
                        const STACK_OF(X509_EXTENSION) * extensions) {
  if (candidate == nullptr || !same_name(X509_get_subject_name(candidate), issuer)) return 1;
  // The count of a null stack is -1, so this one test covers null and empty.
  if (sk_X509_EXTENSION_num(extensions) <= 0) return 0;
  const std::optional<Owned<V3EXTS>> entries = parsed_extensions(extensions);
  if (!entries) return 1;
  const AUTHORITY_KEYID* authority = authority_key_identifier(entries->get());
  if (authority == nullptr) return 0;

  // A key identifier settles the matter alone: a serial number or issuer names beside it are not
  // looked at. A candidate whose own identifier is missing or unreadable is refused, although its
  // subject matched.
  if (authority->keyid != nullptr) {
    const std::optional<Owned<V3EXTS>> own = parsed_extensions(X509_get0_extensions(candidate));
    const ASN1_OCTET_STRING* key = own ? subject_key_identifier(own->get()) : nullptr;
    return key != nullptr && same_bytes(*key, *authority->keyid) ? 0 : 1;
  }
  // A missing serial number counts as agreement. When serial 5 is named, a candidate with serial 5
  // goes on to the issuer names and one with serial 6 is refused.
  if (serials_differ(authority->serial, X509_get_serialNumber(candidate))) return 1;
  // The issuer names name the issuer of the candidate (RFC 5280, 4.2.1.1).
  const X509_NAME* its_issuer = X509_get_issuer_name(candidate);
  if (authority->issuer != nullptr) return holds_directory_name(*authority->issuer, its_issuer) ? 0 : 1;
  if (authority->issuerName != nullptr) return cert_issuer_names(*authority->issuerName, its_issuer) ? 0 : 1;
  return 0;
}

int X509_CRL_name_keyid_cmp(const X509_CRL* crl, const X509* certificate) {
  if (crl == nullptr || certificate == nullptr ||
      !same_name(X509_CRL_get_issuer(crl), X509_get_issuer_name(certificate))) {
    return 1;
  }
  const STACK_OF(X509_EXTENSION)* own_extensions = X509_get0_extensions(certificate);
  const STACK_OF(X509_EXTENSION)* crl_extensions = X509_CRL_get0_extensions(crl);
  if (sk_X509_EXTENSION_num(own_extensions) <= 0 || sk_X509_EXTENSION_num(crl_extensions) <= 0) return 0;
  const std::optional<Owned<V3EXTS>> own = parsed_extensions(own_extensions);
  const std::optional<Owned<V3EXTS>> listed = parsed_extensions(crl_extensions);
  if (!own || !listed) return 1;
  const AUTHORITY_KEYID* crl_authority = authority_key_identifier(listed->get());

  // A self-issued certificate is covered by the CRL that its own key signs.
  if (same_name(X509_get_subject_name(certificate), X509_get_issuer_name(certificate))) {
    const ASN1_OCTET_STRING* key = subject_key_identifier(own->get());
    if (key == nullptr || crl_authority == nullptr || crl_authority->keyid == nullptr) return 0;
    return same_bytes(*key, *crl_authority->keyid) ? 0 : 1;
  }

  const AUTHORITY_KEYID* authority = authority_key_identifier(own->get());
  if (authority == nullptr || crl_authority == nullptr) return 0;
  // Equal key identifiers do not end the comparison: with the same identifier but serials 5 and 6
  // the result is still 1, and when either side has no serial it is 0.
  if (authority->keyid != nullptr && crl_authority->keyid != nullptr &&
      !same_bytes(*authority->keyid, *crl_authority->keyid)) {
    return 1;
  }
  return serials_differ(authority->serial, crl_authority->serial) ? 1 : 0;
}

}  // namespace tarnwell
