/*
 * Encodes, decodes and prints a list of directory attributes held in libcrypto's own stack type.
 * Both DER directions work from the one item template defined here, which describes a SEQUENCE OF
 * attributes. The printer walks the attributes, then the values of each, and hands every value to
 * print_value, which decides by its ASN.1 type whether it can be shown as text. No state is kept
 * between calls; the method table at the end offers the same operations through slot adapters.
 */
#include "pki/extensions/directory_attributes.h"

#include <string>

#include "frame/asn1/item.h"
#include "frame/object/registry.h"
#include "frame/text/name_print.h"
#include "frame/text/string_type.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/slots.h"

namespace tarnwell {
namespace {

bool print_value(BIO* out, const ASN1_TYPE& value) {
  // X.520 gives the values of these attributes as character strings; other values are shown by their tag.
  if (!is_text_type(value.type)) {
    // A value of another type still counts as printed: only a failed text conversion gives false,
    // which ends the listing in i2r_sda.
    write_text(out, "<Unsupported tag " + std::to_string(value.type) + ">\n");
    return true;
  }
  const ASN1_STRING* text = value.value.asn1_string;
  if (BIO_write_asn1_string(out, value.type, text->data, text->length) == 0) return false;
  write_text(out, "\n");
  return true;
}

// clang-format off
// RFC 5280, 4.2.1.8: SubjectDirectoryAttributes ::= SEQUENCE SIZE (1..MAX) OF Attribute
ASN1_ITEM_TEMPLATE(SUBJECT_DIRECTORY_ATTRIBUTES) =
    ASN1_EX_TEMPLATE_TYPE(ASN1_TFLG_SEQUENCE_OF, 0, SubjectDirectoryAttributes, X509_ATTRIBUTE)
static_ASN1_ITEM_TEMPLATE_END(SUBJECT_DIRECTORY_ATTRIBUTES)

}  // namespace
// clang-format on

SUBJECT_DIRECTORY_ATTRIBUTES* SUBJECT_DIRECTORY_ATTRIBUTES_new() {
  return allocated(sk_X509_ATTRIBUTE_new_null());
}

void SUBJECT_DIRECTORY_ATTRIBUTES_free(SUBJECT_DIRECTORY_ATTRIBUTES* attributes) {
  sk_X509_ATTRIBUTE_pop_free(attributes, ::X509_ATTRIBUTE_free);
}

int SUBJECT_DIRECTORY_ATTRIBUTES_add_string(SUBJECT_DIRECTORY_ATTRIBUTES* attributes, Nid nid,
                                            const void* text, int length, int type, NameFlag flags) {
  return X509_ATTRIBUTES_add(attributes, nid, text, length, type, flags);
}

int i2d_sda(const SUBJECT_DIRECTORY_ATTRIBUTES* attributes, uint8_t** out) {
  return encode_item(attributes, out, SUBJECT_DIRECTORY_ATTRIBUTES_it());
}

SUBJECT_DIRECTORY_ATTRIBUTES* d2i_sda(SUBJECT_DIRECTORY_ATTRIBUTES** slot, const uint8_t** in, long length) {
  return static_cast<SUBJECT_DIRECTORY_ATTRIBUTES*>(
      read_item_slot<SUBJECT_DIRECTORY_ATTRIBUTES_it>(reinterpret_cast<void**>(slot), in, length));
}

// Two attributes, one with two values and one with none, give three lines, since the name is
// repeated for each value. On a failed conversion the lines already written stay in the output.
int i2r_sda(const X509V3_EXT_METHOD*, const SUBJECT_DIRECTORY_ATTRIBUTES* attributes, BIO* out, int indent) {
  // Tested apart from the empty list because libcrypto counts -1 elements in a null stack, which
  // would fail the test for zero and skip the loop, printing nothing.
  if (attributes == nullptr) {
    write_indented(out, indent, "<No Attributes>\n");
    return 1;
  }
  if (sk_X509_ATTRIBUTE_num(attributes) == 0) {
    write_indented(out, indent, "<Empty Attributes>\n");
    return 1;
  }
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(attributes); ++i) {
    X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, i);
    const std::string name = long_name_or_oid(::X509_ATTRIBUTE_get0_object(attribute)) + ": ";
    const int count = ::X509_ATTRIBUTE_count(attribute);
    if (count == 0) write_indented(out, indent, name + "<No Values>\n");
    for (int j = 0; j < count; ++j) {
      write_indented(out, indent, name);
      if (!print_value(out, *::X509_ATTRIBUTE_get0_type(attribute, j))) return 0;
    }
  }
  return 1;
}

constinit const X509V3_EXT_METHOD v3_subj_dir_attrs = {
    .ext_nid = Nid::subject_directory_attributes,
    .ext_new = new_slot<SUBJECT_DIRECTORY_ATTRIBUTES, SUBJECT_DIRECTORY_ATTRIBUTES_new>,
    .ext_free = free_slot<SUBJECT_DIRECTORY_ATTRIBUTES, SUBJECT_DIRECTORY_ATTRIBUTES_free>,
    .d2i = read_item_slot<SUBJECT_DIRECTORY_ATTRIBUTES_it>,
    .i2d = i2d_slot<SUBJECT_DIRECTORY_ATTRIBUTES, i2d_sda>,
    .i2r = i2r_slot<SUBJECT_DIRECTORY_ATTRIBUTES, i2r_sda>};

}  // namespace tarnwell
