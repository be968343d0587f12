// One certificate and one CRL with every extension that both we and the openssl command build, issued from
// the same inputs on both sides: each value's DER must be the same, and its decomposition the inputs.
#include <gtest/gtest.h>

#include <map>

#include "frame/text/name.h"
#include "pki/decomposed/decomposition.h"
#include "pki/extensions/bits.h"
#include "pki/extensions/distribution_points.h"
#include "pki/extensions/issuing_dist_point.h"
#include "pki/extensions/openssl_extensions.h"
#include "pki/extensions/policies.h"
#include "pki/extensions/simple.h"
#include "pki/extensions/strings.h"
#include "pki/extensions/usage.h"
#include "pki/issuing/certificate.h"
#include "pki/issuing/crl.h"
#include "support/dates.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peer_keys.h"

namespace tarnwell {
namespace {

// What both sides are given.
constexpr const char* subject_text = "Tarnwell extensions";
// Used as a number for openssl and as octets for our side. Both give the same INTEGER, as the
// first octet, 0a, has its top bit clear. It matters beyond the serial itself:
// authorityKeyIdentifier repeats the issuer's name and serial, so a difference here or in the
// subject would show up in that extension too.
constexpr const char* serial_hex = "0a0b0c";

// Goes under [ext] in the configuration of `openssl req`. Each line has its counterpart in
// certificate_extensions(), and a new one needs a row in certificate_values as well, because the
// test compares the counts. Names after @, after dirName: and after SEQUENCE: are sections of
// openssl_sections, so both strings must end up in one file. Lines that start with a dotted OID
// and ASN1: have their value generated from the given type and text.
const char* const openssl_certificate_extensions = R"(
basicConstraints = critical, CA:TRUE, pathlen:3
keyUsage = critical, digitalSignature, nonRepudiation, keyCertSign, cRLSign
extendedKeyUsage = serverAuth, clientAuth, 1.2.643.2.2.34.6
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always, issuer:always
subjectAltName = email:user@example.org, DNS:www.example.org, URI:http://example.org/, IP:192.0.2.1, RID:1.2.3.4, dirName:alternative
issuerAltName = DNS:issuer.example.org
certificatePolicies = 1.2.643.100.113.1, @policy
policyMappings = 1.2.3.4:1.2.3.5
policyConstraints = requireExplicitPolicy:1, inhibitPolicyMapping:2
inhibitAnyPolicy = 0
nameConstraints = permitted;DNS:.example.org, excluded;IP:10.0.0.0/255.0.0.0
crlDistributionPoints = URI:http://example.org/crl
freshestCRL = URI:http://example.org/delta
authorityInfoAccess = OCSP;URI:http://ocsp.example.org/, caIssuers;URI:http://example.org/ca.crt
subjectInfoAccess = caRepository;URI:http://example.org/repository
nsCertType = client, server
nsComment = Tarnwell comment
nsBaseUrl = http://example.org/
nsRevocationUrl = http://example.org/revoked?
nsCaRevocationUrl = http://example.org/ca-revoked?
nsRenewalUrl = http://example.org/renew?
nsCaPolicyUrl = http://example.org/policy
nsSslServerName = www.example.org
1.3.6.1.4.1.311.20.2 = ASN1:BMPSTRING:Tarnwell template
noCheck = ignored
2.5.29.16 = ASN1:SEQUENCE:usage_period
2.5.29.9 = ASN1:SEQUENCE:directory_attributes
1.2.643.100.111 = ASN1:UTF8String:Tarnwell tool
1.2.643.100.112 = ASN1:SEQUENCE:sign_tools
)";

// The sections that the extensions above refer to. Where a section describes a SEQUENCE or SET,
// the names on the left are mere labels and only the types, texts and their order reach the DER.
// IMP:0 and IMP:1 put the implicit tags [0] and [1] on the two times. The country attribute takes
// three sections: the list of attributes, the attribute with its type, and the SET of its values.
const char* const openssl_sections = R"(
[policy]
policyIdentifier = 1.2.643.100.113.2
CPS.1 = http://example.org/cps
userNotice.1 = @notice
[notice]
explicitText = UTF8:Tarnwell notice
organization = Tarnwell
noticeNumbers = 1, 2
[alternative]
O = Tarnwell
CN = Alternative
[usage_period]
notBefore = IMP:0,GENTIME:20240101000000Z
notAfter = IMP:1,GENTIME:20300101000000Z
[directory_attributes]
country = SEQUENCE:country
[country]
type = OID:countryName
values = SET:country_values
[country_values]
value = PRINTABLESTRING:RU
[sign_tools]
signTool = UTF8:Sign tool
cATool = UTF8:CA tool
signToolCert = UTF8:Sign tool certificate
cAToolCert = UTF8:CA tool certificate
)";

