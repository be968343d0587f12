// The records as issuing and verification use them: what a change does to the bytes kept from a read, the
// lists of extensions and entries, the counts and the verification cache, and the readers' refusals.
#include <gtest/gtest.h>

#include <thread>

#include "frame/error/codes/pem.h"
#include "gost/evp/gost_digests.h"
#include "pki/x509/x509_samples.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/key_records.h"

namespace tarnwell {

// Pairs the extension type with its free function, so that the Owned handles below can hold
// extensions.
TARNWELL_OWNED(X509_EXTENSION, ::X509_EXTENSION_free);

namespace {

/// A non-critical extension with the DER value given in hexadecimal.
Owned<X509_EXTENSION> extension(int nid, const std::string& value) {
  const Bytes der = from_hex(value);
  const Owned<ASN1_STRING> data{::ASN1_OCTET_STRING_new()};
  ::ASN1_OCTET_STRING_set(data.get(), der.data(), std::ssize(der));
  // The octet string in `data` is released when this function returns, so the extension has to
  // carry its own copy of the value.
  return Owned<X509_EXTENSION>{::X509_EXTENSION_create_by_NID(nullptr, nid, 0, data.get())};
}

// Callers often use the result as a temporary, as in `integer_of(11).get()`. The number is gone at
// the end of that statement, so a setter given it has to copy the value.
Owned<ASN1_INTEGER> integer_of(long value) {
  Owned<ASN1_INTEGER> number{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set(number.get(), value);
  return number;
}

TEST(X509Records, ASetterMakesTheKeptBytesStaleAndSigningMakesThemHoldAgain) {
  // GOST signing draws a fresh random number for each signature, so the generator stays in scope
  // until the signing below is done.
  const ScriptedRandom generator = ample_random();
  const std::string hex = sample_hex(rfc9215_d2, "certificate");
  const Owned<X509> certificate = decoded(d2i_X509, hex);
  const Owned<EVP_PKEY> key{X509_get_pubkey(certificate.get())};

  ASSERT_EQ(X509_set_serialNumber(certificate.get(), integer_of(11).get()), 1);
  // RFC 9215, D.2: the serial 10 is the INTEGER 02 01 0a.
  const std::string changed = encoded(i2d_X509, certificate.get());
  // The expected text is the sample with one byte changed: everything before the first 02010a,
  // then 02010b, then the rest from six digits further on. The old signature is still at the end,
  // because the setter touches only the part to be signed.
  EXPECT_EQ(changed, hex.substr(0, hex.find("02010a")) + "02010b" + hex.substr(hex.find("02010a") + 6));
  // The signature was made over serial 10 and the record now encodes serial 11, so the result is
  // 0, a signature that does not match, and not -1.
  EXPECT_EQ(X509_verify(certificate.get(), key.get()), 0);

  const Owned<EVP_PKEY> signer = gost_record(388);
  // Reading the changed bytes gives a record that again starts with bytes kept from a read.
  // Setting the key and signing must both replace them, or the next two checks would run over old
  // content.
  const Owned<X509> resigned = decoded(d2i_X509, changed);
  ASSERT_EQ(X509_set_pubkey(resigned.get(), signer.get()), 1);
  // The return value is the signature's length in bytes: two 32-byte halves for a 256-bit key.
  EXPECT_EQ(X509_sign(resigned.get(), signer.get(), EVP_tc26_gost3410_2012_256()), 64);
  EXPECT_EQ(X509_verify(resigned.get(), signer.get()), 1);
  // Writing and reading once more shows that the bytes sent out are the ones that were signed, not
  // just that the record in memory agrees with itself.
  EXPECT_EQ(X509_verify(decoded(d2i_X509, encoded(i2d_X509, resigned.get())).get(), signer.get()), 1);
  take_errors();
}

TEST(X509Records, ExtensionsGoWhereTheyAreAsked) {
  const Owned<X509_EXTENSION> first = extension(NID_basic_constraints, "3003010101");
  const Owned<X509_EXTENSION> second = extension(NID_subject_key_identifier, "0401aa");
  const Owned<X509> certificate = decoded(d2i_X509, sample_hex(rfc4491_2001, "certificate"));
  // A certificate without extensions gives a null list, not an empty one.
  ASSERT_EQ(X509_get0_extensions(certificate.get()), nullptr);
  // Position -1 appends, 0 puts in front, and a position past the end appends as well. The list
  // grows from [first] to [second, first], and 7 then makes it [second, first, first].
  EXPECT_EQ(X509_add_ext(certificate.get(), first.get(), -1), 1);
  EXPECT_EQ(X509_add_ext(certificate.get(), second.get(), 0), 1);
  EXPECT_EQ(X509_add_ext(certificate.get(), first.get(), 7), 1);
  const auto* extensions = X509_get0_extensions(certificate.get());
  ASSERT_EQ(sk_X509_EXTENSION_num(extensions), 3);
  // Index 0 holds the subject key identifier, which was added second but asked for the front.
  EXPECT_EQ(OBJ_obj2nid(::X509_EXTENSION_get_object(sk_X509_EXTENSION_value(extensions, 0))), Nid{82});
  EXPECT_NE(sk_X509_EXTENSION_value(extensions, 1), first.get());  // A copy.
  // RFC 5280, 4.1: extensions [3] EXPLICIT, written as soon as there is one.
  const Owned<X509> read_back = decoded(d2i_X509, encoded(i2d_X509, certificate.get()));
  EXPECT_EQ(sk_X509_EXTENSION_num(X509_get0_extensions(read_back.get())), 3);
  X509_clear_extensions(read_back.get());
  // Getting the sample back byte for byte shows two things: clearing drops the whole extensions
  // field instead of writing an empty one, and adding extensions changed no other field, the
  // version included.
  EXPECT_EQ(encoded(i2d_X509, read_back.get()), sample_hex(rfc4491_2001, "certificate"));

  // The request's list is not encoded; it is packed into an attribute when a request is built.
  const std::string request_hex = sample_hex(rfc9215_d2, "request");
  const Owned<X509_REQ> request = decoded(d2i_X509_REQ, request_hex);
  EXPECT_EQ(X509_REQ_add_ext(request.get(), first.get(), -1), 1);
  EXPECT_EQ(sk_X509_EXTENSION_num(request->req_info->extensions), 1);
  EXPECT_EQ(encoded(i2d_X509_REQ, request.get()), request_hex);

  const Owned<CRMF_CERT_TEMPLATE> certificate_template{CRMF_CERT_TEMPLATE_new()};
  // Appending `second` and then inserting `first` at 0 gives the order first, second, which is the
  // order inside the expected a9 element. The template has no other field set, so that element is
  // all the outer sequence holds.
  EXPECT_EQ(CRMF_add_ext(certificate_template.get(), second.get(), -1), 1);
  EXPECT_EQ(CRMF_add_ext(certificate_template.get(), first.get(), 0), 1);
  EXPECT_EQ(encoded(i2d_CRMF_CERT_TEMPLATE, certificate_template.get()),
            sequence(tlv("a9", encoded(::i2d_X509_EXTENSION, first.get()) +
                                   encoded(::i2d_X509_EXTENSION, second.get()))));

  // A null extension and a null record are both refused with 0, and each call leaves exactly one
  // entry in the error queue.
  EXPECT_EQ(X509_add_ext(certificate.get(), nullptr, -1), 0);
  EXPECT_EQ(CRMF_add_ext(nullptr, first.get(), -1), 0);
  EXPECT_EQ(take_errors(), (Errors{{11, 104, 35}, {11, 104, 35}}));
}

TEST(X509Records, ACrlListsItsEntriesBySerial) {
  const ScriptedRandom generator = ample_random();
  const Owned<X509_CRL> list = decoded(d2i_X509_CRL, sample_hex(rfc9215_d2, "crl"));
  // As with extensions, a list without entries is reported as null.
  EXPECT_EQ(X509_CRL_get_REVOKED(list.get()), nullptr);
  const Owned<ASN1_TIME> date{::ASN1_TIME_set(nullptr, 1388577600)};  // 2014-01-01 12:00 UTC
  // The serials come unsorted, with a negative one and a duplicate, so that sorting has to handle
  // both. The sorted order is -1, 2, 2, 5, 9.
  for (const long serial : {5, 2, 9, -1, 2}) {
    Owned<X509_REVOKED> entry{X509_REVOKED_new()};
    X509_REVOKED_set_serialNumber(entry.get(), integer_of(serial).get());
    X509_REVOKED_set_revocationDate(entry.get(), date.get());
    // The list takes over the entry, hence the move; nothing here frees it afterwards.
    ASSERT_EQ(X509_CRL_add0_revoked(list.get(), std::move(entry)), 1);
  }
  ASSERT_EQ(X509_CRL_sort(list.get()), 1);
  const auto* entries = X509_CRL_get_REVOKED(list.get());
  ASSERT_EQ(sk_X509_REVOKED_num(entries), 5);
  // After sorting, `sequence` holds an entry's place in the sorted list, not the order of adding:
  // 5 was added first and ends at index 3. The serials themselves are checked through the encoding
  // below.
  for (int index = 0; index < 5; ++index) EXPECT_EQ(sk_X509_REVOKED_value(entries, index)->sequence, index);

  const Owned<EVP_PKEY> signer = gost_record(388);
  EXPECT_EQ(X509_CRL_sign(list.get(), signer.get(), EVP_tc26_gost3410_2012_256()), 64);
  // The placeholder is two characters long, just like one byte in hexadecimal, so the lengths
  // worked out around it stay right when a one-byte serial replaces it.
  const std::string entry = sequence(tlv("02", "%s") + tlv("17", to_hex(bytes_of("140101120000Z"))));
  std::string expected;
  // In two's complement -1 is the single byte ff, and it sorts before 02. Both entries with serial
  // 2 are kept.
  for (const char* serial : {"ff", "02", "02", "05", "09"}) {
    std::string one = entry;
    one.replace(one.find("%s"), 2, serial);
    expected += one;
  }
  const std::string der = encoded(i2d_X509_CRL, list.get());
  // RFC 5280, 5.1: revokedCertificates follows thisUpdate and nextUpdate.
  EXPECT_NE(der.find("170d3134303130323030303030305a" + sequence(expected)), std::string::npos);
  const Owned<X509_CRL> read_back = decoded(d2i_X509_CRL, der);
  EXPECT_EQ(sk_X509_REVOKED_num(X509_CRL_get_REVOKED(read_back.get())), 5);
  EXPECT_EQ(X509_CRL_verify(read_back.get(), signer.get()), 1);
}

TEST(X509Records, TheVerificationCacheHoldsOneKey) {
  const Owned<X509> certificate = decoded(d2i_X509, sample_hex(rfc9215_d2, "certificate"));
  const Owned<EVP_PKEY> key{X509_get_pubkey(certificate.get())};
  const Owned<EVP_PKEY> other = gost_record(388);

  EXPECT_EQ(X509_verify_cached(certificate.get(), key.get()), 1);
  // The cache remembers the key object by its address.
  EXPECT_EQ(certificate->verified_key, key.get());
  // Once verified with that key, the certificate is not checked again: a damaged signature goes unseen.
  certificate->signature->data[0] ^= 1;
  EXPECT_EQ(X509_verify_cached(certificate.get(), key.get()), 1);
  // Another key is not answered from the cache. The check really runs, fails, and empties the
  // cache, as the next two lines show.
  EXPECT_EQ(X509_verify_cached(certificate.get(), other.get()), 0);
  EXPECT_EQ(certificate->verified_key, nullptr);
  EXPECT_EQ(certificate->signature_verified, 0);
  // With the cache empty, even the right key is checked again, and now the damage is seen.
  EXPECT_EQ(X509_verify_cached(certificate.get(), key.get()), 0);
  // Flipping the same bit a second time restores the signature.
  certificate->signature->data[0] ^= 1;
  EXPECT_EQ(X509_verify_cached(certificate.get(), key.get()), 1);

  const Owned<X509_CRL> list = decoded(d2i_X509_CRL, sample_hex(rfc9215_d2, "crl"));
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int thread = 0; thread < 4; ++thread) {
    // Four threads alternate between a matching and a foreign key on one list, so the cached key
    // keeps changing under them. Each answer must still belong to the key that was asked about.
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        EXPECT_EQ(X509_CRL_verify_cached(list.get(), key.get()), 1);
        EXPECT_EQ(X509_CRL_verify_cached(list.get(), other.get()), 0);
      }
    });
  }
  // The threads use this test's locals by reference, so they must end before those go out of
  // scope.
  for (std::thread& thread : threads) thread.join();
  take_errors();
}

