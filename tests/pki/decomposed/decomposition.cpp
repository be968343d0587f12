/*
 * Makes real certificates with chosen extensions and turns their parsed extensions into short
 * texts that tests can compare. The path runs from a configuration through the openssl command to
 * DER, from there through libcrypto and the extension parser to a list of entries, and then to one
 * string for an entry's value. That last step is a family of overloads which call each other for
 * nested parts, so a whole tree is shown by one call.
 */
#include "decomposition.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "frame/object/registry.h"
#include "support/hex.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// The separator goes in once there is text, so empty parts at the start leave no trace: "", "a",
// "b" gives "a, b" with ", ", while "a", "", "b" gives "a, , b".
std::string join(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// Declared first, so that the templates below find them all.
std::string describe(const CADB_GENERAL_NAME& name);
std::string describe(const CADB_BASIC_CONSTRAINTS& constraints);
std::string describe(const CADB_PKEY_USAGE_PERIOD& period);
std::string describe(const CADB_AUTHORITY_KEYID& identifier);
std::string describe(const CADB_NOTICE_REF& reference);
std::string describe(const CADB_USER_NOTICE& notice);
std::string describe(const CADB_POLICY_QUALIFIER& qualifier);
std::string describe(const CADB_POLICY_INFO& policy);
std::string describe(const CADB_POLICY_MAPPING& mapping);
std::string describe(const CADB_POLICY_CONSTRAINTS& constraints);
std::string describe(const CADB_GENERAL_SUBTREE& subtree);
std::string describe(const CADB_NAME_CONSTRAINTS& constraints);
std::string describe(const CADB_DIST_POINT_NAME& name);
std::string describe(const CADB_CRL_DIST_POINT& point);
std::string describe(const CADB_ISSUING_DIST_POINT& point);
std::string describe(const CADB_ACCESS_DESCRIPTION& description);
std::string describe(const CADB_BIOMETRIC_DATA& data);
std::string describe(const CADB_ISSUER_SIGN_TOOL& tools);
template <class T>
std::string describe(const Stack<T>& list);

std::string describe(const BUFFER& bytes) { return to_hex(bytes.bytes()); }

std::string describe(const tm& time) {
  std::array<char, 32> text{};
  // tm counts years from 1900 and months from 0, so 125 and 0 are shown as 2025-01. The usual 19
  // characters fit well into the 32, and snprintf would cut off more.
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  return text.data();
}

std::string describe(const CADB_OID& oid) {
  // Not each OID has a short name; those without one are shown by their own text.
  return oid.sn != nullptr ? oid.sn : std::string{oid.oid->text()};
}

/// A node of its own shows its text; a node with a NID, as in a name, "SN=text"; a chain joins them with "/".
std::string describe(const ATTRIBUTE& chain) {
  std::vector<std::string> parts;
  // Follows the chain through its next pointers in the order stored. Two nodes with the NIDs of CN
  // and O are shown as "CN=a/O=b".
  for (const ATTRIBUTE* node = &chain; node != nullptr; node = node->next.get()) {
    const std::string text{node->value.text()};
    parts.push_back(node->nid == Nid::undef ? text : std::string{OBJ_nid2sn(node->nid)} + '=' + text);
  }
  return join(parts, "/");
}

template <class T, class Release>
std::string describe(const std::unique_ptr<T, Release>& part) {
  // Handles absent parts for the other overloads: they can pass an optional member on unchecked
  // and get "none".
  return part ? describe(*part) : "none";
}

template <class T>
std::string describe(const Stack<T>& list) {
  std::vector<std::string> parts;
  for (const T* item : list) parts.push_back(describe(*item));
  // A list without entries gives "[]", which differs from the "none" of a missing list, so a test
  // can tell the two apart.
  return '[' + join(parts, ", ") + ']';
}

std::string describe(const CADB_GENERAL_NAME& name) {
  // Each pointer is null unless the variant holds that alternative. The cases below choose by the
  // tag, so those that follow a pointer unchecked need tag and alternative to agree.
  const auto* text = std::get_if<Owned<ATTRIBUTE>>(&name.value);
  const auto* bytes = std::get_if<Owned<BUFFER>>(&name.value);
  const auto* oid = std::get_if<Owned<CADB_OID>>(&name.value);
  switch (name.type) {
    case GeneralNameTag::rfc822_name: return "email:" + describe(*text);
    case GeneralNameTag::dns_name: return "DNS:" + describe(*text);
    case GeneralNameTag::uri: return "URI:" + describe(*text);
    case GeneralNameTag::directory_name: return "DirName:" + describe(*text);
    // An address may come without bytes; then just the bare label is shown.
    case GeneralNameTag::ip_address: return bytes != nullptr ? "IP:" + std::string{(*bytes)->text()} : "IP";
    case GeneralNameTag::registered_id: return "RID:" + describe(*oid);
    case GeneralNameTag::other_name:
      // This kind is expected to carry no value. A "?" in the text would make a comparison fail if
      // it ever held one.
      return std::holds_alternative<std::monostate>(name.value) ? "othername" : "?";
    case GeneralNameTag::x400_address: return "X400";
    case GeneralNameTag::edi_party_name: return "EdiParty";
  }
  // Reached by a tag that none of the cases covers. Without a default label, a compiler can warn
  // about an enumerator that is missing above.
  return "?";
}

std::string describe(const CADB_BASIC_CONSTRAINTS& constraints) {
  return std::string{constraints.ca != 0 ? "CA:TRUE" : "CA:FALSE"} +
         " pathlen:" + std::to_string(constraints.pathLen);
}

std::string describe(const CADB_PKEY_USAGE_PERIOD& period) {
  return describe(period.notBefore) + " - " + describe(period.notAfter);
}

std::string describe(const CADB_AUTHORITY_KEYID& identifier) {
  // The three parts are optional and independent; the labels stay even when a part is "none", so
  // the text has a fixed shape.
  return "keyid:" + describe(identifier.keyid) + " issuer:" + describe(identifier.issuer) +
         " serial:" + describe(identifier.serial);
}

std::string describe(const CADB_NOTICE_REF& reference) {
  // numbers is checked by hand, because it is shown as its plain text, whereas describe would give
  // a buffer in hex.
  return describe(reference.organization) + ' ' +
         (reference.numbers ? std::string{reference.numbers->text()} : "no numbers");
}

std::string describe(const CADB_USER_NOTICE& notice) {
  return "notice:{" + describe(notice.noticeRef) + "} " + describe(notice.explicitText);
}

std::string describe(const CADB_POLICY_QUALIFIER& qualifier) {
  std::string text = describe(qualifier.id);
  // The variant holds one alternative at most, so no more than one of these two additions applies.
  // Otherwise the OID stands alone.
  if (const auto* uri = std::get_if<Owned<ATTRIBUTE>>(&qualifier.value)) text += ':' + describe(*uri);
  if (const auto* notice = std::get_if<Owned<CADB_USER_NOTICE>>(&qualifier.value))
    text += ':' + describe(*notice);
  return text;
}

std::string describe(const CADB_POLICY_INFO& policy) {
  // A policy without qualifiers is just its OID, with no "none" behind it.
  return describe(policy.policy) + (policy.qualifiers ? ' ' + describe(*policy.qualifiers) : "");
}

std::string describe(const CADB_POLICY_MAPPING& mapping) {
  return describe(mapping.issuerDomainPolicy) + ':' + describe(mapping.subjectDomainPolicy);
}

std::string describe(const CADB_POLICY_CONSTRAINTS& constraints) {
  return "require:" + std::to_string(constraints.requireExplicitPolicy) +
         " inhibit:" + std::to_string(constraints.inhibitPolicyMapping);
}

std::string describe(const CADB_GENERAL_SUBTREE& subtree) {
  // A base of DNS name a with limits 0 and 5 is shown as "DNS:a 0..5".
  return describe(subtree.base) + ' ' + std::to_string(subtree.minimum) + ".." +
         std::to_string(subtree.maximum);
}

std::string describe(const CADB_NAME_CONSTRAINTS& constraints) {
  return "permitted:" + describe(constraints.permittedSubtrees) +
         " excluded:" + describe(constraints.excludedSubtrees);
}

std::string describe(const CADB_DIST_POINT_NAME& name) {
  // The full form is a list of general names, the relative one a single chain of attributes; the
  // label keeps them apart. With neither, the result is the same "none" as for a missing part.
  if (const auto* names = std::get_if<Owned<Stack<CADB_GENERAL_NAME>>>(&name.value)) {
    return "full:" + describe(*names);
  }
  if (const auto* relative = std::get_if<Owned<ATTRIBUTE>>(&name.value))
    return "relative:" + describe(*relative);
  return "none";
}

std::string describe(const CADB_CRL_DIST_POINT& point) {
  // The braces mark where one point ends, since points are shown in lists and hold lists
  // themselves.
  return '{' + describe(point.distributionPoint) + " reasons:" + std::to_string(point.reasons) +
         " issuer:" + describe(point.cRLIssuer) + '}';
}

std::string describe(const CADB_ISSUING_DIST_POINT& point) {
  // Flags are shown as numbers, so a test sees the stored value itself and not just whether it is
  // set.
  return describe(point.distributionPoint) + " user:" + std::to_string(point.onlyContainsUserCerts) +
         " ca:" + std::to_string(point.onlyContainsCACerts) +
         " reasons:" + std::to_string(point.onlySomeReasons) +
         " indirect:" + std::to_string(point.indirectCRL) +
         " attribute:" + std::to_string(point.onlyContainsAttributeCerts);
}

std::string describe(const CADB_ACCESS_DESCRIPTION& description) {
  return describe(description.accessMethod) + ' ' + describe(description.accessLocation);
}

std::string describe(const CADB_BIOMETRIC_DATA& data) {
  // The type is given either by an OID or by a number. The OID wins if there is one, and the
  // number is shown in all other cases.
  const std::string type = data.dataOid ? describe(data.dataOid) : std::to_string(data.predefinedType);
  return "type:" + type + ' ' + OBJ_nid2sn(data.hashAlgorithm) + ':' + describe(data.hash) +
         " uri:" + (data.sourceDataUri ? std::string{data.sourceDataUri->text()} : "none");
}

std::string describe(const CADB_ISSUER_SIGN_TOOL& tools) {
  // The order is fixed: tool, CA tool, then the certificate of each. A test's expected text has to
  // follow it.
  return join({describe(tools.signTool), describe(tools.cATool), describe(tools.signToolCert),
               describe(tools.cAToolCert)},
              " | ");
}

// Lets unique_ptr free libcrypto's own X509, so the early return in decomposed_extensions does not
// leak it.
struct FreeCertificate {
  void operator()(::X509* certificate) const { ::X509_free(certificate); }
};

}  // namespace

