/*
 * Turns text or a directory name into libcrypto's GENERAL_NAME, copies names out of certificates,
 * and lists names as label and value. a2i_GENERAL_NAME makes a name from a caller's value;
 * GENERAL_NAME_add and, through it, GENERAL_NAMES_copy_dn append its result, while
 * GENERAL_NAMES_copy_alt moves names that are already decoded. In the other direction pair_of
 * gives a name its label and text, and both the CONF_VALUE lists and the BIO printer are built on
 * it, so the two agree. Ownership passes to a list in push_general_name.
 */
#include "pki/extensions/general_name.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/asn1/string.h"
#include "frame/base/memory.h"
#include "frame/encoding/printout.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/oneline.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/list.h"
#include "pki/extensions/value_list.h"
#include "pki/x509/certificate.h"

namespace tarnwell {
namespace {

/// "%d.%d.%d.%d" with every part 0-255, and nothing after it.
std::optional<std::array<uint8_t, 4>> parse_ipv4(std::string_view text) {
  std::array<uint8_t, 4> address{};
  const char* next = text.data();
  const char* end = text.data() + text.size();
  for (size_t part = 0; part < address.size(); ++part) {
    if (part > 0) {
      if (next == end || *next != '.') return std::nullopt;
      ++next;
    }
    if (next == end || *next < '0' || *next > '9') return std::nullopt;
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(next, end, value);
    if (error != std::errc{} || value > UINT8_MAX) return std::nullopt;
    address[part] = static_cast<uint8_t>(value);
    next = stop;
  }
  // In 1.2.3.4.5 the four parts are read and ".5" is left over, so the whole text is refused.
  if (next != end) return std::nullopt;
  return address;
}

/// The four bytes of an address, or eight of an address and its mask (RFC 5280, 4.2.1.10).
std::optional<std::string> parse_ip_octets(std::string_view text, bool with_mask) {
  const size_t slash = text.find('/');
  if (with_mask != (slash != std::string_view::npos)) return std::nullopt;
  const auto address = parse_ipv4(text.substr(0, slash));
  if (!address) return std::nullopt;
  std::string octets(address->begin(), address->end());
  if (with_mask) {
    const auto mask = parse_ipv4(text.substr(slash + 1));
    if (!mask) return std::nullopt;
    octets.append(mask->begin(), mask->end());
  }
  return octets;
}

// Throws on lack of memory, so callers can release the result straight into a name without a null
// check. libcrypto copies the bytes, so the view need not outlive the call.
Owned<ASN1_STRING> string_of(int type, std::string_view bytes) {
  Owned<ASN1_STRING> string{allocated(::ASN1_STRING_type_new(type))};
  const int size = static_cast<int>(bytes.size());
  if (::ASN1_STRING_set(string.get(), bytes.data(), size) == 0) throw std::bad_alloc{};
  return string;
}

/// RFC 5952 would shorten the zeros; the groups are written whole, as other listings write them.
std::string ipv6_text(ByteView address) {
  std::string text;
  // Takes two bytes to a group, so the length must be even; ip_text passes sixteen. The bytes 0D
  // B8 give "DB8" and 00 00 give "0". The longest piece, a colon and four digits with the closing
  // zero, takes six of the eight characters.
  for (size_t at = 0; at < address.size(); at += 2) {
    std::array<char, 8> group{};
    std::snprintf(group.data(), group.size(), at == 0 ? "%X" : ":%X", address[at] << 8 | address[at + 1]);
    text += group.data();
  }
  return text;
}

/// RFC 5280, 4.2.1.6 and 4.2.1.10: an address of four or sixteen bytes, each form with its mask after it.
std::string ip_text(const ASN1_OCTET_STRING* octets) {
  const ByteView bytes = bytes_of(*octets);
  switch (bytes.size()) {
    // ipv4_text returns a text for just these two lengths, so its result can be dereferenced here
    // without a check.
    case 4:
    case 8: return *ipv4_text(bytes);
    case 16: return ipv6_text(bytes);
    case 32: return ipv6_text(bytes.first(16)) + '/' + ipv6_text(bytes.subspan(16));
    default: return "<invalid length=" + std::to_string(bytes.size()) + '>';
  }
}

std::string text_of(const ASN1_STRING* string) {
  const ByteView bytes = bytes_of(*string);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<std::string> directory_text(const X509_NAME* name) {
  const Owned<char> line{X509_NAME_oneline(name, nullptr, 0)};
  if (!line) return std::nullopt;
  return line.get();
}

using Pair = std::pair<const char*, std::string>;

/// The label and the value of one name, as the listing gives them; none when it has no value, or a
/// directory name no text.
std::optional<Pair> pair_of(const GENERAL_NAME& name) {
  // All kinds share one union, so this one test covers whichever member the switch reads below.
  if (name.d.ptr == nullptr) return std::nullopt;
  switch (name.type) {
    case GEN_OTHERNAME: return Pair{"othername", "<unsupported>"};
    case GEN_X400: return Pair{"X400Name", "<unsupported>"};
    case GEN_EDIPARTY: return Pair{"EdiPartyName", "<unsupported>"};
    case GEN_EMAIL: return Pair{"email", text_of(name.d.rfc822Name)};
    case GEN_DNS: return Pair{"DNS", text_of(name.d.dNSName)};
    case GEN_URI: return Pair{"URI", text_of(name.d.uniformResourceIdentifier)};
    case GEN_DIRNAME: {
      auto text = directory_text(name.d.directoryName);
      if (!text) return std::nullopt;
      return Pair{"DirName", std::move(*text)};
    }
    case GEN_IPADD: return Pair{"IP Address", ip_text(name.d.iPAddress)};
    case GEN_RID: return Pair{"Registered ID", object_text(name.d.registeredID)};
    default: return Pair{"<unknown>", "<unsupported>"};
  }
}

/// The names' pairs, appended to `list` or to a new list; null when a name has no text.
STACK_OF(CONF_VALUE) * list_names(const X509V3_EXT_METHOD* /*method*/,
                                  std::span<const GENERAL_NAME* const> names, STACK_OF(CONF_VALUE) * list) {
  ValueList values{list};
  for (const GENERAL_NAME* name : names) {
    // A null entry is skipped, whereas a name without a value or text makes the whole result null.
    if (name == nullptr) continue;
    const auto pair = pair_of(*name);
    if (!pair) return nullptr;
    values.add(pair->first, pair->second);
  }
  return values.release();
}

}  // namespace

void push_general_name(GENERAL_NAMES* names, Owned<GENERAL_NAME> name) {
  // The list stores the bare pointer, so the name is released only after the push; if the push
  // fails, the name is freed as the exception leaves.
  if (sk_GENERAL_NAME_push(names, name.get()) == 0) throw std::bad_alloc{};
  static_cast<void>(name.release());
}

std::optional<std::string> ipv4_text(ByteView address) {
  const auto dotted = [](ByteView part) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%u.%u.%u.%u", part[0], part[1], part[2], part[3]);
    return std::string{text.data()};
  };
  switch (address.size()) {
    case 4: return dotted(address);
    case 8: return dotted(address.first(4)) + '/' + dotted(address.subspan(4));
    default: return std::nullopt;
  }
}

GENERAL_NAME* a2i_GENERAL_NAME(GeneralNameKind kind, const void* value) {
  const Failure fail{Lib::x509v3, X509V3Function::a2i_GENERAL_NAME};
  if (value == nullptr) return fail(X509V3Reason::missing_value);
  // The kind decides what value points to: an X509_NAME for directory_name, a zero-terminated
  // string for the other supported kinds. The text is read only in the branches of the latter.
  const char* text = static_cast<const char*>(value);

  Owned<GENERAL_NAME> name{allocated(::GENERAL_NAME_new())};
  // GENERAL_NAME_set0_value takes over the object it is given, hence the release() in these
  // branches. On an early return Owned frees the name, which is still empty.
  switch (kind) {
    case GeneralNameKind::rfc822_name:
      ::GENERAL_NAME_set0_value(name.get(), GEN_EMAIL, string_of(V_ASN1_IA5STRING, text).release());
      break;
    case GeneralNameKind::dns_name:
      ::GENERAL_NAME_set0_value(name.get(), GEN_DNS, string_of(V_ASN1_IA5STRING, text).release());
      break;
    case GeneralNameKind::uri:
      ::GENERAL_NAME_set0_value(name.get(), GEN_URI, string_of(V_ASN1_IA5STRING, text).release());
      break;
    case GeneralNameKind::directory_name:
      ::GENERAL_NAME_set0_value(name.get(), GEN_DIRNAME,
                                allocated(::X509_NAME_dup(static_cast<const X509_NAME*>(value))));
      break;
    case GeneralNameKind::ip_address:
    case GeneralNameKind::ip_with_mask: {
      const auto octets = parse_ip_octets(text, kind == GeneralNameKind::ip_with_mask);
      if (!octets) return fail(X509V3Reason::bad_ip_address).with_data({"value=", text});
      ::GENERAL_NAME_set0_value(name.get(), GEN_IPADD, string_of(V_ASN1_OCTET_STRING, *octets).release());
      break;
    }
    case GeneralNameKind::registered_id: {
      Owned<ASN1_OBJECT> object = OBJ_txt2obj(text);
      if (!object) return fail(X509V3Reason::bad_object).with_data({"value=", text});
      ::GENERAL_NAME_set0_value(name.get(), GEN_RID, object.release());
      break;
    }
    default: return fail(X509V3Reason::unsupported_name_kind);
  }
  return name.release();
}

int GENERAL_NAME_add(GENERAL_NAMES* names, GeneralNameKind kind, const void* value) {
  if (names == nullptr) return 0;
  Owned<GENERAL_NAME> name{a2i_GENERAL_NAME(kind, value)};
  if (!name) return 0;
  push_general_name(names, std::move(name));
  return 1;
}

int GENERAL_NAMES_copy_dn(GENERAL_NAMES* names, const X509* certificate, CertificateName which) {
  // Of the two codes, the null arguments are reported under that of GENERAL_NAMES_copy_alt.
  const Failure fail_arguments{Lib::x509v3, X509V3Function::GENERAL_NAMES_copy_alt};
  if (names == nullptr || certificate == nullptr) {
    return fail_arguments(X509V3Reason::missing_names_or_certificate);
  }
  // Only the subject flag is tested: when it is set the subject is used, otherwise the issuer.
  const X509_NAME* name = has(which, CertificateName::subject) ? X509_get_subject_name(certificate)
                                                               : X509_get_issuer_name(certificate);
  const Failure fail{Lib::x509v3, X509V3Function::GENERAL_NAMES_copy_dn};
  if (name == nullptr) return fail(X509V3Reason::issuer_copy_error);
  return GENERAL_NAME_add(names, GeneralNameKind::directory_name, name);
}

int GENERAL_NAMES_copy_alt(GENERAL_NAMES* names, const X509* certificate, CertificateName which) {
  const Failure fail{Lib::x509v3, X509V3Function::GENERAL_NAMES_copy_alt};
  if (names == nullptr || certificate == nullptr) return fail(X509V3Reason::missing_names_or_certificate);
  const Nid nid = has(which, CertificateName::subject) ? Nid::subject_alt_name : Nid::issuer_alt_name;
  const X509_EXTENSION* extension = X509_EXTENSION_get_by_nid(X509_get0_extensions(certificate), nid);
  // A certificate without the extension has nothing to copy, which counts as success; an extension
  // that does not decode is a failure.
  if (extension == nullptr) return 1;

  const Owned<GENERAL_NAMES> found{static_cast<GENERAL_NAMES*>(X509V3_EXT_d2i(extension))};
  if (!found) return fail(X509V3Reason::undecodable_extension);
  // Shifting from the front keeps the order and takes each name out of the decoded list, so
  // freeing that list afterwards does not free what was moved. Should a push throw, the names
  // already appended stay.
  while (sk_GENERAL_NAME_num(found.get()) > 0) {
    push_general_name(names, Owned<GENERAL_NAME>{sk_GENERAL_NAME_shift(found.get())});
  }
  return 1;
}

STACK_OF(CONF_VALUE) *
    i2v_GENERAL_NAME(const X509V3_EXT_METHOD* method, const GENERAL_NAME* name, STACK_OF(CONF_VALUE) * list) {
  // A one-element array lets a single name take the same path as a list; a null name then adds
  // nothing.
  const GENERAL_NAME* names[] = {name};
  return list_names(method, names, list);
}

STACK_OF(CONF_VALUE) * i2v_GENERAL_NAMES(const X509V3_EXT_METHOD* method, const GENERAL_NAMES* names,
                                         STACK_OF(CONF_VALUE) * list) {
  std::vector<const GENERAL_NAME*> each;
  each.reserve(sk_GENERAL_NAME_num(names));
  for (int index = 0; index < sk_GENERAL_NAME_num(names); ++index) {
    each.push_back(sk_GENERAL_NAME_value(names, index));
  }
  return list_names(method, each, list);
}

int print_general_name(BIO* out, const GENERAL_NAME* name, int indent) {
  // A null name is nothing to print and succeeds; a name without a value or text returns 0 and
  // writes nothing.
  if (name == nullptr) return 1;
  const auto pair = pair_of(*name);
  if (!pair) return 0;
  write_indented(out, indent, std::string{pair->first} + ": " + pair->second + '\n');
  return 1;
}

int print_general_names(BIO* out, const GENERAL_NAMES* names, int indent) {
  // libcrypto counts -1 names in a null list, so nothing is written and the result is 1. A failure
  // stops the listing, but lines already written stay.
  for (int index = 0; index < sk_GENERAL_NAME_num(names); ++index) {
    if (print_general_name(out, sk_GENERAL_NAME_value(names, index), indent) == 0) return 0;
  }
  return 1;
}

}  // namespace tarnwell