/// Takes the value into the list through its push.
template <class T>
void add(V3EXTS* list, int (*push)(V3EXTS*, int, T**), int critical, T* value) {
  // The result of a _new call is passed straight in, so a failed allocation is caught here. A
  // fatal failure leaves this helper alone; the caller goes on with the next extension.
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(push(list, critical, &value), 1);
  // The push has taken the value over and cleared the pointer. That is why the functions below
  // free none of the values they hand to add.
  EXPECT_EQ(value, nullptr);
}

// The pairs become the name's entries in the order given, which is also their order in the DER.
Owned<X509_NAME> name_of(std::initializer_list<std::pair<Nid, const char*>> entries) {
  Owned<X509_NAME> name{::X509_NAME_new()};
  // As the openssl command writes the names of its configuration.
  for (const auto& [nid, text] : entries) {
    // The string type counts as much as the text: these names are part of extensions that are
    // compared octet by octet. The -1 lets the length be taken from the terminating zero.
    EXPECT_EQ(X509_NAME_add(name.get(), nid, text, -1, V_ASN1_UTF8STRING, NameFlag::type_required), 1);
  }
  return name;
}

/// The certificate's list, as `openssl_certificate_extensions` says, in the same order.
Owned<V3EXTS> certificate_extensions() {
  // Failures below are reported with EXPECT because gtest's ASSERT macros return without a value
  // and so do not compile in a function that returns one. After a failure the list is still
  // returned, and the comparison in the test then shows the difference.
  Owned<V3EXTS> list{V3EXTS_new()};
  BASIC_CONSTRAINTS* constraints = ::BASIC_CONSTRAINTS_new();
  EXPECT_EQ(BASIC_CONSTRAINTS_set(constraints, 1, 3), 1);
  add(list.get(), V3EXT_BASIC_CONSTRAINTS_push, 1, constraints);

  ASN1_BIT_STRING* usage = KEY_USAGE_new();
  // Bit n of the word is the named bit n: digitalSignature 0, nonRepudiation 1, keyCertSign 5 and
  // cRLSign 6, so 1 + 2 + 32 + 64 = 99 = 0x63. DER counts from the top of the octet instead, where
  // the same bits read 0xC6.
  EXPECT_EQ(KEY_USAGE_set(usage, 0x63), 1);
  add(list.get(), V3EXT_KEY_USAGE_push, 1, usage);

  EXTENDED_KEY_USAGE* purposes = ::EXTENDED_KEY_USAGE_new();
  // A purpose may be given by its short name or as a dotted OID. The order is kept in the DER and
  // must be that of the configuration.
  for (const char* purpose : {"serverAuth", "clientAuth", "1.2.643.2.2.34.6"}) {
    EXPECT_EQ(EXTENDED_KEY_USAGE_add(purposes, purpose), 1) << purpose;
  }
  add(list.get(), V3EXT_EXTENDED_KEY_USAGE_push, 0, purposes);

  ASN1_OCTET_STRING* key_id = SUBJECT_KEYID_new();
  // No key is at hand here, so the list gets an empty value and the method. The identifier itself
  // has to be worked out when the certificate is issued. This push takes the method as a fourth
  // argument and therefore cannot go through add.
  EXPECT_EQ(V3EXT_SUBJECT_KEYID_push(list.get(), 0, &key_id, KeyIdMethod::sha1), 1);
  AUTHORITY_KEYID* authority = AUTHORITY_KEYID_new();
  // As with the subject's identifier, the flags say what is wanted while the issuer is still null.
  // They ask for the key identifier and for the issuer's name with the serial, as the
  // configuration does.
  EXPECT_EQ(AUTHORITY_KEYID_set(authority, nullptr, AkidFlag::key_id | AkidFlag::issuer_and_serial), 1);
  add(list.get(), V3EXT_AUTHORITY_KEYID_push, 0, authority);

  GENERAL_NAMES* names = ::GENERAL_NAMES_new();
  // Stays owned by this function and is freed at its end, unlike the raw values that go to add.
  const Owned<X509_NAME> alternative =
      name_of({{Nid::organization_name, "Tarnwell"}, {Nid::common_name, "Alternative"}});
  EXPECT_EQ(GENERAL_NAME_add(names, GeneralNameKind::rfc822_name, "user@example.org"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names, GeneralNameKind::dns_name, "www.example.org"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names, GeneralNameKind::uri, "http://example.org/"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names, GeneralNameKind::ip_address, "192.0.2.1"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names, GeneralNameKind::registered_id, "1.2.3.4"), 1);
  // The kind decides what the last argument must point to: an X509_NAME for a directory name, text
  // for the kinds before it.
  EXPECT_EQ(GENERAL_NAME_add(names, GeneralNameKind::directory_name, alternative.get()), 1);
  add(list.get(), V3EXT_SUBJECT_ALT_NAME_push, 0, names);
  GENERAL_NAMES* issuer_names = ::GENERAL_NAMES_new();
  EXPECT_EQ(GENERAL_NAME_add(issuer_names, GeneralNameKind::dns_name, "issuer.example.org"), 1);
  add(list.get(), V3EXT_ISSUER_ALT_NAME_push, 0, issuer_names);

  CERTIFICATEPOLICIES* policies = CERT_POLICIES_new();
  for (const char* oid : {"1.2.643.100.113.1", "1.2.643.100.113.2"}) {
    POLICYINFO* policy = ::POLICYINFO_new();
    EXPECT_EQ(POLICYINFO_set_oid(policy, oid), 1);
    // Picks the second policy, 1.2.643.100.113.2, which alone carries qualifiers. They are added
    // in the order of the [policy] section, the CPS address before the notice.
    if (std::string_view{oid}.ends_with('2')) {
      EXPECT_EQ(POLICYINFO_add_cps(policy, "http://example.org/cps"), 1);
      // The string types follow what openssl writes: VisibleString for the organization, and
      // UTF8String for the explicit text because of its UTF8: prefix. The notice numbers are given
      // as text, "1, 2", and come out as two integers.
      EXPECT_EQ(POLICYINFO_add_unotice(policy, "Tarnwell", V_ASN1_VISIBLESTRING, "1, 2", "Tarnwell notice",
                                       V_ASN1_UTF8STRING),
                1);
    }
    EXPECT_EQ(POLICYINFO_push(policies, &policy), 1);
  }
  add(list.get(), V3EXT_CERT_POLICIES_push, 0, policies);

  POLICY_MAPPINGS* mappings = POLICY_MAPPINGS_new();
  EXPECT_EQ(POLICY_MAPPINGS_add(mappings, "1.2.3.4", "1.2.3.5"), 1);
  add(list.get(), V3EXT_POLICY_MAPPINGS_push, 0, mappings);
  POLICY_CONSTRAINTS* policy_constraints = POLICY_CONSTRAINTS_new();
  // The first number is requireExplicitPolicy and the second inhibitPolicyMapping. Swapped, they
  // would still encode, but to a different value.
  EXPECT_EQ(POLICY_CONSTRAINTS_set(policy_constraints, 1, 2), 1);
  add(list.get(), V3EXT_POLICY_CONSTRAINTS_push, 0, policy_constraints);
  ASN1_INTEGER* skip_certs = INHIBIT_ANY_POLICY_new();
  // Zero is a value here and must be encoded as such, not taken for an absent number.
  EXPECT_EQ(INHIBIT_ANY_POLICY_set(skip_certs, 0), 1);
  add(list.get(), V3EXT_INHIBIT_ANY_POLICY_push, 0, skip_certs);

  NAME_CONSTRAINTS* name_constraints = NAME_CONSTRAINTS_new();
  EXPECT_EQ(
      NAME_CONSTRAINTS_add(name_constraints, GeneralNameKind::dns_name, ".example.org", Subtrees::permitted),
      1);
  // A constraint on IPv4 addresses holds address and mask, 8 octets in all, where the alternative
  // name above holds the 4 of the address. Hence a kind of its own.
  EXPECT_EQ(NAME_CONSTRAINTS_add(name_constraints, GeneralNameKind::ip_with_mask, "10.0.0.0/255.0.0.0",
                                 Subtrees::excluded),
            1);
  add(list.get(), V3EXT_NAME_CONSTRAINTS_push, 0, name_constraints);

  // Makes a list of one point with one URI. The caller gets a raw pointer and must pass it on to
  // add, which hands it to the list.
  const auto points_at = [](const char* uri) {
    CRL_DIST_POINTS* points = DIST_POINTS_new();
    DIST_POINT* point = ::DIST_POINT_new();
    EXPECT_EQ(DIST_POINT_fullname_add(&point->distpoint, GeneralNameKind::uri, uri), 1);
    EXPECT_EQ(DIST_POINT_push(points, &point), 1);
    return points;
  };
  // Both extensions have the same syntax and differ in OID and address, so one helper serves them.
  add(list.get(), V3EXT_CRL_DIST_POINTS_push, 0, points_at("http://example.org/crl"));
  add(list.get(), V3EXT_FRESHEST_CRL_push, 0, points_at("http://example.org/delta"));

  INFO_ACCESS* authority_access = AUTHORITY_INFO_ACCESS_new();
  // The access method can be named by its short name. OCSP comes before caIssuers because the
  // order of the descriptions is part of the DER.
  EXPECT_EQ(
      AUTHORITY_INFO_ACCESS_add(authority_access, "OCSP", GeneralNameKind::uri, "http://ocsp.example.org/"),
      1);
  EXPECT_EQ(AUTHORITY_INFO_ACCESS_add(authority_access, "caIssuers", GeneralNameKind::uri,
                                      "http://example.org/ca.crt"),
            1);
  add(list.get(), V3EXT_AUTHORITY_INFO_ACCESS_push, 0, authority_access);
  INFO_ACCESS* subject_access = SUBJECT_INFO_ACCESS_new();
  EXPECT_EQ(SUBJECT_INFO_ACCESS_add(subject_access, "caRepository", GeneralNameKind::uri,
                                    "http://example.org/repository"),
            1);
  add(list.get(), V3EXT_SUBJECT_INFO_ACCESS_push, 0, subject_access);

  ASN1_BIT_STRING* cert_type = NETSCAPE_CERT_TYPE_new();
  // Bits 0 and 1, for client and server: 1 + 2 = 3.
  EXPECT_EQ(NETSCAPE_CERT_TYPE_set(cert_type, 0x03), 1);
  add(list.get(), V3EXT_NETSCAPE_CERT_TYPE_push, 0, cert_type);
  // The Netscape texts are IA5String, while the template name further down must be a BMPString,
  // with two octets for each character, to equal its ASN1:BMPSTRING line.
  add(list.get(), V3EXT_NETSCAPE_COMMENT_push, 0, NETSCAPE_IA5STRING_new("Tarnwell comment"));
  add(list.get(), V3EXT_NETSCAPE_BASE_URL_push, 0, NETSCAPE_IA5STRING_new("http://example.org/"));
  add(list.get(), V3EXT_NETSCAPE_REVOCATION_URL_push, 0,
      NETSCAPE_IA5STRING_new("http://example.org/revoked?"));
  add(list.get(), V3EXT_NETSCAPE_CA_REVOCATION_URL_push, 0,
      NETSCAPE_IA5STRING_new("http://example.org/ca-revoked?"));
  add(list.get(), V3EXT_NETSCAPE_CERT_RENEWAL_URL_push, 0,
      NETSCAPE_IA5STRING_new("http://example.org/renew?"));
  add(list.get(), V3EXT_NETSCAPE_CA_POLICY_URL_push, 0, NETSCAPE_IA5STRING_new("http://example.org/policy"));
  add(list.get(), V3EXT_NETSCAPE_SSL_SERVER_NAME_push, 0, NETSCAPE_IA5STRING_new("www.example.org"));
  add(list.get(), V3EXT_MICROSOFT_ENROLL_CERTTYPE_push, 0,
      V3EXT_STRING_new("Tarnwell template", V_ASN1_BMPSTRING));
  // The value is a plain NULL. The word "ignored" on the openssl side has no effect on it.
  add(list.get(), V3EXT_OCSP_NOCHECK_push, 0, OCSP_NOCHECK_new());

  PKEY_USAGE_PERIOD* period = ::PKEY_USAGE_PERIOD_new();
  // Midnight UTC, to match the GENTIME texts of [usage_period] to the second.
  const tm from = utc(2024, 1, 1);
  const tm to = utc(2030, 1, 1);
  EXPECT_EQ(PKEY_USAGE_PERIOD_set(period, &from, &to), 1);
  add(list.get(), V3EXT_PKEY_USAGE_PERIOD_push, 0, period);
  SUBJECT_DIRECTORY_ATTRIBUTES* attributes = SUBJECT_DIRECTORY_ATTRIBUTES_new();
  // PrintableString, as in [country_values]; another string type would change the tag octet and
  // with it the comparison.
  EXPECT_EQ(SUBJECT_DIRECTORY_ATTRIBUTES_add_string(attributes, Nid::country_name, "RU", 0,
                                                    V_ASN1_PRINTABLESTRING, NameFlag::none),
            1);
  add(list.get(), V3EXT_SUBJECT_DIRECTORY_ATTRIBUTES_push, 0, attributes);
  add(list.get(), V3EXT_SUBJECT_SIGN_TOOL_push, 0, V3EXT_UTF8STRING_new("Tarnwell tool"));
  ISSUER_SIGN_TOOL* tools = ISSUER_SIGN_TOOL_new();
  // Four strings of the same type in a row, so their order is all that tells them apart. It must
  // be that of the [sign_tools] section.
  EXPECT_EQ(
      ISSUER_SIGN_TOOL_set(tools, "Sign tool", "CA tool", "Sign tool certificate", "CA tool certificate"), 1);
  add(list.get(), V3EXT_ISSUER_SIGN_TOOL_push, 0, tools);
  return list;
}

