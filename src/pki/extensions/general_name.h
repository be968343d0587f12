// GeneralName values (RFC 5280, 4.2.1.6): made from text, copied out of certificates, and listed for people.
//
// The records are libcrypto's GENERAL_NAME and GENERAL_NAMES, whose types are GEN_OTHERNAME (0) to GEN_RID
// (8).
#pragma once

#include <optional>
#include <string>

#include "frame/base/bytes.h"
#include "pki/extensions/method.h"

namespace tarnwell {

struct X509;

TARNWELL_OWNED(GENERAL_NAME, ::GENERAL_NAME_free);
TARNWELL_OWNED(GENERAL_NAMES, ::GENERAL_NAMES_free);

/// The kinds of name that the builders make from text.
enum class GeneralNameKind : int {
  rfc822_name = 1,     ///< IA5String of the text.
  dns_name = 2,        ///< IA5String of the text.
  directory_name = 4,  ///< The value is an X509_NAME, which is copied.
  uri = 6,             ///< IA5String of the text.
  ip_address = 7,      ///< "10.0.0.1": four bytes.
  registered_id = 8,   ///< A registered name or dotted text.
  ip_with_mask = 9,    ///< "10.0.0.0/255.0.0.0": eight bytes, the address and then the mask.
};

/// A new name of the kind from `value`: text, or an X509_NAME for a directory name. Null with an entry when
/// the text does not fit the kind or the kind is not one of the above.
GENERAL_NAME* a2i_GENERAL_NAME(GeneralNameKind kind, const void* value);

/// Appends the name, which the list then owns; `std::bad_alloc` when memory runs out.
void push_general_name(GENERAL_NAMES* names, Owned<GENERAL_NAME> name);

/// Appends the name that `a2i_GENERAL_NAME` makes; 1, or 0 when it makes none.
int GENERAL_NAME_add(GENERAL_NAMES* names, GeneralNameKind kind, const void* value);

/// Which name of a certificate the copies take: the subject when bit value 1 is set.
enum class CertificateName : int {
  issuer = 0,
  subject = 1,
};
TARNWELL_FLAGS(CertificateName);

/// Appends a directory name holding a copy of the certificate's subject or issuer; 1 or 0.
int GENERAL_NAMES_copy_dn(GENERAL_NAMES* names, const X509* certificate, CertificateName which);

/// Moves the names of the certificate's subjectAltName or issuerAltName to the end of `names`; 1 also when
/// the certificate has no such extension, 0 when it cannot be read.
int GENERAL_NAMES_copy_alt(GENERAL_NAMES* names, const X509* certificate, CertificateName which);

/// The names as label and value pairs ("DNS", "example.org"; "IP Address", "10.0.0.0/255.0.0.0"; "DirName",
/// the one-line name), appended to `list`, or to a new list when it is null. Null for a name without a
/// value, or a directory name without text in the output character set; `std::bad_alloc` when memory runs
/// out.
STACK_OF(CONF_VALUE) *
    i2v_GENERAL_NAME(const X509V3_EXT_METHOD* method, const GENERAL_NAME* name, STACK_OF(CONF_VALUE) * list);
STACK_OF(CONF_VALUE) * i2v_GENERAL_NAMES(const X509V3_EXT_METHOD* method, const GENERAL_NAMES* names,
                                         STACK_OF(CONF_VALUE) * list);

/// Writes each pair of that listing as "%*s%s: %s\n" at `indent`; 1, or 0 when the listing cannot be made.
int print_general_name(BIO* out, const GENERAL_NAME* name, int indent);
int print_general_names(BIO* out, const GENERAL_NAMES* names, int indent);

/// The text of an IPv4 address of four bytes ("192.0.2.1"), or of an address and its mask of eight
/// ("192.0.2.0/255.255.255.0", RFC 5280, 4.2.1.10); none for other lengths.
std::optional<std::string> ipv4_text(ByteView address);

}  // namespace tarnwell
