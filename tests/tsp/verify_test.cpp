// Verification of time-stamp tokens (RFC 3161, 2.4.2) that our signing makes under certificates that the
// openssl command issues from a root of its own: the token's checks, the signer's extendedKeyUsage (RFC 3161,
// 2.3), its path and CRLs (RFC 5280, 6), and the public code that names the first problem found.
#include "tsp/verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "pki/objects/certificate_context.h"
#include "pki/verify/error.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/openssl_authority.h"
#include "support/peer_keys.h"
#include "tsp/signing.h"
#include "tsp/support/getters.h"
#include "tsp/tsp.h"

namespace tarnwell {
namespace {

// RFC 3161, 2.4.1: MessageImprint { AlgorithmIdentifier { id-tc26-gost3411-12-256 (RFC 9215), NULL },
// OCTET STRING of 32 bytes }, here 32 times `fill`.
Bytes imprint_der(uint8_t fill) {
  Bytes der = from_hex("3030300c06082a8503070101020205000420");
  der.insert(der.end(), 32, fill);
  return der;
}

constexpr const char* policy = "1.2.643.100.113.1";
// The nonce as content octets of its INTEGER, and as the unsigned number that a request is given.
constexpr const char* nonce_octets = "009abcdef012345678";
constexpr const char* nonce_number = "9abcdef012345678";
// The serialNumber INTEGER of every token, whole, so that it can be found in the encoding.
constexpr const char* serial_der = "02045ac3960f";

const std::string authority_extensions =
    "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
    "subjectKeyIdentifier = hash\n";
const std::string tsa_extensions =
    "basicConstraints = critical,CA:false\nkeyUsage = critical,digitalSignature\n"
    "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid:always\n";

/// A root, its CRL, and authority certificates of one key that differ in their extendedKeyUsage.
struct Authorities {
  Bytes root;
  Bytes crl;  ///< Lists `revoked`.
  Bytes tsa;  ///< A critical extendedKeyUsage of id-kp-timeStamping alone.
  Bytes no_usage;
  Bytes usage_not_critical;
  Bytes two_purposes;
  Bytes other_purpose;
  Bytes revoked;  ///< As `tsa`, and revoked.
  Owned<PKEY> key;
};

Owned<CERT> cert_of(ByteView der) { return Owned<CERT>{CERT_read(der.data(), std::ssize(der))}; }

Owned<CRL> crl_of(ByteView der) { return Owned<CRL>{CRL_read(der.data(), std::ssize(der))}; }

Owned<TIME_STAMP_TOKEN> decoded(ByteView encoding) {
  return Owned<TIME_STAMP_TOKEN>{TIME_STAMP_TOKEN_decode(encoding.data(), std::ssize(encoding))};
}

/// A token of `policy`, the imprint of 0x11 and the nonce unless `with_nonce` is false, signed with the key
/// and `cert`, which the message ships.
Owned<TIME_STAMP_TOKEN> signed_token(ByteView cert_der, const PKEY* key, bool with_nonce = true,
                                     const std::function<void(TIME_STAMP_TOKEN&)>& prepare = {}) {
  Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
  const Bytes imprint = imprint_der(0x11);
  const Bytes serial_integer = from_hex(serial_der);
  const Bytes serial(serial_integer.begin() + 2, serial_integer.end());
  const Bytes nonce = from_hex(nonce_octets);
  EXPECT_EQ(TIME_STAMP_TOKEN_set_policy(token.get(), policy, -1), 1);
  EXPECT_EQ(TIME_STAMP_TOKEN_set_message_imprint(token.get(), imprint.data(), std::ssize(imprint)), 1);
  EXPECT_EQ(TIME_STAMP_TOKEN_set_serial_number(token.get(), serial.data(), std::ssize(serial)), 1);
  if (with_nonce) {
    EXPECT_EQ(TIME_STAMP_TOKEN_set_nonce(token.get(), nonce.data(), std::ssize(nonce)), 1);
  }
  if (prepare) prepare(*token);
  const Owned<CERT> cert = cert_of(cert_der);
  EXPECT_TRUE(cert);
  const ScriptedRandom generator = ample_random();  // For the signature.
  EXPECT_EQ(TIME_STAMP_TOKEN_sign(token.get(), cert.get(), key, CmsFlag::signer_certificate), 1);
  return token;
}

/// A request for the imprint of `fill`, with the nonce `nonce` (hexadecimal, unsigned) and the policy
/// `request_policy` when they are not empty.
Owned<TIME_STAMP_REQ> request_of(uint8_t fill, const std::string& nonce, const std::string& request_policy) {
  Owned<TIME_STAMP_REQ> request{TIME_STAMP_REQ_new()};
  const Bytes imprint = imprint_der(fill);
  EXPECT_EQ(TIME_STAMP_REQ_set_message_imprint(request.get(), imprint.data(), std::ssize(imprint)), 1);
  if (!nonce.empty()) {
    const Bytes number = from_hex(nonce);
    EXPECT_EQ(TIME_STAMP_REQ_set_nonce(request.get(), number.data(), std::ssize(number)), 1);
  }
  if (!request_policy.empty()) {
    EXPECT_EQ(TIME_STAMP_REQ_set_policy(request.get(), request_policy.c_str(), -1), 1);
  }
  return request;
}

enum class Trust { root_and_crl, root_alone, nothing };

class TokenVerification : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    authorities_ = std::make_unique<Authorities>();
    Authorities& made = *authorities_;
    // GOST R 34.10-2012 (256 bits): the engine signs the certificates, our signing the tokens.
    PeerKey key = peer_key(peer_kinds[1]);
    OpensslAuthority openssl;
    openssl.adopt_key("tsa_key", key.pem);
    made.root = openssl.issue("root", "/CN=Tarnwell TSA Root/O=Tarnwell", "", authority_extensions, "01");
    const auto tsa = [&](const std::string& name, const std::string& usage, const std::string& serial) {
      return openssl.issue(name, "/CN=Tarnwell TSA " + name + "/O=Tarnwell", "root", tsa_extensions + usage,
                           serial, "tsa_key");
    };
    made.tsa = tsa("tsa", "extendedKeyUsage = critical,timeStamping\n", "10");
    made.no_usage = tsa("no_usage", "", "11");
    made.usage_not_critical = tsa("not_critical", "extendedKeyUsage = timeStamping\n", "12");
    made.two_purposes = tsa("two_purposes", "extendedKeyUsage = critical,timeStamping,codeSigning\n", "13");
    made.other_purpose = tsa("other_purpose", "extendedKeyUsage = critical,codeSigning\n", "14");
    made.revoked = tsa("revoked", "extendedKeyUsage = critical,timeStamping\n", "15");
    openssl.revoke("revocations", "root", "revoked");
    made.crl = openssl.crl("root", "revocations", "authorityKeyIdentifier = keyid:always\n");
    made.key = std::move(key.key);
  }

