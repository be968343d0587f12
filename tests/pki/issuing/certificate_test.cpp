// Issuing certificates and CRLs, with the OpenSSL GOST engine as the peer that checks them.
#include "pki/issuing/certificate.h"

#include <gtest/gtest.h>

#include <functional>

#include "frame/asn1/numbers.h"
#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "frame/time/calendar.h"
#include "gost/pem/buffer.h"
#include "pki/extensions/bits.h"
#include "pki/extensions/openssl_extensions.h"
#include "pki/extensions/simple.h"
#include "pki/extensions/usage.h"
#include "pki/issuing/crl.h"
#include "pki/store/methods.h"
#include "pki/verify/verify.h"
#include "pki/x509/comparison.h"
#include "support/dates.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/names.h"
#include "support/peer_keys.h"

namespace tarnwell {
namespace {

// Takes the serial as big-endian octets, leading zeros included, so that tests can pass 0001 or
// 00ff10; the certificate's INTEGER is then written in its shortest form, 020101 for the former.
Owned<BUFFER> serial_of(const std::string& hex) { return make_buffer(from_hex(hex)); }

/// Now, moved by the hours.
tm hours_from_now(int hours) {
  tm time{};
  get_gmtm(&time);
  return *tm_adjust(&time, 0, hours, 0);
}

/// basicConstraints cA for a CA, else keyUsage digitalSignature; both with their key identifiers (RFC 5280,
/// 4.2.1.1-2), the authority's completed from the issuer as the list is issued.
Owned<V3EXTS> extensions_for(bool ca) {
  // Nothing here frees a value after its push, which is given the address of the pointer: the
  // function counts on the list to own each one. A failed push shows as a test failure but does
  // not stop the building.
  Owned<V3EXTS> list{V3EXTS_new()};
  if (ca) {
    BASIC_CONSTRAINTS* constraints = ::BASIC_CONSTRAINTS_new();
    EXPECT_EQ(BASIC_CONSTRAINTS_set(constraints, 1, -1), 1);
    EXPECT_EQ(V3EXT_BASIC_CONSTRAINTS_push(list.get(), 1, &constraints), 1);
  }
  ASN1_BIT_STRING* usage = KEY_USAGE_new();
  // Bit n of the mask is bit n of KeyUsage in RFC 5280: keyCertSign is bit 5 and cRLSign bit 6, so
  // 0x20 + 0x40 = 0x60, and digitalSignature is bit 0.
  EXPECT_EQ(KEY_USAGE_set(usage, ca ? 0x60 : 0x01), 1);  // keyCertSign and cRLSign, or digitalSignature.
  EXPECT_EQ(V3EXT_KEY_USAGE_push(list.get(), 1, &usage), 1);
  // The identifier goes in empty, with SHA-1 as the method: it is computed from the subject's key
  // at issuing, so one list can serve several subjects.
  ASN1_OCTET_STRING* key_id = SUBJECT_KEYID_new();
  EXPECT_EQ(V3EXT_SUBJECT_KEYID_push(list.get(), 0, &key_id, KeyIdMethod::sha1), 1);
  AUTHORITY_KEYID* authority = AUTHORITY_KEYID_new();
  EXPECT_EQ(AUTHORITY_KEYID_set(authority, nullptr, AkidFlag::key_id), 1);
  EXPECT_EQ(V3EXT_AUTHORITY_KEYID_push(list.get(), 0, &authority), 1);
  return list;
}

std::string pem_of(const CRL* crl) { return text_of_buffer(Owned<BUFFER>{CRL_get(crl, Format::pem)}.get()); }

/// A root, a CA under it and an end certificate under that, each with a key of the kind; and the CRLs of
/// the two issuers, the CA's listing `revoked` serials.
struct Chain {
  // The keys come first so that a Chain can be initialised with three of them, the certificates
  // starting null until they are issued.
  PeerKey root_key, ca_key, end_key;
  Owned<CERT> root, ca, end;
};

// Issues from the top down, since each certificate after the root needs the one above it and that
// one's key. A failed step leaves a null certificate, which the caller has to check before use.
Chain issued_chain(const PeerKind& kind) {
  Chain chain{peer_key(kind), peer_key(kind), peer_key(kind)};
  const tm start = hours_from_now(-1);
  // A null issuer and issuer key make the certificate self-signed. The start lies an hour back, so
  // a peer whose clock is slightly behind still finds it valid; with a null end the 30 days set
  // it.
  chain.root.reset(PKEY_certify(name_of("Tarnwell root").get(), chain.root_key.key.get(), nullptr, nullptr,
                                kind.digest, &start, nullptr, 30, serial_of("01").get(),
                                extensions_for(true).get(), 1));
  chain.ca.reset(PKEY_certify(name_of("Tarnwell CA").get(), chain.ca_key.key.get(), chain.root.get(),
                              chain.root_key.key.get(), kind.digest, &start, nullptr, 30,
                              serial_of("02").get(), extensions_for(true).get(), 1));
  // The serial is passed with a leading zero octet, while the revocation entry in the engine test
  // names it as ff 10: the match has to rest on the number, not on the octets passed in.
  chain.end.reset(PKEY_certify(name_of("Tarnwell end").get(), chain.end_key.key.get(), chain.ca.get(),
                               chain.ca_key.key.get(), kind.digest, &start, nullptr, 30,
                               serial_of("00ff10").get(), extensions_for(false).get(), 1));
  return chain;
}

// A null revoked gives a CRL without entries. The extensions are freed on return, so the CRL must
// not go on pointing into them.
Owned<CRL> crl_of(const CERT* issuer, const PKEY* key, Nid digest, const Stack<REVOKED>* revoked) {
  const tm this_update = hours_from_now(-1);
  Owned<V3EXTS> extensions{V3EXTS_new()};
  ASN1_INTEGER* number = CRL_NUMBER_new();
  EXPECT_EQ(CRL_NUMBER_set_word(number, 7), 1);
  EXPECT_EQ(V3EXT_CRL_NUMBER_push(extensions.get(), 0, &number), 1);
  AUTHORITY_KEYID* authority = AUTHORITY_KEYID_new();
  EXPECT_EQ(AUTHORITY_KEYID_set(authority, nullptr, AkidFlag::key_id), 1);
  EXPECT_EQ(V3EXT_AUTHORITY_KEYID_push(extensions.get(), 0, &authority), 1);
  return Owned<CRL>{CRL_make(revoked, issuer, key, digest, &this_update, nullptr, 1, 0, 0, extensions.get())};
}

TEST(Issuing, ChainsAndCrlsOfEveryKindVerifyInTheEngine) {
  const ScriptedRandom generator = ample_random();
  for (const PeerKind& kind : peer_kinds) {
    SCOPED_TRACE(kind.name);
    const Chain chain = issued_chain(kind);
    ASSERT_TRUE(chain.root && chain.ca && chain.end);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_EQ(CERT_is_self_signed(chain.root.get()), 1);
    EXPECT_EQ(CERT_verify_by_CERT(chain.ca.get(), chain.root.get()), 1);
    EXPECT_EQ(CERT_verify_by_CERT(chain.end.get(), chain.ca.get()), 1);
    // The field counts from zero: 2 is X.509 v3, the version that certificates with extensions
    // need.
    EXPECT_EQ(chain.end->version, 2);

    // With -crl_check_all openssl wants a CRL from the issuer of each certificate in the path: the
    // root's covers the CA, the CA's covers the end certificate.
    const Owned<CRL> root_crl = crl_of(chain.root.get(), chain.root_key.key.get(), kind.digest, nullptr);
    const Owned<CRL> ca_crl = crl_of(chain.ca.get(), chain.ca_key.key.get(), kind.digest, nullptr);
    const Owned<Stack<REVOKED>> revoked{REVOKED_list_new()};
    ASSERT_EQ(REVOKED_list_add(revoked.get(), "\xff\x10", 2, nullptr, nullptr), 1);
    const Owned<CRL> revoking = crl_of(chain.ca.get(), chain.ca_key.key.get(), kind.digest, revoked.get());
    ASSERT_TRUE(root_crl && ca_crl && revoking);
    EXPECT_EQ(CRL_verify_by_CERT(revoking.get(), chain.ca.get()), 1);

    const ScratchDirectory scratch;
    // openssl skips the signature of a self-signed trusted root unless -check_ss_sig is given. The
    // string stops at -CRLfile so that either CRL file can follow, then the end certificate.
    const std::string options = "-check_ss_sig -crl_check_all -CAfile " +
                                scratch.write("root.pem", pem_of(chain.root.get())) + " -untrusted " +
                                scratch.write("ca.pem", pem_of(chain.ca.get())) + " -CRLfile ";
    const std::string end = " " + scratch.write("end.pem", pem_of(chain.end.get()));
    const std::string good = scratch.write("good.pem", pem_of(root_crl.get()) + pem_of(ca_crl.get()));
    // The root's CRL is in both files and the two differ in the CA's alone, so a verdict of
    // revoked points to the listed serial.
    const std::string bad = scratch.write("bad.pem", pem_of(root_crl.get()) + pem_of(revoking.get()));
    EXPECT_NE(engine_says("verify", options + good + end).find("end.pem: OK"), std::string::npos);
    EXPECT_NE(engine_says("verify", options + bad + end).find("certificate revoked"), std::string::npos);
  }
}

/// The DER of a SubjectPublicKeyInfo, in hexadecimal.
/// The subjectKeyIdentifier that the openssl command computes for the key (RFC 5280, 4.2.1.2, method 1), as
/// the DER of its value.
std::string key_id_by_openssl(const PeerKey& key) {
  const ScratchDirectory scratch;
  // The command makes a throwaway self-signed certificate with the identifier as an extension; the
  // value is then picked out by its OID, 2.5.29.14. It is an OCTET STRING: 04 14 and twenty octets
  // of SHA-1.
  const Bytes der =
      ask_gost_engine("req",
                      "-x509 -new -subj /CN=x -addext subjectKeyIdentifier=hash -outform DER -key " +
                          scratch.write("key.pem", key.pem),
                      {});
  return to_hex(extension_in(std::string{text_of(der)}, ::d2i_X509, ::X509_get_ext_by_OBJ, ::X509_get_ext,
                             ::X509_free, "2.5.29.14"));
}

// An absent extension yields an empty string, so that a comparison with the expected hexadecimal
// fails instead of reading through null. The const_cast is for OpenSSL's getter, which takes a
// non-const pointer but does not change the extension.
std::string extension_value(const CERT* cert, Nid nid) {
  const X509_EXTENSION* extension =
      X509_EXTENSION_get_by_nid(X509_get0_extensions(cert->certificate.get()), nid);
  return extension == nullptr
             ? std::string{}
             : to_hex(bytes_of(*::X509_EXTENSION_get_data(const_cast<X509_EXTENSION*>(extension))));
}

TEST(Issuing, GivesEachSubjectOfOneListItsOwnKeyIdentifier) {
  const ScriptedRandom generator = ample_random();
  const PeerKind& kind = peer_kinds[3];
  const PeerKey root_key = peer_key(kind);
  const Owned<CERT> root{PKEY_certify(name_of("Root").get(), root_key.key.get(), nullptr, nullptr, Nid::undef,
                                      nullptr, nullptr, 30, serial_of("01").get(), extensions_for(true).get(),
                                      1)};
  ASSERT_TRUE(root);
  // One list serves both subjects below. If issuing stored the computed identifier in it, the
  // second certificate would carry that of the first key.
  const Owned<V3EXTS> list = extensions_for(false);
  const std::string root_key_id = extension_value(root.get(), Nid::subject_key_identifier);
  ASSERT_EQ(root_key_id, key_id_by_openssl(root_key));

  std::vector<std::string> identifiers;
  for (int subject = 0; subject < 2; ++subject) {
    const PeerKey key = peer_key(kind);
    // Subject, serial and issuer are the same in both rounds; the key is what changes, so a
    // difference between the identifiers has to come from it.
    const Owned<CERT> cert{PKEY_certify(name_of("End").get(), key.key.get(), root.get(), root_key.key.get(),
                                        Nid::undef, nullptr, nullptr, 30, serial_of("02").get(), list.get(),
                                        1)};
    ASSERT_TRUE(cert);
    identifiers.push_back(extension_value(cert.get(), Nid::subject_key_identifier));
    EXPECT_EQ(identifiers.back(), key_id_by_openssl(key));
    // keyIdentifier [0] IMPLICIT: the root's identifier.
    EXPECT_EQ(extension_value(cert.get(), Nid::authority_key_identifier), "30168014" + root_key_id.substr(4));
  }
  EXPECT_NE(identifiers[0], identifiers[1]);
  // The list is as it was: its identifier is still to be computed.
  const V3EXT* entry = V3EXT_get_v3ext_by_NID(list.get(), Nid::subject_key_identifier);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(::ASN1_STRING_length(static_cast<const ASN1_OCTET_STRING*>(entry->value)), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

// The tag is part of the result, so a test sees whether the time is a UTCTime (17) or a
// GeneralizedTime (18).
std::string time_der(const ASN1_TIME* time) { return to_hex(der_of(::i2d_ASN1_TIME, time)); }

TEST(Issuing, WritesTheTimesVersionsSerialsAndAlgorithmsAsAsked) {
  const ScriptedRandom generator = ample_random();
  const PeerKey gost = peer_key(peer_kinds[1]);
  const PeerKey rsa = peer_key(peer_kinds[5]);
  const Owned<V3EXTS> one{V3EXTS_new()};
  ASN1_BIT_STRING* usage = KEY_USAGE_new();
  ASSERT_EQ(KEY_USAGE_set(usage, 0x01), 1);
  ASSERT_EQ(V3EXT_KEY_USAGE_push(one.get(), 0, &usage), 1);

  const tm start = utc(2024, 3, 1, 12);
  const tm late_end = utc(2060, 1, 1, 12);
  const tm early_end = utc(2023, 1, 1, 12);
  const struct {
    const char* name;
    const PeerKey& key;
    const tm* end;
    const V3EXTS* extensions;
    // Serials lose needless leading zeros and gain one where the top bit is set: 0001 becomes
    // 020101, and 80 becomes 02020080, since 02 01 80 would be negative.
    const char* serial;
    // Without extensions the version stays 0 (v1); a single extension raises it to 2 (v3).
    int version;
    // 170d starts a UTCTime of 13 characters, here 240311120000Z; 180f a GeneralizedTime of 15,
    // here 20600101120000Z. Years from 2050 on do not fit the two-digit form.
    std::string not_after;  // DER
    std::string algorithm;  // DER of the AlgorithmIdentifier
    std::string serial_der;
  } cases[] = {
      // A GOST algorithm without parameters (RFC 9215, 3.1); GeneralizedTime from 2050 on (RFC
      // 5280, 4.1.2.5).
      {"GOST, late end", gost, &late_end, nullptr, "0001", 0, "180f32303630303130313132303030305a",
       "300a06082a85030701010302", "020101"},
      // An end before the start gives way to the days: 2024-03-01 + 10.
      {"GOST, early end", gost, &early_end, one.get(), "80", 2, "170d3234303331313132303030305a",
       "300a06082a85030701010302", "02020080"},
      // RSA and no digest asked for: SHA-1 with RSA, its parameters NULL (RFC 3279, 2.2.1).
      {"RSA", rsa, nullptr, one.get(), "ff", 2, "170d3234303331313132303030305a",
       "300d06092a864886f70d0101050500", "020200ff"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Ten days are passed in each row, but the first row's end, which lies after the start, takes
    // precedence over them; the other rows fall back to 2024-03-11 12:00.
    const Owned<CERT> cert{PKEY_certify(name_of("Times").get(), row.key.key.get(), nullptr, nullptr,
                                        Nid::undef, &start, row.end, 10, serial_of(row.serial).get(),
                                        row.extensions, 1)};
    ASSERT_TRUE(cert);
    const X509* certificate = cert->certificate.get();
    EXPECT_EQ(cert->version, row.version);
    EXPECT_EQ(time_der(X509_get0_notBefore(certificate)), "170d3234303330313132303030305a");
    EXPECT_EQ(time_der(X509_get0_notAfter(certificate)), row.not_after);
    EXPECT_EQ(to_hex(der_of(i2d_X509_ALGOR, certificate->sig_alg)), row.algorithm);
    // RFC 5280 wants the algorithm inside the signed part to be the same as the one beside the
    // signature, so both are compared.
    EXPECT_EQ(to_hex(der_of(i2d_X509_ALGOR, certificate->cert_info->signature)), row.algorithm);
    EXPECT_EQ(to_hex(der_of(::i2d_ASN1_INTEGER, X509_get_serialNumber(certificate))), row.serial_der);
    EXPECT_EQ(CERT_is_self_signed(cert.get()), 1);
    EXPECT_EQ(cert->self_issued, 1);
  }

  // Without a start the certificate starts now.
  tm before{};
  get_gmtm(&before);
  // The start is bracketed by two clock readings, and the end is compared with the certificate's
  // own start plus a day, so the test does not depend on how long issuing takes.
  const Owned<CERT> now{PKEY_certify(name_of("Now").get(), gost.key.get(), nullptr, nullptr, Nid::undef,
                                     nullptr, nullptr, 1, serial_of("01").get(), nullptr, 1)};
  ASSERT_TRUE(now);
  tm after{};
  get_gmtm(&after);
  EXPECT_LE(tm_comp(&before, &now->not_before), 0);
  EXPECT_LE(tm_comp(&now->not_before, &after), 0);
  tm day_later = now->not_before;
  EXPECT_EQ(tm_comp(tm_adjust(&day_later, 1, 0, 0), &now->not_after), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(Issuing, RefusesWhatCannotBeIssued) {
  const ScriptedRandom generator = ample_random();
  const PeerKey key = peer_key(peer_kinds[1]);
  // The other key is of the same kind, so a mismatch below lies in the key itself and not in the
  // algorithm.
  const PeerKey other = peer_key(peer_kinds[1]);
  const Owned<BUFFER> serial = serial_of("01");
  const Owned<CERT> root{PKEY_certify(name_of("Root").get(), key.key.get(), nullptr, nullptr, Nid::undef,
                                      nullptr, nullptr, 30, serial.get(), nullptr, 1)};
  ASSERT_TRUE(root);
  const Owned<X509_NAME> empty{::X509_NAME_new()};
  const Owned<EVP_PKEY> public_only{X509_get_pubkey(root->certificate.get())};
  // Its public half is that of the root certificate, so it matches the issuer, and the missing
  // private half is what stops the issuing.
  const Owned<PKEY> without_private_key{PKEY_split_light(public_only.get())};

  const struct {
    const char* name;
    // Issuing waits inside a function, so that it runs in the loop, after the queue has been
    // emptied, and the errors belong to that case.
    std::function<CERT*()> issue;
    Errors last;
  } cases[] = {
      {"an issuer key of another",
       [&] {
         return PKEY_certify(name_of("End").get(), key.key.get(), root.get(), other.key.get(), Nid::undef,
                             nullptr, nullptr, 1, serial.get(), nullptr, 1);
       },
       {{11, 128, 116}, {66, 149, 11}, {66, 149, 66}}},
      {"no subject",
       [&] {
         return PKEY_certify(nullptr, key.key.get(), nullptr, nullptr, Nid::undef, nullptr, nullptr, 1,
                             serial.get(), nullptr, 1);
       },
       {{66, 149, 109}, {66, 149, 66}}},
      {"an empty subject",
       [&] {
         return PKEY_certify(empty.get(), key.key.get(), nullptr, nullptr, Nid::undef, nullptr, nullptr, 1,
                             serial.get(), nullptr, 1);
       },
       {{66, 149, 109}, {66, 149, 66}}},
      {"an SPKAC without a subject",
       [&] {
         // An SPKAC carries no name, so a null subject has nothing to fall back on here, whereas a
         // PKCS#10 request supplies its own.
         const std::string base64 = spkac_by_engine(peer_kinds[1], other, "x");
         const Owned<SPKAC> spkac{SPKAC_read(base64.data(), std::ssize(base64))};
         return SPKAC_certify(nullptr, spkac.get(), root.get(), key.key.get(), Nid::undef, nullptr, nullptr,
                              1, serial.get(), nullptr, 1);
       },
       {{66, 149, 109}, {66, 149, 66}, {66, 165, 66}}},
      {"an issuer key without its private half",
       [&] {
         return PKEY_certify(name_of("End").get(), other.key.get(), root.get(), without_private_key.get(),
                             Nid::undef, nullptr, nullptr, 1, serial.get(), nullptr, 1);
       },
       {{66, 149, 121}, {66, 149, 66}}},
      {"no request",
       [&] {
         return PKCS10_certify(nullptr, nullptr, root.get(), key.key.get(), Nid::undef, nullptr, nullptr, 1,
                               serial.get(), nullptr, 1);
       },
       {{66, 164, 124}, {66, 164, 66}}},
      {"no serial",
       [&] {
         return PKEY_certify(name_of("End").get(), key.key.get(), nullptr, nullptr, Nid::undef, nullptr,
                             nullptr, 1, nullptr, nullptr, 1);
       },
       {{66, 149, 12}, {66, 149, 66}}},
  };
  for (const auto& [name, issue, last] : cases) {
    SCOPED_TRACE(name);
    take_errors();
    EXPECT_FALSE(Owned<CERT>{issue()});
    const Errors errors = take_errors();
    // Without the length check, stepping back from the end could pass the beginning of a short
    // list. Just the tail is compared: with five errors and three expected, the first two are
    // ignored.
    ASSERT_GE(errors.size(), last.size());
    EXPECT_EQ(Errors(errors.end() - std::ssize(last), errors.end()), last);
  }
}

TEST(Issuing, CertifiesTheRequestsAndSpkacsOfTheEngineWithTheirKeysAsTheyCame) {
  const ScriptedRandom generator = ample_random();
  for (const PeerKind& kind : peer_kinds) {
    SCOPED_TRACE(kind.name);
    const PeerKey root_key = peer_key(kind);
    const PeerKey key = peer_key(kind);
    const Owned<CERT> root{PKEY_certify(name_of("Root").get(), root_key.key.get(), nullptr, nullptr,
                                        kind.digest, nullptr, nullptr, 30, serial_of("01").get(),
                                        extensions_for(true).get(), 1)};
    ASSERT_TRUE(root);

    const ScratchDirectory scratch;
    const Bytes der = ask_gost_engine(
        "req", "-new -subj /CN=Requested/O=Tarnwell -outform DER -key " + scratch.write("key.pem", key.pem),
        {});
    Bytes spoilt = der;
    // The signature is the last field of a request, so flipping the final bit spoils it and leaves
    // the structure readable.
    spoilt.back() ^= 0x01;
    for (const auto& [bytes, status] : {std::pair{der, 1}, std::pair{spoilt, 0}}) {
      const Owned<PKCS10> request{PKCS10_read(bytes.data(), std::ssize(bytes))};
      ASSERT_TRUE(request);
      EXPECT_EQ(request->signature_status, status);
      // Issued all the same: the caller reads the status.
      const Owned<CERT> cert{PKCS10_certify(nullptr, request.get(), root.get(), root_key.key.get(),
                                            kind.digest, nullptr, nullptr, 30, serial_of("0100").get(),
                                            extensions_for(false).get(), 1)};
      ASSERT_TRUE(cert);
      EXPECT_EQ(key_info_of(X509_get_X509_PUBKEY(cert->certificate.get())),
                key_info_of(X509_REQ_get_X509_PUBKEY(request->request.get())));
      EXPECT_EQ(::X509_NAME_cmp(X509_get_subject_name(cert->certificate.get()),
                                X509_REQ_get_subject_name(request->request.get())),
                0);
      EXPECT_EQ(CERT_PKCS10_is_pair(cert.get(), request.get()), 1);
      EXPECT_EQ(CERT_PKCS10_is_pair(root.get(), request.get()), 0);
      EXPECT_EQ(CERT_verify_by_CERT(cert.get(), root.get()), 1);
      // The engine accepts the certificate of a spoilt request too, since the root's signature
      // covers the certificate and says nothing of the request's.
      EXPECT_NE(verified_by_engine(root.get(), cert.get()).find(": OK"), std::string::npos);
    }

    const std::string base64 = spkac_by_engine(kind, key, "Tarnwell");
    const Owned<SPKAC> spkac{SPKAC_read(base64.data(), std::ssize(base64))};
    ASSERT_TRUE(spkac);
    // One whose signature is bad is issued for too.
    const Owned<BUFFER> spkac_der{SPKAC_get(spkac.get(), Format::der)};
    // The signature ends an SPKAC as well. The changed DER is read back through SPKAC_read, which
    // takes it as well as the base64 text above.
    spkac_der->data[spkac_der->length - 1] ^= 0x01;
    const Owned<SPKAC> spoilt_spkac{SPKAC_read(spkac_der->data, spkac_der->length)};
    ASSERT_TRUE(spoilt_spkac);
    EXPECT_EQ(spoilt_spkac->signature_status, 0);
    EXPECT_TRUE(Owned<CERT>{SPKAC_certify(name_of("From a spoilt SPKAC").get(), spoilt_spkac.get(),
                                          root.get(), root_key.key.get(), kind.digest, nullptr, nullptr, 30,
                                          serial_of("0102").get(), nullptr, 1)});
    const Owned<CERT> cert{SPKAC_certify(name_of("From an SPKAC").get(), spkac.get(), root.get(),
                                         root_key.key.get(), kind.digest, nullptr, nullptr, 30,
                                         serial_of("0101").get(), nullptr, 1)};
    ASSERT_TRUE(cert);
    EXPECT_EQ(key_info_of(X509_get_X509_PUBKEY(cert->certificate.get())),
              key_info_of(spkac->structure->spkac->pubkey));
    EXPECT_EQ(SPKAC_verify_by_CERT(spkac.get(), cert.get()), 1);
    EXPECT_EQ(SPKAC_verify_by_CERT(spkac.get(), root.get()), 0);
    EXPECT_NE(verified_by_engine(root.get(), cert.get()).find(": OK"), std::string::npos);
    take_errors();
  }
}

/// The digest option of the openssl command for keys of the kind.
std::string digest_option(const PeerKind& kind) {
  // The name has no leading dash, as it serves twice: after a dash on the command line and bare as
  // default_md in the CRL configuration.
  switch (kind.type) {
    case 271: return "md_gost94";
    case 388: return "md_gost12_256";
    case 389: return "md_gost12_512";
    default: return "sha256";
  }
}

TEST(Issuing, ReadsAndVerifiesTheChainsAndCrlsOfTheEngine) {
  const ScriptedRandom generator = ample_random();
  for (const PeerKind& kind : peer_kinds) {
    SCOPED_TRACE(kind.name);
    const ScratchDirectory scratch;
    const std::string md = digest_option(kind);
    const std::string extensions = scratch.write(
        "ext.cnf", "[ca]\nbasicConstraints = critical, CA:TRUE\nkeyUsage = critical, keyCertSign, cRLSign\n"
                   "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n"
                   "[end]\nkeyUsage = critical, digitalSignature\nauthorityKeyIdentifier = keyid\n");
    std::string keys[3];
    // The index comes from the address of the element: 0 is the root's key, 1 the CA's, 2 the end
    // certificate's.
    for (std::string& key : keys)
      key = scratch.write("key" + std::to_string(&key - keys) + ".pem", peer_key(kind).pem);
    const std::string root = scratch.write(
        "root.pem", text_of(ask_gost_engine("req",
                                            "-x509 -new -days 30 -set_serial 1 -subj /CN=Peer\\ root -" + md +
                                                " -key " + keys[0] + " -extensions ca -config " + extensions +
                                                " -subj /CN=Peer\\ root 2>/dev/null",
                                            {})));
    // Makes a request and pipes it into a second openssl, which needs its own -engine gost. The
    // section also names the file, ca.pem or end.pem, so two calls with one section would
    // overwrite each other.
    const auto issue = [&](const std::string& key, const std::string& issuer, const std::string& issuer_key,
                           const char* subject, const char* serial, const char* section) {
      return scratch.write(
          std::string{section} + ".pem",
          text_of(ask_gost_engine("req",
                                  std::string{"-new -subj /CN="} + subject + " -key " + key +
                                      " | openssl x509 -engine gost -req -days 30 -" + md + " -CA " + issuer +
                                      " -CAkey " + issuer_key + " -set_serial " + serial + " -extfile " +
                                      extensions + " -extensions " + section + " 2>/dev/null",
                                  {})));
    };
    const std::string ca = issue(keys[1], root, keys[0], "Peer\\ CA", "2", "ca");
    const std::string end = issue(keys[2], ca, keys[1], "Peer\\ end", "0x00ff10", "end");
    const auto crl_by = [&](const std::string& key, const std::string& issuer, const std::string& listed) {
      // crl.cnf and index.txt are rewritten at each call, so the CRL has to be produced before the
      // next call, as it is here; an empty database gives a CRL without entries.
      const std::string config = scratch.write(
          "crl.cnf", "[ca]\ndefault_ca = own\n[own]\ndefault_md = " + md +
                         "\ndefault_crl_days = 1\ndatabase = " + scratch.write("index.txt", listed));
      return ask_gost_engine(
          "ca", "-gencrl -batch -config " + config + " -keyfile " + key + " -cert " + issuer + " 2>/dev/null",
          {});
    };
    // Fields of openssl's index are separated by tabs: R for revoked, expiry, time of revocation
    // (2 January 2024), serial, file name and subject.
    const Bytes crl_pem =
        crl_by(keys[1], ca, "R\t300101000000Z\t240102000000Z\tFF10\tunknown\t/CN=Peer end\n");
    const Bytes root_crl_pem = crl_by(keys[0], root, "");

    const auto read = [](const std::string& path) {
      const std::string pem = content_of(path);
      return Owned<CERT>{CERT_read(pem.data(), std::ssize(pem))};
    };
    const Owned<CERT> root_cert = read(root);
    const Owned<CERT> ca_cert = read(ca);
    const Owned<CERT> end_cert = read(end);
    const Owned<CRL> crl{CRL_read(crl_pem.data(), std::ssize(crl_pem))};
    const Owned<CRL> root_crl{CRL_read(root_crl_pem.data(), std::ssize(root_crl_pem))};
    ASSERT_TRUE(root_cert && ca_cert && end_cert && crl && root_crl);
    EXPECT_EQ(take_errors(), Errors{});
    EXPECT_EQ(CERT_is_self_signed(root_cert.get()), 1);
    EXPECT_EQ(CERT_verify_by_CERT(ca_cert.get(), root_cert.get()), 1);
    EXPECT_EQ(CERT_verify_by_CERT(end_cert.get(), ca_cert.get()), 1);
    EXPECT_EQ(CERT_verify_by_CERT(end_cert.get(), root_cert.get()), 0);
    EXPECT_EQ(CRL_verify_by_CERT(crl.get(), ca_cert.get()), 1);
    EXPECT_EQ(CRL_verify_by_CERT(crl.get(), root_cert.get()), 0);
    ASSERT_EQ(crl->revoked_count, 1);
    // Both serials are held without the zero octet that DER puts before ff: 0x00ff10 on the
    // command line, ff10 here.
    EXPECT_EQ(BUFFER_cmp(sk_REVOKED_value(crl->revoked.get(), 0)->serial.get(), end_cert->serial.get()), 0);
    EXPECT_EQ(to_hex(end_cert->serial->bytes()), "ff10");
    // Clears what the two failed checks above may have queued, so that the last check sees errors
    // of the path verification alone.
    take_errors();

    // The whole path, now: the root trusted with its CRL, the CA untrusted with the CRL that revokes the end
    // certificate, and nothing else amiss.
    const Owned<X509_STORE> store{X509_STORE_new()};
    X509_LOOKUP* trusted = X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "trusted", 1);
    X509_LOOKUP* untrusted = X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "untrusted", 0);
    EXPECT_EQ(X509_LOOKUP_add_cert(trusted, root_cert->certificate.get()), 1);
    EXPECT_EQ(X509_LOOKUP_add_crl(trusted, root_crl->crl.get()), 1);
    EXPECT_EQ(X509_LOOKUP_add_cert(untrusted, ca_cert->certificate.get()), 1);
    EXPECT_EQ(X509_LOOKUP_add_crl(untrusted, crl->crl.get()), 1);
    // No flags are set, so the revocation fails the path; it is recorded as a single item, with
    // code 23.
    EXPECT_EQ(CERT_verify(end_cert.get(), store.get(), 0, nullptr), 0);
    ASSERT_NE(end_cert->errors, nullptr);
    ASSERT_EQ(end_cert->errors->items.size(), 1U);
    EXPECT_EQ(end_cert->errors->items[0]->code, 23);
    // Bit 23 of the flags excuses error 23: the path now passes, yet the error stays listed with
    // the end certificate.
    EXPECT_EQ(CERT_verify(end_cert.get(), store.get(), 1 << 23, nullptr), 1);
    const CERT* link = end_cert.get();
    // Follows issuer_certificate from the end certificate to the CA and the root, which must be
    // the last: a null link ends the chain.
    for (const CERT* expected : {end_cert.get(), ca_cert.get(), root_cert.get()}) {
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(X509_compare(link->certificate.get(), expected->certificate.get()), 0);
      EXPECT_EQ(link->validity, 1);
      EXPECT_EQ(link->errors != nullptr, link == end_cert.get());  // The ignored 23 alone.
      link = link->issuer_certificate.get();
    }
    EXPECT_EQ(link, nullptr);
    EXPECT_EQ(take_errors(), Errors{});
  }
}

}  // namespace
}  // namespace tarnwell
