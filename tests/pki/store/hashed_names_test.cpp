/*
 * Compares the hashed file names that the library gives for certificates and CRLs with digests
 * that the openssl and sha1sum commands give for the same bytes. Freshly issued certificates
 * supply names, extensions and serials, and the expected names are computed from their DER. Later
 * tests narrow this to names written out byte by byte, a missing identifier, a fixed serial, and
 * input that yields no name. Results pass through one helper that frees them and turns a null into
 * text.
 */
#include "pki/store/hashed_names.h"

#include <gtest/gtest.h>

#include <string>

#include "pki/store/lookup.h"
#include "support/errors.h"
#include "support/openssl_authority.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// EXPECT_TRUE does not stop the test, so a DER that cannot be read is reported here and the null
// still goes back to the caller.
Owned<X509> certificate_of(ByteView der) {
  Owned<X509> certificate = certificate_in(der);
  EXPECT_TRUE(certificate);
  return certificate;
}

// Takes ownership of the string and frees it after the copy is made. A null becomes "null", which
// cannot be mistaken for a name expected here: those begin with r, s or i.
std::string taken(char* name) {
  const Owned<char> owned{name};
  return owned ? std::string{owned.get()} : std::string{"null"};
}

TEST(HashedNames, AreThoseThatSha1sumGivesForTheNamesAndIdentifiersOfIssuedCertificates) {
  const IssuedPath path = issue_path();
  const Owned<X509> root = certificate_of(path.root);
  const Owned<X509> authority = certificate_of(path.authority);
  const Owned<X509> end = certificate_of(path.end);

  // Each certificate's own file, and the file of its serial number.
  for (const auto& [der, certificate] :
       {std::pair{&path.root, root.get()}, {&path.authority, authority.get()}, {&path.end, end.get()}}) {
    // Tells the three rounds apart in a failure message by the expected "s" name.
    SCOPED_TRACE(subject_file_name(*der));
    EXPECT_EQ(
        taken(X509_subject_keyid_hash(X509_get_subject_name(certificate), X509_get0_extensions(certificate))),
        subject_file_name(*der));
    EXPECT_EQ(
        taken(X509_issuer_serial_hash(X509_get_issuer_name(certificate), X509_get_serialNumber(certificate))),
        serial_file_name(*der));
  }

  // A child names the file of its issuer, and of its issuer's CRL.
  EXPECT_EQ(taken(X509_issuer_keyid_hash(X509_get_issuer_name(end.get()), X509_get0_extensions(end.get()))),
            subject_file_name(path.authority));
  EXPECT_EQ(taken(X509_issuer_keyid_hash(X509_get_issuer_name(authority.get()),
                                         X509_get0_extensions(authority.get()))),
            subject_file_name(path.root));
  EXPECT_EQ(
      taken(X509_crl_issuer_keyid_hash(X509_get_issuer_name(end.get()), X509_get0_extensions(end.get()))),
      crl_file_name(path.authority_crl));
  EXPECT_EQ(taken(X509_crl_issuer_keyid_hash(X509_get_issuer_name(authority.get()),
                                             X509_get0_extensions(authority.get()))),
            crl_file_name(path.root_crl));
  // The root has no authority key identifier: its own key signs the CRL that covers it.
  EXPECT_EQ(
      taken(X509_crl_subject_keyid_hash(X509_get_subject_name(root.get()), X509_get0_extensions(root.get()))),
      crl_file_name(path.root_crl));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(HashedNames, CoverTheNameAloneWhereTheIdentifierIsMissing) {
  // Self-issued, with basicConstraints but without key identifiers.
  const std::string der = output_of(
      "openssl req -x509 -engine gost -newkey gost2012_256 -pkeyopt paramset:A -nodes -keyout /dev/null "
      "-outform "
      "DER -subj /CN=Bare -addext basicConstraints=critical,CA:true -addext subjectKeyIdentifier=none "
      "-addext authorityKeyIdentifier=none 2>/dev/null");
  const Owned<X509> bare = certificate_of(bytes_of(der));
  // Borrowed from `bare`, which must stay alive for the calls below.
  const X509_NAME* name = X509_get_subject_name(bare.get());
  // 30 0f 31 0d 30 0b 06 03 55 04 03 0c 04 "Bare": openssl writes the CN as a UTF8String.
  const std::string name_alone =
      output_of("printf '\\060\\017\\061\\015\\060\\013\\006\\003\\125\\004\\003\\014\\004Bare' | sha1sum");
  // sha1sum prints 40 hexadecimal digits and then a file marker; the cut keeps the digits.
  const std::string expected = name_alone.substr(0, 40);

  EXPECT_EQ(taken(X509_crl_subject_keyid_hash(name, X509_get0_extensions(bare.get()))), "r" + expected);
  EXPECT_EQ(taken(X509_subject_keyid_hash(name, X509_get0_extensions(bare.get()))), "s" + expected);
  EXPECT_EQ(taken(X509_issuer_keyid_hash(name, X509_get0_extensions(bare.get()))), "s" + expected);
  // No extensions at all must count as a missing identifier, not as a failure, so the digest again
  // covers the name alone.
  EXPECT_EQ(taken(X509_subject_keyid_hash(name, nullptr)), "s" + expected);
  EXPECT_EQ(taken(X509_crl_issuer_keyid_hash(name, nullptr)), "r" + expected);
}

TEST(HashedNames, OfASerialAreOneLetterAnd40LowerCaseDigitsAndTheSameEachTime) {
  const Owned<X509_NAME> issuer{::X509_NAME_new()};
  ::X509_NAME_add_entry_by_txt(issuer.get(), "CN", MBSTRING_UTF8, reinterpret_cast<const uint8_t*>("Issuer"),
                               -1, -1, 0);
  // A serial of 1 has the single content byte 01, which is the last byte of the text hashed below.
  const Owned<ASN1_STRING> serial{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set(serial.get(), 1);

  const std::string name = taken(X509_issuer_serial_hash(issuer.get(), serial.get()));
  // Stops here on any other length, such as the 4 characters of "null": the checks below index the
  // letter and search from position 1.
  ASSERT_EQ(name.size(), 41U);
  EXPECT_EQ(name[0], 'i');
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 1), std::string::npos);
  EXPECT_EQ(taken(X509_issuer_serial_hash(issuer.get(), serial.get())), name);

  // 30 11 31 0f 30 0d 06 03 55 04 03 0c 06 "Issuer", then the serial's one byte.
  const std::string digest = output_of(
      "printf '\\060\\021\\061\\017\\060\\015\\006\\003\\125\\004\\003\\014\\006Issuer\\001' | sha1sum");
  EXPECT_EQ(name, "i" + digest.substr(0, 40));
  EXPECT_EQ(taken(X509_issuer_serial_hash(nullptr, serial.get())), "null");
  EXPECT_EQ(taken(X509_issuer_serial_hash(issuer.get(), nullptr)), "null");
}