/// Each decomposed value as `describe` shows it, by NID, as the inputs above say it must be. The
/// identifiers, which are computed, are checked against openssl's instead.
const std::map<int, std::string> certificate_values = {
    {87, "CA:TRUE pathlen:3"},
    {83, "99"},  // The named bits as a word: 0, 1, 5 and 6.
    {126, "[serverAuth, clientAuth, 1.2.643.2.2.34.6]"},
    {85, "[email:user@example.org, DNS:www.example.org, URI:http://example.org/, IP:192.0.2.1, RID:1.2.3.4, "
         "DirName:O=Tarnwell/CN=Alternative]"},
    {86, "[DNS:issuer.example.org]"},
    {89, "[1.2.643.100.113.1, 1.2.643.100.113.2 [id-qt-cps:http://example.org/cps, "
         "id-qt-unotice:notice:{Tarnwell 1,2} Tarnwell notice]]"},
    {202, "[1.2.3.4:1.2.3.5]"},
    {203, "require:1 inhibit:2"},
    {200, "0"},
    {204, "permitted:[DNS:.example.org 0..-1] excluded:[IP:10.0.0.0/255.0.0.0 0..-1]"},
    {103, "[{full:[URI:http://example.org/crl] reasons:0 issuer:none}]"},
    {201, "[{full:[URI:http://example.org/delta] reasons:0 issuer:none}]"},
    {206, "[ocsp URI:http://ocsp.example.org/, caIssuers URI:http://example.org/ca.crt]"},
    {207, "[caRepository URI:http://example.org/repository]"},
    {71, "3"},  // SSL Client and SSL Server.
    {78, "Tarnwell comment"},
    {72, "http://example.org/"},
    {73, "http://example.org/revoked?"},
    {74, "http://example.org/ca-revoked?"},
    {75, "http://example.org/renew?"},
    {76, "http://example.org/policy"},
    {77, "www.example.org"},
    {421, "Tarnwell template"},
    {84, "2024-01-01 00:00:00 - 2030-01-01 00:00:00"},
    {220, "[C=RU]"},
    {343, "Tarnwell tool"},
    {344, "Sign tool | CA tool | Sign tool certificate | CA tool certificate"},
};

