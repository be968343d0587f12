/*
 * Checks general names made from text, listed as label and value pairs, printed, and copied out of
 * certificates. Text goes through a2i_GENERAL_NAME or GENERAL_NAME_add and is compared as DER,
 * while the listing starts from DER and is compared as text by listed(). Lists only grow at the
 * end, so the expected results depend on the order of the calls. The error queue is shared by the
 * calls of a test and is emptied where a later check counts its entries.
 */
#include "pki/extensions/general_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/error/state.h"
#include "pki/extensions/fixtures.h"
#include "pki/extensions/openssl_extensions.h"
#include "pki/x509/certificate.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

using enum GeneralNameKind;

// Each entry becomes an RDN of its own, because the last argument of the call is 0. The values are
// read as UTF-8.
Owned<X509_NAME> name_of(std::initializer_list<std::pair<const char*, const char*>> entries) {
  Owned<X509_NAME> name{::X509_NAME_new()};
  for (const auto& [field, value] : entries) {
    EXPECT_EQ(::X509_NAME_add_entry_by_txt(name.get(), field, MBSTRING_UTF8,
                                           reinterpret_cast<const unsigned char*>(value), -1, -1, 0),
              1);
  }
  return name;
}

/// The name's pairs, one "label: value" a pair.
std::vector<std::string> listed(const GENERAL_NAMES* names) {
  // A null list makes the function start a new one, which then belongs to the caller.
  STACK_OF(CONF_VALUE)* list = i2v_GENERAL_NAMES(nullptr, names, nullptr);
  EXPECT_NE(list, nullptr);
  std::vector<std::string> pairs;
  for (int i = 0; i < sk_CONF_VALUE_num(list); ++i) {
    const CONF_VALUE* pair = sk_CONF_VALUE_value(list, i);
    // The label and the value are copied into a string, since the pairs are freed before the
    // function returns.
    pairs.push_back(std::string{pair->name} + ": " + pair->value);
  }
  sk_CONF_VALUE_pop_free(list, ::X509V3_conf_free);
  return pairs;
}

TEST(GeneralNameFromText, MakesEachKindAsRfc5280CodesIt) {
  // RFC 5280, 4.2.1.6 and 4.2.1.10: the context tag of each choice, IMPLICIT; addresses in network order.
  const struct {
    GeneralNameKind kind;
    const char* text;
    std::string der;
  } cases[] = {
      {rfc822_name, "user@example.org", tlv("81", ascii("user@example.org"))},
      {dns_name, "example.org", tlv("82", ascii("example.org"))},
      {uri, "http://example.org/", tlv("86", ascii("http://example.org/"))},
      {ip_address, "10.0.0.1", "87040a000001"},
      {ip_address, "255.255.255.255", "8704ffffffff"},
      {ip_with_mask, "10.0.0.0/255.0.0.0", "87080a000000ff000000"},
      {registered_id, "1.2.3.4", "88032a0304"},
      {registered_id, "commonName", "8803550403"},
  };
  for (const auto& [kind, text, der] : cases) {
    const Owned<GENERAL_NAME> name{a2i_GENERAL_NAME(kind, text)};
    ASSERT_NE(name, nullptr) << text;
    EXPECT_EQ(encoded(::i2d_GENERAL_NAME, name.get()), der) << text;
  }

  const Owned<X509_NAME> directory = name_of({{"CN", "Tarnwell"}});
  // For a directory name the second argument is an X509_NAME and not text; the kind decides how
  // the pointer is read, so the two must agree.
  const Owned<GENERAL_NAME> name{a2i_GENERAL_NAME(directory_name, directory.get())};
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->type, GEN_DIRNAME);
  // A different pointer with an equal name shows that a copy was made. Both owners can then free
  // their own.
  EXPECT_NE(name->d.directoryName, directory.get());
  EXPECT_EQ(::X509_NAME_cmp(name->d.directoryName, directory.get()), 0);
}

