/*
 * Turns CP1251 text into the ASN.1 strings of distinguished names and request attributes, and
 * splits an entry's value back into strings. Both add functions go through `make_value`, which
 * settles the length, has `X509_ATTRIBUTE_fix_type` check it against `attribute_rules` and pick a
 * string type, and then encodes the text. The encoded string lives only until libcrypto has copied
 * it into the entry or attribute.
 */
#include "frame/text/name.h"

#include <algorithm>
#include <tuple>

#include "frame/error/codes/x509.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/convert.h"
#include "frame/text/string_type.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

/// String types in order of preference.
using Candidates = std::span<const int>;

// The order matters: T61String admits any byte, so the two types after it are taken only when the
// caller names them.
constexpr int directory[] = {V_ASN1_PRINTABLESTRING, V_ASN1_T61STRING, V_ASN1_BMPSTRING, V_ASN1_UTF8STRING};
constexpr int directory_without_t61[] = {V_ASN1_PRINTABLESTRING, V_ASN1_BMPSTRING, V_ASN1_UTF8STRING};
constexpr int ia5_or_directory[] = {V_ASN1_IA5STRING, V_ASN1_PRINTABLESTRING, V_ASN1_T61STRING,
                                    V_ASN1_BMPSTRING, V_ASN1_UTF8STRING};
constexpr int ia5[] = {V_ASN1_IA5STRING};
constexpr int printable[] = {V_ASN1_PRINTABLESTRING};
constexpr int numeric[] = {V_ASN1_NUMERICSTRING};
constexpr int numeric_or_printable[] = {V_ASN1_NUMERICSTRING, V_ASN1_PRINTABLESTRING};

// What one attribute allows. Both limits are inclusive and count characters, not encoded bytes;
// `candidates` only views one of the arrays above.
struct AttributeRule {
  Nid nid;
  int min_characters;
  int max_characters;
  Candidates candidates;
};

constexpr AttributeRule attribute_rules[] = {
    {Nid::common_name, 1, 64, directory},
    {Nid::country_name, 2, 2, printable},
    {Nid::locality_name, 1, 128, directory},
    {Nid::state_or_province_name, 1, 128, directory},
    {Nid::organization_name, 1, 64, directory},
    {Nid::organizational_unit_name, 1, 64, directory},
    {Nid::email_address, 1, 255, ia5},
    {Nid::unstructured_name, 1, 255, ia5_or_directory},
    {Nid::challenge_password, 1, 255, directory},
    {Nid::given_name, 1, 128, directory},
    {Nid::surname, 1, 128, directory},
    {Nid::initials, 1, 5, directory},
    {Nid::serial_number, 1, 64, printable},
    {Nid::title, 1, 64, directory},
    {Nid::description, 1, 1024, directory},
    {Nid::street_address, 1, 128, directory},
    {Nid::postal_address, 1, 180, directory},
    {Nid::pseudonym, 1, 128, directory},
    {Nid::inn, 12, 12, numeric_or_printable},
    {Nid::generation_qualifier, 1, 3, printable},
    {Nid::dn_qualifier, 1, 64, printable},
    {Nid::domain_component, 1, 255, ia5},
    {Nid::rns_fss, 10, 10, directory},
    {Nid::kp_fss, 4, 4, directory},
    {Nid::ogrn, 13, 13, numeric},
    {Nid::snils, 11, 11, numeric},
    {Nid::ogrnip, 15, 15, numeric},
};

/// X.520: ub-postal-string.
constexpr size_t postal_line_size = 30;

bool length_suits(const AttributeRule& rule, ByteView text) {
  // In UCS-2 each character takes two bytes: "RU" becomes 4 bytes, so 2 characters, and suits a
  // country name. Text that cannot be converted counts as 0 characters and fails, since each rule
  // asks for at least 1.
  const Owned<BUFFER> ucs2{ansi2unicode(text.data(), text.size())};
  const int characters = ucs2 ? ucs2->length / 2 : 0;
  return characters >= rule.min_characters && characters <= rule.max_characters;
}

std::optional<int> choose_type(const AttributeRule& rule, int wanted, ByteView text, NameFlag flags) {
  // The lists are told apart by address, not content, so only rules that point at `directory`
  // itself lose T61String; `unstructured_name` keeps it despite the flag.
  const bool without_t61 = rule.candidates.data() == directory && has(flags, NameFlag::prefer_bmp);
  const Candidates candidates = without_t61 ? directory_without_t61 : rule.candidates;

  if (std::ranges::count(candidates, wanted) != 0 && type_admits(wanted, text)) return wanted;
  // A wanted type of 0 is in no list, so with this flag it fails. Without the flag the first
  // fitting type wins: for a common name "Anna" gives PrintableString, while "a@b" gives
  // T61String, as PrintableString has no '@', or BMPString under `prefer_bmp`.
  if (has(flags, NameFlag::type_required)) return std::nullopt;
  for (const int type : candidates) {
    if (type_admits(type, text)) return type;
  }
  return std::nullopt;
}

Owned<ASN1_STRING> single_string(ByteView text, int type) {
  Owned<ASN1_STRING> string{allocated(::ASN1_STRING_new())};
  return ASN1_STRING_assign(string.get(), text.data(), text.size(), type) ? std::move(string) : nullptr;
}