TEST(HashedNames, AreNoneForExtensionsThatCannotBeParsedAndLeaveNoEntries) {
  const IssuedPath path = issue_path();
  const Owned<X509> end = certificate_of(path.end);
  // A keyUsage whose value is a NULL, not a BIT STRING.
  Owned<ASN1_STRING> value{::ASN1_OCTET_STRING_new()};
  ::ASN1_OCTET_STRING_set(value.get(), reinterpret_cast<const uint8_t*>("\x05\x00"), 2);
  const Owned<STACK_OF(X509_EXTENSION)> extensions{sk_X509_EXTENSION_new_null()};
  sk_X509_EXTENSION_push(extensions.get(),
                         ::X509_EXTENSION_create_by_NID(nullptr, NID_key_usage, 1, value.get()));

  const X509_NAME* name = X509_get_issuer_name(end.get());
  // An extension that cannot be parsed gives no name at all, unlike a missing one, which gives the
  // hash of the name alone. All four functions must make that distinction.
  EXPECT_EQ(taken(X509_issuer_keyid_hash(name, extensions.get())), "null");
  EXPECT_EQ(taken(X509_subject_keyid_hash(name, extensions.get())), "null");
  EXPECT_EQ(taken(X509_crl_issuer_keyid_hash(name, extensions.get())), "null");
  EXPECT_EQ(taken(X509_crl_subject_keyid_hash(name, extensions.get())), "null");
  // Null extensions are accepted with a name, as the test above shows, so here it is the null name
  // that gives none.
  EXPECT_EQ(taken(X509_subject_keyid_hash(nullptr, nullptr)), "null");
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
