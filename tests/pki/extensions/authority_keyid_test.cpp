#include "pki/extensions/authority_keyid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/object/registry.h"
#include "pki/extensions/fixtures.h"
#include "pki/extensions/general_name.h"
#include "pki/extensions/openssl_extensions.h"
#include "pki/x509/certificate.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

// Name ::= SEQUENCE OF RelativeDistinguishedName: /CN=Root.
const std::string root_name = sequence(tlv("31", sequence("0603550403" + tlv("0c", ascii("Root")))));

/// Each pair of the listing as "label:value", as the extension printer writes it.
std::vector<std::string> listed(const AUTHORITY_KEYID* value) {
  STACK_OF(CONF_VALUE)* list = i2v_AUTHORITY_KEYID(nullptr, value, nullptr);
  EXPECT_NE(list, nullptr);
  std::vector<std::string> pairs;
  for (int i = 0; i < sk_CONF_VALUE_num(list); ++i) {
    const CONF_VALUE* pair = sk_CONF_VALUE_value(list, i);
    pairs.push_back(std::string{pair->name} + ":" + pair->value);
  }
  sk_CONF_VALUE_pop_free(list, ::X509V3_conf_free);
  return pairs;
}

TEST(AuthorityKeyIdentifier, ReadsAndWritesTheDeprecatedFormWithItsIssuerAsItCame) {
  const struct {
    std::string der;
    std::vector<std::string> listing;
  } cases[] = {
      // Only the key identifier: [0] and its bytes.
      {"3006800401020304", {"keyid:01:02:03:04"}},
      // certIssuer holding GeneralNames, as certificates carry it; [2] the serial.
      {sequence("800101" + tlv("a1", tlv("a4", root_name)) + "82020100"),
       {"keyid:01", "DirName:/CN=Root", "serial:01:00"}},
      // certIssuer holding the Name that X.509 meant.
      {sequence(tlv("a1", root_name.substr(4))), {"DirName:/CN=Root"}},
      // Neither: it stays as it came, and lists as unsupported.
      {sequence(tlv("a1", "020101")), {"issuer:<unsupported>"}},
      {"3000", {}},
  };
  for (const auto& [der, listing] : cases) {
    const Owned<AUTHORITY_KEYID> read = decoded(d2i_AUTHORITY_KEYID_old, der);
    ASSERT_NE(read, nullptr) << der;
    EXPECT_EQ(read->issuer, nullptr);
    if (read->issuerName != nullptr) {
      EXPECT_EQ(read->issuerName->type, V_ASN1_SEQUENCE);
    }
    EXPECT_EQ(encoded(i2d_AUTHORITY_KEYID_old, read.get()), der);
    EXPECT_EQ(listed(read.get()), listing) << der;
  }

  const std::string refused[] = {
      sequence(tlv("81", root_name)),  // certIssuer under a primitive tag
      sequence("82020100"
               "800101"),  // out of order
      sequence("800101"
               "0500"),  // a member of no field
      "3004a10f3000",    // [1] longer than the whole
  };
  for (const std::string& der : refused) {
    EXPECT_EQ(decoded(d2i_AUTHORITY_KEYID_old, der), nullptr) << der;
    const Errors errors = take_errors();
    ASSERT_EQ(errors.size(), 1U) << der;
    EXPECT_EQ((std::array{errors[0][0], errors[0][1]}), (std::array{13, 238})) << der;
  }
}

TEST(AuthorityKeyIdentifier, KeepsTheFormsApart) {
  // The current form codes GeneralNames under [1], never the deprecated form's certIssuer.
  const std::string current = sequence("800101" + tlv("a1", tlv("a4", root_name)) + "820107");
  const Owned<AUTHORITY_KEYID> read = decoded(d2i_AUTHORITY_KEYID, current);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->issuerName, nullptr);
  EXPECT_EQ(sk_GENERAL_NAME_num(read->issuer), 1);
  EXPECT_EQ(encoded(i2d_AUTHORITY_KEYID, read.get()), current);
  EXPECT_EQ(encoded(i2d_AUTHORITY_KEYID_old, read.get()), "30068001018201"
                                                          "07");
  EXPECT_EQ(listed(read.get()), (std::vector<std::string>{"keyid:01", "DirName:/CN=Root", "serial:07"}));

  // A bare Name is no GeneralNames.
  EXPECT_EQ(decoded(d2i_AUTHORITY_KEYID, sequence(tlv("a1", root_name.substr(4)))), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
}

struct Chain {
  std::string issuer;  ///< The intermediate CA, issued by "/CN=Root", in DER.
  Bytes key_id;        ///< The authorityKeyIdentifier that openssl put into a certificate of the CA's.
};

/// A root, a CA under it with the serial 0x0123456789, and a certificate of the CA's with
/// authorityKeyIdentifier = keyid:always, issuer:always.
Chain chain_by_openssl() {
  const ScratchDirectory scratch;
  const std::string config =
      scratch.write("ext.cnf", "[ca]\nbasicConstraints = CA:TRUE\nsubjectKeyIdentifier = hash\n"
                               "[leaf]\nauthorityKeyIdentifier = keyid:always, issuer:always\n");
  const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ";
  output_of("openssl req -x509" + key + scratch / "root.key" + " -subj /CN=Root -out " +
            scratch / "root.pem");
  output_of("openssl req" + key + scratch / "ca.key" + " -subj /CN=Intermediate | openssl x509 -req -CA " +
            scratch / "root.pem" + " -CAkey " + scratch / "root.key" + " -set_serial 0x0123456789 -extfile " +
            config + " -extensions ca -out " + scratch / "ca.pem");
  const std::string leaf =
      output_of("openssl req" + key + "/dev/null -subj /CN=Leaf | openssl x509 -req -CA " +
                scratch / "ca.pem" + " -CAkey " + scratch / "ca.key" + " -set_serial 7 -extfile " + config +
                " -extensions leaf -outform DER");
  return {output_of("openssl x509 -in " + scratch / "ca.pem" + " -outform DER"),
          certificate_extension(leaf, "2.5.29.35")};
}

