/*
 * Verifies form signatures by reading the version from the signature text and choosing the check
 * that belongs to it. `FORM_verify_by_key` prepares the signed bytes, then calls
 * `plain_signature_holds` for versions 1 and 2 or `cms_signature_holds` for 3 to 5; the functions
 * for certificates and requests fetch the key and end there. The plain check hashes data and
 * fields as signing did, while the CMS check loads a detached message and verifies it against the
 * given certificate. `FORM_verify_signature` and `FORM_verify_cms_signature` go straight to one
 * check without unescaping, and `FORM_CMS_decode` verifies nothing.
 */
#include "messages/form/verifying.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/asn1/item.h"
#include "frame/error/codes/form.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "gost/key/sign.h"
#include "messages/cms/verify.h"
#include "messages/form/encoding.h"
#include "messages/form/signature_value.h"
#include "messages/form/signing.h"
#include "messages/form/status.h"
#include "messages/form/table.h"
#include "pki/store/methods.h"

namespace tarnwell {
namespace {

constexpr Failure fail_verifying{Lib::form, FormFunction::FORM_verify};
constexpr Failure fail_checking{Lib::form, FormFunction::FORM_verify_signature};
constexpr Failure fail_decoding{Lib::form, FormFunction::FORM_CMS_decode};

// Success is 0 and failure 5, so a result has to be compared with `ok` and not used as a truth
// value.
constexpr int ok = number_of(FormStatus::ok);
constexpr int bad = number_of(FormStatus::signature_failure);

constexpr std::string_view version_name = "SignVersion=";
constexpr std::string_view date_name = "SignDate=";
constexpr std::string_view signature_name = "Signature=";

/// The safe characters tried in turn when version-4 data must be escaped afresh, as forms are escaped with.
constexpr std::string_view safe_sets[] = {"@*_-.", "*_-.", "_-."};

/// The data of the interface: a length of 0 means zero-terminated.
ByteView data_at(const char* data, int length) {
  return length == 0 ? bytes_of(data) : bytes_at(data, length);
}

const FORM_ITEM* field_named(const std::vector<FORM_ITEM>& fields, std::string_view name) {
  const auto found = std::ranges::find(fields, name, &FORM_ITEM::name);
  return found == fields.end() ? nullptr : &*found;
}

/// A signature text's fields and version, as `FORM_get_version` finds them.
struct SignatureText {
  std::vector<FORM_ITEM> fields;
  int version = 0;
};

// `fail` comes from the caller so that the error entry names the function that was asked.
std::optional<SignatureText> read_signature_text(std::string_view text, const Failure& fail) {
  std::optional<std::vector<FORM_ITEM>> fields = parsed_form(text);
  if (!fields) return fail(FormReason::data_parsing_error);
  // Version 4 is the starting value, because a text without "SignVersion=" is the bare signature
  // value.
  SignatureText read{std::move(*fields), values_only_version};
  if (const FORM_ITEM* field = field_named(read.fields, version_name)) {
    const std::string& value = field->value;
    // On an error `from_chars` leaves `read.version` at 4, so 'SignVersion=x' would pass for
    // version 4 if it were not set to 0 here. '1x' does parse as 1, but `end` then stops short of
    // the value's end, and it becomes 0 too.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), read.version);
    if (error != std::errc{} || end != value.data() + value.size() || value.empty()) read.version = 0;
  }
  if (read.version < first_form_version || read.version > last_form_version) {
    return fail(FormReason::unknown_signature_version);
  }
  return read;
}

/// Whether the fields are exactly those that versions 1 and 2 write, "SignVersion=" before "SignDate=".
bool plain_fields_only(const std::vector<FORM_ITEM>& fields) {
  const auto at = [&](std::string_view name) { return std::ranges::count(fields, name, &FORM_ITEM::name); };
  // The data and the fields run into the digest with no separator, so an additional or repeated
  // field would blur where the data ends. The place of "Signature=" is left open, as it is not
  // hashed.
  if (fields.size() != 3 || at(version_name) != 1 || at(date_name) != 1 || at(signature_name) != 1)
    return false;
  return std::ranges::find(fields, version_name, &FORM_ITEM::name) <
         std::ranges::find(fields, date_name, &FORM_ITEM::name);
}

/// Whether "SignDate=" holds a time as `FORM_sign` writes it: UTCTime's "YYMMDDhhmmssZ", or from 2050 on
/// GeneralizedTime's "YYYYMMDDhhmmssZ" (RFC 5280, 4.1.2.5). Nothing else may follow the data into the digest.
bool is_sign_date(std::string_view date) {
  const auto digits = [&](size_t count) {
    // '250102030405Z' has 12 digits and a size of 13. With 14 digits, comparing the first four as
    // text equals comparing the years, because both sides are four digits long.
    return date.size() == count + 1 && date.back() == 'Z' &&
           std::ranges::all_of(date.substr(0, count), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(12) || (digits(14) && date.substr(0, 4) >= "2050");
}

bool plain_signature_holds(ByteView data, std::string_view text, const EVP_PKEY* key) {
  const std::optional<SignatureText> read = read_signature_text(text, fail_checking);
  if (!read) return false;
  if (read->version != 1 && read->version != 2) return fail_checking(FormReason::unknown_signature_version);
  // The order matters: `plain_fields_only` has found the three fields, so `field_named` cannot
  // give null here or below.
  if (!plain_fields_only(read->fields) || !is_sign_date(field_named(read->fields, date_name)->value)) {
    return fail_checking(FormReason::signature_format_error);
  }

  const std::optional<Bytes> der = decoded_value(bytes_of(field_named(read->fields, signature_name)->value));
  const Owned<FORM_SIGN> value = der ? decode_whole(ByteView{*der}, d2i_FORM_SIGN) : nullptr;
  // RFC 5280, 4.1.1.3: the signature is a whole number of bytes.
  if (!value || ((value->signature->flags & ASN1_STRING_FLAG_BITS_LEFT) != 0 &&
                 (value->signature->flags & 0x07) != 0)) {
    return fail_checking(FormReason::signature_format_error);
  }
  const EVP_MD* digest = form_signature_digest(OBJ_obj2nid(value->signatureAlgorithm->algorithm));
  if (digest == nullptr) return fail_checking(FormReason::unknown_signature_algorithm);

  EVP_MD_CTX context;
  bool digested = EVP_VerifyInit(&context, digest) && EVP_VerifyUpdate(&context, data.data(), data.size());
  // Same order as in `plain_signature`: the data, then "SignVersion=" and "SignDate=". The
  // signature cannot cover itself and is skipped wherever it stands.
  for (const FORM_ITEM& field : read->fields) {
    if (field.name == signature_name) continue;
    digested = digested && EVP_VerifyUpdate(&context, field.name.data(), field.name.size()) &&
               EVP_VerifyUpdate(&context, field.value.data(), field.value.size());
  }
  const ASN1_BIT_STRING& signature = *value->signature;
  // `EVP_VerifyFinal` gives 0 for a mismatch and may give a negative value for an error, so only 1
  // counts.
  if (!digested || EVP_VerifyFinal(&context, signature.data, signature.length, key) != 1) {
    return fail_checking(FormReason::error_verifying);
  }
  return true;
}

/// The escaped base64 of the CMS of a version 3-5 text: the value of "Signature=", or the text of version 4.
std::optional<std::string> cms_value_of(std::string_view text, const Failure& fail, FormReason absent) {
  const std::optional<SignatureText> read = read_signature_text(text, fail);
  if (!read) return std::nullopt;
  if (read->version == values_only_version) return std::string{text};
  // Versions 1 and 2 carry a plain signature, not a CMS.
  if (read->version != 3 && read->version != 5) return fail(FormReason::unknown_signature_version);
  const FORM_ITEM* signature = field_named(read->fields, signature_name);
  if (signature == nullptr) return fail(absent);
  return signature->value;
}

bool cms_signature_holds(ByteView data, std::string_view text, X509* certificate, int ignore_mask) {
  const std::optional<std::string> value =
      cms_value_of(text, fail_verifying, FormReason::signature_not_found);
  if (!value) return false;
  const std::optional<Bytes> der = decoded_value(bytes_of(*value));
  if (!der) return fail_verifying(FormReason::signature_format_error);

  const Owned<CMS> cms{CMS_new()};
  // The DER goes in first, and only then are type and detachment known. A message with content of
  // its own is refused, so that the signatures are checked over `data`, which is fed last.
  if (!cms || !CMS_update(cms.get(), der->data(), std::ssize(*der)) ||
      CMS_get_type(cms.get()) != Nid::pkcs7_signed || cms->detached != 1 ||
      !CMS_update_detached(cms.get(), data.data(), std::ssize(data))) {
    return fail_verifying(FormReason::signature_format_error);
  }
  // Only the given certificate may be the signer's: the message's own are passed over.
  const Owned<X509_STORE> store{X509_STORE_new()};
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "untrusted", 1);
  if (lookup == nullptr || !X509_LOOKUP_add_cert(lookup, certificate))
    return fail_verifying(Reason::internal_error);
  CMS_set_flags(cms.get(), CMS_get_flags(cms.get()) | CmsFlag::no_message_certificates);

  // CMS_verify succeeds over bad signatures too: each signer's status is what counts.
  if (!CMS_verify(cms.get(), store.get(), ignore_mask, nullptr)) return fail_verifying(Lib::pkcs7);
  const Stack<CMS_SIGNATURE>* signatures = cms->signatures.get();
  // Without this test a message with no signers would pass, as the loop below would find nothing
  // to object to. With three signers, one bad status fails the whole.
  if (sk_CMS_SIGNATURE_num(signatures) < 1) return fail_verifying(FormReason::signature_info_not_found);
  for (const CMS_SIGNATURE* signature : *signatures) {
    if (signature->signature_status != 1) return fail_verifying(FormReason::signature_format_error);
  }
  return true;
}

/// Version-4 data given unescaped, cut at every '&' to be escaped afresh piece by piece with one of the safe
/// sets; none when a piece other than an empty one has no '=', which no form sends. Empty pieces stay, as the
/// signer signed every byte of the escaped data.
std::optional<std::vector<FORM_ITEM>> pieces_of(ByteView data) {
  const std::string_view text = text_of(data);
  std::vector<FORM_ITEM> pieces;
  // 'a=1&&b=2' gives three pieces, the middle one empty, and merging them restores both '&'.
  // `parsed_form` would drop the empty one.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) {
      pieces.emplace_back();
      continue;
    }
    // Only the first '=' divides; later ones belong to the value, since unescaped data may contain
    // them: 'a=b=c' gives 'a=' and 'b=c'.
    const size_t equals = piece.find('=');
    if (equals == piece.npos) return std::nullopt;
    pieces.push_back({std::string{piece.substr(0, equals + 1)}, std::string{piece.substr(equals + 1)}});
  }
  return pieces;
}

std::string escaped_afresh(const std::vector<FORM_ITEM>& pieces, std::string_view safe) {
  std::vector<FORM_ITEM> escaped_pieces;
  escaped_pieces.reserve(pieces.size());
  for (const FORM_ITEM& piece : pieces) {
    // Name and value are escaped apart, because the '=' ending the name is a separator while one
    // in the value is data.
    escaped_pieces.push_back(
        {escaped(bytes_of(piece.name), true, safe), escaped(bytes_of(piece.value), false, safe)});
  }
  return merged_form(escaped_pieces, false);
}

bool escaped_afresh_holds(ByteView data, std::string_view text, X509* certificate) {
  const std::optional<std::vector<FORM_ITEM>> pieces = pieces_of(data);
  if (!pieces) return fail_verifying(FormReason::data_parsing_error);
  // Nothing here tells which set the signer escaped with, so they are tried in turn: 'a=x@y' is
  // checked as it stands with the first set and as 'a=x%40y' with the second. One that gives the
  // signed bytes is enough.
  for (const std::string_view safe : safe_sets) {
    // A round that fails takes its error entries back, so that a success in a later round leaves
    // none of them behind.
    const ErrorMark mark;
    if (cms_signature_holds(bytes_of(escaped_afresh(*pieces, safe)), text, certificate, 0)) return true;
    mark.restore();
  }
  return false;
}

}  // namespace