  static void TearDownTestSuite() { authorities_.reset(); }

  void SetUp() override { take_errors(); }

  static const Authorities& authorities() { return *authorities_; }

  static Owned<VERIFY_CTX> context_of(Trust trust) {
    Owned<VERIFY_CTX> context{VERIFY_CTX_new()};
    if (trust != Trust::nothing) {
      EXPECT_EQ(VERIFY_CTX_add_trusted_ca(context.get(), cert_of(authorities().root).get()), 1);
    }
    if (trust == Trust::root_and_crl) {
      EXPECT_EQ(VERIFY_CTX_add_crl(context.get(), crl_of(authorities().crl).get()), 1);
    }
    return context;
  }

 private:
  static inline std::unique_ptr<Authorities> authorities_;
};

/// The code of the token's last recorded error, 0 when it has none.
int last_token_code(const TIME_STAMP_TOKEN& token) {
  return token.errors && !token.errors->items.empty() ? token.errors->items.back()->code : 0;
}

TEST_F(TokenVerification, EachFaultGivesItsCodes) {
  const Authorities& made = authorities();
  const PKEY* key = made.key.get();
  enum Token {
    good,
    without_nonce,
    altered,
    no_usage,
    not_critical,
    two_purposes,
    other_purpose,
    revoked,
    named,
    misnamed,
    dns_named
  };
  const auto name = [&](TIME_STAMP_TOKEN& token, const Bytes& cert) {
    EXPECT_EQ(TIME_STAMP_TOKEN_set_tsa(&token, X509_get_subject_name(cert_of(cert)->certificate.get())), 1);
  };
  const auto dns_name = [](TIME_STAMP_TOKEN& token) {
    ASN1_IA5STRING* host = ::ASN1_IA5STRING_new();
    ::ASN1_STRING_set(host, "tsa.example", -1);
    GENERAL_NAME* tsa = ::GENERAL_NAME_new();
    ::GENERAL_NAME_set0_value(tsa, GEN_DNS, host);
    token.content->tsa.reset(tsa);
  };
  // A client decodes what it receives.
  Bytes encodings[] = {
      got(TIME_STAMP_TOKEN_encode, signed_token(made.tsa, key).get()),
      got(TIME_STAMP_TOKEN_encode, signed_token(made.tsa, key, false).get()),
      got(TIME_STAMP_TOKEN_encode, signed_token(made.tsa, key).get()),
      got(TIME_STAMP_TOKEN_encode, signed_token(made.no_usage, key).get()),
      got(TIME_STAMP_TOKEN_encode, signed_token(made.usage_not_critical, key).get()),
      got(TIME_STAMP_TOKEN_encode, signed_token(made.two_purposes, key).get()),
      got(TIME_STAMP_TOKEN_encode, signed_token(made.other_purpose, key).get()),
      got(TIME_STAMP_TOKEN_encode, signed_token(made.revoked, key).get()),
      got(TIME_STAMP_TOKEN_encode,
          signed_token(made.tsa, key, true, [&](TIME_STAMP_TOKEN& t) { name(t, made.tsa); }).get()),
      got(TIME_STAMP_TOKEN_encode,
          signed_token(made.tsa, key, true, [&](TIME_STAMP_TOKEN& t) { name(t, made.root); }).get()),
      got(TIME_STAMP_TOKEN_encode, signed_token(made.tsa, key, true, dns_name).get()),
  };
  // Another serial number than the one signed.
  Bytes& changed = encodings[altered];
  const Bytes serial = from_hex(serial_der);
  const auto at = std::search(changed.begin(), changed.end(), serial.begin(), serial.end());
  ASSERT_NE(at, changed.end());
  at[std::ssize(serial) - 1] ^= 0x01;

  enum Request { none, matching, other_imprint, other_nonce, other_policy };
  constexpr Trust full = Trust::root_and_crl;
  // The public code and the code recorded on the token (0: none, the token verifies), by number.
  const struct {
    const char* name;
    Token token;
    Request request;
    Trust trust;
    int flags;
    int public_code;
    int code;
    Errors errors;
  } cases[] = {
      {"valid", good, matching, full, 0, 0, 0, {}},
      {"no request: imprint and nonce unchecked", good, none, full, 0, 0, 0, {}},
      {"altered content", altered, matching, full, 0, 9, 11, {{80, 177, 117}}},
      {"wrong imprint", good, other_imprint, full, 0, 13, 15, {{80, 187, 80}, {80, 177, 124}}},
      {"wrong nonce", good, other_nonce, full, 0, 14, 16, {{80, 177, 126}}},
      {"no nonce", without_nonce, matching, full, 0, 15, 17, {{80, 177, 125}}},
      // A policy other than the one asked for is recorded as a mismatched name.
      {"wrong policy", good, other_policy, full, 0, 12, 14, {{80, 177, 123}}},
      {"no extendedKeyUsage", no_usage, matching, full, 0, 16, 18, {{80, 220, 107}, {80, 177, 80}}},
      {"usage not critical", not_critical, matching, full, 0, 17, 19, {{80, 220, 109}, {80, 177, 80}}},
      {"two purposes", two_purposes, matching, full, 0, 18, 20, {{80, 220, 110}, {80, 177, 80}}},
      {"no timeStamping purpose", other_purpose, matching, full, 0, 19, 21, {{80, 220, 111}, {80, 177, 80}}},
      // RFC 3161, 2.4.2: a tsa names the signer's subject.
      {"named", named, matching, full, 0, 0, 0, {}},
      {"named otherwise", misnamed, matching, full, 0, 12, 14, {{80, 177, 121}}},
      {"named by DNS", dns_named, matching, full, 0, 35, 3, {{80, 177, 106}}},
      // Path error 3 "unable to get CRL", and that error tolerated.
      {"no CRL", good, matching, Trust::root_alone, 0, 21, 12, {{80, 177, 118}}},
      {"no CRL, tolerated", good, matching, Trust::root_alone, TSP_VERIFY_IGNORE_MISSING_CRL, 0, 0, {}},
      {"revoked", revoked, matching, full, 0, 27, 12, {{80, 177, 118}}},
      // The signer's issuer is found nowhere: path error 20, "unable to get local issuer certificate".
      {"unknown root", good, matching, Trust::nothing, 0, 31, 12, {{80, 177, 118}}},
  };
  ASSERT_EQ(take_errors(), Errors{});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Owned<TIME_STAMP_TOKEN> token = decoded(encodings[c.token]);
    ASSERT_TRUE(token);
    const Owned<TIME_STAMP_REQ> request =
        c.request == none            ? nullptr
        : c.request == other_imprint ? request_of(0x12, nonce_number, policy)
        : c.request == other_nonce   ? request_of(0x11, "9abcdef012345679", policy)
        : c.request == other_policy  ? request_of(0x11, nonce_number, "1.2.643.100.113.2")
                                     : request_of(0x11, nonce_number, policy);
    const Owned<VERIFY_CTX> context = context_of(c.trust);
    ASSERT_EQ(TSP_VerifyCtxSetFlags(context.get(), c.flags), 1);
    take_errors();

    const Owned<TOKEN_VERIFY_RESULTS> results{
        TSP_TimeStampTokenVerify(token.get(), request.get(), context.get())};
    ASSERT_TRUE(results);
    EXPECT_EQ(take_errors(), c.errors);
    const int valid = c.code == 0 ? 1 : 0;
    EXPECT_EQ(TSP_TokenVerifyResultsValid(results.get()), valid);
    EXPECT_EQ(token->valid, valid);
    EXPECT_EQ(TSP_TokenVerifyResultsGetError(results.get()), c.public_code);
    EXPECT_EQ(last_token_code(*token), c.code);

    if (c.trust == Trust::nothing) {
      // The same token, once the root and its CRL are trusted.
      ASSERT_EQ(VERIFY_CTX_add_trusted_ca(context.get(), cert_of(made.root).get()), 1);
      ASSERT_EQ(VERIFY_CTX_add_crl(context.get(), crl_of(made.crl).get()), 1);
      const Owned<TOKEN_VERIFY_RESULTS> again{
          TSP_TimeStampTokenVerify(token.get(), request.get(), context.get())};
      EXPECT_EQ(take_errors(), Errors{});
      EXPECT_EQ(TSP_TokenVerifyResultsValid(again.get()), 1);
      EXPECT_EQ(TSP_TokenVerifyResultsGetError(again.get()), TSP_VERIFY_OK);
      // The first results keep what their own verification found.
      EXPECT_EQ(TSP_TokenVerifyResultsValid(results.get()), 0);
      EXPECT_EQ(TSP_TokenVerifyResultsGetError(results.get()), c.public_code);
    }
  }
}