TEST(X509Records, AreCountedAndReplacedWhole) {
  const std::string hex = sample_hex(rfc9215_d2, "certificate");
  // A raw pointer is needed here because the reader is given an existing record to fill, not a
  // null one.
  X509* certificate = X509_new();
  ASSERT_TRUE(decodes(d2i_X509, &certificate, hex));
  // The handle takes over the one reference from X509_new. The copy makes two and X509_up_ref
  // three; X509_free and the reset then give back one each, which leaves `second` with the last.
  Shared<X509> first{certificate};
  const Shared<X509> second = first;
  EXPECT_EQ(X509_up_ref(first.get()), 1);
  EXPECT_EQ(first->references.value(), 3);
  X509_free(first.get());
  first.reset();
  EXPECT_EQ(second->references.value(), 1);
  EXPECT_EQ(encoded(i2d_X509, second.get()), hex);

  const Owned<X509> copy{X509_dup(second.get())};
  EXPECT_NE(copy.get(), second.get());
  EXPECT_EQ(encoded(i2d_X509, copy.get()), hex);
  // The source list is a temporary that is freed at the end of this statement, so the copy must
  // share nothing that dies with it.
  const Owned<X509_CRL> list{X509_CRL_dup(decoded(d2i_X509_CRL, sample_hex(rfc9215_d2, "crl")).get())};
  EXPECT_EQ(encoded(i2d_X509_CRL, list.get()), sample_hex(rfc9215_d2, "crl"));
  EXPECT_EQ(X509_up_ref(nullptr), 0);
}