/// The extensions of a DER certificate or CRL by dotted OID: value in hexadecimal, and criticality.
std::map<std::string, std::pair<std::string, int>> extensions_by_oid(const STACK_OF(X509_EXTENSION) *
                                                                     extensions) {
  // Keyed by OID, so two certificates compare equal whatever the order of their extensions. If an
  // OID came twice, the later one would replace the earlier in the map.
  std::map<std::string, std::pair<std::string, int>> found;
  for (int index = 0; index < sk_X509_EXTENSION_num(extensions); ++index) {
    X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions, index);
    // Room for the dotted form, which the last argument of OBJ_obj2txt asks for. Without it, known
    // identifiers would come out under their names.
    char oid[80];
    ::OBJ_obj2txt(oid, sizeof oid, ::X509_EXTENSION_get_object(extension), 1);
    const ASN1_OCTET_STRING* data = ::X509_EXTENSION_get_data(extension);
    found[oid] = {to_hex(ByteView{data->data, static_cast<size_t>(data->length)}),
                  ::X509_EXTENSION_get_critical(extension)};
  }
  return found;
}

// The same key, subject, serial and extensions go to both sides. The DER is compared through OID
// maps in both directions, and then the decomposed values of our certificate against
// certificate_values. The two certificates themselves need not be equal, as signature and validity
// are left out.
TEST(IssuedExtensions, OfACertificateEqualWhatOpensslBuildsAndDecomposeIntoTheirInputs) {
  const ScriptedRandom generator = ample_random();
  const PeerKey key = peer_key(peer_kinds[1]);
  const ScratchDirectory scratch;
  // [ext] must be the last header before the extension lines, and openssl_sections follows because
  // it opens with a header of its own. With prompt = no the subject is taken from [dn] instead of
  // being asked for.
  const std::string config = scratch.write(
      "req.cnf", std::string{"[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = "} + subject_text +
                     "\n[ext]\n" + openssl_certificate_extensions + openssl_sections);
  const Bytes peer_der = ask_gost_engine("req",
                                         "-x509 -new -days 30 -outform DER -extensions ext -set_serial 0x" +
                                             std::string{serial_hex} + " -config " + config + " -key " +
                                             scratch.write("key.pem", key.pem),
                                         {});
  // d2i_X509 moves the pointer it is given past what it has read, so it gets a copy and not the
  // start of the buffer.
  const uint8_t* next = peer_der.data();
  ::X509* peer = ::d2i_X509(nullptr, &next, std::ssize(peer_der));
  ASSERT_NE(peer, nullptr);
  const auto expected = extensions_by_oid(::X509_get0_extensions(peer));

  const Owned<X509_NAME> subject = name_of({{Nid::common_name, subject_text}});
  // The buffer with the serial and the extension list are temporaries. They live until the end of
  // this declaration, which covers the call that reads them through raw pointers.
  const Owned<CERT> cert{PKEY_certify(subject.get(), key.key.get(), nullptr, nullptr, Nid::undef, nullptr,
                                      nullptr, 30, Owned<BUFFER>{make_buffer(from_hex(serial_hex))}.get(),
                                      certificate_extensions().get(), 1)};
  ASSERT_TRUE(cert);
  EXPECT_EQ(take_errors(), Errors{});
  const auto issued = extensions_by_oid(X509_get0_extensions(cert->certificate.get()));
  // The table lacks the two key identifiers and noCheck, whose NULL has no decomposed form.
  EXPECT_EQ(issued.size(), certificate_values.size() + 3);
  for (const auto& [oid, value] : expected) {
    // Fatal, because at() below would throw for an OID that is absent.
    ASSERT_TRUE(issued.contains(oid)) << oid;
    EXPECT_EQ(issued.at(oid).first, value.first) << oid;
    EXPECT_EQ(issued.at(oid).second, value.second) << oid;
  }
  // The loop goes over openssl's extensions and would not notice a surplus one of ours; equal
  // counts rule that out.
  EXPECT_EQ(issued.size(), expected.size());
  ::X509_free(peer);

  ASSERT_TRUE(cert->extensions);
  for (const CADB_V3EXT* extension : *cert->extensions) {
    SCOPED_TRACE(number_of(extension->nid));
    // The NULL of noCheck counts as not decoded. For the rest a decomposed value must be there,
    // the two key identifiers included, although their text is not compared.
    EXPECT_EQ(extension->decoded, extension->nid == Nid::ocsp_no_check ? 0 : 1);
    // Looked up with find, since the key identifiers and noCheck have no row and are passed over.
    if (const auto value = certificate_values.find(number_of(extension->nid));
        value != certificate_values.end()) {
      EXPECT_EQ(describe(extension->value), value->second);
    }
  }
}