TEST_F(TokenVerification, ResultsTellOfTheirOwnVerification) {
  // Just signed, not decoded: the token verifies at once, and may be verified again and again.
  const Owned<TIME_STAMP_TOKEN> token = signed_token(authorities().tsa, authorities().key.get());
  const Owned<VERIFY_CTX> context = context_of(Trust::root_and_crl);
  const Owned<TIME_STAMP_REQ> wrong = request_of(0x11, "01", policy);
  const Owned<TIME_STAMP_REQ> right = request_of(0x11, nonce_number, policy);

  const Owned<TOKEN_VERIFY_RESULTS> failed{TSP_TimeStampTokenVerify(token.get(), wrong.get(), context.get())};
  EXPECT_EQ(take_errors(), (Errors{{80, 177, 126}}));
  const Owned<TOKEN_VERIFY_RESULTS> passed{TSP_TimeStampTokenVerify(token.get(), right.get(), context.get())};
  const Owned<TOKEN_VERIFY_RESULTS> passed_again{
      TSP_TimeStampTokenVerify(token.get(), nullptr, context.get())};
  EXPECT_EQ(take_errors(), Errors{});

  EXPECT_EQ(TSP_TokenVerifyResultsValid(failed.get()), 0);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(failed.get()), TSP_VERIFY_MISMATCHED_NONCE);
  EXPECT_EQ(TSP_TokenVerifyResultsValid(passed.get()), 1);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(passed.get()), TSP_VERIFY_OK);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(passed_again.get()), TSP_VERIFY_OK);
  // The token keeps what every verification recorded.
  ASSERT_TRUE(token->errors);
  ASSERT_EQ(token->errors->items.size(), 1U);
  EXPECT_EQ(token->errors->items[0]->code, static_cast<int>(TokenVerifyCode::mismatched_nonce));
  EXPECT_EQ(token->errors->items[0]->text->text(), "mismatched nonce");
  EXPECT_EQ(token->errors->items[0]->ignored, 0);

  // The results hold the token, and give the signer's certificate as it was shipped.
  const Owned<CERT_CTX> signer{TSP_TokenVerifyResultsGetSigningCert(passed.get())};
  ASSERT_TRUE(signer);
  const Owned<BUFFER> der{CERT_get(CERT_CTX_get_cert(signer.get()), Format::der)};
  ASSERT_TRUE(der);
  EXPECT_EQ(to_hex(der->bytes()), to_hex(authorities().tsa));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(TokenVerification, MissingPiecesAreRefused) {
  const Owned<VERIFY_CTX> context = context_of(Trust::root_and_crl);
  const Owned<TIME_STAMP_TOKEN> unsigned_token{TIME_STAMP_TOKEN_new()};

  EXPECT_EQ(TSP_TimeStampTokenVerify(nullptr, nullptr, context.get()), nullptr);
  EXPECT_EQ(TSP_TimeStampTokenVerify(unsigned_token.get(), nullptr, context.get()), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{80, 177, 100}, {80, 177, 100}}));
  // The lower operation records the fault on a token it is given.
  EXPECT_EQ(TIME_STAMP_TOKEN_verify(unsigned_token.get(), nullptr, context.get()), 0);
  EXPECT_EQ(take_errors(), (Errors{{80, 177, 100}}));
  EXPECT_EQ(last_token_code(*unsigned_token), static_cast<int>(TokenVerifyCode::internal_error));

  EXPECT_EQ(TSP_TokenVerifyResultsValid(nullptr), 0);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(nullptr), -1);
  EXPECT_EQ(TSP_TokenVerifyResultsGetSigningCert(nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{80, 223, 12}}));

  EXPECT_EQ(TIME_STAMP_TOKEN_get_signing_cert(nullptr), nullptr);
  EXPECT_EQ(TIME_STAMP_TOKEN_get_signing_cert(unsigned_token.get()), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{80, 223, 100}, {80, 223, 102}}));

  EXPECT_EQ(VERIFY_CTX_add_trusted_ca(context.get(), nullptr), 0);
  EXPECT_EQ(VERIFY_CTX_add_cert(nullptr, cert_of(authorities().tsa).get()), 0);
  EXPECT_EQ(VERIFY_CTX_add_crl(context.get(), nullptr), 0);
  EXPECT_EQ(VERIFY_CTX_set_flags(nullptr, 8), 0);
  EXPECT_EQ(TSP_VerifyCtxSetFlags(nullptr, 1), 0);
  EXPECT_EQ(VERIFY_CTX_get_flags(nullptr), 0);
  EXPECT_EQ(take_errors(),
            (Errors{{80, 221, 100}, {80, 221, 100}, {80, 222, 100}, {80, 185, 100}, {80, 185, 100}}));
}

