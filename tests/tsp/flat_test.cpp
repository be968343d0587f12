// The TSP interface over the library's objects: certificates, CRLs, keys, PSEs and the generator through
// their contexts, and one token made, signed, sent in a response, read back and verified by TSP calls alone.
// The certificates and CRLs are issued by the openssl command with its gost engine.

// First, and before any other header: a program includes it alone.
#include "tsp/tsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "keystore/key/context.h"
#include "keystore/pse/context.h"
#include "keystore/random/pse_rand.h"
#include "pki/objects/certificate_context.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/openssl_authority.h"
#include "support/peer_keys.h"
#include "support/pse_directory.h"
#include "support/scratch.h"
#include "tsp/support/getters.h"

namespace tarnwell {
namespace {

// Serves both as the name given to openssl and as the text the getters must return in form 1, so
// the order CN, then O, has to survive the round trip.
constexpr const char* tsa_subject = "/CN=Tarnwell TSP Signer/O=Tarnwell";

/// A root, its CRL and an authority's certificate under it, with the authority's key and another.
struct Issued {
  // Issued with an empty issuer name, so it is self-signed; it is the trust anchor of the
  // verifications in the last test.
  Bytes root;
  Bytes crl;  ///< Of the root, with an extension: version 2.
  Bytes tsa;  ///< A critical extendedKeyUsage of id-kp-timeStamping alone (RFC 3161, 2.3), serial 10.
  std::string tsa_key;    ///< PKCS #8, PEM.
  std::string other_key;  ///< Of the same kind.
};

// The issued material is made once for the suite and only read by the tests. The contexts belong
// to each test, which frees them itself at its end.
class TspFlat : public testing::Test {
 protected:
  // Runs once, before the first test. The order matters: the key must be adopted before a
  // certificate names it, and the root must exist before it can issue the certificate and the CRL.
  static void SetUpTestSuite() {
    issued_ = std::make_unique<Issued>();
    // GOST R 34.10-2012, 256 bits: the engine issues, the library signs the tokens.
    PeerKey key = peer_key(peer_kinds[1]);
    // Made from the same kind as the authority's key, so that a failed pairing comes from the
    // key's value and not from a different algorithm.
    const PeerKey other = peer_key(peer_kinds[1]);
    OpensslAuthority openssl;
    // The name given here is the last argument of the authority's issue call below. That is how
    // the certificate comes to hold the public half of a key that the test also has in PEM.
    openssl.adopt_key("tsa_key", key.pem);
    issued_->root =
        openssl.issue("root", "/CN=Tarnwell TSP Root/O=Tarnwell", "",
                      "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
                      "subjectKeyIdentifier = hash\n",
                      "01");
    // The serial is hexadecimal: "10" is the one byte 0x10, or 16, which a later test expects as
    // 02 01 10 in DER.
    issued_->tsa =
        openssl.issue("tsa", tsa_subject, "root",
                      "basicConstraints = critical,CA:false\nkeyUsage = critical,digitalSignature\n"
                      "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n"
                      "extendedKeyUsage = critical,timeStamping\n",
                      "10", "tsa_key");
    issued_->crl = openssl.crl("root", "revocations", "authorityKeyIdentifier = keyid:always\n");
    issued_->tsa_key = key.pem;
    issued_->other_key = other.pem;
  }
  static void TearDownTestSuite() { issued_.reset(); }

  // The default formats are set without a context, so they outlast the test that changed them.
  // They go back to 0 here, even after a failed ASSERT, or the next test's plain getters would
  // answer in another form.
  void TearDown() override {
    TSP_SetDefaultX509NameFormat(0);
    TSP_SetDefaultBigNumFormat(0);
    TSP_SetDefaultDateFormat(0);
    TSP_SetDefaultAlgorithmFormat(0);
  }

  // Valid only between the suite's set-up and its tear-down, since it dereferences the pointer
  // unchecked.
  static const Issued& issued() { return *issued_; }

  /// A context that has read the DER certificate.
  static CERT_CTX* certificate(ByteView der) {
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns one. A failed read therefore still hands the context back, and the
    // caller frees it with TSP_CertFree.
    CERT_CTX* cert = TSP_CertNew();
    EXPECT_EQ(TSP_CertSetBuffer(cert, der.data(), static_cast<int>(der.size())), 1);
    EXPECT_EQ(TSP_CertRead(cert), 1);
    return cert;
  }

  /// A context that has read the key.
  static PKEY_CTX* private_key(const std::string& pem) {
    // Setting the buffer and reading it are separate steps: without the read the context holds no
    // key, a state that the pairing test uses on purpose. The caller frees the context with
    // TSP_PrivateKeyFree.
    PKEY_CTX* key = TSP_PrivateKeyNew();
    EXPECT_EQ(TSP_PrivateKeySetBuffer(key, pem.data(), static_cast<int>(pem.size())), 1);
    EXPECT_EQ(TSP_PrivateKeyRead(key), 1);
    return key;
  }