// The configuration of `openssl ca -gencrl`. The paths of the database and of the number file are
// known at run time only, so the test opens [own] a second time and openssl merges the two parts.
// The CRL number is not among the extensions here, as openssl takes it from the number file.
const char* const openssl_crl_configuration = R"(
[ca]
default_ca = own
[own]
default_md = md_gost12_256
default_crl_days = 1
crl_extensions = crl_ext
[crl_ext]
authorityKeyIdentifier = keyid:always, issuer:always
issuerAltName = DNS:issuer.example.org
issuingDistributionPoint = critical, @idp
freshestCRL = URI:http://example.org/delta
authorityInfoAccess = caIssuers;URI:http://example.org/ca.crt
2.5.29.27 = critical, ASN1:INTEGER:5
[idp]
fullname = URI:http://example.org/crl
onlysomereasons = keyCompromise, CACompromise
onlyuser = TRUE
)";

// The two entries: revoked on the 2nd for key compromise on the 1st ("keyTime" to `openssl ca`), and held on
// the 3rd, both of January 2024; in the order of the database, which is not that of their serials.
const char* const openssl_database =
    "R\t300101000000Z\t240102000000Z,keyTime,20240101000000Z\t10\tunknown\t/CN=One\n"
    "R\t300101000000Z\t240103000000Z,holdInstruction,holdInstructionReject\t05\tunknown\t/CN=Two\n";