TEST(GeneralNameFromText, RefusesTextThatDoesNotFitTheKind) {
  // The data field is the text that must be attached to the error, empty where none is expected.
  // Addresses need exactly four numbers of at most 255 with no blank in front; a mask is refused
  // for a plain address and required for the kind that has one. Kinds 3 and 5 cannot be made from
  // text.
  const struct {
    GeneralNameKind kind;
    const char* text;
    int reason;
    std::string data;
  } cases[] = {
      {ip_address, "10.0.0.256", 100, "value=10.0.0.256"},
      {ip_address, "10.0.0", 100, "value=10.0.0"},
      {ip_address, "10.0.0.1.2", 100, "value=10.0.0.1.2"},
      {ip_address, "10.0.0.-1", 100, "value=10.0.0.-1"},
      {ip_address, " 10.0.0.1", 100, "value= 10.0.0.1"},
      {ip_address, "10.0.0.0/255.0.0.0", 100, "value=10.0.0.0/255.0.0.0"},
      {ip_with_mask, "10.0.0.0", 100, "value=10.0.0.0"},
      {ip_with_mask, "10.0.0.0/255.0.0.256", 100, "value=10.0.0.0/255.0.0.256"},
      {registered_id, "no such object", 101, "value=no such object"},
      {static_cast<GeneralNameKind>(3), "x400", 141, ""},
      {static_cast<GeneralNameKind>(5), "edi", 141, ""},
      {dns_name, nullptr, 126, ""},
  };
  for (const auto& [kind, text, reason, data] : cases) {
    EXPECT_EQ(a2i_GENERAL_NAME(kind, text), nullptr) << (text ? text : "null");
    // Looked at before take_errors() empties the queue, because the list that function returns has
    // only the three numbers of each entry and not the attached text.
    const std::vector<ErrorEntry> entries = ERR_peek_errors();
    // Exactly one entry is expected, and the next line reads the first, so the test must stop here
    // if there is none.
    ASSERT_EQ(entries.size(), 1U) << (text ? text : "null");
    EXPECT_EQ(std::string{entries[0].data.data()}, data);
    EXPECT_EQ(take_errors(), (Errors{{34, 127, reason}}));
  }
}

TEST(GeneralNameFromText, EqualsWhatOpensslBuildsFromTheSameInputs) {
  const Owned<GENERAL_NAMES> names{::GENERAL_NAMES_new()};
  const Owned<X509_NAME> directory = name_of({{"C", "RU"}, {"CN", "Dir"}});
  EXPECT_EQ(GENERAL_NAME_add(names.get(), rfc822_name, "user@example.org"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names.get(), dns_name, "example.org"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names.get(), uri, "http://example.org/"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names.get(), ip_address, "192.0.2.1"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names.get(), registered_id, "1.2.3.4"), 1);
  EXPECT_EQ(GENERAL_NAME_add(names.get(), directory_name, directory.get()), 1);
  // An address that does not parse must leave the list as it was: the openssl value below has no
  // trace of it.
  EXPECT_EQ(GENERAL_NAME_add(names.get(), ip_address, "192.0.2.256"), 0);
  // Drops the error of the refused address.
  take_errors();

  // The names are listed in the order in which they were added above, since the encoding keeps
  // that order.
  const Bytes peer = certificate_extension_by_openssl(
      "2.5.29.17",
      "subjectAltName = email:user@example.org, DNS:example.org, URI:http://example.org/, IP:192.0.2.1, "
      "RID:1.2.3.4, dirName:dir",
      "[dir]\nC = RU\nCN = Dir");
  EXPECT_EQ(encoded(::i2d_GENERAL_NAMES, names.get()), to_hex(peer));
}