 private:
  static inline std::unique_ptr<Issued> issued_;
};

TEST_F(TspFlat, VersionsFailWhenNothingWasRead) {
  CERT_CTX* cert = TSP_CertNew();
  CRL_CTX* crl = TSP_CrlNew();
  // A value that neither encoding below can produce, so finding it unchanged after the failed
  // calls shows that they wrote nothing.
  int version = 77;
  EXPECT_EQ(TSP_CertGetVersion(cert, nullptr), 0);
  EXPECT_TRUE(take_errors().empty());  // The context was not asked.
  EXPECT_EQ(TSP_CertGetVersion(cert, &version), 0);
  EXPECT_EQ(TSP_CrlGetVersion(crl, nullptr), 0);
  EXPECT_EQ(TSP_CrlGetVersion(crl, &version), 0);
  EXPECT_EQ(version, 77);
  // Covers the calls since the errors were last taken: unlike a null output, asking an unread
  // certificate or CRL does record an error.
  EXPECT_FALSE(take_errors().empty());

  // From here the same contexts are used again, so a failed query before the read must not spoil
  // them for reading afterwards.
  ASSERT_EQ(TSP_CertSetBuffer(cert, issued().tsa.data(), static_cast<int>(issued().tsa.size())), 1);
  ASSERT_EQ(TSP_CertRead(cert), 1);
  ASSERT_EQ(TSP_CrlSetBuffer(crl, issued().crl.data(), static_cast<int>(issued().crl.size())), 1);
  ASSERT_EQ(TSP_CrlRead(crl), 1);
  // RFC 5280, 4.1.2.1 and 5.1.2.1: v3 is encoded as 2, v2 as 1.
  EXPECT_EQ(TSP_CertGetVersion(cert, &version), 1);
  EXPECT_EQ(version, 2);
  EXPECT_EQ(TSP_CrlGetVersion(crl, &version), 1);
  EXPECT_EQ(version, 1);
  TSP_CertFree(cert);
  TSP_CrlFree(crl);
}

TEST_F(TspFlat, CertificateEncodingsByType) {
  CERT_CTX* cert = certificate(issued().tsa);
  // The expected PEM comes from openssl itself, so the comparison below is byte for byte, line
  // breaks and final newline included.
  const std::string pem = output_of("openssl x509 -inform DER -outform PEM", text(issued().tsa));
  const struct {
    int type;
    Bytes expected;
  } cases[] = {{0, issued().tsa}, {7, issued().tsa}, {-1, issued().tsa}, {1, Bytes{pem.begin(), pem.end()}}};
  // Types 0, 7 and -1 must all give DER: a type that names no other encoding falls back to it and
  // is not an error. Comparing in hex keeps a failure message readable.
  for (const auto& c : cases)
    EXPECT_EQ(to_hex(got(TSP_CertGetEncodedEx, cert, c.type)), to_hex(c.expected)) << c.type;
  EXPECT_EQ(got(TSP_CertGetEncoded, cert), issued().tsa);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with the word; otherwise the result is npos.
  EXPECT_EQ(text(got(TSP_CertGetEncodedEx, cert, 2)).rfind("Certificate:", 0), 0);
  TSP_CertFree(cert);
}

TEST_F(TspFlat, GettersTakeTheDefaultFormOrTheirOwn) {
  CERT_CTX* cert = certificate(issued().tsa);
  CRL_CTX* crl = TSP_CrlNew();
  ASSERT_EQ(TSP_CrlSetBuffer(crl, issued().crl.data(), static_cast<int>(issued().crl.size())), 1);
  ASSERT_EQ(TSP_CrlRead(crl), 1);

  // Times of X.690, 11.8 before 2050 (RFC 5280, 4.1.2.5): UTCTime.
  const std::string not_before = "170d3230303130313030303030305a";   // 200101000000Z
  // 17 is the tag of UTCTime and 0d its length, 13 characters. The rest is ASCII: 34 30 is "40",
  // and a two-digit year below 50 belongs to 20xx, hence 2040.
  const std::string not_after = "170d3430303130313030303030305a";    // 400101000000Z
  const std::string this_update = "170d3234303130313030303030305a";  // 240101000000Z
  const std::string next_update = "170d3334303130313030303030305a";  // 340101000000Z
  // The default is still 0 at this point, so the DER result can only come from the form passed in
  // the call.
  EXPECT_EQ(to_hex(got(TSP_CertGetNotBeforeEx, cert, 2)), not_before);
  EXPECT_EQ(to_hex(got(TSP_CertGetNotAfterEx, cert, 2)), not_after);
  EXPECT_EQ(to_hex(got(TSP_CrlGetThisUpdateEx, crl, 2)), this_update);
  EXPECT_EQ(to_hex(got(TSP_CrlGetNextUpdateEx, crl, 2)), next_update);
  // With the default at 2, the getters that take no form must return the same bytes as the
  // explicit calls above.
  TSP_SetDefaultDateFormat(2);
  EXPECT_EQ(to_hex(got(TSP_CertGetNotBefore, cert)), not_before);
  EXPECT_EQ(to_hex(got(TSP_CertGetNotAfter, cert)), not_after);
  EXPECT_EQ(to_hex(got(TSP_CrlGetThisUpdate, crl)), this_update);
  EXPECT_EQ(to_hex(got(TSP_CrlGetNextUpdate, crl)), next_update);

  // id-tc26-gost3410-12-256 and id-tc26-signwithdigest-gost3410-12-256 (RFC 9215).
  EXPECT_EQ(text(got(TSP_CertGetPublicKeyAlgorithm, cert)), "1.2.643.7.1.1.1.1");
  EXPECT_EQ(text(got(TSP_CertGetSignatureAlgorithm, cert)), "1.2.643.7.1.1.3.2");
  EXPECT_EQ(text(got(TSP_CrlGetSignatureAlgorithm, crl)), "1.2.643.7.1.1.3.2");
  // Passing 0 explicitly must agree with the plain getter, whose default is 0 here: both give the
  // dotted identifier.
  EXPECT_EQ(text(got(TSP_CertGetSignatureAlgorithmEx, cert, 0)), "1.2.643.7.1.1.3.2");

  // Form 0 gives the bare value, the single byte 0x10. Form 2 adds the INTEGER tag and the length
  // in front: 02 01 10.
  EXPECT_EQ(to_hex(got(TSP_CertGetSerialNumber, cert)), "10");
  EXPECT_EQ(to_hex(got(TSP_CertGetSerialNumberEx, cert, 2)), "020110");

  // The names in the one-line form of X509_NAME_oneline and in DER (X.690, 8.9), which the certificate holds.
  EXPECT_EQ(text(got(TSP_CertGetIssuerEx, cert, 1)), "/CN=Tarnwell TSP Root/O=Tarnwell");
  EXPECT_EQ(text(got(TSP_CertGetSubjectEx, cert, 1)), tsa_subject);
  EXPECT_EQ(text(got(TSP_CrlGetIssuerEx, crl, 1)), "/CN=Tarnwell TSP Root/O=Tarnwell");
  const Bytes issuer = got(TSP_CertGetIssuerEx, cert, 2);
  // An empty result has to stop the test here: front() on an empty vector is undefined, and
  // std::search finds an empty sequence at once, so the check below would pass with nothing to
  // look for.
  ASSERT_FALSE(issuer.empty());
  // 0x30 is the tag of a SEQUENCE, the outer type of a DER name.
  EXPECT_EQ(issuer.front(), 0x30);
  // The whole name must occur as one unbroken run in the certificate, which ties the getter's
  // output to the encoding that was read.
  EXPECT_NE(std::search(issued().tsa.begin(), issued().tsa.end(), issuer.begin(), issuer.end()),
            issued().tsa.end());
  // The root issued both objects, so its name must come out of the CRL with the same bytes as out
  // of the certificate.
  EXPECT_EQ(got(TSP_CrlGetIssuerEx, crl, 2), issuer);
  TSP_SetDefaultX509NameFormat(2);
  EXPECT_EQ(got(TSP_CertGetIssuer, cert), issuer);
  EXPECT_EQ(got(TSP_CrlGetIssuer, crl), issuer);
  TSP_SetDefaultX509NameFormat(1);
  EXPECT_EQ(text(got(TSP_CertGetSubject, cert)), tsa_subject);

  // A default out of range reaches the context's getter as -1, and so does an Ex form.
  TSP_SetDefaultBigNumFormat(7);
  TSP_SetDefaultX509NameFormat(3);
  TSP_SetDefaultDateFormat(-5);
  TSP_SetDefaultAlgorithmFormat(9);
  // Pairs each plain getter with the context function that takes the form as an extra last
  // argument. Equal errors from the two show which form the plain getter handed on.
  const struct {
    const char* name;
    int (*flat)(CERT_CTX*, void*, int*);
    int (*context)(CERT_CTX*, void*, int*, int);
  } plain[] = {{"serial", TSP_CertGetSerialNumber, CERT_CTX_get_serial_number_ex},
               {"subject", TSP_CertGetSubject, CERT_CTX_get_subject_ex},
               {"issuer", TSP_CertGetIssuer, CERT_CTX_get_issuer_ex},
               {"notBefore", TSP_CertGetNotBefore, CERT_CTX_get_not_before_ex},
               {"notAfter", TSP_CertGetNotAfter, CERT_CTX_get_not_after_ex},
               {"key algorithm", TSP_CertGetPublicKeyAlgorithm, CERT_CTX_get_pubkey_algorithm_ex},
               {"signature algorithm", TSP_CertGetSignatureAlgorithm, CERT_CTX_get_signature_algorithm_ex}};
  for (const auto& getter : plain) {
    uint8_t out[512];
    // The length goes in as the room available and may be changed by the call, so it is set again
    // before the second getter.
    int length = sizeof out;
    EXPECT_EQ(getter.flat(cert, out, &length), 0) << getter.name;
    // Taken before the context's getter runs, so that the two lists of errors stay apart and can
    // be compared.
    const Errors through_default = take_errors();
    length = sizeof out;
    EXPECT_EQ(getter.context(cert, out, &length, -1), 0) << getter.name;
    EXPECT_EQ(through_default, take_errors()) << getter.name;
    // Two empty lists would also be equal, so the comparison above proves something only if errors
    // were recorded.
    EXPECT_FALSE(through_default.empty()) << getter.name;
  }
  EXPECT_TRUE(copied_out(TSP_CrlGetIssuer, crl).empty());
  EXPECT_TRUE(copied_out(TSP_CrlGetThisUpdate, crl).empty());
  EXPECT_TRUE(copied_out(TSP_CrlGetSignatureAlgorithm, crl).empty());
  // A form out of range fails in the explicit call as well, here 4 for a serial number.
  EXPECT_TRUE(copied_out(TSP_CertGetSerialNumberEx, cert, 4).empty());
  take_errors();
  TSP_CertFree(cert);
  TSP_CrlFree(crl);
}

TEST_F(TspFlat, PrivateKeyPairSetsLastErrorsOneAndNineteen) {
  CERT_CTX* cert = certificate(issued().tsa);
  CERT_CTX* unread = TSP_CertNew();
  PKEY_CTX* key = private_key(issued().tsa_key);
  PKEY_CTX* other = private_key(issued().other_key);
  PKEY_CTX* empty = TSP_PrivateKeyNew();
  // Separates the two ways to fail: 19 when both sides are present but do not belong together, and
  // 1 when a side is null or was not read.
  const struct {
    const char* name;
    CERT_CTX* cert;
    PKEY_CTX* key;
    int result;
    int last_error;
  } cases[] = {{"the pair", cert, key, 1, 0},
               {"another key", cert, other, 0, 19},
               {"no certificate read", unread, key, 0, 1},
               {"no key read", cert, empty, 0, 1},
               {"no certificate context", nullptr, key, 0, 1},
               {"no key context", cert, nullptr, 0, 1}};
  for (const auto& c : cases) {
    // The last error outlives a call, so each row starts from a cleared one. Without this the 19
    // of the second row would still be stored when the third row runs.
    TSP_ClearError();
    EXPECT_EQ(TSP_CertPrivateKeyPair(c.cert, c.key), c.result) << c.name;
    EXPECT_EQ(last_error(), c.last_error) << c.name;
    // A failed pairing reports through the last error alone and adds nothing to the error list.
    EXPECT_TRUE(take_errors().empty()) << c.name;
  }
  // 19 does not replace a last error stored before.
  TSP_SetLastError(24);
  // The pairing fails just as in the second row above, yet the 24 stored beforehand stays.
  EXPECT_EQ(TSP_CertPrivateKeyPair(cert, other), 0);
  EXPECT_EQ(last_error(), 24);
  TSP_CertFree(cert);
  TSP_CertFree(unread);
  TSP_PrivateKeyFree(key);
  TSP_PrivateKeyFree(other);
  TSP_PrivateKeyFree(empty);
}

TEST_F(TspFlat, RandInitNeedsAGeneratorOrAPseToRead) {
  const ScratchDirectory scratch;
  make_pse_at(scratch / "pse");
  PSE31_rand_close();  // The next read is the first of the process.
  ASSERT_EQ(TSP_RandInited(), 0);
  // With no generator running and no PSE to read, there is nothing to start one from.
  EXPECT_EQ(TSP_RandInit(nullptr), 0);
  EXPECT_EQ(TSP_RandType(), 0);
  take_errors();

  PSE_CTX* pse = TSP_PseNew();
  ASSERT_EQ(TSP_PseSetPath(pse, (scratch / "pse").c_str()), 1);
  ASSERT_EQ(TSP_PseRead(pse), 1);
  // The same call failed above. What has changed is that a PSE was read in between, and that read
  // alone has left a generator running.
  EXPECT_EQ(TSP_RandInit(nullptr), 1);
  // Initialising again while a generator runs is accepted too.
  EXPECT_EQ(TSP_RandInit(pse), 1);
  EXPECT_EQ(TSP_RandInited(), 6);  // The gamma generator, from the PSE's random state.
  EXPECT_EQ(TSP_RandType(), 6);

  // A key context takes the PSE that the context opened, and lets it go again.
  PKEY_CTX* key = TSP_PrivateKeyNew();
  EXPECT_EQ(TSP_PrivateKeySetPse(key, pse), 1);
  // Attaching a PSE does not by itself load a private key into the context.
  EXPECT_EQ(PKEY_CTX_get_pkey(key), nullptr);
  // Checked first, because the equality below would also hold between two null pointers.
  EXPECT_NE(key->pse.get(), nullptr);
  EXPECT_EQ(key->pse.get(), PSE_CTX_get_pse(pse));
  // Null detaches the PSE and counts as success.
  EXPECT_EQ(TSP_PrivateKeySetPse(key, nullptr), 1);
  EXPECT_EQ(key->pse.get(), nullptr);
  TSP_PrivateKeyFree(key);
  TSP_PseFree(pse);
  // The generator belongs to the process and not to a context, so freeing the PSE context is not
  // relied on to end it; a later test must be able to start without one.
  PSE31_rand_close();
}

// Every family in one exchange, so that a forwarder whose arguments or result do not line up shows.
TEST_F(TspFlat, ATokenMadeSignedSentReadAndVerifiedByTspCallsAlone) {
  const ScratchDirectory scratch;
  make_pse_at(scratch / "pse");
  // A generator left open by an earlier test would let the initialisation below succeed without
  // this PSE.
  PSE31_rand_close();
  PSE_CTX* pse = TSP_PseNew();
  ASSERT_EQ(TSP_PseSetPath(pse, (scratch / "pse").c_str()), 1);
  // Only the path has been set: unlike the test before, there is no explicit read, so this call
  // has to open the PSE itself.
  ASSERT_EQ(TSP_RandInit(pse), 1);  // For the nonce and the signature.

  // The client's request: the GOST R 34.11-2012 imprint of the data, a nonce and a policy.
  MESSAGE_IMPRINT* imprint = TSP_MessageImprintNew();
  ASSERT_EQ(TSP_MessageImprintInit(imprint, "1.2.643.7.1.1.2.2"), 1);
  // The length is that of the text without its terminator: 4 letters, a hyphen and 7 letters make
  // 12.
  ASSERT_EQ(TSP_MessageImprintUpdate(imprint, "time-stamped", 12), 1);
  ASSERT_EQ(TSP_MessageImprintFinal(imprint), 1);
  const Bytes imprint_der = got(TSP_MessageImprintEncode, imprint);
  TIME_STAMP_REQ* request = TSP_TimeStampReqNew();
  ASSERT_EQ(
      TSP_TimeStampReqSetMessageImprint(request, imprint_der.data(), static_cast<int>(imprint_der.size())),
      1);
  // A length of -1 stands for a text that ends at its terminator; the authority's side reads the
  // same policy back below.
  ASSERT_EQ(TSP_TimeStampReqSetPolicy(request, "1.2.643.100.113.1", -1), 1);
  ASSERT_EQ(TSP_TimeStampReqUseNonce(request, 64), 1);
  ASSERT_EQ(TSP_TimeStampReqSetCertReq(request, 1), 1);
  const Bytes request_der = got(TSP_TimeStampReqEncode, request);

  // The authority's side: the request read back, a token that answers it, signed into a response.
  TIME_STAMP_REQ* received = TSP_TimeStampReqDecode(request_der.data(), static_cast<int>(request_der.size()));
  ASSERT_NE(received, nullptr);
  // Kept as raw bytes and copied into the token unchanged, since the token is later verified
  // against the request that carries this nonce.
  const Bytes nonce = got(TSP_TimeStampReqGetNonce, received);
  const Bytes policy = got(TSP_TimeStampReqGetPolicy, received);
  EXPECT_EQ(text(policy), "1.2.643.100.113.1");
  const Bytes received_imprint = got(TSP_TimeStampReqGetMessageImprint, received);
  EXPECT_EQ(received_imprint, imprint_der);
  int flag = 0;
  EXPECT_EQ(TSP_TimeStampReqGetCertReq(received, &flag), 1);
  EXPECT_NE(flag, 0);

  CERT_CTX* signer = certificate(issued().tsa);
  PKEY_CTX* key = private_key(issued().tsa_key);
  // Confirms before signing that certificate and key belong together, so that a later verification
  // failure cannot come from a wrong pair.
  ASSERT_EQ(TSP_CertPrivateKeyPair(signer, key), 1);
  TIME_STAMP_TOKEN* token = TSP_TimeStampTokenNew();
  // The policy getter returns no terminator, so its bytes become a string first and the setter is
  // given an explicit length.
  const std::string policy_text = text(policy);
  const Bytes serial = from_hex("5ac3960f");
  ASSERT_EQ(TSP_TimeStampTokenSetPolicy(token, policy_text.c_str(), static_cast<int>(policy_text.size())), 1);
  ASSERT_EQ(TSP_TimeStampTokenSetMessageImprint(token, received_imprint.data(),
                                                static_cast<int>(received_imprint.size())),
            1);
  ASSERT_EQ(TSP_TimeStampTokenSetSerialNumber(token, serial.data(), static_cast<int>(serial.size())), 1);
  // The fraction is written without trailing zeros, as DER requires. The time lies within the
  // certificate's 2020 to 2040 and the CRL's 2024 to 2034.
  ASSERT_EQ(TSP_TimeStampTokenSetGenTime(token, "20261229120000.25Z"), 1);
  // Seconds, milliseconds and microseconds: 1, 500 and 0 mean an accuracy of 1.5 seconds.
  ASSERT_EQ(TSP_TimeStampTokenSetAccuracy(token, 1, 500, 0), 1);
  ASSERT_EQ(TSP_TimeStampTokenSetOrdering(token, 1), 1);
  ASSERT_EQ(TSP_TimeStampTokenSetNonce(token, nonce.data(), static_cast<int>(nonce.size())), 1);
  // No name is passed here: it is taken from the signer, which the token learns of only when it is
  // signed.
  ASSERT_EQ(TSP_TimeStampTokenIncludeTsa(token, 1), 1);
  ASSERT_EQ(TSP_TimeStampTokenAddCert(token, signer), 1);
  // Comes after all the setters, because the signature covers the values they have stored.
  ASSERT_EQ(TSP_TimeStampTokenSign(token, signer, key), 1);
  int token_length = 0;
  // The first call, with a null buffer, only reports the length. The second fills a buffer of that
  // size and takes the same variable as the room available.
  ASSERT_EQ(TSP_TimeStampTokenEncode(token, nullptr, &token_length), 1);
  Bytes token_ber(token_length);
  ASSERT_EQ(TSP_TimeStampTokenEncode(token, token_ber.data(), &token_length), 1);
  TIME_STAMP_RESP* response = TSP_TimeStampRespNew();
  ASSERT_EQ(TSP_TimeStampRespSetStatus(response, TSP_STATUS_GRANTED), 1);
  ASSERT_EQ(TSP_TimeStampRespAddStatusString(response, "granted", -1), 1);
  ASSERT_EQ(TSP_TimeStampRespSetToken(response, token_ber.data(), token_length), 1);
  const Bytes response_der = got(TSP_TimeStampRespEncode, response);

  // The client reads the answer.
  TIME_STAMP_RESP* answer =
      TSP_TimeStampRespDecode(response_der.data(), static_cast<int>(response_der.size()));
  ASSERT_NE(answer, nullptr);
  int status = -1;
  EXPECT_EQ(TSP_TimeStampRespGetStatus(answer, &status), 1);
  EXPECT_EQ(status, TSP_STATUS_GRANTED);
  // Every status string comes with its own terminator, so one string of 7 letters gives 8 bytes.
  // The zero is appended separately because a literal would be cut off at it.
  EXPECT_EQ(text(got(TSP_TimeStampRespGetStatusStrings, answer)), std::string("granted") + '\0');
  // Starts at -1 so that the 0 below shows a value was written: a granted response has no failure
  // bits, and asking for them still succeeds.
  int bits = -1;
  EXPECT_EQ(TSP_TimeStampRespGetFailInfo(answer, &bits), 1);
  EXPECT_EQ(bits, 0);
  // From here the checks use the token taken out of the decoded response, not the one that was
  // built, so they cover what survived the transfer.
  const Bytes answered_token = got(TSP_TimeStampRespGetToken, answer);
  TIME_STAMP_TOKEN* stamp =
      TSP_TimeStampTokenDecode(answered_token.data(), static_cast<int>(answered_token.size()));
  ASSERT_NE(stamp, nullptr);

  int version = 0;
  EXPECT_EQ(TSP_TimeStampTokenGetVersion(stamp, &version), 1);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(text(got(TSP_TimeStampTokenGetPolicy, stamp)), "1.2.643.100.113.1");
  EXPECT_EQ(got(TSP_TimeStampTokenGetMessageImprint, stamp), imprint_der);
  EXPECT_EQ(to_hex(got(TSP_TimeStampTokenGetSerialNumber, stamp)), "5ac3960f");
  EXPECT_EQ(got(TSP_TimeStampTokenGetNonce, stamp), nonce);
  int seconds = 0;
  int millis = 0;
  // Starts at -1, since the expected value is 0 and would otherwise be indistinguishable from an
  // untouched variable.
  int micros = -1;
  EXPECT_EQ(TSP_TimeStampTokenGetAccuracy(stamp, &seconds, &millis, &micros), 1);
  EXPECT_EQ(std::vector({seconds, millis, micros}), std::vector({1, 500, 0}));
  EXPECT_EQ(TSP_TimeStampTokenGetOrdering(stamp, &flag), 1);
  EXPECT_NE(flag, 0);
  // GeneralizedTime of X.690, 11.7, as the token carries it.
  const std::string gen_time = "181232303236313232393132303030302e32355a";
  TSP_SetDefaultDateFormat(2);
  // 18 is the tag of GeneralizedTime and 12 the length in hexadecimal, 18 characters: 14 digits of
  // date and time, ".25" and "Z".
  EXPECT_EQ(to_hex(got(TSP_TimeStampTokenGetGenTime, stamp)), gen_time);
  int length = 0;
  ASSERT_EQ(TSP_TimeStampTokenGetGenTimeEx(stamp, nullptr, &length, 2), 1);
  Bytes time_der(length);
  ASSERT_EQ(TSP_TimeStampTokenGetGenTimeEx(stamp, time_der.data(), &length, 2), 1);
  EXPECT_EQ(to_hex(time_der), gen_time);
  // The authority is named by the signer's subject, in the form the certificate's getter gives.
  TSP_SetDefaultX509NameFormat(2);
  // Both getters follow the default form 2 here, so two DER names are compared.
  EXPECT_EQ(got(TSP_TimeStampTokenGetTsa, stamp), got(TSP_CertGetSubject, signer));
  length = 0;
  ASSERT_EQ(TSP_TimeStampTokenGetTsaEx(stamp, nullptr, &length, 1), 1);
  // Sized exactly to the reported length; the comparison below would fail if that length counted a
  // terminator.
  std::string tsa(length, '\0');
  ASSERT_EQ(TSP_TimeStampTokenGetTsaEx(stamp, tsa.data(), &length, 1), 1);
  EXPECT_EQ(tsa, text(got(TSP_CertGetSubjectEx, signer, 1)));

  // Verified against the root and its CRL, and against the request.
  CERT_CTX* root = certificate(issued().root);
  CRL_CTX* crl = TSP_CrlNew();
  ASSERT_EQ(TSP_CrlSetBuffer(crl, issued().crl.data(), static_cast<int>(issued().crl.size())), 1);
  ASSERT_EQ(TSP_CrlRead(crl), 1);
  VERIFY_CTX* context = TSP_VerifyCtxNew();
  ASSERT_EQ(TSP_VerifyCtxAddTrustedCa(context, root), 1);
  ASSERT_EQ(TSP_VerifyCtxAddCrl(context, crl), 1);
  ASSERT_EQ(TSP_VerifyCtxSetFlags(context, TSP_VERIFY_IGNORE_MISSING_CRL), 1);
  // The flag is set only to be read back, its value being 8. It is cleared again below, so the
  // verifications run without that allowance and depend on the CRL added above.
  EXPECT_EQ(TSP_VerifyCtxGetFlags(context), 8);
  ASSERT_EQ(TSP_VerifyCtxSetFlags(context, 0), 1);
  TOKEN_VERIFY_RESULTS* results = TSP_TimeStampTokenVerify(stamp, request, context);
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(TSP_TokenVerifyResultsValid(results), 1);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(results), TSP_VERIFY_OK);
  // The caller owns this certificate context and frees it apart from the results, as the end of
  // the test does.
  CERT_CTX* signing = TSP_TokenVerifyResultsGetSigningCert(results);
  ASSERT_NE(signing, nullptr);
  EXPECT_EQ(got(TSP_CertGetEncoded, signing), issued().tsa);
  EXPECT_TRUE(take_errors().empty());