// The extensions of one revoked entry, with the reason code first. A null date or hold instruction
// leaves that extension out.
Owned<V3EXTS> entry_extensions(int reason, const tm* invalid_since, const char* hold_instruction) {
  Owned<V3EXTS> list{V3EXTS_new()};
  ASN1_ENUMERATED* code = REASON_CODE_new();
  EXPECT_EQ(REASON_CODE_set(code, reason), 1);
  add(list.get(), V3EXT_REASON_CODE_push, 0, code);
  if (invalid_since != nullptr) {
    ASN1_GENERALIZEDTIME* date = INVALIDITY_DATE_new();
    EXPECT_EQ(INVALIDITY_DATE_set(date, invalid_since), 1);
    add(list.get(), V3EXT_INVALIDITY_DATE_push, 0, date);
  }
  if (hold_instruction != nullptr) {
    add(list.get(), V3EXT_HOLD_INSTRUCTION_CODE_push, 0, HOLD_INSTRUCTION_CODE_new(hold_instruction));
  }
  return list;
}

// The counterpart of [crl_ext], plus the CRL number, which openssl adds by itself: seven
// extensions in all. A change here must be repeated in the configuration, in crl_values and in the
// count that the test expects.
Owned<V3EXTS> crl_extensions() {
  Owned<V3EXTS> list{V3EXTS_new()};
  AUTHORITY_KEYID* authority = AUTHORITY_KEYID_new();
  EXPECT_EQ(AUTHORITY_KEYID_set(authority, nullptr, AkidFlag::key_id | AkidFlag::issuer_and_serial), 1);
  add(list.get(), V3EXT_AUTHORITY_KEYID_push, 0, authority);
  GENERAL_NAMES* names = ::GENERAL_NAMES_new();
  EXPECT_EQ(GENERAL_NAME_add(names, GeneralNameKind::dns_name, "issuer.example.org"), 1);
  add(list.get(), V3EXT_ISSUER_ALT_NAME_push, 0, names);
  ISSUING_DIST_POINT* point = ISSUING_DIST_POINT_new();
  EXPECT_EQ(ISSUING_DIST_POINT_fullname_add(point, GeneralNameKind::uri, "http://example.org/crl"), 1);
  // Bit n of the word is again the named bit n. keyCompromise is 1 and cACompromise is 2, so 2 + 4
  // = 6.
  EXPECT_EQ(ISSUING_DIST_POINT_reasons_set(point, 0x6), 1);
  EXPECT_EQ(ISSUING_DIST_POINT_flags_set(point, IdpFlag::only_user_certs), 1);
  add(list.get(), V3EXT_ISSUING_DIST_POINT_push, 1, point);
  CRL_DIST_POINTS* fresher = DIST_POINTS_new();
  DIST_POINT* delta = ::DIST_POINT_new();
  EXPECT_EQ(DIST_POINT_fullname_add(&delta->distpoint, GeneralNameKind::uri, "http://example.org/delta"), 1);
  EXPECT_EQ(DIST_POINT_push(fresher, &delta), 1);
  add(list.get(), V3EXT_FRESHEST_CRL_push, 0, fresher);
  INFO_ACCESS* access = AUTHORITY_INFO_ACCESS_new();
  EXPECT_EQ(AUTHORITY_INFO_ACCESS_add(access, "caIssuers", GeneralNameKind::uri, "http://example.org/ca.crt"),
            1);
  add(list.get(), V3EXT_AUTHORITY_INFO_ACCESS_push, 0, access);
  ASN1_INTEGER* number = CRL_NUMBER_new();
  // The same 7 that the test writes as "07" into the number file.
  EXPECT_EQ(CRL_NUMBER_set_word(number, 7), 1);
  add(list.get(), V3EXT_CRL_NUMBER_push, 0, number);
  ASN1_INTEGER* base = DELTA_CRL_INDICATOR_new();
  EXPECT_EQ(DELTA_CRL_INDICATOR_set_word(base, 5), 1);
  add(list.get(), V3EXT_DELTA_CRL_INDICATOR_push, 1, base);
  return list;
}