TEST_F(TokenVerification, OtherContentIsNoToken) {
  // A signedData of id-data without signers (RFC 5652, 5.1) in place of the token's message.
  const Owned<CMS> built{CMS_new()};
  ASSERT_EQ(CMS_set_type(built.get(), Nid::pkcs7_signed, CmsFlag::no_content), 1);
  const Owned<BUFFER> der{CMS_get(built.get(), Format::der)};
  ASSERT_TRUE(der);
  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
  token->message.reset(CMS_new());
  ASSERT_EQ(CMS_update(token->message.get(), der->data, static_cast<int>(der->length)), 1);
  const Owned<VERIFY_CTX> context = context_of(Trust::root_and_crl);
  take_errors();

  const Owned<TOKEN_VERIFY_RESULTS> results{TSP_TimeStampTokenVerify(token.get(), nullptr, context.get())};
  EXPECT_EQ(take_errors(), (Errors{{80, 177, 113}}));
  EXPECT_EQ(TSP_TokenVerifyResultsValid(results.get()), 0);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(results.get()), TSP_VERIFY_INVALID_ENCAPSULATED_CONTENT_TYPE);
  EXPECT_EQ(last_token_code(*token), static_cast<int>(TokenVerifyCode::invalid_encapsulated_content_type));
}

