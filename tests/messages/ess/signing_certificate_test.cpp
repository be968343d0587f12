/*
 * Checks the reading and writing of signing certificate attributes, in which a signer names its
 * certificate by hash, issuer and serial number. Expected DER is put together from nested helpers,
 * decoded, inspected and encoded again, and the octets must come back unchanged. OpenSSL's command
 * line serves as a second opinion: it parses what is written here, and signs messages whose
 * attributes are read here. The remaining tests feed malformed, cut and bit-flipped input, and
 * rely on take_errors emptying the shared error queue between cases.
 */
#include "messages/ess/signing_certificate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pki/crmf/crmf_samples.h"
#include "support/errors.h"
#include "support/hostile.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// RFC 5035, 5: id-sha256 and id-sha384, written without parameters as openssl writes them.
const std::string sha256 = sequence(tlv("06", "608648016503040201"));
const std::string sha384 = sequence(tlv("06", "608648016503040202"));
// 64 hex digits, so 32 octets of 0xaa. It also stands beside sha384, whose digests have 48 octets:
// the length is not checked against the algorithm.
const std::string hash32(64, 'a');

/// IssuerSerial of the certificate 0x1234567890abcdef01 of CN=Tarnwell CA: GeneralNames holds the Name as a
/// directoryName, [4] EXPLICIT.
const std::string issuer_serial =
    sequence(sequence(tlv("a4", name_der("Tarnwell CA"))) + integer("1234567890abcdef01"));