TEST(X509Records, AnEncryptedPemBlockIsRefusedWithoutAskingForAPassword) {
  // The body is the plain certificate; only the headers claim encryption. A reader that ignored
  // them would succeed.
  const std::string body =
      output_of("openssl base64", text_of(from_hex(sample_hex(rfc9215_d2, "certificate"))));
  for (const char* label : {"CERTIFICATE", "X509 CRL", "CERTIFICATE REQUEST"}) {
    SCOPED_TRACE(label);
    const std::string pem = "-----BEGIN " + std::string{label} +
                            "-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: DES-EDE3-CBC,0123456789ABCDEF\n\n" +
                            body + "-----END " + label + "-----\n";
    EXPECT_FALSE(read_pem(PEM_read_bio_X509, pem));
    EXPECT_FALSE(read_pem(PEM_read_bio_X509_CRL, pem));
    EXPECT_FALSE(read_pem(PEM_read_bio_X509_REQ, pem));
    const Errors errors = take_errors();
    const std::array<int, 3> refused{9, number_of(PemFunction::PEM_do_header),
                                     number_of(PemReason::bad_password_read)};
    // All three readers try each label, yet only the one that accepts the label gets as far as the
    // encryption header. The other two stop earlier, so the refusal appears exactly once per
    // round.
    EXPECT_EQ(std::ranges::count(errors, refused), 1);
  }
}