TEST(GeneralNameListing, GivesEachKindItsLabelAndItsText) {
  // The last name in the list is Cyrillic and is expected back as UTF-8 octets, so the symbol sets
  // are chosen before anything is shown.
  const SymsetScope utf8{SYMSET_UTF8, SYMSET_UTF8};
  // An address with its mask, IPv6 with and without one, an otherName, an x400Address, an ediPartyName, a
  // name in Cyrillic and an address of a length that no address has.
  const std::string der = sequence(
      tlv("81", ascii("user@example.org")) + tlv("82", ascii("example.org")) + tlv("86", ascii("http://x/")) +
      "87040a000001" + "87080a000000ff000000" + tlv("87", "20010db8000000000000000000000001") +
      tlv("87", "20010db8000000000000000000000000"
                "ffffffffffffffff0000000000000000") +
      "8703010203" + "8803550403" + "88032a0304" +
      tlv("a0", "06032a0304" + tlv("a0", tlv("0c", ascii("x")))) + tlv("a3", sequence("")) +
      tlv("a5", tlv("a1", tlv("0c", ascii("x")))) +
      tlv("a4", sequence(tlv("31", sequence("0603550403" + tlv("0c", "d0afd0b1"))))));
  const Owned<GENERAL_NAMES> names = decoded(::d2i_GENERAL_NAMES, der);
  ASSERT_NE(names, nullptr);

  // The length decides how an address is read: 4 octets are IPv4, 16 are IPv6, and 8 or 32 are an
  // address followed by its mask. Three octets fit none of these and give a line that names the
  // length. Kinds that cannot be shown still get their label, so each name has a line.
  const std::vector<std::string> expected = {
      "email: user@example.org",
      "DNS: example.org",
      "URI: http://x/",
      "IP Address: 10.0.0.1",
      "IP Address: 10.0.0.0/255.0.0.0",
      "IP Address: 2001:DB8:0:0:0:0:0:1",
      "IP Address: 2001:DB8:0:0:0:0:0:0/FFFF:FFFF:FFFF:FFFF:0:0:0:0",
      "IP Address: <invalid length=3>",
      "Registered ID: commonName",
      "Registered ID: 1.2.3.4",
      "othername: <unsupported>",
      "X400Name: <unsupported>",
      "EdiPartyName: <unsupported>",
      "DirName: /CN=\xd0\xaf\xd0\xb1",
  };
  EXPECT_EQ(listed(names.get()), expected);

  // The printer writes the same pairs, one a line at the indent.
  Owned<BIO> out{::BIO_new(::BIO_s_mem())};
  EXPECT_EQ(print_general_names(out.get(), names.get(), 4), 1);
  char* text = nullptr;
  const std::string printed(text, ::BIO_get_mem_data(out.get(), &text));
  std::string lines;
  for (const std::string& pair : expected) lines += "    " + pair + "\n";
  EXPECT_EQ(printed, lines);

  // A list made by the caller keeps its pairs, and the new ones come after them.
  STACK_OF(CONF_VALUE)* list = nullptr;
  ::X509V3_add_value("first", "pair", &list);
  // Name 1 is the DNS name. The list that comes back is the one passed in, now with two pairs, so
  // there is still only one list to free.
  EXPECT_EQ(i2v_GENERAL_NAME(nullptr, sk_GENERAL_NAME_value(names.get(), 1), list), list);
  ASSERT_EQ(sk_CONF_VALUE_num(list), 2);
  EXPECT_STREQ(sk_CONF_VALUE_value(list, 1)->name, "DNS");
  sk_CONF_VALUE_pop_free(list, ::X509V3_conf_free);
}

/// Our certificate of what openssl issued.
TEST(GeneralNamesOfACertificate, CopyItsNamesAndItsAlternativeNames) {
  const Owned<X509> certificate = certificate_of(certificate_by_openssl(
      "subjectAltName = DNS:a.example, DNS:b.example\nissuerAltName = email:ca@example"));
  const Owned<GENERAL_NAMES> names{::GENERAL_NAMES_new()};
  // A name put in beforehand shows that the copying calls append and do not clear the list.
  EXPECT_EQ(GENERAL_NAME_add(names.get(), uri, "http://first/"), 1);

  // The choice of subject or issuer decides which extension is read: subjectAltName here,
  // issuerAltName in the next call.
  EXPECT_EQ(GENERAL_NAMES_copy_alt(names.get(), certificate.get(), CertificateName::subject), 1);
  EXPECT_EQ(GENERAL_NAMES_copy_alt(names.get(), certificate.get(), CertificateName::issuer), 1);
  // This takes the subject's own distinguished name and adds it as one directory name, after the
  // alternative names copied earlier.
  EXPECT_EQ(GENERAL_NAMES_copy_dn(names.get(), certificate.get(), CertificateName::subject), 1);
  EXPECT_EQ(listed(names.get()),
            (std::vector<std::string>{"URI: http://first/", "DNS: a.example", "DNS: b.example",
                                      "email: ca@example", "DirName: /CN=Tarnwell"}));

  // Without the extension nothing is added, and that is no failure.
  const Owned<X509> plain = certificate_of(certificate_by_openssl("basicConstraints = CA:FALSE"));
  const Owned<GENERAL_NAMES> none{::GENERAL_NAMES_new()};
  EXPECT_EQ(GENERAL_NAMES_copy_alt(none.get(), plain.get(), CertificateName::subject), 1);
  EXPECT_EQ(sk_GENERAL_NAME_num(none.get()), 0);
  EXPECT_EQ(take_errors(), Errors{});

  EXPECT_EQ(GENERAL_NAMES_copy_dn(nullptr, plain.get(), CertificateName::issuer), 0);
  EXPECT_EQ(GENERAL_NAMES_copy_alt(none.get(), nullptr, CertificateName::issuer), 0);
  // A missing list and a missing certificate are reported with the same three numbers, though they
  // come from different functions.
  EXPECT_EQ(take_errors(), (Errors{{34, 101, 130}, {34, 101, 130}}));
}

}  // namespace
}  // namespace tarnwell
