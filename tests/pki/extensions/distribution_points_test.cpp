/*
 * Builds CRL distribution points and compares their DER with extensions issued by openssl or with
 * hand-written hex, then checks refusals and printed text. A point is filled through setters that
 * take the address of its name field, since they create or replace what is there, and then moves
 * into a list by push(). After that the list owns it, so the setters must run before the push.
 * Refusals are checked through the error queue, which has to be emptied between groups of calls.
 */
#include "pki/extensions/distribution_points.h"

#include <gtest/gtest.h>

#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {

TARNWELL_OWNED(CRL_DIST_POINTS, DIST_POINTS_free);

namespace {

/// Built as openssl builds a dirName of its configuration: C a PrintableString, the rest UTF8Strings.
Owned<X509_NAME> name_of(std::initializer_list<std::pair<const char*, const char*>> entries, int set = 0) {
  Owned<X509_NAME> name{::X509_NAME_new()};
  for (const auto& [field, value] : entries) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(value);
    // Both -1 stand for "measure the text" and "append at the end". A set of 0 starts a new RDN
    // for each entry, while -1 joins the entry to the RDN before it, so the same two entries give
    // either two RDNs or one with two members.
    EXPECT_EQ(::X509_NAME_add_entry_by_txt(name.get(), field, MBSTRING_ASC, bytes, -1, -1, set), 1);
  }
  return name;
}

// A new point has no name field, so the setter gets the address of the pointer and creates the
// structure behind it.
Owned<DIST_POINT> point_with_uri(const char* uri) {
  Owned<DIST_POINT> point{::DIST_POINT_new()};
  EXPECT_EQ(DIST_POINT_fullname_add(&point->distpoint, GeneralNameKind::uri, uri), 1);
  return point;
}

void push(CRL_DIST_POINTS* points, Owned<DIST_POINT> point) {
  // Ownership goes to the list, so the Owned lets go before the call; the nulled pointer then
  // shows that the list has taken the point.
  DIST_POINT* pushed = point.release();
  ASSERT_EQ(DIST_POINT_push(points, &pushed), 1);
  EXPECT_EQ(pushed, nullptr);
}

TEST(DistributionPoints, EqualWhatOpensslBuildsFromTheSameInputs) {
  const Owned<CRL_DIST_POINTS> points{DIST_POINTS_new()};
  Owned<DIST_POINT> full = point_with_uri("http://a.example/crl");
  EXPECT_EQ(DIST_POINT_fullname_add(&full->distpoint, GeneralNameKind::dns_name, "a.example"), 1);
  // 0x6 is bits 1 and 2, keyCompromise and CACompromise; bit 0 is the one called unused.
  EXPECT_EQ(DIST_POINT_reasons_set(full.get(), 0x6), 1);
  // The name is a temporary that is freed at the end of this statement, yet the point is encoded
  // much later, so the point has to keep a copy of its own. The directory name is added before the
  // URI because the openssl section lists them in that order.
  EXPECT_EQ(DIST_POINT_crl_issuer_add_dn(full.get(), name_of({{"C", "RU"}, {"CN", "CRL Issuer"}}).get()), 1);
  EXPECT_EQ(DIST_POINT_crl_issuer_add(full.get(), GeneralNameKind::uri, "ldap://a.example"), 1);
  push(points.get(), std::move(full));
  Owned<DIST_POINT> relative{::DIST_POINT_new()};
  EXPECT_EQ(DIST_POINT_relativename_set(&relative->distpoint, name_of({{"CN", "Relative CRL"}}).get()), 1);
  // 0x1FF sets all nine bits, from unused (0) to AACompromise (8).
  EXPECT_EQ(DIST_POINT_reasons_set(relative.get(), 0x1FF), 1);
  push(points.get(), std::move(relative));

  const std::string sections =
      "[full]\nfullname = URI:http://a.example/crl, DNS:a.example\nreasons = keyCompromise, CACompromise\n"
      "CRLissuer = dirName:issuer, URI:ldap://a.example\n[issuer]\nC = RU\nCN = CRL Issuer\n"
      "[relative]\nrelativename = relative_name\nreasons = unused, keyCompromise, CACompromise, "
      "affiliationChanged, superseded, cessationOfOperation, certificateHold, privilegeWithdrawn, "
      "AACompromise\n[relative_name]\nCN = Relative CRL\n";
  // Both extensions have the same syntax, so one list is compared with the two of them.
  const std::pair<const char*, const char*> extensions[] = {{"2.5.29.31", "crlDistributionPoints"},
                                                            {"2.5.29.46", "freshestCRL"}};
  for (const auto& [oid, name] : extensions) {
    const Bytes peer =
        certificate_extension_by_openssl(oid, std::string{name} + " = full, relative", sections);
    EXPECT_EQ(encoded(::i2d_CRL_DIST_POINTS, points.get()), to_hex(peer)) << name;
  }
}

TEST(DistributionPoints, KeepOneKindOfNameAtATime) {
  const Owned<DIST_POINT> point = point_with_uri("http://a.example/crl");
  // The name must be a single RDN, hence the -1 that joins CN and O. Setting it drops the full
  // name set before: the encoding has the tag a1 and no URI.
  ASSERT_EQ(DIST_POINT_relativename_set(&point->distpoint, name_of({{"CN", "A"}, {"O", "B"}}, -1).get()), 1);
  // RFC 5280, 4.2.1.13: SEQUENCE { [0] { [1] IMPLICIT RelativeDistinguishedName } }, its members in the
  // order of DER's SET OF.
  EXPECT_EQ(encoded(::i2d_DIST_POINT, point.get()),
            sequence(tlv("a0", tlv("a1", sequence("06035504030c0141") + sequence("060355040a0c0142")))));

  // Going back to a full name starts an empty list, so only the new DNS name is there and the
  // first URI does not return.
  ASSERT_EQ(DIST_POINT_fullname_add(&point->distpoint, GeneralNameKind::dns_name, "a.example"), 1);
  EXPECT_EQ(encoded(::i2d_DIST_POINT, point.get()),
            sequence(tlv("a0", tlv("a0", tlv("82", "612e6578616d706c65")))));
}