TEST(X509Records, AnSpkacKeepsItsChallenge) {
  const ScriptedRandom generator = ample_random();
  const Owned<EVP_PKEY> key = gost_record(388);
  const Owned<NETSCAPE_SPKI> spkac{NETSCAPE_SPKI_new()};
  ASSERT_EQ(NETSCAPE_SPKI_set_pubkey(spkac.get(), key.get()), 1);
  ASSERT_EQ(NETSCAPE_SPKI_set_challenge(spkac.get(), "", -1), 1);
  ASSERT_EQ(NETSCAPE_SPKI_sign(spkac.get(), key.get(), EVP_tc26_gost3410_2012_256()), 64);
  const std::string der = encoded(i2d_NETSCAPE_SPKI, spkac.get());
  // PublicKeyAndChallenge: the key, then an empty IA5String.
  EXPECT_NE(der.find(public_info_of(key.get()) + "1600"), std::string::npos);
  const Owned<NETSCAPE_SPKI> read_back = decoded(d2i_NETSCAPE_SPKI, der);
  EXPECT_EQ(NETSCAPE_SPKI_get_signature_nid(read_back.get()), Nid{394});
  EXPECT_EQ(NETSCAPE_SPKI_verify(read_back.get(), key.get()), 1);
  // Replacing the challenge after a read must also discard the kept bytes; otherwise the old
  // signature would still verify.
  ASSERT_EQ(NETSCAPE_SPKI_set_challenge(read_back.get(), "other", -1), 1);
  EXPECT_EQ(NETSCAPE_SPKI_verify(read_back.get(), key.get()), 0);
  take_errors();
}

}  // namespace
}  // namespace tarnwell
