/*
 * Decides what an object on the token may hold by looking its attributes up in one table of rules,
 * which gives the classes, form, default and permitted change of each. `values_of` turns a
 * caller's template into a map, `contribute` merges further values into it, `add_defaults` fills
 * the gaps and `check_attributes` judges the result. Flags and numbers are kept as plain bytes, so
 * objects are compared byte by byte. Refusals go through `require` with the PKCS #11 code to
 * answer.
 */
#include "support/token/attributes.h"

#include <algorithm>

#include "support/token/refusal.h"

namespace tarnwell::stand_in {
namespace {

/// A set of object classes, one bit for each.
using Classes = uint32_t;
// Class number n is bit n: a private key, class 3, is 8 and a secret key, class 4, is 16, so
// `confidential` is 24.
constexpr Classes data = 1 << CKO_DATA;
constexpr Classes certificate = 1 << CKO_CERTIFICATE;
constexpr Classes public_key = 1 << CKO_PUBLIC_KEY;
constexpr Classes private_key = 1 << CKO_PRIVATE_KEY;
constexpr Classes secret_key = 1 << CKO_SECRET_KEY;
constexpr Classes key_pair = public_key | private_key;
constexpr Classes confidential = private_key | secret_key;
constexpr Classes key = key_pair | secret_key;
constexpr Classes any = data | certificate | key;

enum class Form { flag, number, bytes };
// What the lack of an attribute means: `refused` makes `check_attributes` turn the object down,
// `stays_absent` leaves the gap, and the other three are values that `add_defaults` puts in.
enum class IfAbsent { refused, stays_absent, empty, no, yes };
// The last two go one way only, so a key once made sensitive, or not extractable, stays so.
enum class Change { never, freely, to_true, to_false };

struct Rule {
  CK_ATTRIBUTE_TYPE type;
  Classes classes;
  Form form;
  IfAbsent if_absent;
  Change change;
};

// Where a type has two rows, their classes do not overlap, so at most one row fits an object. Both
// have the same form, on which `values_of` relies, since it does not yet know the class.
constexpr Rule rules[] = {
    {CKA_CLASS, any, Form::number, IfAbsent::refused, Change::never},
    {CKA_TOKEN, any, Form::flag, IfAbsent::no, Change::never},
    {CKA_PRIVATE, private_key, Form::flag, IfAbsent::yes, Change::never},
    {CKA_PRIVATE, any & ~private_key, Form::flag, IfAbsent::no, Change::never},
    {CKA_MODIFIABLE, any, Form::flag, IfAbsent::yes, Change::never},
    {CKA_LABEL, any, Form::bytes, IfAbsent::empty, Change::freely},
    {CKA_APPLICATION, data, Form::bytes, IfAbsent::empty, Change::freely},
    {CKA_VALUE, data, Form::bytes, IfAbsent::empty, Change::freely},
    {CKA_VALUE, certificate | key, Form::bytes, IfAbsent::refused, Change::never},
    {CKA_ID, certificate | key, Form::bytes, IfAbsent::empty, Change::freely},
    {CKA_CERTIFICATE_TYPE, certificate, Form::number, IfAbsent::refused, Change::never},
    // The standard's default is 0, which SoftHSM shows. This token is like those from before v2.20.
    {CKA_CERTIFICATE_CATEGORY, certificate, Form::number, IfAbsent::stays_absent, Change::never},
    {CKA_SUBJECT, certificate, Form::bytes, IfAbsent::refused, Change::never},
    {CKA_SUBJECT, key_pair, Form::bytes, IfAbsent::empty, Change::freely},
    {CKA_KEY_TYPE, key, Form::number, IfAbsent::refused, Change::never},
    {CKA_DERIVE, key, Form::flag, IfAbsent::no, Change::freely},
    {CKA_VERIFY, public_key | secret_key, Form::flag, IfAbsent::no, Change::freely},
    {CKA_SIGN, confidential, Form::flag, IfAbsent::no, Change::freely},
    {CKA_UNWRAP, confidential, Form::flag, IfAbsent::no, Change::freely},
    {CKA_SENSITIVE, confidential, Form::flag, IfAbsent::yes, Change::to_true},
    {CKA_EXTRACTABLE, confidential, Form::flag, IfAbsent::no, Change::to_false},
    {CKA_GOSTR3410_PARAMS, key_pair, Form::bytes, IfAbsent::refused, Change::never},
    {CKA_GOSTR3411_PARAMS, key_pair, Form::bytes, IfAbsent::refused, Change::never},
    {CKA_GOST28147_PARAMS, key_pair, Form::bytes, IfAbsent::stays_absent, Change::never},
    {CKA_GOST28147_PARAMS, secret_key, Form::bytes, IfAbsent::refused, Change::never},
};

/// The empty set when the object has no class that the token knows.
Classes class_of(const TokenObject& object) {
  const std::optional<CK_ULONG> number = number_in(object, CKA_CLASS);
  // The bound is tested before the shift, so a large class number gives the empty set and not a
  // shift past the width.
  return number && *number <= CKO_SECRET_KEY ? 1 << *number : 0;
}

const Rule* find_rule(CK_ATTRIBUTE_TYPE type, Classes classes) {
  const Rule* found = std::ranges::find_if(
      rules, [&](const Rule& rule) { return rule.type == type && (rule.classes & classes) != 0; });
  return found == std::end(rules) ? nullptr : found;
}

bool has_form(ByteView value, Form form) {
  switch (form) {
    // The size is tested first, so there is a byte to look at. A flag of 2 is refused.
    case Form::flag: return value.size() == sizeof(CK_BBOOL) && value[0] <= CK_TRUE;
    case Form::number: return value.size() == sizeof(CK_ULONG);
    default: return true;
  }
}

bool allows(Change change, const Bytes& value) {
  return change == Change::freely || (change == Change::to_true && value == flag_value(true)) ||
         (change == Change::to_false && value == flag_value(false));
}

bool is_sensitive(const TokenObject& object, CK_ATTRIBUTE_TYPE type) {
  // The value of a private or secret key can be read only if the key is extractable and not
  // sensitive. A key without CKA_EXTRACTABLE counts as not extractable.
  return type == CKA_VALUE && (class_of(object) & confidential) != 0 &&
         (flag_in(object, CKA_SENSITIVE) || !flag_in(object, CKA_EXTRACTABLE));
}

CK_RV read_attribute(const TokenObject& object, CK_ATTRIBUTE& attribute) {
  // Asked before the lookup, so a key may answer that its value is sensitive even when it holds
  // none.
  if (is_sensitive(object, attribute.type)) return CKR_ATTRIBUTE_SENSITIVE;
  if (!object.contains(attribute.type)) return CKR_ATTRIBUTE_TYPE_INVALID;
  const ByteView value = bytes_in(object, attribute.type);
  // A null `pValue` asks for the length alone, so that the caller can make a buffer of that size.
  if (attribute.pValue != nullptr) {
    if (attribute.ulValueLen < value.size()) return CKR_BUFFER_TOO_SMALL;
    std::ranges::copy(value, static_cast<uint8_t*>(attribute.pValue));
  }
  attribute.ulValueLen = value.size();
  return CKR_OK;
}

}  // namespace

bool flag_in(const TokenObject& object, CK_ATTRIBUTE_TYPE type) {
  return std::ranges::equal(bytes_in(object, type), flag_value(true));
}

std::optional<CK_ULONG> number_in(const TokenObject& object, CK_ATTRIBUTE_TYPE type) {
  const ByteView value = bytes_in(object, type);
  if (!has_form(value, Form::number)) return std::nullopt;
  CK_ULONG number = 0;
  std::memcpy(&number, value.data(), sizeof number);
  return number;
}

ByteView bytes_in(const TokenObject& object, CK_ATTRIBUTE_TYPE type) {
  const auto found = object.find(type);
  return found == object.end() ? ByteView{} : found->second;
}

// An empty pattern matches every object.
bool matches(const TokenObject& object, const TokenObject& pattern) {
  return std::ranges::all_of(pattern, [&](const auto& wanted) {
    return object.contains(wanted.first) && object.at(wanted.first) == wanted.second;
  });
}

TokenObject values_of(Template attributes) {
  TokenObject values;
  for (const CK_ATTRIBUTE& attribute : attributes) {
    const ByteView value = given(static_cast<const uint8_t*>(attribute.pValue), attribute.ulValueLen);
    const Rule* rule = find_rule(attribute.type, any);
    // A type without a rule passes here and is left for `check_attributes` to refuse.
    require(rule == nullptr || has_form(value, rule->form), CKR_ATTRIBUTE_VALUE_INVALID);
    contribute(values, {{attribute.type, Bytes{value.begin(), value.end()}}});
  }
  return values;
}

void contribute(TokenObject& object, const TokenObject& values) {
  // This keeps a value that is already there, so the comparison after it finds any difference:
  // false in the object against a contributed true is refused, while an equal value passes.
  object.insert(values.begin(), values.end());
  require(matches(object, values), CKR_TEMPLATE_INCONSISTENT);
}

void add_defaults(TokenObject& object) {
  // Values already given stay as they are. CKA_CLASS has no default, so an object without a known
  // class gets nothing.
  for (const Rule& rule : rules) {
    if ((rule.classes & class_of(object)) == 0) continue;
    switch (rule.if_absent) {
      case IfAbsent::empty: object.try_emplace(rule.type); break;
      case IfAbsent::no: object.try_emplace(rule.type, flag_value(false)); break;
      case IfAbsent::yes: object.try_emplace(rule.type, flag_value(true)); break;
      default: break;
    }
  }
}

void check_attributes(const TokenObject& object) {
  require(object.contains(CKA_CLASS), CKR_TEMPLATE_INCOMPLETE);
  const Classes own_class = class_of(object);
  require(own_class != 0, CKR_ATTRIBUTE_VALUE_INVALID);
  for (const auto& [type, value] : object) {
    require(find_rule(type, own_class) != nullptr, CKR_ATTRIBUTE_TYPE_INVALID);
  }
  for (const Rule& rule : rules) {
    const bool needed = (rule.classes & own_class) != 0 && rule.if_absent == IfAbsent::refused;
    require(!needed || object.contains(rule.type), CKR_TEMPLATE_INCOMPLETE);
  }
}

void read_attributes(const TokenObject& object, std::span<CK_ATTRIBUTE> attributes) {
  CK_RV result = CKR_OK;
  for (CK_ATTRIBUTE& attribute : attributes) {
    if (const CK_RV refusal = read_attribute(object, attribute); refusal != CKR_OK) {
      attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
      // With several refusals, the last one is the answer.
      result = refusal;
    }
  }
  require(result == CKR_OK, result);
}

void change_attributes(TokenObject& object, const TokenObject& changes) {
  require(flag_in(object, CKA_MODIFIABLE), CKR_ACTION_PROHIBITED);
  for (const auto& [type, value] : changes) {
    const Rule* rule = find_rule(type, class_of(object));
    require(rule != nullptr, CKR_ATTRIBUTE_TYPE_INVALID);
    require(allows(rule->change, value), CKR_ATTRIBUTE_READ_ONLY);
  }
  // Comes after all the checks, so that a refused change leaves the object as it was.
  for (const auto& [type, value] : changes) object[type] = value;
}

}  // namespace tarnwell::stand_in