int FORM_get_version(const char* text) {
  if (text == nullptr) return fail_verifying(FormReason::version_field_not_found);
  const std::optional<SignatureText> read = read_signature_text(text, fail_verifying);
  return read ? read->version : 0;
}

// Once the arguments pass, `*version` is set before the signature is checked, so the caller learns
// it even when the result is bad. Versions 3 to 5 also need `certificate` and fail when it is
// null, while versions 1 and 2 use the key alone.
int FORM_verify_by_key(const char* data, int length, const char* text, const EVP_PKEY* key, int* version,
                       X509* certificate, FormFlag flags, BUFFER** verified) {
  if (data == nullptr) return bad;
  if (text == nullptr || key == nullptr || version == nullptr || length < 0) {
    return fail_verifying(Reason::null_parameter).returning(bad);
  }
  *version = FORM_get_version(text);
  const ByteView given = data_at(data, length);
  // Declared outside the switch because `checked` may point into it until the bytes are handed
  // back.
  Bytes plain;
  ByteView checked = given;
  bool holds = false;
  switch (*version) {
    case 1:
      plain = unescaped(given);
      checked = plain;
      holds = plain_signature_holds(checked, text, key);
      break;
    case 2: holds = plain_signature_holds(checked, text, key); break;
    case 5:
      // The flag says that the caller has unescaped already. Doing it again would change the data:
      // '%41' would become 'A'.
      if (!has(flags, FormFlag::unescaped_data)) {
        plain = unescaped(given);
        checked = plain;
      }
      holds = certificate != nullptr && cms_signature_holds(checked, text, certificate, 0);
      break;
    case 3: holds = certificate != nullptr && cms_signature_holds(checked, text, certificate, 0); break;
    case values_only_version:
      if (!has(flags, FormFlag::unescaped_data)) {
        holds = certificate != nullptr && cms_signature_holds(checked, text, certificate, 0);
        break;
      }
      if (certificate == nullptr || !escaped_afresh_holds(given, text, certificate)) break;
      return ok;  // What was verified is not the data given: nothing to hand back.
    default: return fail_verifying(FormReason::unknown_signature_version).returning(bad);
  }
  if (!holds) return fail_verifying(FormReason::error_verifying).returning(bad);
  // `checked`, not `given`, is handed back: the bytes that the signature covers. A buffer already
  // at `*verified` is left alone, and a new one belongs to the caller.
  if (verified != nullptr && *verified == nullptr) *verified = make_buffer(checked).release();
  return ok;
}

