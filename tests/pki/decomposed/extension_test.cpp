/*
 * Has openssl build self-signed certificates from configuration text, decomposes their extensions
 * into a list of records, and compares each record's short text from describe with what a table
 * expects. Two pieces of state outlive a single call: the character sets, which a SymsetScope
 * holds for the length of a block, and the error queue, which take_errors reads and empties. A
 * test that checks errors therefore empties the queue just before the call it examines. The last
 * tests leave openssl out and call the functions directly with null, with an empty list, or for
 * the value of ocsp-nocheck.
 */
#include "pki/decomposed/extension.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "decomposition.h"
#include "frame/object/registry.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

// One certificate that carries every extension with a decomposed form, each given to openssl in the form of
// x509v3_config(5), or of ASN1_generate_nconf(3) where openssl has no other.
const std::string every_extension = R"(
[ext]
subjectAltName = email:a@example.org, DNS:example.org, URI:http://example.org/x, IP:10.1.2.3, IP:2001:db8::1, RID:1.2.3.4, dirName:dir_sect, otherName:1.2.3.5;UTF8:other
issuerAltName = ASN1:SEQUENCE:issuer_names
basicConstraints = critical, CA:true, pathlen:3
keyUsage = digitalSignature, keyCertSign, decipherOnly
extendedKeyUsage = serverAuth, 1.2.3.6, anyExtendedKeyUsage
certificatePolicies = 1.2.643.100.113.3, @policy
crlDistributionPoints = full_point, relative_point
freshestCRL = URI:http://example.org/delta
authorityInfoAccess = OCSP;URI:http://ocsp.example.org/, caIssuers;URI:http://ca.example.org/ca.crt
subjectInfoAccess = caRepository;URI:http://repository.example.org/
nameConstraints = permitted;DNS:example.org, excluded;IP:192.168.0.0/255.255.0.0
policyConstraints = requireExplicitPolicy:0, inhibitPolicyMapping:5
policyMappings = 1.2.3.7:1.2.3.8, 1.2.3.9:1.2.3.10
inhibitAnyPolicy = 2
nsCertType = client, objsign
nsComment = "A comment"
nsBaseUrl = http://example.org/base
subjectKeyIdentifier = 0102030405
authorityKeyIdentifier = keyid:always, issuer:always
privateKeyUsagePeriod = ASN1:SEQUENCE:period
crlNumber = ASN1:INTEGER:0x0102
deltaCRL = ASN1:INTEGER:7
CRLReason = critical, ASN1:ENUMERATED:1
invalidityDate = ASN1:GENERALIZEDTIME:20200102030405Z
holdInstructionCode = ASN1:OID:holdInstructionReject
issuingDistributionPoint = @issuing_point
subjectDirectoryAttributes = ASN1:SEQUENCE:attributes
1.3.6.1.5.5.7.1.2 = ASN1:SEQUENCE:biometric
1.2.643.100.111 = ASN1:FORMAT:UTF8,UTF8String:СКЗИ «Тест»
1.2.643.100.112 = ASN1:SEQUENCE:issuer_tools
1.3.6.1.4.1.311.20.2 = ASN1:BMPString:User
[dir_sect]
C = RU
CN = Test
[issuer_names]
dns = IMPLICIT:2,IA5STRING:issuer.example.org
x400 = IMPLICIT:3,SEQUENCE:x400
edi = IMPLICIT:5,SEQUENCE:edi
[x400]
a = INTEGER:1
[edi]
party = EXPLICIT:1,UTF8String:p
[policy]
policyIdentifier = 1.2.3.9
CPS.1 = http://example.org/cps
userNotice.1 = @notice
[notice]
explicitText = "Explicit"
organization = "Org"
noticeNumbers = 1, 2, 300
[full_point]
fullname = URI:http://example.org/crl
reasons = keyCompromise, CACompromise
CRLissuer = dirName:dir_sect
[relative_point]
relativename = relative_name
[relative_name]
CN = CRL1
+O = Org
[issuing_point]
fullname = URI:http://example.org/idp
onlysomereasons = keyCompromise
indirectCRL = TRUE
[period]
notBefore = IMPLICIT:0,GENTIME:20200101000000Z
notAfter = IMPLICIT:1,GENTIME:20301231235959Z
[attributes]
country = SEQUENCE:country
citizenship = SEQUENCE:citizenship
[country]
type = OID:countryName
values = SET:country_values
[country_values]
1 = PRINTABLESTRING:RU
[citizenship]
type = OID:1.3.6.1.5.5.7.9.4
values = SET:citizenship_values
[citizenship_values]
1 = PRINTABLESTRING:RU
[biometric]
1 = SEQUENCE:picture
2 = SEQUENCE:other_data
[picture]
type = INTEGER:0
hash = SEQUENCE:sha1
value = FORMAT:HEX,OCTETSTRING:0102030405060708090a0b0c0d0e0f1011121314
uri = IA5STRING:http://example.org/bio
[other_data]
type = OID:1.2.3.11
hash = SEQUENCE:sha1
value = FORMAT:HEX,OCTETSTRING:ff
[sha1]
algorithm = OID:sha1
[issuer_tools]
signTool = UTF8String:Sign
caTool = UTF8String:CA
signToolCert = UTF8String:SF/1
caToolCert = UTF8String:SF/2
)";