std::string certificate_with(const std::string& config, const std::string& subject,
                             const std::string& serial) {
  // Has to live until the command has run, because openssl reads its configuration from here.
  const ScratchDirectory directory;
  // The caller's text lands inside [dn], so it should open its own section first, and it must
  // define [ext], which the command line asks for.
  const std::string path =
      directory.write("extensions.cnf", "[req]\ndistinguished_name = dn\n[dn]\n" + config);
  // The subject stands in single quotes and the serial in none, so neither may hold characters
  // that the shell would take as its own. -nodes avoids a question for a passphrase, and the key
  // is thrown away. Messages are dropped too: a failed run shows up as output that cannot be
  // decoded.
  return output_of("openssl req -x509 -new -utf8 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
                   "-keyout /dev/null -subj '" +
                   subject + "' -set_serial " + serial + " -config " + path +
                   " -extensions ext -outform DER -out /dev/stdout 2>/dev/null");
}

Owned<Stack<CADB_V3EXT>> decomposed_extensions(const std::string& certificate) {
  // d2i_X509 moves this pointer on, so it gets a local one and the string stays as it is.
  const auto* in = reinterpret_cast<const uint8_t*>(certificate.data());
  const std::unique_ptr<::X509, FreeCertificate> decoded{::d2i_X509(nullptr, &in, std::ssize(certificate))};
  EXPECT_NE(decoded, nullptr);
  // EXPECT_NE records the failure but goes on, so the null pointer has to be caught here. The
  // caller then gets null as well.
  if (!decoded) return nullptr;
  // get0 lends the certificate's own list, so the certificate must stay alive while it is parsed.
  const Owned<V3EXTS> entries{V3EXT_EXTENSIONS_parse(::X509_get0_extensions(decoded.get()))};
  EXPECT_NE(entries, nullptr);
  // entries is freed on return, so the list handed back must not depend on it.
  return Owned<Stack<CADB_V3EXT>>{CADB_V3EXT_parse_extensions(entries.get())};
}

std::string describe(const V3extValue& value) {
  // Picks the overload by the alternative held: nothing, a plain number, or an owned record.
  return std::visit(
      [](const auto& held) -> std::string {
        using Held = std::decay_t<decltype(held)>;
        // if constexpr drops the branches that don't fit, which is needed because a monostate or
        // an int cannot be dereferenced.
        if constexpr (std::is_same_v<Held, std::monostate>) {
          return "nothing";
        } else if constexpr (std::is_same_v<Held, int>) {
          return std::to_string(held);
        } else {
          // Follows the pointer directly, without the "none" for null ones, so an alternative that
          // is a record must really hold one.
          return describe(*held);
        }
      },
      value);
}

}  // namespace tarnwell
