/*
 * Checks biometric data lists in both directions: records built through the setters are compared
 * with DER spelled out in hex, and DER given in hex is read, printed and encoded again. Records go
 * through push() into a list, then through encoded(), decoded() and printed_by(). Failures are
 * read from an error queue that the calls of a test share, so the order of the calls fixes the
 * order of the expected entries.
 */
#include "pki/extensions/biometric.h"

#include <gtest/gtest.h>

#include "pki/extensions/fixtures.h"
#include "pki/extensions/openssl_extensions.h"
#include "support/codecs.h"
#include "support/errors.h"

namespace tarnwell {

// Names the function that frees a whole list, which lets Owned hold one in the tests below.
TARNWELL_OWNED(BIOMETRIC_INFO, BIOMETRIC_INFO_free);

namespace {

// FIPS 180-2, B.1: SHA-1 of "abc".
constexpr char sha1_of_abc[] = "a9993e364706816aba3e25717850c26c9cd0d89d";
// RFC 3279, 2.2.1: id-sha1 with NULL parameters.
const std::string sha1_identifier = sequence("06052b0e03021a0500");

// Builds a record of a predefined type over the data "abc". A null uri leaves the optional source
// URI unset. A setter that fails is reported, but the record is still returned.
Owned<BIOMETRIC_DATA> entry(PredefinedBiometricType type, const char* uri) {
  Owned<BIOMETRIC_DATA> made{BIOMETRIC_DATA_new()};
  EXPECT_EQ(BIOMETRIC_DATA_set_predefined_type(made.get(), type), 1);
  EXPECT_EQ(BIOMETRIC_DATA_set_data(made.get(), Nid::sha1, "abc", 3), 1);
  if (uri != nullptr) {
    EXPECT_EQ(BIOMETRIC_DATA_set_uri(made.get(), uri), 1);
  }
  return made;
}

// Takes the record over and hands it to the list. It returns void because ASSERT_EQ leaves the
// function with a plain return.
void push(BIOMETRIC_INFO* list, Owned<BIOMETRIC_DATA> made) {
  // The list owns the record once the push succeeds, so the Owned must let go of it first;
  // otherwise both would free it. The push takes the address of the pointer and nulls it, which
  // leaves the caller no second way to the record.
  BIOMETRIC_DATA* pushed = made.release();
  ASSERT_EQ(BIOMETRIC_DATA_push(list, &pushed), 1);
  EXPECT_EQ(pushed, nullptr);
}

TEST(BiometricInfo, IsWrittenAsRfc3739CodesIt) {
  const Owned<BIOMETRIC_INFO> list{BIOMETRIC_INFO_new()};
  push(list.get(), entry(PredefinedBiometricType::handwritten_signature, "http://bio.example/1"));
  // Filled by hand, since entry() sets a predefined type and this record is to be named by an
  // object identifier.
  Owned<BIOMETRIC_DATA> by_oid{BIOMETRIC_DATA_new()};
  EXPECT_EQ(BIOMETRIC_DATA_set_data_id(by_oid.get(), "1.2.3.4"), 1);
  EXPECT_EQ(BIOMETRIC_DATA_set_data(by_oid.get(), Nid::sha1, "abc", 3), 1);
  push(list.get(), std::move(by_oid));

  const std::string der = sequence(sequence("020101" + sha1_identifier + tlv("04", sha1_of_abc) +
                                            tlv("16", ascii("http://bio.example/1"))) +
                                   sequence("06032a0304" + sha1_identifier + tlv("04", sha1_of_abc)));
  EXPECT_EQ(encoded(i2d_BIOMETRIC_INFO, list.get()), der);

  const Owned<BIOMETRIC_INFO> read = decoded(d2i_BIOMETRIC_INFO, der);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(sk_BIOMETRIC_DATA_num(read.get()), 2);
  EXPECT_EQ(sk_BIOMETRIC_DATA_value(read.get(), 0)->type, BiometricType::predefined);
  EXPECT_EQ(sk_BIOMETRIC_DATA_value(read.get(), 1)->type, BiometricType::object_id);
  EXPECT_EQ(sk_BIOMETRIC_DATA_value(read.get(), 1)->sourceDataUri, nullptr);
  EXPECT_EQ(encoded(i2d_BIOMETRIC_INFO, read.get()), der);

  // With two records each block is headed by its number, and a record without a URI gets no URI
  // heading at all.
  EXPECT_EQ(printed_by(i2r_bio_info, read.get(), 2),
            "  [1]\n"
            "  Biometric Data:\n"
            "    Type: Handwritten Signature\n"
            "    Hash Algorithm: sha1 (1.3.14.3.2.26)\n"
            "    Data Hash:\n"
            "      A9:99:3E:36:47:06:81:6A:BA:3E:25:71:78:50:C2:6C:9C:D0:D8:9D\n"
            "    Source Data URI:\n"
            "      http://bio.example/1\n"
            "  [2]\n"
            "  Biometric Data:\n"
            "    Type: 1.2.3.4\n"
            "    Hash Algorithm: sha1 (1.3.14.3.2.26)\n"
            "    Data Hash:\n"
            "      A9:99:3E:36:47:06:81:6A:BA:3E:25:71:78:50:C2:6C:9C:D0:D8:9D\n");
}

TEST(BiometricInfo, PrintsEachTypeAndAlgorithm) {
  const std::string hash = tlv("04", "0102");
  // Each entry is the inside of one record, without its SEQUENCE header. 0201ff is the integer -1,
  // and 01 followed by eight zero octets is 2^64, one more than 64 bits hold; both must print as
  // undefined types. In the last case the type is an OID with a known name, while the algorithm is
  // an OID without one and has no parameters.
  const struct {
    std::string entry;
    const char* type;
    const char* algorithm;
  } cases[] = {
      {"020100" + sha1_identifier + hash, "Picture", "sha1 (1.3.14.3.2.26)"},
      {"020105" + sha1_identifier + hash, "Undefined type", "sha1 (1.3.14.3.2.26)"},
      {"0201ff" + sha1_identifier + hash, "Undefined type", "sha1 (1.3.14.3.2.26)"},
      {tlv("02", "010000000000000000") + sha1_identifier + hash, "Undefined type", "sha1 (1.3.14.3.2.26)"},
      {"0603550403" + sequence("06032a0304") + hash, "commonName", "Unknown (1.2.3.4)"},
  };
  for (const auto& [der, type, algorithm] : cases) {
    const Owned<BIOMETRIC_INFO> read = decoded(d2i_BIOMETRIC_INFO, sequence(sequence(der)));
    ASSERT_NE(read, nullptr) << der;
    // A list of a single record is printed without the "[1]" line.
    const std::string printed = printed_by(i2r_bio_info, read.get(), 0);
    EXPECT_EQ(printed, std::string{"Biometric Data:\n  Type: "} + type + "\n  Hash Algorithm: " + algorithm +
                           "\n  Data Hash:\n    01:02\n")
        << der;
  }
  // A type number too large for a machine integer or an unknown algorithm is an ordinary thing to
  // print and must leave nothing in the error queue.
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(BiometricInfo, ReadsIndefiniteLengthsAndRefusesWhatIsNotBiometricData) {
  // X.690, 8.1.3.6: the URI is the last member before the end-of-contents octets.
  const std::string members = "020100" + sha1_identifier + tlv("04", "01") + tlv("16", ascii("u"));
  const Owned<BIOMETRIC_INFO> read = decoded(d2i_BIOMETRIC_INFO, sequence("3080" + members + "0000"));
  ASSERT_NE(read, nullptr);
  // The inner 3080 ... 0000 form is accepted on reading, but writing gives the definite length, so
  // the output differs from the input.
  EXPECT_EQ(encoded(i2d_BIOMETRIC_INFO, read.get()), sequence(sequence(members)));

  // Each string spoils one member of the record. The last one has a complete record followed by a
  // NULL (0500), so members left over are refused as well.
  const std::string refused[] = {
      sequence("04020102" + sha1_identifier + tlv("04", "01")),  // a type that is neither
      sequence("020100" + tlv("04", "01")),                      // no algorithm
      sequence("020100" + sha1_identifier),                      // no hash
      sequence("020100" + sha1_identifier + tlv("04", "01") + tlv("13", ascii("u"))),  // no IA5String
      sequence(members + "0500"),
  };
  for (const std::string& der : refused) {
    EXPECT_EQ(decoded(d2i_BIOMETRIC_DATA, der), nullptr) << der;
    const Errors errors = take_errors();
    // back() needs an entry, so an empty list must end the test here.
    ASSERT_FALSE(errors.empty()) << der;
    // Only the first two numbers of the last entry are compared; the third may differ from case to
    // case.
    EXPECT_EQ((std::array{errors.back()[0], errors.back()[1]}), (std::array{13, 170})) << der;
  }
}

TEST(BiometricInfo, BuildersRefuseWhatTheyCannotStore) {
  const Owned<BIOMETRIC_DATA> made{BIOMETRIC_DATA_new()};
  // Not yet of a type with a value, it cannot be written.
  EXPECT_EQ(i2d_BIOMETRIC_DATA(made.get(), nullptr), 0);

  // A name is no substitute for the dotted form here, even though "sha1" is a known object.
  EXPECT_EQ(BIOMETRIC_DATA_set_data_id(made.get(), "sha1"), 0);
  EXPECT_EQ(BIOMETRIC_DATA_set_data(made.get(), Nid::undef, "abc", 3), 0);
  EXPECT_EQ(BIOMETRIC_DATA_set_data(made.get(), Nid::sha1, nullptr, 3), 0);
  EXPECT_EQ(BIOMETRIC_DATA_set_uri(made.get(), nullptr), 0);
  EXPECT_EQ(BIOMETRIC_DATA_set_predefined_type(nullptr, PredefinedBiometricType::picture), 0);
  EXPECT_EQ(BIOMETRIC_DATA_push(nullptr, nullptr), 0);
  // Six refused calls give six entries in the order of the calls. The failed encoding above them
  // adds none.
  EXPECT_EQ(
      take_errors(),
      (Errors{{34, 172, 12}, {34, 174, 12}, {34, 174, 12}, {34, 173, 12}, {34, 171, 12}, {34, 175, 12}}));

  // The algorithm and the hash of SHA-1 (FIPS 180-2), NULL parameters included.
  EXPECT_EQ(BIOMETRIC_DATA_set_data(made.get(), Nid::sha1, "abc", 3), 1);
  EXPECT_EQ(encoded(::i2d_X509_ALGOR, made->hashAlgorithm), sha1_identifier);
  EXPECT_EQ(encoded(::i2d_ASN1_OCTET_STRING, made->hash), tlv("04", sha1_of_abc));

  // A type of neither kind has no encoding.
  EXPECT_EQ(BIOMETRIC_DATA_set_predefined_type(made.get(), PredefinedBiometricType::picture), 1);
  // With a null output the encoder only returns the length, so a positive result means that the
  // record can be written.
  EXPECT_GT(i2d_BIOMETRIC_DATA(made.get(), nullptr), 0);
  made->type = static_cast<BiometricType>(2);
  EXPECT_EQ(i2d_BIOMETRIC_DATA(made.get(), nullptr), 0);
  // The matching type is put back before the owner frees the record.
  made->type = BiometricType::predefined;
}

}  // namespace
}  // namespace tarnwell