// One row for an extension: how to find it in the list, the text that describe must give, and its
// critical flag. Rows leave critical out unless the configuration says "critical", as it does for
// basicConstraints and CRLReason.
struct Expected {
  Nid nid;
  std::string value;
  int critical = 0;
};

// Covers the whole way from configuration to record for the extensions in every_extension. A new
// line in its [ext] section needs a new row here, because the sizes of both are compared.
TEST(DecomposedExtensions, GiveBackWhatOpensslWasGiven) {
  // Both sets are UTF-8 because the expected texts are UTF-8 literals, some of them Cyrillic. The
  // scope has to be open before the decomposition, which is where text is converted.
  const SymsetScope utf8{SYMSET_UTF8, SYMSET_UTF8};
  const Owned<Stack<CADB_V3EXT>> extensions =
      decomposed_extensions(certificate_with(every_extension, "/C=RU/CN=Иванов"));
  // A single value that fails to decompose makes the whole list null, so nothing below could run
  // without this check.
  ASSERT_NE(extensions, nullptr);

  // Rows are found by NID, so their order is free. Numbers are sums of bits: keyUsage is 1 + 32 +
  // 256 = 289, nsCertType 1 + 8 = 9, and the reasons of the full distribution point 2 + 4 = 6. A
  // subtree without bounds reads 0..-1, where -1 means that no maximum was given. The authority
  // key identifier repeats the subject's own key identifier, name and serial, since the
  // certificate is self-signed.
  const Expected expected[] = {
      {Nid::subject_alt_name,
       "[email:a@example.org, DNS:example.org, URI:http://example.org/x, IP:10.1.2.3, IP, RID:1.2.3.4, "
       "DirName:C=RU/CN=Test, othername]"},
      {Nid::issuer_alt_name, "[DNS:issuer.example.org, X400, EdiParty]"},
      {Nid::basic_constraints, "CA:TRUE pathlen:3", 1},
      // RFC 5280, 4.2.1.3: digitalSignature (0), keyCertSign (5), decipherOnly (8).
      {Nid::key_usage, std::to_string(1 << 0 | 1 << 5 | 1 << 8)},
      {Nid::extended_key_usage, "[serverAuth, 1.2.3.6, anyExtendedKeyUsage]"},
      {Nid::certificate_policies, "[1.2.643.100.113.3, 1.2.3.9 [id-qt-cps:http://example.org/cps, "
                                  "id-qt-unotice:notice:{Org 1,2,300} Explicit]]"},
      // ReasonFlags: keyCompromise (1), cACompromise (2). The entries of one RDN come in the order of DER's
      // SET OF, the shorter first.
      {Nid::crl_distribution_points,
       "[{full:[URI:http://example.org/crl] reasons:6 issuer:[DirName:C=RU/CN=Test]}, "
       "{relative:O=Org/CN=CRL1 reasons:0 issuer:none}]"},
      {Nid::freshest_crl, "[{full:[URI:http://example.org/delta] reasons:0 issuer:none}]"},
      {Nid::authority_info_access,
       "[ocsp URI:http://ocsp.example.org/, caIssuers URI:http://ca.example.org/ca.crt]"},
      {Nid::subject_info_access, "[caRepository URI:http://repository.example.org/]"},
      {Nid::name_constraints,
       "permitted:[DNS:example.org 0..-1] excluded:[IP:192.168.0.0/255.255.0.0 0..-1]"},
      {Nid::policy_constraints, "require:0 inhibit:5"},
      {Nid::policy_mappings, "[1.2.3.7:1.2.3.8, 1.2.3.9:1.2.3.10]"},
      {Nid::inhibit_any_policy, "2"},
      // Netscape's bits: SSL client (0), object signing (3).
      {Nid::netscape_cert_type, std::to_string(1 << 0 | 1 << 3)},
      {Nid::netscape_comment, "A comment"},
      {Nid::netscape_base_url, "http://example.org/base"},
      {Nid::subject_key_identifier, "0102030405"},
      {Nid::authority_key_identifier, "keyid:0102030405 issuer:[DirName:C=RU/CN=Иванов] serial:0a0b0c"},
      {Nid::private_key_usage_period, "2020-01-01 00:00:00 - 2030-12-31 23:59:59"},
      {Nid::crl_number, "0102"},
      {Nid::delta_crl, "07"},
      {Nid::crl_reason, "1", 1},
      {Nid::invalidity_date, "2020-01-02 03:04:05"},
      {Nid::hold_instruction_code, "holdInstructionReject"},
      {Nid::issuing_distribution_point,
       "full:[URI:http://example.org/idp] user:0 ca:0 reasons:2 indirect:255 attribute:0"},
      {Nid::subject_directory_attributes, "[C=RU, RU]"},
      {Nid::biometric_info,
       "[type:0 SHA1:0102030405060708090a0b0c0d0e0f1011121314 uri:http://example.org/bio, "
       "type:1.2.3.11 SHA1:ff uri:none]"},
      {Nid::subject_sign_tool, "СКЗИ «Тест»"},
      {Nid::issuer_sign_tool, "Sign | CA | SF/1 | SF/2"},
      {Nid::ms_certificate_type, "User"},
  };
  // The loop looks up expected rows only, so an extension too many, or one listed twice, would
  // show up just in this count.
  EXPECT_EQ(sk_CADB_V3EXT_num(extensions.get()), std::ssize(expected));
  for (const auto& [nid, value, critical] : expected) {
    const CADB_V3EXT* extension = CADB_V3EXT_ext_by_nid(extensions.get(), nid);
    // The short name goes into the message because the loop runs the same checks for every row,
    // and the line of a failure would not tell which extension it was.
    ASSERT_NE(extension, nullptr) << OBJ_nid2sn(nid);
    EXPECT_EQ(describe(extension->value), value) << OBJ_nid2sn(nid);
    EXPECT_EQ(extension->critical, critical) << OBJ_nid2sn(nid);
    // A decomposed extension has decoded 1, unknown 0 and no raw bytes; one that no method reads
    // has the first two the other way round, as the next test checks.
    EXPECT_EQ(extension->decoded, 1) << OBJ_nid2sn(nid);
    EXPECT_EQ(extension->unknown, 0) << OBJ_nid2sn(nid);
    ASSERT_NE(extension->oid, nullptr) << OBJ_nid2sn(nid);
    // The expected OID comes from the registry by NID, so it ties the identifier in the record to
    // the NID by which the record was found.
    EXPECT_EQ(extension->oid->text(), dotted_oid(OBJ_nid2obj(nid).get())) << OBJ_nid2sn(nid);
    EXPECT_EQ(extension->raw, nullptr) << OBJ_nid2sn(nid);
  }
}