// The two optional members lie on either side of the hash, so the tag of the first element tells
// whether an algorithm is there: SEQUENCE or OCTET STRING. An empty string in a row means absent.
// SHA-256 is kept when it was spelt out, though it is the default, so the octets survive a round
// trip.
TEST(EssCertId, ReadsAndWritesEachForm) {
  const struct {
    std::string hash_algorithm, issuer_serial, der;
  } cases[] = {
      {"", "", sequence(tlv("04", hash32))},
      {sha256, "", sequence(sha256 + tlv("04", hash32))},
      {"", issuer_serial, sequence(tlv("04", hash32) + issuer_serial)},
      {sha384, issuer_serial, sequence(sha384 + tlv("04", hash32) + issuer_serial)},
  };
  for (const auto& [algorithm, serial, der] : cases) {
    const Owned<ESS_CERT_ID> id = decoded(d2i_ESS_CERT_ID, der);
    ASSERT_TRUE(id) << der;
    EXPECT_EQ(id->hashAlgorithm != nullptr, !algorithm.empty());
    EXPECT_EQ(id->issuerSerial != nullptr, !serial.empty());
    EXPECT_EQ(der_hex(::i2d_ASN1_OCTET_STRING, id->certHash), tlv("04", hash32));
    EXPECT_EQ(encoded(i2d_ESS_CERT_ID, id.get()), der);
  }

  const Owned<ESS_CERT_ID> id =
      decoded(d2i_ESS_CERT_ID, sequence(sha384 + tlv("04", hash32) + issuer_serial));
  EXPECT_EQ(der_hex(::i2d_X509_ALGOR, id->hashAlgorithm), sha384);
  const GENERAL_NAME* issuer = sk_GENERAL_NAME_value(id->issuerSerial->issuer, 0);
  ASSERT_EQ(issuer->type, GEN_DIRNAME);
  EXPECT_EQ(der_hex(::i2d_X509_NAME, issuer->d.directoryName), name_der("Tarnwell CA"));
  EXPECT_EQ(der_hex(::i2d_ASN1_INTEGER, id->issuerSerial->serialNumber), integer("1234567890abcdef01"));
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(EssCertId, IsBuiltFromItsMembers) {
  const Owned<ESS_CERT_ID> id{ESS_CERT_ID_new()};
  EXPECT_EQ(id->hashAlgorithm, nullptr);
  EXPECT_EQ(id->issuerSerial, nullptr);
  EXPECT_EQ(encoded(i2d_ESS_CERT_ID, id.get()), sequence("0400"));

  const Bytes hash = from_hex(hash32);
  ::ASN1_OCTET_STRING_set(id->certHash, hash.data(), std::ssize(hash));
  // A new identifier has no issuerSerial, so one is made and assigned. From here on id owns it,
  // with the name and number put into it, and frees them all.
  id->issuerSerial = ISSUER_SERIAL_new();
  GENERAL_NAME* issuer = ::GENERAL_NAME_new();
  ::GENERAL_NAME_set0_value(issuer, GEN_DIRNAME, name_of("Tarnwell CA").release());
  sk_GENERAL_NAME_push(id->issuerSerial->issuer, issuer);
  ::ASN1_INTEGER_free(id->issuerSerial->serialNumber);
  // The number that came with the new record is freed just before, since assigning over it would
  // leak it.
  id->issuerSerial->serialNumber = read_hex(::d2i_ASN1_INTEGER, integer("1234567890abcdef01"));
  EXPECT_EQ(encoded(i2d_ESS_CERT_ID, id.get()), sequence(tlv("04", hash32) + issuer_serial));
  EXPECT_EQ(i2d_ESS_CERT_ID(nullptr, nullptr), 0);
}

TEST(SigningCertificate, WritesPoliciesOnlyWhenItHasThem) {
  const std::string id = sequence(tlv("04", hash32));
  // RFC 5280, 4.2.1.4: anyPolicy, without qualifiers.
  const std::string policies = sequence(sequence(tlv("06", "551d2000")));
  const std::pair<std::string, bool> cases[] = {
      {sequence(sequence(id)), false},
      {sequence(sequence(id + id)), false},
      {sequence(sequence(id) + policies), true},
      {sequence(sequence("")), false},
  };
  for (const auto& [der, with_policies] : cases) {
    const Owned<SIGNING_CERT> read = decoded(d2i_SIGNING_CERT, der);
    ASSERT_TRUE(read) << der;
    EXPECT_EQ(read->policies != nullptr, with_policies);
    EXPECT_EQ(encoded(i2d_SIGNING_CERT, read.get()), der);
  }

  const Owned<SIGNING_CERT> made{SIGNING_CERT_new()};
  // An empty list of certificates is still written, as 3000 inside the outer SEQUENCE, while
  // absent policies leave nothing.
  EXPECT_EQ(encoded(i2d_SIGNING_CERT, made.get()), "30023000");
  sk_ESS_CERT_ID_push(made->certs.get(), decoded(d2i_ESS_CERT_ID, id).release());
  sk_ESS_CERT_ID_push(made->certs.get(),
                      decoded(d2i_ESS_CERT_ID, sequence(sha256 + tlv("04", hash32))).release());
  EXPECT_EQ(encoded(i2d_SIGNING_CERT, made.get()),
            sequence(sequence(id + sequence(sha256 + tlv("04", hash32)))));
  // certs must be there: without it nothing that a reader could take is written.
  made->certs.reset();
  EXPECT_EQ(i2d_SIGNING_CERT(made.get(), nullptr), 0);
  // A null list counts as empty here, where OpenSSL's own sk_num gives -1.
  EXPECT_EQ(sk_ESS_CERT_ID_num(nullptr), 0);
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(SigningCertificate, AnotherParserSeesTheStructureOfRfc5035) {
  const std::string der = sequence(sequence(sequence(sha384 + tlv("04", hash32) + issuer_serial)));
  const Owned<SIGNING_CERT> read = decoded(d2i_SIGNING_CERT, der);
  ASSERT_TRUE(read);
  // The offsets below follow from two-octet headers, as each length is under 128. The identifier
  // holds 13 octets of algorithm, 34 of hash and 41 of IssuerSerial, 88 in all; starting at 6,
  // these put the hash at 19 and IssuerSerial at 53.
  const std::string parsed =
      output_of("openssl asn1parse -inform DER", text_of(from_hex(encoded(i2d_SIGNING_CERT, read.get()))));
  // certs, one ESSCertIDv2: the algorithm without parameters, the hash, and IssuerSerial with the issuer as a
  // directoryName [4] around the Name.
  for (const char* line :
       {"4:d=2  hl=2 l=  88 cons: SEQUENCE", "6:d=3  hl=2 l=  11 cons: SEQUENCE",
        "8:d=4  hl=2 l=   9 prim: OBJECT            :sha384", "19:d=3  hl=2 l=  32 prim: OCTET STRING",
        "53:d=3  hl=2 l=  39 cons: SEQUENCE", "55:d=4  hl=2 l=  26 cons: SEQUENCE",
        "57:d=5  hl=2 l=  24 cons: cont [ 4 ]", "59:d=6  hl=2 l=  22 cons: SEQUENCE",
        "83:d=4  hl=2 l=   9 prim: INTEGER           :1234567890ABCDEF01"}) {
    EXPECT_NE(parsed.find(line), std::string::npos) << line << "\n" << parsed;
  }
}

/// The value of the signed attribute of the OID, in the DER of a CMS message: the SET's single element.
std::string attribute_value(const Bytes& message, const std::string& oid) {
  const Bytes type = from_hex(oid);
  const auto found = std::search(message.begin(), message.end(), type.begin(), type.end());
  if (found == message.end()) return {};
  // Starts right behind the OID, where the attribute's SET of values follows. An OID that is not
  // found gives an empty string, which then fails the comparison.
  BerReader values{ByteView{message}.subspan(found - message.begin() + type.size())};
  const auto set = values.read(tag::set);
  if (!set) return {};
  return to_hex(BerReader{set->contents}.read()->encoding);
}

/// SigningCertificate(V2) of one identifier of the certificate of `issuer_serial`.
std::string signing_certificate_of(const std::string& algorithm, const std::string& hash) {
  return sequence(sequence(sequence(algorithm + tlv("04", hash) + issuer_serial)));
}

TEST(SigningCertificate, ReadsAndWritesBackWhatOpensslSigns) {
  const ScratchDirectory scratch;
  // Self-signed, so the issuer is the subject. Name and serial number repeat those in
  // issuer_serial, which lets that constant serve as the expected value.
  output_of("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=Tarnwell CA' "
            "-set_serial 0x1234567890abcdef01 -days 2 -keyout " +
            scratch / "key" + " -out " + scratch / "certificate 2>/dev/null");
  const std::string certificate = output_of("openssl x509 -outform DER -in " + scratch / "certificate");
  scratch.write("data", "signed");

  const struct {
    const char* digest;
    std::string attribute;  ///< id-aa-signingCertificate (RFC 2634) or id-aa-signingCertificateV2 (RFC 5035)
    std::string algorithm;  ///< As written: SHA-256 is the DEFAULT, and SHA-1 has no field.
  } cases[] = {
      {"sha256", "060b2a864886f70d010910022f", ""},
      {"sha1", "060b2a864886f70d010910020c", ""},
      {"sha384", "060b2a864886f70d010910022f", sha384},
  };
  for (const auto& [digest, attribute, algorithm] : cases) {
    SCOPED_TRACE(digest);
    const std::string message = output_of(
        std::string{"openssl cms -sign -cades -binary -nodetach -outform DER -md "} + digest + " -signer " +
        scratch / "certificate" + " -inkey " + scratch / "key" + " -in " + scratch / "data");
    // The expected hash is taken over the certificate's DER by the command line tool,
    // independently of the code under test.
    const std::string hash =
        to_hex(bytes_of(output_of(std::string{"openssl dgst -binary -"} + digest, certificate)));
    const std::string expected = signing_certificate_of(algorithm, hash);
    const std::string value = attribute_value(Bytes{message.begin(), message.end()}, attribute);
    EXPECT_EQ(value, expected);

    const Owned<SIGNING_CERT> read = decoded(d2i_SIGNING_CERT, value);
    ASSERT_TRUE(read);
    ASSERT_EQ(sk_ESS_CERT_ID_num(read->certs.get()), 1);
    const ESS_CERT_ID* id = sk_ESS_CERT_ID_value(read->certs.get(), 0);
    // SHA-1 and SHA-256 both come without an algorithm, so a null hashAlgorithm does not tell
    // which was used. The attribute's OID does, as does the length of the hash, 20 or 32 octets.
    EXPECT_EQ(id->hashAlgorithm != nullptr, !algorithm.empty());
    EXPECT_EQ(to_hex(bytes_of(*id->certHash)), hash);
    EXPECT_EQ(read->policies, nullptr);
    EXPECT_EQ(encoded(i2d_SIGNING_CERT, read.get()), value);
  }
}

// The inner reader reports first and each outer one adds its own entry: 102 for an identifier,
// then 100 for the whole. A NULL after the certificates is taken for the policies and ends in 4;
// after real policies no member is left to try, and the same NULL ends in 8. The 3080 row has an
// indefinite length, which BER allows and DER does not.
TEST(SigningCertificate, SaysWhichPartCannotBeRead) {
  const std::string id = sequence(tlv("04", hash32));
  const std::pair<std::string, Errors> cases[] = {
      {"", {{13, 100, 5}}},
      {"0400", {{13, 100, 7}}},
      {"3080" + sequence(id), {{13, 100, 9}}},
      {sequence(sequence(id) + "0500"), {{13, 100, 4}}},
      {sequence(sequence(id) + sequence(sequence(tlv("06", "551d2000"))) + "0500"), {{13, 100, 8}}},
      {sequence(""), {{13, 100, 4}}},
      {sequence(sequence("0500")), {{13, 102, 7}, {13, 100, 4}}},
      {sequence(sequence(sequence(sha256))), {{13, 102, 4}, {13, 100, 4}}},
      {sequence(sequence(sequence(tlv("04", hash32) + "0500"))), {{13, 102, 4}, {13, 100, 4}}},
      {sequence(sequence(sequence(tlv("04", hash32) + issuer_serial + "0500"))),
       {{13, 102, 8}, {13, 100, 4}}},
  };
  for (const auto& [der, errors] : cases) {
    EXPECT_FALSE(decoded(d2i_SIGNING_CERT, der)) << der;
    EXPECT_EQ(take_errors(), errors) << der;
  }
  // An empty issuer list is accepted: the second row gets past it and the number, and fails at the
  // extra NULL. The other two lack a member.
  const std::pair<std::string, Errors> serials[] = {
      {sequence(sequence("")), {{13, 104, 4}}},
      {sequence(sequence("") + integer("01") + "0500"), {{13, 104, 8}}},
      {sequence(integer("01")), {{13, 104, 4}}},
  };
  for (const auto& [der, errors] : serials) {
    EXPECT_FALSE(decoded(d2i_ISSUER_SERIAL, der)) << der;
    EXPECT_EQ(take_errors(), errors) << der;
  }
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

// Decoding into an existing record fills it in place, so the pointer stays the same. A failure
// must neither free nor alter it: after the cut input the record still encodes to the earlier DER.
// The separate owner frees it whatever happens to slot.
TEST(SigningCertificate, KeepsTheCallersRecordWhenItFails) {
  const std::string der = sequence(sequence(sequence(sha384 + tlv("04", hash32) + issuer_serial)));
  SIGNING_CERT* slot = SIGNING_CERT_new();
  const Owned<SIGNING_CERT> owner{slot};
  ASSERT_TRUE(decodes(d2i_SIGNING_CERT, &slot, der));
  EXPECT_EQ(slot, owner.get());
  EXPECT_FALSE(decodes(d2i_SIGNING_CERT, &slot, der.substr(0, der.size() - 2)));
  EXPECT_EQ(slot, owner.get());
  EXPECT_EQ(encoded(i2d_SIGNING_CERT, slot), der);

  ESS_CERT_ID* id = ESS_CERT_ID_new();
  const Owned<ESS_CERT_ID> id_owner{id};
  EXPECT_FALSE(decodes(d2i_ESS_CERT_ID, &id, sequence("0500")));
  EXPECT_EQ(id, id_owner.get());
  EXPECT_EQ(encoded(i2d_ESS_CERT_ID, id), sequence("0400"));
  take_errors();
}

TEST(SigningCertificate, SurvivesEveryCutAndFlippedBit) {
  const std::string hex =
      sequence(sequence(sequence(sha384 + tlv("04", hash32) + issuer_serial) + sequence(tlv("04", hash32))) +
               sequence(sequence(tlv("06", "551d2000"))));
  const Bytes der = from_hex(hex);
  for_each_cut(der, [](ByteView part) {
    const uint8_t* in = part.data();
    EXPECT_EQ(d2i_SIGNING_CERT(nullptr, &in, std::ssize(part)), nullptr);
    const Errors errors = take_errors();
    // Guards the call of back() on an empty list. Inside the lambda ASSERT leaves only the current
    // cut, and the others still run.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back()[1], 100);
  });
  int read = 0;
  for_each_flipped_bit(der, [&read](ByteView damaged) {
    const uint8_t* in = damaged.data();
    const Owned<SIGNING_CERT> record{d2i_SIGNING_CERT(nullptr, &in, std::ssize(damaged))};
    if (record) {
      ++read;
      // The first call gives the size alone, and the second must write exactly as much. A negative
      // result is raised to 0, since it would become a huge vector size.
      Bytes again(std::max(i2d_SIGNING_CERT(record.get(), nullptr), 0));
      uint8_t* out = again.data();
      EXPECT_EQ(i2d_SIGNING_CERT(record.get(), &out), std::ssize(again));
    }
    // Many flips fail and leave entries, which must not pile up or reach another test.
    take_errors();
  });
  EXPECT_GT(read, 0);  // Flips inside the hashes and the name's text still make records.
}

}  // namespace
}  // namespace tarnwell