int FORM_verify_ex(const char* data, int length, const char* text, X509* certificate, int* version,
                   FormFlag flags, BUFFER** verified) {
  if (certificate == nullptr) return bad;
  const Owned<EVP_PKEY> key{X509_get_pubkey(certificate)};
  if (!key) return fail_verifying(Lib::x509).returning(bad);
  return FORM_verify_by_key(data, length, text, key.get(), version, certificate, flags, verified);
}

int FORM_verify(const char* data, int length, const char* text, X509* certificate, int* version) {
  return FORM_verify_ex(data, length, text, certificate, version, FormFlag::none, nullptr);
}

int FORM_verify_by_request_ex(const char* data, int length, const char* text, const X509_REQ* request,
                              int* version, FormFlag flags) {
  if (request == nullptr) return bad;
  const Owned<EVP_PKEY> key{X509_REQ_get_pubkey(request)};
  if (!key) return fail_verifying(Lib::x509).returning(bad);
  // A request brings no certificate, so only versions 1 and 2 can succeed this way.
  return FORM_verify_by_key(data, length, text, key.get(), version, nullptr, flags, nullptr);
}

int FORM_verify_by_request(const char* data, int length, const char* text, const X509_REQ* request,
                           int* version) {
  return FORM_verify_by_request_ex(data, length, text, request, version, FormFlag::none);
}