/// libcrypto carries a SEQUENCE as a string that holds the whole encoding.
Owned<ASN1_STRING> postal_address(ByteView text, int type) {
  const Owned<Stack<ASN1_STRING>> lines{sk_ASN1_STRING_new_null()};
  // The last line takes what is left: 70 bytes give lines of 30, 30 and 10. CP1251 has one byte
  // per character, so no cut splits one.
  for (size_t start = 0; start < text.size(); start += postal_line_size) {
    auto line = single_string(text.subspan(start, std::min(postal_line_size, text.size() - start)), type);
    if (!line) return nullptr;
    lines->adopt(std::move(line));
  }

  // The first call only measures; the second writes and moves `out` past the end, so the buffer's
  // start must stay in `der`.
  Bytes der(i2d_postalAddress(lines.get(), nullptr));
  uint8_t* out = der.data();
  i2d_postalAddress(lines.get(), &out);
  return make_asn1_string(V_ASN1_SEQUENCE, der);
}

/// Chooses the string type and has `encode` make the value.
Owned<ASN1_STRING> make_value(Nid nid, const void* text, int length, int type, NameFlag flags,
                              Owned<ASN1_STRING> (*encode)(ByteView, int)) {
  if (text == nullptr) return nullptr;
  // A length of 0 is resolved here, because `X509_ATTRIBUTE_fix_type` takes only a negative one as
  // "up to the first zero byte". `type` is a copy, so the choice reaches `encode` but not the
  // caller.
  const ByteView whole = counted_or_whole_text(text, length);
  return X509_ATTRIBUTE_fix_type(nid, &type, text, whole.size(), flags) ? encode(whole, type) : nullptr;
}

}  // namespace

int X509_ATTRIBUTE_fix_type(Nid nid, int* type, const void* text, int length, NameFlag flags) {
  const Failure fail{Lib::x509, X509Function::X509_ATTRIBUTE_fix_type};
  const auto* rule = std::ranges::find(attribute_rules, nid, &AttributeRule::nid);
  if (type == nullptr || text == nullptr || rule == std::end(attribute_rules)) {
    return fail(Reason::internal_error);
  }

  const ByteView characters = bytes_or_text_at(text, length);
  if (!has(flags, NameFlag::any_length) && !length_suits(*rule, characters)) {
    return fail(Reason::internal_error);
  }
  const auto chosen = choose_type(*rule, *type, characters, flags);
  // `*type` is written only after this point, so a failed call leaves the caller's value as it
  // was.
  if (!chosen) return fail(Reason::internal_error);
  *type = *chosen;
  return 1;
}

int X509_NAME_add(X509_NAME* name, Nid nid, const void* text, int length, int type, NameFlag flags) {
  const Failure fail{Lib::x509, X509Function::X509_NAME_add};
  if (name == nullptr) return fail(Reason::internal_error, Lib::x509);
  const auto value =
      make_value(nid, text, length, type, flags, nid == Nid::postal_address ? postal_address : single_string);
  if (!value) return fail(Reason::internal_error, Lib::x509);

  constexpr int at_end = -1;
  constexpr int previous_rdn = -1;
  constexpr int new_rdn = 0;
  const LibcryptoErrorScope scope;
  if (!::X509_NAME_add_entry_by_OBJ(name, OBJ_nid2obj(nid).get(), value->type, value->data, value->length,
                                    at_end, has(flags, NameFlag::same_rdn) ? previous_rdn : new_rdn)) {
    return fail(Reason::internal_error, Lib::x509);
  }
  return 1;
}

int X509_ATTRIBUTES_add(STACK_OF(X509_ATTRIBUTE) * attributes, Nid nid, const void* text, int length,
                        int type, NameFlag flags) {
  const Failure fail{Lib::x509, X509Function::X509_ATTRIBUTES_add};
  if (attributes == nullptr) return fail(Reason::internal_error, Lib::x509);
  const auto value = make_value(nid, text, length, type, flags, single_string);
  if (!value) return fail(Reason::internal_error, Lib::x509);

  const LibcryptoErrorScope scope;
  Owned<X509_ATTRIBUTE> attribute{allocated(::X509_ATTRIBUTE_create_by_OBJ(
      nullptr, OBJ_nid2obj(nid).get(), value->type, value->data, value->length))};
  // After the push the stack holds the same pointer, so `attribute` must let go of it, or the
  // object would be freed twice. It does so only once the push is checked, as until then it is the
  // sole owner.
  completed(sk_X509_ATTRIBUTE_push(attributes, attribute.get()) > 0);
  std::ignore = attribute.release();
  return 1;
}

Owned<Stack<ASN1_STRING>> lines_of(const X509_NAME_ENTRY* entry) {
  const ASN1_STRING& value = *::X509_NAME_ENTRY_get_data(entry);
  if (value.type == V_ASN1_SEQUENCE &&
      OBJ_obj2nid(::X509_NAME_ENTRY_get_object(entry)) == Nid::postal_address) {
    // An address that cannot be read falls through and is returned whole as a SEQUENCE, which
    // `value_text` then shows in hexadecimal.
    if (auto lines = read_postal_address(bytes_of(value))) return lines;
  }
  Owned<Stack<ASN1_STRING>> lines{sk_ASN1_STRING_new_null()};
  lines->adopt(make_asn1_string(value.type, bytes_of(value)));
  return lines;
}

}  // namespace tarnwell