// Reasons are set first so that their removal can be seen. 0x200 is bit 9, outside the nine:
// nothing remains of the mask, and the field becomes null instead of an empty bit string. 0x301
// keeps bits 0 and 8, which gives the octets 80 80 with seven unused bits.
TEST(DistributionPoints, SetReasonsOnlyFromTheirNineBits) {
  const Owned<DIST_POINT> point = point_with_uri("http://a.example/crl");
  ASSERT_EQ(DIST_POINT_reasons_set(point.get(), 0x2), 1);
  ASSERT_NE(point->reasons, nullptr);
  EXPECT_EQ(DIST_POINT_reasons_set(point.get(), 0x200), 1);
  EXPECT_EQ(point->reasons, nullptr);
  EXPECT_EQ(DIST_POINT_reasons_set(point.get(), 0x301), 1);
  EXPECT_EQ(encoded(::i2d_ASN1_BIT_STRING, point->reasons), "0303078080");
}

TEST(DistributionPoints, RefuseWhatTheyCannotBuild) {
  const Owned<DIST_POINT> point{::DIST_POINT_new()};
  DIST_POINT* none = nullptr;
  const Owned<CRL_DIST_POINTS> points{DIST_POINTS_new()};
  const Owned<X509_NAME> empty{::X509_NAME_new()};
  // The calls run here, from the top down, while the array is filled. Their errors therefore wait
  // in the queue together and are checked after the loop, one entry for each case.
  const std::pair<int, const char*> cases[] = {
      {DIST_POINT_relativename_set(&point->distpoint, name_of({{"CN", "A"}, {"O", "B"}}).get()), "two RDNs"},
      {DIST_POINT_relativename_set(&point->distpoint, empty.get()), "no RDN"},
      {DIST_POINT_relativename_set(nullptr, empty.get()), "no name field"},
      {DIST_POINT_crl_issuer_add_dn(point.get(), nullptr), "no issuer name"},
      {DIST_POINT_reasons_set(nullptr, 1), "no point"},
  };
  for (const auto& [result, what] : cases) EXPECT_EQ(result, 0) << what;
  EXPECT_EQ(take_errors(), Errors(std::size(cases), {34, 110, 121}));
  // The refused calls must not leave a half-built name field in the point.
  EXPECT_EQ(point->distpoint, nullptr);

  EXPECT_EQ(DIST_POINT_fullname_add(&point->distpoint, GeneralNameKind::ip_address, "10.0.0"), 0);
  // Only the last entry is compared, which leaves open what was reported before it.
  EXPECT_EQ(take_errors().back(), (std::array{34, 110, 121}));
  // Pushing a null point or pushing to a null list fails quietly: it returns 0 and adds no error.
  EXPECT_EQ(DIST_POINT_push(points.get(), &none), 0);
  EXPECT_EQ(DIST_POINT_push(nullptr, &none), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(DistributionPoints, PrintEachBlockTwoBlanksFurtherIn) {
  const Owned<CRL_DIST_POINTS> points{DIST_POINTS_new()};
  Owned<DIST_POINT> full = point_with_uri("http://a.example/crl");
  EXPECT_EQ(DIST_POINT_reasons_set(full.get(), 0x6), 1);
  EXPECT_EQ(DIST_POINT_crl_issuer_add(full.get(), GeneralNameKind::dns_name, "issuer.example"), 1);
  push(points.get(), std::move(full));
  EXPECT_EQ(printed_by(i2r_crld, points.get(), 4), "    Distribution Point:\n"
                                                   "      Full Name:\n"
                                                   "        URI: http://a.example/crl\n"
                                                   "    Reasons:\n"
                                                   "      Key Compromise, CA Compromise\n"
                                                   "    CRL Issuer:\n"
                                                   "      DNS: issuer.example\n");

  // This point has neither reasons nor an issuer, so those headings must be absent from its block.
  Owned<DIST_POINT> relative{::DIST_POINT_new()};
  EXPECT_EQ(DIST_POINT_relativename_set(&relative->distpoint, name_of({{"CN", "A"}, {"O", "B"}}, -1).get()),
            1);
  push(points.get(), std::move(relative));
  // A second point brings in the numbers "[1]" and "[2]", which the list of one above did not
  // have. The members of a relative name's single RDN are joined by a plus sign.
  EXPECT_EQ(printed_by(i2r_crld, points.get(), 0), "[1]\n"
                                                   "Distribution Point:\n"
                                                   "  Full Name:\n"
                                                   "    URI: http://a.example/crl\n"
                                                   "Reasons:\n"
                                                   "  Key Compromise, CA Compromise\n"
                                                   "CRL Issuer:\n"
                                                   "  DNS: issuer.example\n"
                                                   "[2]\n"
                                                   "Distribution Point:\n"
                                                   "  Name Relative To CRL Issuer:\n"
                                                   "    CN=A+O=B\n");
}

}  // namespace
}  // namespace tarnwell