TEST(AuthorityKeyIdentifier, IsFilledFromTheIssuerAsOpensslFillsIt) {
  const Chain chain = chain_by_openssl();
  const Owned<X509> issuer = certificate_of(chain.issuer);
  ASSERT_FALSE(chain.key_id.empty());

  // RFC 5280, 4.2.1.1: the issuer's key identifier, its issuer's name and its own serial number.
  const Owned<AUTHORITY_KEYID> value{AUTHORITY_KEYID_new()};
  EXPECT_EQ(AUTHORITY_KEYID_set(value.get(), issuer.get(), AkidFlag::key_id | AkidFlag::issuer_and_serial),
            1);
  EXPECT_EQ(value->flags, AkidFlag::key_id | AkidFlag::issuer_and_serial);
  EXPECT_EQ(encoded(i2d_AUTHORITY_KEYID, value.get()), to_hex(chain.key_id));
  const std::vector<std::string> listing = listed(value.get());
  ASSERT_EQ(listing.size(), 3U);
  EXPECT_EQ(listing[0].substr(0, 6), "keyid:");
  EXPECT_EQ(listing[1], "DirName:/CN=Root");
  EXPECT_EQ(listing[2], "serial:01:23:45:67:89");

  // Each flag alone; a second fill replaces what the first made.
  EXPECT_EQ(AUTHORITY_KEYID_set(value.get(), issuer.get(), AkidFlag::issuer_and_serial), 1);
  EXPECT_EQ(value->keyid, nullptr);
  EXPECT_EQ(listed(value.get()), (std::vector<std::string>{"DirName:/CN=Root", "serial:01:23:45:67:89"}));
  EXPECT_EQ(AUTHORITY_KEYID_set(value.get(), issuer.get(), AkidFlag::key_id), 1);
  EXPECT_EQ(value->issuer, nullptr);
  EXPECT_EQ(value->serial, nullptr);
  EXPECT_EQ(listed(value.get()), (std::vector<std::string>{listing[0]}));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(AuthorityKeyIdentifier, DefersWithoutAnIssuerAndFailsWithoutWhatItNeeds) {
  const Owned<AUTHORITY_KEYID> value{AUTHORITY_KEYID_new()};
  // Flags 3 are the bit values 1 and 2; without a certificate 8 joins them.
  EXPECT_EQ(AUTHORITY_KEYID_set(value.get(), nullptr, AkidFlag{3}), 1);
  EXPECT_EQ(number_of(value->flags), 11);
  // Filled later with the same flags, it is no longer deferred.
  const Owned<X509> issuer = certificate_of(certificate_by_openssl("basicConstraints = CA:TRUE"));
  EXPECT_EQ(AUTHORITY_KEYID_set(value.get(), issuer.get(), value->flags), 1);
  EXPECT_EQ(number_of(value->flags), 3);
  EXPECT_NE(value->keyid, nullptr);
  EXPECT_NE(value->serial, nullptr);

  EXPECT_EQ(AUTHORITY_KEYID_set(nullptr, nullptr, AkidFlag::key_id), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 143, 129}, {34, 143, 11}}));

  const Owned<X509> without_key_id =
      certificate_of(certificate_by_openssl("subjectKeyIdentifier = none\nissuerAltName = email:ca@example"));
  EXPECT_EQ(AUTHORITY_KEYID_set(value.get(), without_key_id.get(), AkidFlag::key_id), 0);
  EXPECT_EQ(take_errors(), (Errors{{34, 143, 136}, {34, 143, 11}}));

  // With 4 the issuer's issuerAltName follows its issuer's name.
  EXPECT_EQ(AUTHORITY_KEYID_set(value.get(), without_key_id.get(),
                                AkidFlag::issuer_and_serial | AkidFlag::issuer_alt_names),
            1);
  const std::vector<std::string> listing = listed(value.get());
  ASSERT_EQ(listing.size(), 3U);
  EXPECT_EQ(listing[0], "DirName:/CN=Tarnwell");
  EXPECT_EQ(listing[1], "email:ca@example");
}

TEST(AuthorityKeyIdentifier, MethodsReadEachFormByItsIdentifier) {
  const std::string current = sequence("800101" + tlv("a1", tlv("a4", root_name)) + "820107");
  const std::string deprecated = sequence("800101" + tlv("a1", root_name.substr(4)) + "820107");
  const std::pair<Nid, const std::string*> methods[] = {
      {Nid::authority_key_identifier, &current},
      {Nid::md_prei_registration_certificate, &current},
      {Nid::validata_previous_certificate, &current},
      {Nid::authority_key_identifier_deprecated, &deprecated},
  };
  for (const auto& [nid, der] : methods) {
    const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(nid);
    ASSERT_NE(method, nullptr);
    EXPECT_TRUE(has(method->ext_flags, ExtFlag::multiline));
    const Bytes input = from_hex(*der);
    const uint8_t* next = input.data();
    void* value = method->d2i(nullptr, &next, std::ssize(input));
    ASSERT_NE(value, nullptr) << OBJ_nid2sn(nid);
    EXPECT_EQ(listed(static_cast<AUTHORITY_KEYID*>(value)),
              (std::vector<std::string>{"keyid:01", "DirName:/CN=Root", "serial:07"}));
    method->ext_free(value);
  }
}

}  // namespace
}  // namespace tarnwell
