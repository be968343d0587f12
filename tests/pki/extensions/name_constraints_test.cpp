/*
 * Checks the name constraints extension from three sides: its builders against what the openssl
 * command encodes, its reader and writer against each other, and its printer against fixed text. A
 * value holds two separate lists of subtrees, permitted under tag [0] and excluded under [1], and
 * a list exists only once it has been read or a builder has asked for it. Refusals are checked by
 * the result and by the error queue, which take_errors empties, so each check sees only the errors
 * raised since the one before.
 */
#include "pki/extensions/name_constraints.h"

#include <gtest/gtest.h>

#include "pki/extensions/fixtures.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

using enum GeneralNameKind;

TEST(NameConstraints, EqualWhatOpensslBuildsFromTheSameInputs) {
  const Owned<NAME_CONSTRAINTS> constraints{NAME_CONSTRAINTS_new()};
  // In the call below, the first -1 takes the length from the terminating zero, the second appends
  // the entry at the end, and 0 starts a new relative name.
  Owned<X509_NAME> directory{::X509_NAME_new()};
  ::X509_NAME_add_entry_by_txt(directory.get(), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Bad"), -1, -1, 0);
  // Subtrees are encoded in the order in which they were added, so within each list the calls have
  // to follow the order of the configuration below.
  EXPECT_EQ(NAME_CONSTRAINTS_add(constraints.get(), dns_name, ".example.org", Subtrees::permitted), 1);
  // In a constraint, address and mask are encoded together as eight octets, here 0a000000ff000000.
  EXPECT_EQ(NAME_CONSTRAINTS_add(constraints.get(), ip_with_mask, "10.0.0.0/255.0.0.0", Subtrees::permitted),
            1);
  EXPECT_EQ(NAME_CONSTRAINTS_add(constraints.get(), rfc822_name, ".bad.example", Subtrees::excluded), 1);
  // `directory` goes on owning the name and frees it at the end of the test, so the builder must
  // not take it over.
  EXPECT_EQ(NAME_CONSTRAINTS_add_dn(constraints.get(), directory.get(), Subtrees::excluded), 1);

  const Bytes peer = certificate_extension_by_openssl(
      "2.5.29.30",
      "nameConstraints = permitted;DNS:.example.org, permitted;IP:10.0.0.0/255.0.0.0, "
      "excluded;email:.bad.example, excluded;dirName:bad",
      "[bad]\nCN = Bad");
  const std::string der = encoded(i2d_NAME_CONSTRAINTS, constraints.get());
  EXPECT_EQ(der, to_hex(peer));

  // Read back, it is written the same, and prints each base under its list.
  const Owned<NAME_CONSTRAINTS> read = decoded(d2i_NAME_CONSTRAINTS, der);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(encoded(i2d_NAME_CONSTRAINTS, read.get()), der);
  // An indent of 4 puts the list titles at column 4 and the bases two further in.
  EXPECT_EQ(printed_by(i2r_NAME_CONSTRAINTS, read.get(), 4), "    Permitted Subtrees:\n"
                                                             "      DNS: .example.org\n"
                                                             "      IP Address: 10.0.0.0/255.0.0.0\n"
                                                             "    Excluded Subtrees:\n"
                                                             "      email: .bad.example\n"
                                                             "      DirName: /CN=Bad\n");
}

// Each case must come back octet for octet. In the second, 800100 is the minimum 0 and 810103 the
// maximum 3. In the third both lists are absent, which is a valid value that prints nothing.
TEST(NameConstraints, ReadAndWriteEachListOnlyWhereItIs) {
  const std::string dns = tlv("82", ascii("x.example"));
  const struct {
    std::string der;
    const char* printed;
  } cases[] = {
      // Only excluded subtrees: [1] alone.
      {sequence(tlv("a1", sequence(dns))), "Excluded Subtrees:\n  DNS: x.example\n"},
      // A minimum of 0 written out stays, and prints; a maximum prints as well.
      {sequence(tlv("a0", sequence(dns + "800100" + "810103"))),
       "Permitted Subtrees:\n  DNS: x.example\nMinimum: 0\nMaximum: 3\n"},
      {sequence(""), ""},
  };
  for (const auto& [der, printed] : cases) {
    const Owned<NAME_CONSTRAINTS> read = decoded(d2i_NAME_CONSTRAINTS, der);
    ASSERT_NE(read, nullptr) << der;
    EXPECT_EQ(encoded(i2d_NAME_CONSTRAINTS, read.get()), der);
    EXPECT_EQ(printed_by(i2r_NAME_CONSTRAINTS, read.get(), 0), printed);
  }
}

TEST(NameConstraints, RefuseSubtreesWithoutABaseAndDoNotWriteToTheirInput) {
  const std::string dns = tlv("82", ascii("x.example"));
  // The two cases without a note repeat the permitted list and use a tag [2] that the type does
  // not have. Tag 80 differs from a0 only in the constructed bit, 0x20.
  const std::string refused[] = {
      sequence(tlv("a0", sequence("800100"))),                 // no base
      sequence(tlv("a0", sequence(dns + "800100" + "0500"))),  // a member after the maximum's place
      sequence(tlv("a0", sequence(dns)) + tlv("a0", sequence(dns))),
      sequence(tlv("80", sequence(dns))),  // a list under a primitive tag
      sequence(tlv("a2", sequence(dns))),
  };
  for (const std::string& der : refused) {
    EXPECT_EQ(decoded(d2i_NAME_CONSTRAINTS, der), nullptr) << der;
    // Taking the errors also clears them, so one case's error cannot stand in for the next one's.
    EXPECT_FALSE(take_errors().empty()) << der;
  }

  // The IMPLICIT tags are read as they stand, never rewritten in place.
  const std::string der = sequence(tlv("a0", sequence(dns + "800101")) + tlv("a1", sequence(dns)));
  const Bytes input = from_hex(der);
  // The reader moves this pointer, while `input` keeps the whole buffer for the comparison
  // afterwards.
  const uint8_t* next = input.data();
  const Owned<NAME_CONSTRAINTS> read{d2i_NAME_CONSTRAINTS(nullptr, &next, std::ssize(input))};
  EXPECT_NE(read, nullptr);
  EXPECT_EQ(to_hex(input), der);

  // A new subtree has no base, and is not written.
  const Owned<GENERAL_SUBTREE> subtree{GENERAL_SUBTREE_new()};
  EXPECT_EQ(subtree->base, nullptr);
  // With no output the call only measures, and 0 means that there is nothing to write.
  EXPECT_EQ(i2d_GENERAL_SUBTREE(subtree.get(), nullptr), 0);
}

TEST(NameConstraints, BuildersMakeTheChosenListAndFailAsTheyShould) {
  const Owned<NAME_CONSTRAINTS> constraints{NAME_CONSTRAINTS_new()};
  EXPECT_EQ(NAME_CONSTRAINTS_get_general_subtrees(nullptr, Subtrees::permitted), nullptr);

  // A kind that no builder makes: the list is made, and stays empty.
  EXPECT_EQ(
      NAME_CONSTRAINTS_add(constraints.get(), static_cast<GeneralNameKind>(3), "x", Subtrees::permitted), 0);
  // Two errors are queued, the more specific one first. The second is the same one that missing
  // arguments raise further down.
  EXPECT_EQ(take_errors(), (Errors{{34, 127, 141}, {34, 110, 121}}));
  // The list was made before the kind was looked at, so a failed call can leave an empty list
  // behind.
  ASSERT_NE(constraints->permittedSubtrees, nullptr);
  EXPECT_EQ(sk_GENERAL_SUBTREE_num(constraints->permittedSubtrees), 0);
  EXPECT_EQ(constraints->excludedSubtrees, nullptr);
  // RFC 5280 allows no empty list, so none is written.
  EXPECT_EQ(encoded(i2d_NAME_CONSTRAINTS, constraints.get()), "3000");

  // The list left by the failed call takes this subtree, and the text below shows one entry, so
  // the refused name left nothing in it.
  EXPECT_EQ(NAME_CONSTRAINTS_add(constraints.get(), dns_name, "x.example", Subtrees::permitted), 1);
  EXPECT_EQ(printed_by(i2r_NAME_CONSTRAINTS, constraints.get(), 2),
            "  Permitted Subtrees:\n    DNS: x.example\n");
  // A list that exists is returned as it is, not replaced, so the subtrees already added stay.
  EXPECT_EQ(NAME_CONSTRAINTS_get_general_subtrees(constraints.get(), Subtrees::permitted),
            constraints->permittedSubtrees);

  EXPECT_EQ(NAME_CONSTRAINTS_add(nullptr, dns_name, "x", Subtrees::permitted), 0);
  EXPECT_EQ(NAME_CONSTRAINTS_add(constraints.get(), dns_name, nullptr, Subtrees::excluded), 0);
  EXPECT_EQ(NAME_CONSTRAINTS_add_dn(constraints.get(), nullptr, Subtrees::excluded), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 110, 121}, {34, 110, 121}, {34, 110, 121}}));
  // Missing arguments are noticed before the list is made, unlike the unknown kind above, so no
  // excluded list appears.
  EXPECT_EQ(constraints->excludedSubtrees, nullptr);
}

}  // namespace
}  // namespace tarnwell