// The authority key identifier has no row, since it is computed; it is compared with openssl's in
// DER. The two numbers are shown as their octets in hexadecimal.
const std::map<int, std::string> crl_values = {
    {86, "[DNS:issuer.example.org]"},
    // The flags as stored: a BOOLEAN TRUE is 0xFF.
    {213, "full:[URI:http://example.org/crl] user:255 ca:0 reasons:6 indirect:0 attribute:0"},
    {201, "[{full:[URI:http://example.org/delta] reasons:0 issuer:none}]"},
    {206, "[caIssuers URI:http://example.org/ca.crt]"},
    {88, "07"},
    {140, "05"},
};

/// Of the entries of the first serial and of the second, in that order.
const std::map<int, std::string> entry_values[] = {
    {{141, "6"}, {214, "holdInstructionReject"}},
    {{141, "1"}, {142, "2024-01-01 00:00:00"}},
};

// Both sides issue from the same certificate and key, with the same two revoked entries. Compared
// are the extensions of the list, and the serial and extensions of each entry; the times and the
// signature are not.
TEST(IssuedExtensions, OfACrlAndItsEntriesEqualWhatOpensslBuildsAndDecomposeIntoTheirInputs) {
  const ScriptedRandom generator = ample_random();
  const PeerKey key = peer_key(peer_kinds[1]);
  const Owned<X509_NAME> subject = name_of({{Nid::common_name, subject_text}});
  // Issued with the full list of extensions because the CRL's authorityKeyIdentifier refers to
  // this certificate's key identifier, name and serial.
  const Owned<CERT> issuer{PKEY_certify(subject.get(), key.key.get(), nullptr, nullptr, Nid::undef, nullptr,
                                        nullptr, 30, Owned<BUFFER>{make_buffer(from_hex(serial_hex))}.get(),
                                        certificate_extensions().get(), 1)};
  ASSERT_TRUE(issuer);

  const ScratchDirectory scratch;
  const std::string config =
      scratch.write("ca.cnf", std::string{openssl_crl_configuration} +
                                  "[own]\ndatabase = " + scratch.write("index.txt", openssl_database) +
                                  "\ncrlnumber = " + scratch.write("number", "07\n"));
  const std::string issuer_pem = text_of_buffer(Owned<BUFFER>{CERT_get(issuer.get(), Format::pem)}.get());
  // `openssl ca` writes PEM, so a second openssl turns it into the DER that is parsed below. Our
  // own certificate is passed as the CA, so that both lists name the same issuer.
  const Bytes peer_der = ask_gost_engine(
      "ca",
      "-gencrl -batch -config " + config + " -keyfile " + scratch.write("key.pem", key.pem) + " -cert " +
          scratch.write("ca.pem", issuer_pem) + " 2>/dev/null | openssl crl -outform DER",
      {});
  const uint8_t* next = peer_der.data();
  ::X509_CRL* peer = ::d2i_X509_CRL(nullptr, &next, std::ssize(peer_der));
  ASSERT_NE(peer, nullptr);

  const tm compromised = utc(2024, 1, 1);
  const Owned<Stack<REVOKED>> revoked{REVOKED_list_new()};
  const auto revoke = [&](const char* serial, int day, Owned<V3EXTS> extensions) {
    const tm when = utc(2024, 1, day);
    // The Owned pointer must let go first: REVOKED_list_add takes the list over and clears the
    // plain pointer, and a second owner would free it again.
    V3EXTS* taken = extensions.release();
    ASSERT_EQ(REVOKED_list_add(revoked.get(), serial, 1, &when, &taken), 1);
    EXPECT_EQ(taken, nullptr);
  };
  // Serial 10 goes in before 05, as in the database. Issuing sorts them, so from here on index 0
  // is the certificate on hold and index 1 the compromised one.
  revoke("\x10", 2, entry_extensions(1, &compromised, nullptr));
  revoke("\x05", 3, entry_extensions(6, nullptr, "holdInstructionReject"));
  const Owned<CRL> crl{CRL_make(revoked.get(), issuer.get(), key.key.get(), Nid::undef, nullptr, nullptr, 1,
                                0, 0, crl_extensions().get())};
  ASSERT_TRUE(crl);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(CRL_verify_by_CERT(crl.get(), issuer.get()), 1);

  const X509_CRL* ours = crl->crl.get();
  // One comparison of whole maps covers OIDs, values and criticality, and a surplus on either side
  // as well.
  EXPECT_EQ(extensions_by_oid(X509_CRL_get0_extensions(ours)),
            extensions_by_oid(::X509_CRL_get0_extensions(peer)));
  const Stack<X509_REVOKED>* our_entries = X509_CRL_get_REVOKED(ours);
  // libcrypto's own stack of its own entries.
  const auto* peer_entries = reinterpret_cast<const OPENSSL_STACK*>(::X509_CRL_get_REVOKED(peer));
  // Fatal on both sides, as the loop below reads entries 0 and 1 without a further check.
  ASSERT_EQ(sk_X509_REVOKED_num(our_entries), 2);
  ASSERT_EQ(::OPENSSL_sk_num(peer_entries), 2);
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const X509_REVOKED* entry = sk_X509_REVOKED_value(our_entries, index);
    const auto* peer_entry = static_cast<const ::X509_REVOKED*>(::OPENSSL_sk_value(peer_entries, index));
    // Equal serials at the same index show that both lists are in the same order, without which
    // the extensions compared next would belong to different entries.
    EXPECT_EQ(::ASN1_INTEGER_cmp(entry->serialNumber, ::X509_REVOKED_get0_serialNumber(peer_entry)), 0);
    EXPECT_EQ(extensions_by_oid(entry->extensions),
              extensions_by_oid(::X509_REVOKED_get0_extensions(peer_entry)));
  }
  ::X509_CRL_free(peer);

  ASSERT_TRUE(crl->extensions);
  // Six rows in crl_values and the authority key identifier, which the loop passes over.
  EXPECT_EQ(sk_CADB_V3EXT_num(crl->extensions.get()), 7);
  for (const CADB_V3EXT* extension : *crl->extensions) {
    if (const auto value = crl_values.find(number_of(extension->nid)); value != crl_values.end()) {
      EXPECT_EQ(describe(extension->value), value->second) << number_of(extension->nid);
    }
  }
  ASSERT_EQ(sk_REVOKED_num(crl->revoked.get()), 2);
  for (int index = 0; index < 2; ++index) {
    const REVOKED* entry = sk_REVOKED_value(crl->revoked.get(), index);
    // With equal counts, and at() throwing for a NID that has no row, no extension of an entry can
    // go uncompared.
    ASSERT_EQ(sk_CADB_V3EXT_num(entry->extensions.get()), std::ssize(entry_values[index]));
    for (const CADB_V3EXT* extension : *entry->extensions) {
      EXPECT_EQ(describe(extension->value), entry_values[index].at(number_of(extension->nid))) << index;
    }
  }
}

}  // namespace
}  // namespace tarnwell
