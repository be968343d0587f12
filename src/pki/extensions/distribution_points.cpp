/*
 * Builds and prints distribution points on libcrypto's records. The builders check and convert
 * their input before they change a record, so refused input leaves it as it was; Owned holds a
 * converted value until the record takes it. A distribution point name is a CHOICE whose type, 0
 * for a full name, 1 for a relative name and -1 for none, decides which union member may be read
 * or freed, and clear_name resets it before the form changes. The printer descends from the list
 * to each point's name, reasons and CRL issuer, and stops at the first name it cannot list.
 */
#include "pki/extensions/distribution_points.h"

#include <new>
#include <string>
#include <tuple>

#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "frame/text/name_print.h"
#include "ossl/number.h"
#include "pki/extensions/lines.h"

namespace tarnwell {
namespace {

void free_entries(STACK_OF(X509_NAME_ENTRY) * entries) {
  sk_X509_NAME_ENTRY_pop_free(entries, ::X509_NAME_ENTRY_free);
}

}  // namespace

// Freeing the stack together with its entries lets relative_name_of leave part-way without leaking
// the copies already made.
TARNWELL_OWNED(STACK_OF(X509_NAME_ENTRY), free_entries);
TARNWELL_OWNED(X509_NAME_ENTRY, ::X509_NAME_ENTRY_free);

namespace {

/// Drops the full name or the relative name, leaving the CHOICE unmade.
void clear_name(DIST_POINT_NAME& name) {
  // Both pointers share one union, so the type must be read before it is reset below; clearing
  // fullname clears relativename too.
  if (name.type == 0) ::GENERAL_NAMES_free(name.name.fullname);
  if (name.type == 1) free_entries(name.name.relativename);
  name.name.fullname = nullptr;
  name.type = -1;
  // libcrypto keeps the whole name here once it has joined a relative name to the CRL issuer's.
  ::X509_NAME_free(name.dpname);
  name.dpname = nullptr;
}

DIST_POINT_NAME& existing_or_new(DIST_POINT_NAME*& name) {
  if (name == nullptr) name = allocated(::DIST_POINT_NAME_new());
  return *name;
}

void add_name(GENERAL_NAMES*& names, Owned<GENERAL_NAME> name) {
  if (names == nullptr) names = allocated(::GENERAL_NAMES_new());
  push_general_name(names, std::move(name));
}

/// Copies of the entries of a name, if they form one RDN (RFC 5280, 4.2.1.13: RelativeDistinguishedName).
Owned<STACK_OF(X509_NAME_ENTRY)> relative_name_of(const X509_NAME& name) {
  const int count = ::X509_NAME_entry_count(&name);
  if (count == 0) return nullptr;
  // Entries of one RDN share a set number. For CN=a+UID=b both entries have 0 and are copied; for
  // C=DE, CN=a the second has 1, so the result is null and the copy of the first is freed.
  const int rdn = ::X509_NAME_ENTRY_set(::X509_NAME_get_entry(&name, 0));
  Owned<STACK_OF(X509_NAME_ENTRY)> entries{allocated(sk_X509_NAME_ENTRY_new_null())};
  for (int i = 0; i < count; ++i) {
    const X509_NAME_ENTRY* entry = ::X509_NAME_get_entry(&name, i);
    if (::X509_NAME_ENTRY_set(entry) != rdn) return nullptr;
    Owned<X509_NAME_ENTRY> copy{allocated(::X509_NAME_ENTRY_dup(entry))};
    // The stack stores the bare pointer, so the copy is let go only after the push has succeeded;
    // if the push fails, the copy is still freed here.
    completed(sk_X509_NAME_ENTRY_push(entries.get(), copy.get()) > 0);
    std::ignore = copy.release();
  }
  return entries;
}

/// The RDN as a name of its own, for the name printer.
Owned<X509_NAME> name_of(const STACK_OF(X509_NAME_ENTRY) * entries) {
  Owned<X509_NAME> name{allocated(::X509_NAME_new())};
  const LibcryptoErrorScope scope;
  for (int i = 0; i < sk_X509_NAME_ENTRY_num(entries); ++i) {
    // -1: each joins the RDN of the one before it.
    completed(::X509_NAME_add_entry(name.get(), sk_X509_NAME_ENTRY_value(entries, i), -1, -1));
  }
  return name;
}

}  // namespace

// clang-format off
const NamedValue reason_flag_table[] = {
    {0, "Unused", "unused"},
    {1, "Key Compromise", "keyCompromise"},
    {2, "CA Compromise", "cACompromise"},
    {3, "Affiliation Changed", "affiliationChanged"},
    {4, "Superseded", "superseded"},
    {5, "Cessation Of Operation", "cessationOfOperation"},
    {6, "Certificate Hold", "certificateHold"},
    {7, "Privilege Withdrawn", "privilegeWithdrawn"},
    {8, "AA Compromise", "aACompromise"},
    {end_of_table, nullptr, nullptr},
};
// clang-format on

CRL_DIST_POINTS* DIST_POINTS_new() { return allocated(::CRL_DIST_POINTS_new()); }
CRL_DIST_POINTS* FRESHEST_CRL_new() { return DIST_POINTS_new(); }

void DIST_POINTS_free(CRL_DIST_POINTS* points) { ::CRL_DIST_POINTS_free(points); }
void FRESHEST_CRL_free(CRL_DIST_POINTS* points) { DIST_POINTS_free(points); }

int DIST_POINT_push(CRL_DIST_POINTS* points, DIST_POINT** point) {
  if (points == nullptr || point == nullptr || *point == nullptr) return 0;
  // On a failed push this throws with *point still set, so the caller still owns the point; it is
  // nulled only once the list holds it.
  completed(sk_DIST_POINT_push(points, *point) > 0);
  *point = nullptr;
  return 1;
}

void set_reason_flags(ASN1_BIT_STRING*& reasons, int mask) {
  constexpr int reason_bits = 0x1FF;  // unused (0) to aACompromise (8)
  ::ASN1_BIT_STRING_free(reasons);
  // Nulled before the allocations below, which may throw: the field then reads as absent instead
  // of pointing at freed memory.
  reasons = nullptr;
  // Mask 0x42 sets bits 1 and 6, printed as "Key Compromise, Certificate Hold". Mask 0x200 has
  // none of bits 0-8, so the field stays null and no empty BIT STRING is encoded.
  if ((mask & reason_bits) == 0) return;
  Owned<ASN1_BIT_STRING> flags{allocated(::ASN1_BIT_STRING_new())};
  if (!set_named_bits(*flags, mask, reason_flag_table)) throw std::bad_alloc{};
  reasons = flags.release();
}

int DIST_POINT_reasons_set(DIST_POINT* point, int mask) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (point == nullptr) return fail(X509V3Reason::extension_setting_error);
  set_reason_flags(point->reasons, mask);
  return 1;
}