// Three kinds of extension stay undecomposed here: one whose OID is not registered, ocsp-nocheck,
// and the old authority key identifier. They do not make the list fail. They stay in it at their
// place, with their OID and critical flag.
TEST(DecomposedExtensions, KeepTheRawValueOfWhatNoMethodReads) {
  // The key identifier takes index 0 and does decompose, so the list mixes both kinds and the
  // three extensions under test follow at 1, 2 and 3.
  const Owned<Stack<CADB_V3EXT>> extensions = decomposed_extensions(certificate_with(R"(
[ext]
subjectKeyIdentifier = 01
1.2.3.99 = critical, ASN1:UTF8String:x
1.3.6.1.5.5.7.48.1.5 = ASN1:NULL
2.5.29.1 = ASN1:SEQUENCE:old_identifier
[old_identifier]
keyid = IMPLICIT:0,FORMAT:HEX,OCTETSTRING:0102
)"));
  ASSERT_NE(extensions, nullptr);
  // Has to stop the test on a mismatch, since the loop reads the fixed indexes 1 to 3.
  ASSERT_EQ(sk_CADB_V3EXT_num(extensions.get()), 4);

  // {NID, dotted OID, raw value}: a registered extension without a decomposed form keeps no raw value.
  const std::tuple<Nid, std::string, std::string> expected[] = {
      {Nid::undef, "1.2.3.99", "0c0178"},
      {Nid::ocsp_no_check, "1.3.6.1.5.5.7.48.1.5", ""},
      {Nid::authority_key_identifier_deprecated, "2.5.29.1", ""},
  };
  // Row 0 belongs to list index 1, past the key identifier. Unlike the first test this one goes by
  // position, because an unregistered extension has Nid::undef and no NID of its own to be found
  // by.
  for (size_t index = 0; index < std::size(expected); ++index) {
    const auto& [nid, oid, raw] = expected[index];
    const CADB_V3EXT* extension = sk_CADB_V3EXT_value(extensions.get(), static_cast<int>(index) + 1);
    EXPECT_EQ(extension->nid, nid) << oid;
    EXPECT_EQ(extension->oid->text(), oid);
    EXPECT_EQ(extension->unknown, 1) << oid;
    EXPECT_EQ(extension->decoded, 0) << oid;
    // The variant holds its empty alternative, so code that visits the value must be ready for
    // std::monostate.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(extension->value)) << oid;
    EXPECT_EQ(extension->raw ? to_hex(extension->raw->bytes()) : "", raw) << oid;
  }
  // The critical flag survives for an extension that could not be read, so a caller can still see
  // that it was marked so.
  EXPECT_EQ(sk_CADB_V3EXT_value(extensions.get(), 1)->critical, 1);
  EXPECT_EQ(CADB_V3EXT_index_by_nid(extensions.get(), Nid::ocsp_no_check), 2);
}

// Covers values at the border of what a record can hold: absent numbers, numbers too large for an
// int, negative ones, and optional parts left out.
TEST(DecomposedExtensions, ReadEdgeValuesAsTheyStand) {
  const SymsetScope utf8{SYMSET_UTF8, SYMSET_UTF8};
  // A first part is the extension's line, followed by any sections it refers to. An absent pathlen
  // reads as -1, while a subtree's explicit maximum of 0 stays 0 and is not taken for absent.
  // 4294967296 is 2^32, whose low 32 bits are all zero, so cutting it down would give a path
  // length of 0 instead of INT_MAX. 18446744073709551617 is 2^64 + 1 and appears in full, as
  // notice numbers are not limited to an int.
  const std::pair<std::string, std::string> cases[] = {
      {"basicConstraints = CA:false", "CA:FALSE pathlen:-1"},
      // Beyond 32 bits the number would read differently in each build; it reads as the largest int.
      {"basicConstraints = ASN1:SEQUENCE:bc\n[bc]\nca = BOOLEAN:TRUE\npathlen = INTEGER:4294967296",
       "CA:TRUE pathlen:" + std::to_string(INT_MAX)},
      {"CRLReason = ASN1:ENUMERATED:1099511627776", std::to_string(INT_MAX)},
      {"inhibitAnyPolicy = ASN1:INTEGER:-3", "-3"},
      {"nameConstraints = ASN1:SEQUENCE:nc\n[nc]\npermitted = IMPLICIT:0,SEQUENCE:subtrees\n[subtrees]\n"
       "1 = SEQUENCE:s1\n2 = SEQUENCE:s2\n[s1]\nbase = IMPLICIT:2,IA5STRING:example.org\n"
       "min = IMPLICIT:0,INTEGER:0\nmax = IMPLICIT:1,INTEGER:0\n[s2]\nbase = "
       "IMPLICIT:2,IA5STRING:example.com\n"
       "min = IMPLICIT:0,INTEGER:1\nmax = IMPLICIT:1,INTEGER:5",
       "permitted:[DNS:example.org 0..0, DNS:example.com 1..5] excluded:none"},
      // Notice numbers of any size and sign read the same in every build.
      {"certificatePolicies = @p\n[p]\npolicyIdentifier = 1.2.3.9\nuserNotice.1 = @n\n[n]\norganization = "
       "Org\n"
       "noticeNumbers = 18446744073709551617, -5, 0",
       "[1.2.3.9 [id-qt-unotice:notice:{Org 18446744073709551617,-5,0} none]]"},
      {"certificatePolicies = @p\n[p]\npolicyIdentifier = 1.2.3.9\nuserNotice.1 = @n\n[n]\nexplicitText = "
       "Only",
       "[1.2.3.9 [id-qt-unotice:notice:{none} Only]]"},
      // A qualifier of an unknown kind keeps its identifier alone.
      {"certificatePolicies = ASN1:SEQUENCE:ps\n[ps]\np = SEQUENCE:p\n[p]\nid = OID:1.2.3.9\nq = "
       "SEQUENCE:qs\n"
       "[qs]\nq = SEQUENCE:q\n[q]\nid = OID:1.2.3.13\nvalue = UTF8String:x",
       "[1.2.3.9 [1.2.3.13]]"},
  };
  for (const auto& [config, expected] : cases) {
    // The key identifier must come before the case's text: that text may open sections of its own,
    // and a line after them would no longer belong to [ext]. It also fixes the extension under
    // test at index 1.
    const Owned<Stack<CADB_V3EXT>> extensions =
        decomposed_extensions(certificate_with("[ext]\nsubjectKeyIdentifier = 01\n" + config));
    ASSERT_NE(extensions, nullptr) << config;
    ASSERT_EQ(sk_CADB_V3EXT_num(extensions.get()), 2) << config;
    EXPECT_EQ(describe(sk_CADB_V3EXT_value(extensions.get(), 1)->value), expected) << config;
  }
}

// The name enters the certificate as UTF-8 and must leave in the output set. Only text is
// converted; the serial is still given as hexadecimal digits.
TEST(DecomposedExtensions, GiveTextInTheOutputCharacterSet) {
  // RFC 1489: KOI8-R has "Иванов" as E9 D7 C1 CE CF D7.
  const SymsetScope koi8{SYMSET_UTF8, SYMSET_KOI8};
  // The configuration asks for the issuer alone and sets no subject key identifier, hence
  // "keyid:none" below. The serial 7 is one byte, 07.
  const Owned<Stack<CADB_V3EXT>> extensions = decomposed_extensions(
      certificate_with("[ext]\nauthorityKeyIdentifier = issuer:always\n", "/C=RU/CN=Иванов", "7"));
  ASSERT_NE(extensions, nullptr);
  // Looked up by NID and not by index, so the test does not depend on where the extension stands
  // in the list.
  const CADB_V3EXT* identifier = CADB_V3EXT_ext_by_nid(extensions.get(), Nid::authority_key_identifier);
  ASSERT_NE(identifier, nullptr);
  EXPECT_EQ(describe(identifier->value),
            "keyid:none issuer:[DirName:C=RU/CN=\xE9\xD7\xC1\xCE\xCF\xD7] serial:07");
}

// One bad value costs the caller the whole list, even if other extensions were fine. The entries
// left in the error queue are part of what is checked, in their order.
TEST(DecomposedExtensions, FailClosedOnAValueThatDoesNotDecompose) {
  // Each value below is well formed, but has no plain form; the whole list then fails. The entries end with
  // those of the records around the part that failed, from the inside out.
  const Errors list_failed = {{66, 276, 12}, {66, 277, 12}, {66, 277, 66}};
  // The entries given with a case are only those up to the failing extension itself; the loop
  // appends the three of list_failed. The issuer tools case, for example, expects one entry of its
  // own and four in all.
  const std::pair<std::string, Errors> cases[] = {
      // RFC 3739, 3.2.2: dateOfBirth is a GeneralizedTime.
      {"subjectDirectoryAttributes = ASN1:SEQUENCE:as\n[as]\nbirth = SEQUENCE:birth\n[birth]\n"
       "type = OID:1.3.6.1.5.5.7.9.1\nvalues = SET:vs\n[vs]\n1 = GENERALIZEDTIME:19700101120000Z",
       {{66, 287, 12}, {66, 294, 66}}},
      // CP1251 has no 中.
      {"subjectAltName = ASN1:SEQUENCE:ns\n[ns]\ndir = EXPLICIT:4,SEQUENCE:name\n[name]\nrdn = SET:rdn\n"
       "[rdn]\natv = SEQUENCE:atv\n[atv]\ntype = OID:commonName\nvalue = FORMAT:UTF8,UTF8String:中",
       {{66, 280, 66}, {66, 280, 12}, {66, 280, 66}}},
      {"authorityKeyIdentifier = ASN1:SEQUENCE:id\n[id]\nissuer = IMPLICIT:1,SEQUENCE:ns\n[ns]\n"
       "dir = EXPLICIT:4,SEQUENCE:name\n[name]\nrdn = SET:rdn\n[rdn]\natv = SEQUENCE:atv\n[atv]\n"
       "type = OID:commonName\nvalue = FORMAT:UTF8,UTF8String:中",
       {{66, 280, 66}, {66, 280, 12}, {66, 280, 66}, {66, 279, 66}}},
      {"certificatePolicies = @p\n[p]\npolicyIdentifier = 1.2.3.9\nuserNotice.1 = @n\n[n]\n"
       "explicitText = UTF8:中",
       {{66, 291, 66},
        {66, 284, 66},
        {66, 287, 12},
        {66, 284, 66},
        {66, 286, 66},
        {66, 287, 12},
        {66, 286, 66}}},
      {"1.2.643.100.112 = ASN1:SEQUENCE:tools\n[tools]\n1 = UTF8String:a\n2 = FORMAT:UTF8,UTF8String:中\n"
       "3 = UTF8String:c\n4 = UTF8String:d",
       {{66, 384, 33}}},
      // A thirteenth month.
      {"privateKeyUsagePeriod = DER:3011800f32303230313330313030303030305a", {{66, 282, 12}}},
      // An issuing distribution point whose onlySomeReasons names no reason.
      {"issuingDistributionPoint = DER:3003830100", {{66, 310, 12}}},
      // A hash algorithm that is not registered.
      {"1.3.6.1.5.5.7.1.2 = ASN1:SEQUENCE:bs\n[bs]\n1 = SEQUENCE:b\n[b]\ntype = INTEGER:1\nhash = "
       "SEQUENCE:h\n"
       "value = FORMAT:HEX,OCTETSTRING:01\n[h]\nalgorithm = OID:1.2.3.12",
       {{66, 381, 12}, {66, 382, 12}, {66, 382, 66}}},
  };
  for (const auto& [config, inner] : cases) {
    // Made before the queue is emptied, so that anything this step leaves there is not counted
    // among the errors of the decomposition.
    const std::string certificate = certificate_with("[ext]\n" + config);
    take_errors();
    EXPECT_EQ(decomposed_extensions(certificate), nullptr) << config;
    const Errors errors = take_errors();
    // Inner entries first, then those of the list, since a failure is recorded on its way
    // outwards.
    Errors expected = inner;
    expected.insert(expected.end(), list_failed.begin(), list_failed.end());
    // Without this check a short queue would make the subtraction on the next line point before
    // its beginning.
    ASSERT_GE(errors.size(), expected.size()) << config;
    // Compares the tail only. Entries recorded earlier in the same call, from deeper down, may
    // precede it and are not fixed by this test.
    EXPECT_EQ(Errors(errors.end() - std::ssize(expected), errors.end()), expected) << config;
  }
}

// Null means different things at the two levels: a null list is simply no list and leaves no
// error, while a single null extension is a failure and leaves an entry.
TEST(DecomposedExtensions, TakeNoneAndEmptyLists) {
  take_errors();
  EXPECT_EQ(CADB_V3EXT_parse_extensions(nullptr), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_EQ(CADB_V3EXT_parse(nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 276, 12}}));

  const Owned<V3EXTS> none{V3EXTS_new()};
  // An empty source gives an empty list, not null, so a caller can tell "no extensions" from a
  // failed decomposition.
  const Owned<Stack<CADB_V3EXT>> empty{CADB_V3EXT_parse_extensions(none.get())};
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(sk_CADB_V3EXT_num(empty.get()), 0);
  // The searches accept a null list as well as an empty one, and answer -1 or null when nothing is
  // found.
  EXPECT_EQ(CADB_V3EXT_index_by_nid(nullptr, Nid::key_usage), -1);
  EXPECT_EQ(CADB_V3EXT_index_by_nid(empty.get(), Nid::key_usage), -1);
  EXPECT_EQ(CADB_V3EXT_ext_by_nid(empty.get(), Nid::key_usage), nullptr);
  // Returns a null pointer, which a caller can assign back to the variable it has just freed.
  EXPECT_EQ(CADB_V3EXT_free_extensions(nullptr), nullptr);
  // No result to compare: the call merely has to return.
  CADB_V3EXT_free(nullptr);
}

TEST(DecomposedExtensions, MakeTheNullOfOcspNoCheck) {
  // RFC 6960, 4.2.2.2.1: ext-ocsp-nocheck has the value NULL.
  ASN1_TYPE* value = OCSP_NOCHECK_new();
  ASSERT_NE(value, nullptr);
  // The first call, without an output, returns the length alone, here 2, and so sizes the buffer
  // for the second.
  Bytes der(::i2d_ASN1_TYPE(value, nullptr));
  // i2d moves the pointer it is given past what it wrote, so it gets a copy and der keeps its own
  // start.
  uint8_t* out = der.data();
  ::i2d_ASN1_TYPE(value, &out);
  EXPECT_EQ(to_hex(der), "0500");
  // Ends the ownership taken from OCSP_NOCHECK_new; value must not be used after this line.
  EXPECT_EQ(OCSP_NOCHECK_free(value), nullptr);
  EXPECT_EQ(OCSP_NOCHECK_free(nullptr), nullptr);
}

}  // namespace
}  // namespace tarnwell
