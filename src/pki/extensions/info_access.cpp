/*
 * Builds, encodes, decodes and prints lists that pair an access method's OID with a GeneralName. A
 * single description gets its codec from the item template, with `require_both` as its hook, and
 * the list codecs wrap that codec in a SEQUENCE OF. Both extensions share these functions and
 * differ only in the NID of their method table, so a change here alters both.
 */
#include "pki/extensions/info_access.h"

#include "frame/asn1/item.h"
#include "frame/error/codes/x509v3.h"
#include "frame/object/registry.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/slots.h"
#include "pki/extensions/value_list.h"

namespace tarnwell {
namespace {

/// Both members are required by RFC 5280, though the engine is told they are optional so that a new
/// description can be without them. Neither reading nor writing lets one be absent.
int require_both(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) {
  // The hook is asked about other operations too, such as creation, when both members are still
  // null; those have to pass.
  if (operation != ASN1_OP_D2I_POST && operation != ASN1_OP_I2D_PRE) return 1;
  const auto* description = reinterpret_cast<const ACCESS_DESCRIPTION*>(*value);
  return description->method != nullptr && description->location != nullptr ? 1 : 0;
}

}  // namespace

// clang-format off
// RFC 5280: AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER, accessLocation GeneralName }
ASN1_SEQUENCE_cb(ACCESS_DESCRIPTION, require_both) = {
    ASN1_OPT(ACCESS_DESCRIPTION, method, ASN1_OBJECT),
    ASN1_OPT(ACCESS_DESCRIPTION, location, GENERAL_NAME),
} ASN1_SEQUENCE_END_cb(ACCESS_DESCRIPTION, ACCESS_DESCRIPTION)

TARNWELL_ITEM_FUNCTIONS(ACCESS_DESCRIPTION);
// clang-format on

INFO_ACCESS* INFO_ACCESS_new() { return sk_ACCESS_DESCRIPTION_new_null(); }

void INFO_ACCESS_free(INFO_ACCESS* list) { sk_ACCESS_DESCRIPTION_pop_free(list, ACCESS_DESCRIPTION_free); }

int i2d_INFO_ACCESS(const INFO_ACCESS* list, uint8_t** out) {
  // The SET OF helper writes a SEQUENCE here because of the tag it is given. `as_given` keeps the
  // list's own order, where DER would sort a true SET OF.
  return i2d_ASN1_SET_OF_ACCESS_DESCRIPTION(list, out, i2d_ACCESS_DESCRIPTION, tag::sequence,
                                            SetOrder::as_given);
}

INFO_ACCESS* d2i_INFO_ACCESS(INFO_ACCESS** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET_OF_ACCESS_DESCRIPTION(slot, in, length, d2i_ACCESS_DESCRIPTION, ACCESS_DESCRIPTION_free,
                                            tag::sequence);
}

int INFO_ACCESS_add(INFO_ACCESS* list, const char* method, GeneralNameKind kind, const char* location) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  const auto failed = [&] {
    return fail(X509V3Reason::extension_setting_error, X509V3Reason::extension_setting_error);
  };
  if (list == nullptr || location == nullptr) return fail(X509V3Reason::extension_setting_error);

  // The description owns each part as soon as it is made and the list is touched last, so an early
  // return frees the parts.
  Owned<ACCESS_DESCRIPTION> description{ACCESS_DESCRIPTION_new()};
  Owned<ASN1_OBJECT> object = method != nullptr ? OBJ_txt2obj(method) : nullptr;
  if (!object) return failed();
  description->method = object.release();
  description->location = a2i_GENERAL_NAME(kind, location);
  if (description->location == nullptr) return failed();
  list->adopt(std::move(description));
  return 1;
}

int i2r_info_access(const X509V3_EXT_METHOD*, const INFO_ACCESS* list, BIO* out, int indent) {
  // With an indent of 4 the two labels follow four blanks and the location six. Lines written
  // before a failure stay in the stream.
  if (list == nullptr) return 1;
  for (const ACCESS_DESCRIPTION* description : *list) {
    write_indented(out, indent, "Access Method: " + object_text(description->method) + '\n');
    write_indented(out, indent, "Access Location:\n");
    if (print_general_name(out, description->location, indent + 2) == 0) return 0;
  }
  return 1;
}

namespace {

constexpr X509V3_EXT_METHOD method_of(Nid nid) {
  return printed_method<INFO_ACCESS, INFO_ACCESS_new, INFO_ACCESS_free, d2i_INFO_ACCESS, i2d_INFO_ACCESS,
                        i2r_info_access>(nid);
}

}  // namespace

// The header's extern declarations give these constants external linkage, and `constinit` has them
// built before any dynamic initialiser can read them.
constinit const X509V3_EXT_METHOD v3_auth_info_access = method_of(Nid::authority_info_access);
constinit const X509V3_EXT_METHOD v3_subj_info_access = method_of(Nid::subject_info_access);

}  // namespace tarnwell