  // Signing ships no certificate but those added: without one the context must know the signer.
  TIME_STAMP_TOKEN* bare = TSP_TimeStampTokenNew();
  ASSERT_EQ(TSP_TimeStampTokenSetPolicy(bare, policy_text.c_str(), -1), 1);
  ASSERT_EQ(
      TSP_TimeStampTokenSetMessageImprint(bare, imprint_der.data(), static_cast<int>(imprint_der.size())), 1);
  ASSERT_EQ(TSP_TimeStampTokenSetSerialNumber(bare, serial.data(), static_cast<int>(serial.size())), 1);
  ASSERT_EQ(TSP_TimeStampTokenSign(bare, signer, key), 1);
  // Without a request only the token itself is judged. The results object still comes back when
  // verification fails, so the verdict has to be read from it and not from a null pointer.
  TOKEN_VERIFY_RESULTS* unknown_signer = TSP_TimeStampTokenVerify(bare, nullptr, context);
  ASSERT_NE(unknown_signer, nullptr);
  EXPECT_EQ(TSP_TokenVerifyResultsValid(unknown_signer), 0);
  take_errors();
  // Token and context stay the same as in the failed attempt; only the certificates added here
  // make the difference.
  ASSERT_EQ(TSP_VerifyCtxAddCert(context, signer), 1);
  // The root is already trusted in this context; adding it as an intermediate as well must not
  // disturb the chain.
  ASSERT_EQ(TSP_VerifyCtxAddIntermediateCa(context, root), 1);
  TOKEN_VERIFY_RESULTS* known_signer = TSP_TimeStampTokenVerify(bare, nullptr, context);
  ASSERT_NE(known_signer, nullptr);
  EXPECT_EQ(TSP_TokenVerifyResultsValid(known_signer), 1);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(known_signer), TSP_VERIFY_OK);
  TSP_TokenVerifyResultsFree(known_signer);
  TSP_TokenVerifyResultsFree(unknown_signer);
  TSP_TimeStampTokenFree(bare);

