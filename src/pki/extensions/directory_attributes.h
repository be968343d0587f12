// The subjectDirectoryAttributes extension (RFC 5280, 4.2.1.8): a list of libcrypto's X509_ATTRIBUTE, with
// its DER codec, a builder and its text.
#pragma once

#include "frame/text/name.h"
#include "pki/extensions/method.h"

namespace tarnwell {

/// The attributes in their order.
using SUBJECT_DIRECTORY_ATTRIBUTES = STACK_OF(X509_ATTRIBUTE);

/// A new empty list; `std::bad_alloc` when memory runs out.
SUBJECT_DIRECTORY_ATTRIBUTES* SUBJECT_DIRECTORY_ATTRIBUTES_new();

/// Frees the list with its attributes; accepts null.
void SUBJECT_DIRECTORY_ATTRIBUTES_free(SUBJECT_DIRECTORY_ATTRIBUTES* attributes);

/// `X509_ATTRIBUTES_add`: appends an attribute of the NID with one string made from the CP1251 text.
int SUBJECT_DIRECTORY_ATTRIBUTES_add_string(SUBJECT_DIRECTORY_ATTRIBUTES* attributes, Nid nid,
                                            const void* text, int length, int type, NameFlag flags);

/// The length of the DER, 0 for null and for a list that cannot be written.
int i2d_sda(const SUBJECT_DIRECTORY_ATTRIBUTES* attributes, uint8_t** out);

/// A list read whole, which replaces the list at `*slot`, if any; on failure nothing changes and no entry is
/// left.
SUBJECT_DIRECTORY_ATTRIBUTES* d2i_sda(SUBJECT_DIRECTORY_ATTRIBUTES** slot, const uint8_t** in, long length);

/// One line for each value, "name: value", in the output character set; a value that is no text reads
/// "<Unsupported tag 24>" with its type, an attribute without values "name: <No Values>". A null list writes
/// "<No Attributes>", an empty one "<Empty Attributes>". 1, or 0 when a text cannot be converted.
int i2r_sda(const X509V3_EXT_METHOD* method, const SUBJECT_DIRECTORY_ATTRIBUTES* attributes, BIO* out,
            int indent);

extern const X509V3_EXT_METHOD v3_subj_dir_attrs;

}  // namespace tarnwell