int DIST_POINT_fullname_add(DIST_POINT_NAME** name, GeneralNameKind kind, const void* value) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (name == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<GENERAL_NAME> general_name{a2i_GENERAL_NAME(kind, value)};
  if (!general_name) return fail(X509V3Reason::extension_setting_error);
  DIST_POINT_NAME& point_name = existing_or_new(*name);
  // A name that is already a full name keeps its entries, so repeated calls add up. A relative
  // name is dropped; a newly made name has type -1, for which clear_name has nothing to free.
  if (point_name.type != 0) clear_name(point_name);
  point_name.type = 0;
  add_name(point_name.name.fullname, std::move(general_name));
  return 1;
}

int DIST_POINT_relativename_set(DIST_POINT_NAME** name, const X509_NAME* relativeName) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (name == nullptr || relativeName == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<STACK_OF(X509_NAME_ENTRY)> entries = relative_name_of(*relativeName);
  if (!entries) return fail(X509V3Reason::extension_setting_error);
  DIST_POINT_NAME& point_name = existing_or_new(*name);
  // Unlike a full name, a relative name is always replaced, together with the joined name that
  // libcrypto may have derived from the old entries.
  clear_name(point_name);
  point_name.type = 1;
  point_name.name.relativename = entries.release();
  return 1;
}

int DIST_POINT_crl_issuer_add(DIST_POINT* point, GeneralNameKind kind, const void* value) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (point == nullptr) return fail(X509V3Reason::extension_setting_error);
  Owned<GENERAL_NAME> name{a2i_GENERAL_NAME(kind, value)};
  if (!name) return fail(X509V3Reason::extension_setting_error);
  add_name(point->CRLissuer, std::move(name));
  return 1;
}

int DIST_POINT_crl_issuer_add_dn(DIST_POINT* point, const X509_NAME* name) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (point == nullptr || name == nullptr) return fail(X509V3Reason::extension_setting_error);
  // a2i_GENERAL_NAME duplicates a directory name, so the caller keeps its own.
  return DIST_POINT_crl_issuer_add(point, GeneralNameKind::directory_name, name);
}

bool print_distribution_point_name(BIO* out, const DIST_POINT_NAME& name, int indent) {
  write_indented(out, indent, "Distribution Point:\n");
  if (name.type == 0) {
    write_indented(out, indent + 2, "Full Name:\n");
    return print_general_names(out, name.name.fullname, indent + 4) != 0;
  }
  if (name.type == 1) {
    write_indented(out, indent + 2, "Name Relative To CRL Issuer:\n");
    if (X509_NAME_print(out, name_of(name.name.relativename).get(), indent + 4) == 0) return false;
    write_text(out, "\n");
  }
  // A name whose choice is unmade, type -1, gets the heading alone and counts as printed.
  return true;
}

void print_reason_flags(BIO* out, const ASN1_BIT_STRING& reasons, int indent) {
  std::string labels;
  for (const char* label : named_bits_of(reasons, reason_flag_table)) {
    if (!labels.empty()) labels += ", ";
    labels += label;
  }
  write_indented(out, indent, labels + "\n");
}

int i2r_crld(const X509V3_EXT_METHOD*, const CRL_DIST_POINTS* points, BIO* out, int indent) {
  // libcrypto counts -1 points in a null list, so nothing is written and the result is 1. A single
  // point gets no number; two are headed [1] and [2].
  const int count = sk_DIST_POINT_num(points);
  for (int i = 0; i < count; ++i) {
    const DIST_POINT* point = sk_DIST_POINT_value(points, i);
    if (count > 1) write_indented(out, indent, "[" + std::to_string(i + 1) + "]\n");
    if (point->distpoint != nullptr && !print_distribution_point_name(out, *point->distpoint, indent)) {
      return 0;
    }
    if (point->reasons != nullptr) {
      write_indented(out, indent, "Reasons:\n");
      print_reason_flags(out, *point->reasons, indent + 2);
    }
    if (point->CRLissuer != nullptr) {
      write_indented(out, indent, "CRL Issuer:\n");
      if (print_general_names(out, point->CRLissuer, indent + 2) == 0) return 0;
    }
  }
  return 1;
}

}  // namespace tarnwell