  // Another request's imprint does not match (RFC 3161, 2.4.2).
  MESSAGE_IMPRINT* other = TSP_MessageImprintNew();
  // 32 bytes, the length of a 256-bit digest, as the algorithm named below requires.
  const Bytes hash(32, 0x11);
  ASSERT_EQ(TSP_MessageImprintSet(other, "1.2.643.7.1.1.2.2", hash.data(), 32), 1);
  const Bytes other_der = got(TSP_MessageImprintEncode, other);
  MESSAGE_IMPRINT* decoded =
      TSP_MessageImprintDecode(imprint_der.data(), static_cast<int>(imprint_der.size()));
  // Equal imprints compare as 0 and different ones as -1, so the result must not be read as a
  // truth value.
  EXPECT_EQ(TSP_MessageImprintCompare(decoded, imprint), 0);
  EXPECT_EQ(TSP_MessageImprintCompare(decoded, other), -1);
  // This getter counts the terminator, 17 characters and a zero byte, whereas the policy getters
  // above return the text alone.
  EXPECT_EQ(text(got(TSP_MessageImprintGetHashAlgorithm, decoded)), std::string("1.2.643.7.1.1.2.2") + '\0');
  EXPECT_EQ(got(TSP_MessageImprintGetHashedMessage, other), hash);
  TIME_STAMP_REQ* mismatched = TSP_TimeStampReqNew();
  ASSERT_EQ(
      TSP_TimeStampReqSetMessageImprint(mismatched, other_der.data(), static_cast<int>(other_der.size())), 1);
  const Bytes number = from_hex("0102");
  ASSERT_EQ(TSP_TimeStampReqSetNonce(mismatched, number.data(), 2), 1);
  // The same token passed against its own request and this context, so the refusal can come only
  // from the new request. Its nonce was set independently as well, yet the imprint is the error
  // reported.
  TOKEN_VERIFY_RESULTS* refused = TSP_TimeStampTokenVerify(stamp, mismatched, context);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(TSP_TokenVerifyResultsValid(refused), 0);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(refused), TSP_VERIFY_MISMATCHED_MESSAGE_IMPRINT);
  EXPECT_STREQ(TSP_verify_error_string(15), "mismatched message imprint");
  take_errors();

  // The results go before the context, and the context before the CRL and the root that were added
  // to it.
  TSP_TokenVerifyResultsFree(refused);
  TSP_TokenVerifyResultsFree(results);
  TSP_TimeStampReqFree(mismatched);
  TSP_MessageImprintFree(decoded);
  TSP_MessageImprintFree(other);
  TSP_CertFree(signing);
  TSP_VerifyCtxFree(context);
  TSP_CrlFree(crl);
  TSP_CertFree(root);
  TSP_TimeStampTokenFree(stamp);
  TSP_TimeStampRespFree(answer);
  TSP_TimeStampRespFree(response);
  TSP_TimeStampTokenFree(token);
  TSP_PrivateKeyFree(key);
  TSP_CertFree(signer);
  TSP_TimeStampReqFree(received);
  TSP_TimeStampReqFree(request);
  TSP_MessageImprintFree(imprint);
  TSP_PseFree(pse);
  PSE31_rand_close();
}

}  // namespace
}  // namespace tarnwell