TEST_F(TokenVerification, ResultsSpeakOfNoSignerTheirVerificationDidNotExamine) {
  // A signedData of id-data that ships its signer's certificate, in place of the token's message.
  const Owned<CERT> cert = cert_of(authorities().tsa);
  const Owned<CMS> built{CMS_new()};
  {
    const ScriptedRandom generator = ample_random();  // For the signature.
    ASSERT_EQ(CMS_set_type(built.get(), Nid::pkcs7_signed, CmsFlag::none), 1);
    ASSERT_EQ(CMS_add_signature(built.get(), cert.get(), authorities().key.get(), Nid::sha1), 1);
    ASSERT_EQ(CMS_add_CERT(built.get(), cert.get()), 1);
    ASSERT_EQ(CMS_update(built.get(), "content", 7), 1);
    ASSERT_EQ(CMS_final(built.get()), 1);
  }
  const Owned<BUFFER> der{CMS_get(built.get(), Format::der)};
  ASSERT_TRUE(der);
  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
  token->message.reset(CMS_new());
  ASSERT_EQ(CMS_update(token->message.get(), der->data, static_cast<int>(der->length)), 1);
  ASSERT_EQ(CMS_get_type(token->message.get()), Nid::pkcs7_signed);

  // Before any verification the signer's certificate is the one the message ships.
  const Owned<CERT> shipped{TIME_STAMP_TOKEN_get_signing_cert(token.get())};
  ASSERT_TRUE(shipped);
  const Owned<BUFFER> shipped_der{CERT_get(shipped.get(), Format::der)};
  ASSERT_TRUE(shipped_der);
  EXPECT_EQ(to_hex(shipped_der->bytes()), to_hex(authorities().tsa));

  // The caller verified the message on its own, trusting nothing: the signer's path holds error 20
  // "unable to get local issuer certificate".
  const Owned<X509_STORE> nothing{X509_STORE_new()};
  ASSERT_EQ(CMS_verify(token->message.get(), nothing.get(), 0, nullptr), 1);
  const CMS_SIGNATURE* examined = sk_CMS_SIGNATURE_value(token->message->signatures.get(), 0);
  ASSERT_NE(examined, nullptr);
  ASSERT_TRUE(examined->certificate && examined->certificate->errors);
  EXPECT_EQ(examined->certificate->errors->items.front()->code, 20);
  const Owned<VERIFY_CTX> context = context_of(Trust::root_and_crl);
  take_errors();

  // The token's verification stops at the content type, before it examines the signer: that path error is
  // not its own.
  const Owned<TOKEN_VERIFY_RESULTS> results{TSP_TimeStampTokenVerify(token.get(), nullptr, context.get())};
  EXPECT_EQ(take_errors(), (Errors{{80, 177, 113}}));
  EXPECT_EQ(TSP_TokenVerifyResultsValid(results.get()), 0);
  EXPECT_EQ(TSP_TokenVerifyResultsGetError(results.get()), TSP_VERIFY_INVALID_ENCAPSULATED_CONTENT_TYPE);
  // The caller's records stay.
  EXPECT_EQ(sk_CMS_SIGNATURE_value(token->message->signatures.get(), 0), examined);
}