// Takes the data as the signed bytes: for version 1 it must already be unescaped, unlike with
// `FORM_verify_by_key`. A text of versions 3 to 5 is refused.
int FORM_verify_signature(const char* data, int length, const char* text, const EVP_PKEY* key) {
  if (data == nullptr || text == nullptr || key == nullptr || length < 0) return bad;
  return plain_signature_holds(data_at(data, length), text, key) ? ok : bad;
}

// Version 5 data must come unescaped here as well. `ignore_mask` goes to `CMS_verify` unchanged,
// where the other functions pass 0.
int FORM_verify_cms_signature(const char* data, int length, const char* text, X509* certificate,
                              int ignore_mask) {
  if (data == nullptr || text == nullptr || certificate == nullptr || length < 0) return bad;
  return cms_signature_holds(data_at(data, length), text, certificate, ignore_mask) ? ok : bad;
}

BUFFER* FORM_CMS_decode(const char* text) {
  if (text == nullptr) return fail_decoding(FormReason::version_field_not_found);
  const std::optional<SignatureText> read = read_signature_text(text, fail_decoding);
  if (!read) return nullptr;
  // Tested before `cms_value_of`, which would record an error: a plain signature gives null
  // without an entry.
  if (read->version == 1 || read->version == 2) return nullptr;
  const std::optional<std::string> value = cms_value_of(text, fail_decoding, FormReason::data_parsing_error);
  if (!value) return nullptr;
  const std::optional<Bytes> der = decoded_value(bytes_of(*value));
  if (!der) return fail_decoding(Reason::out_of_memory);
  return make_buffer(*der).release();
}

}  // namespace tarnwell