TEST_F(TokenVerification, PublicFlagsBecomeTheIgnoreMask) {
  const Owned<VERIFY_CTX> context{VERIFY_CTX_new()};
  // Bit 3 passes over path error 3 "unable to get CRL", bit 12 over error 12 "CRL has expired".
  const struct {
    int flags;
    int32_t mask;
  } cases[] = {{0, 0}, {1, 0x8}, {2, 0x1000}, {3, 0x1008}, {4, 0}, {-1, 0x1008}};
  for (const auto& [flags, mask] : cases) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(TSP_VerifyCtxSetFlags(context.get(), flags), 1);
    EXPECT_EQ(VERIFY_CTX_get_flags(context.get()), mask);
  }
  EXPECT_EQ(VERIFY_CTX_set_flags(context.get(), 0x7fffffff), 1);
  EXPECT_EQ(VERIFY_CTX_get_flags(context.get()), 0x7fffffff);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(TokenVerifyCodes, HaveTheirTexts) {
  const struct {
    long code;
    const char* text;
  } cases[] = {
      {0, "ok"},
      {1, "signature failure"},
      {6, "certificate signature failure"},
      {12, "invalid signer's certificate"},
      {14, "mismatched TSA's name"},
      {17, "missing nonce"},
      {21, "id-kp-timeSamping purpose not found in extendedKeyUsage extension"},
      {22, "error number 22"},
      {-5, "error number -5"},
  };
  for (const auto& [code, text] : cases) EXPECT_STREQ(TSP_verify_error_string(code), text) << code;
  // Each numbering formats its unknown codes in an area of its own.
  const char* unknown = TSP_verify_error_string(30);
  EXPECT_STREQ(CMS_verify_error_string(31), "error number 31");
  EXPECT_STREQ(X509_verify_cert_error_string(32), "error number 32");
  EXPECT_STREQ(unknown, "error number 30");

  const Owned<TIME_STAMP_TOKEN> token{TIME_STAMP_TOKEN_new()};
  token->valid = 1;
  // An error whose bit the mask sets is recorded as ignored and leaves the token valid; code 0 never is.
  EXPECT_EQ(TIME_STAMP_TOKEN_add_verify_error(token.get(), 3, 1 << 3), 1);
  EXPECT_EQ(token->valid, 1);
  EXPECT_EQ(TIME_STAMP_TOKEN_add_verify_error(token.get(), 0, -1), 1);
  EXPECT_EQ(token->valid, 0);
  EXPECT_EQ(TIME_STAMP_TOKEN_add_verify_error(nullptr, 3, 0), 0);
  ASSERT_EQ(token->errors->items.size(), 2U);
  EXPECT_EQ(token->errors->items[0]->ignored, 1);
  EXPECT_EQ(token->errors->items[0]->text->text(), "internal error");
  EXPECT_EQ(token->errors->items[1]->ignored, 0);

  CERT_VERIFY_RESULTS* results = TSP_CERT_VERIFY_RESULTS_new();
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->error, -1);
  EXPECT_EQ(results->valid, 0);
  CERT_VERIFY_RESULTS_free(results);
}

}  // namespace
}  // namespace tarnwell
