/*
 * Signs and verifies through the EVP calls and compares the results with published certificates,
 * the openssl command and the lower-level ECGOST functions. A digest here stands for both a hash
 * and a signature form, and it must suit the key's type. Most tests follow one path: fed() absorbs
 * a message into a context, then sign() or verify() finishes from it without using it up. Failures
 * are checked through the error queue, which has to be emptied between steps or old entries would
 * show up in the next comparison.
 */
#include "gost/key/sign.h"

#include <gtest/gtest.h>

#include "frame/asn1/ber.h"
#include "gost/ecgost/signature.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "gost/key/sign_structure.h"
#include "gost/r3410/examples.h"
#include "gost/r3410/parameters.h"
#include "gost/signature/value.h"
#include "support/curves.h"
#include "support/errors.h"
#include "support/key_records.h"
#include "support/random.h"
#include "support/scripted_random.h"

namespace tarnwell {
namespace {

KnownAnswer sample(const char* section) { return known_answers("gost-certificates.txt", section).front(); }

// Takes over the caller's reference to the key, so a key that is to be used in two records needs
// add_reference for one of them.
Owned<EVP_PKEY> record_of(Nid type, auto* key) {
  Owned<EVP_PKEY> record{EVP_PKEY_new()};
  EXPECT_EQ(EVP_PKEY_assign(record.get(), type, key), 1);
  return record;
}

Owned<EVP_PKEY> elliptic_key(Nid type, const ECURVE_DEF* curve, const Bytes& d) {
  ECGOST* key = ECGOST_new(make_curve(curve).get());
  // The private number is stored masked, and it has to be in place before ECGOST_generate_pubkey
  // derives the public point from it.
  key->d.reset(BN_mask(number_from_be(d).get()));
  EXPECT_EQ(ECGOST_generate_pubkey(key), 1);
  return record_of(type, key);
}

// One helper serves both directions, since the message is absorbed in the same way for signing and
// for verifying.
EVP_MD_CTX fed(const EVP_MD* digest, ByteView message) {
  EVP_MD_CTX context;
  EXPECT_TRUE(EVP_SignInit(&context, digest) && EVP_SignUpdate(&context, message.data(), message.size()));
  return context;
}

/// Empty on failure.
Bytes sign(const EVP_MD_CTX& context, const EVP_PKEY* key) {
  // An empty record has size 0; the minimum of one byte keeps data() a real pointer even then.
  Bytes signature(std::max(EVP_PKEY_size(key), 1));
  // Starting at -1 shows whether the call sets the length. A failure has to set it to 0: if -1
  // were left, the comparison of result and length below would fail.
  int length = -1;
  const int result = EVP_SignFinal(&context, signature.data(), &length, key);
  EXPECT_EQ(result, length != 0);
  signature.resize(length);
  return signature;
}

int verify(const EVP_MD_CTX& context, ByteView signature, const EVP_PKEY* key) {
  return EVP_VerifyFinal(&context, signature.data(), signature.size(), key);
}

struct Certificate {
  explicit Certificate(const Bytes& der) {
    BerReader members{BerReader{der}.read()->contents};
    // The signature covers the first member with its tag and length, so the encoding is kept and
    // not just the contents.
    const ByteView first = members.read()->encoding;
    // Skips the algorithm identifier, which stands between the signed part and the signature.
    members.read();
    const ByteView bits = members.read()->contents;
    signed_part.assign(first.begin(), first.end());
    // The first content byte of a BIT STRING counts unused bits and isn't part of the signature.
    signature.assign(bits.begin() + 1, bits.end());
  }

  Bytes signed_part;
  Bytes signature;
};

TEST(SignAndVerify, ThePublishedEllipticCertificatesAreReproducedFromTheirNonces) {
  const struct {
    const char* section;
    Nid type;
    const ECURVE_DEF* curve;
    const EVP_MD* digest;
    const EVP_MD* pass_through;
  } cases[] = {
      {"rfc4491-4.2-gost-r-34.10-2001", Nid::gost3410_2001, ECGOST_get_cp256xa(), EVP_cp_r3410_2001(),
       EVP_cp_r3410_2001_dummy()},
      {"rfc9215-D.2-gost-r-34.10-2012-256-paramSetA", Nid::gost3410_2012_256,
       ECGOST_get_gost3410_2012_256_paramSetA(), EVP_tc26_gost3410_2012_256(),
       EVP_tc26_gost3410_2012_256_dummy()},
      {"rfc9215-D.3-gost-r-34.10-2012-512-test-curve", Nid::gost3410_2012_512,
       ECGOST_get_gost3410_2012_512_paramSetTest(), EVP_tc26_gost3410_2012_512(),
       EVP_tc26_gost3410_2012_512_dummy()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const KnownAnswer answer = sample(c.section);
    const Certificate certificate{answer.bytes("certificate")};
    const Owned<EVP_PKEY> key = elliptic_key(c.type, c.curve, answer.bytes("private_key"));
    const Bytes nonce = answer.bytes("nonce");

    // Both contexts must lead to the same signature: one hashes the signed part, the other is
    // handed the finished hash and passes it through. The published digest is written in the
    // opposite byte order, hence the reversal.
    for (EVP_MD_CTX context : {fed(c.digest, certificate.signed_part),
                               fed(c.pass_through, reversed(answer.bytes("certificate_tbs_digest")))}) {
      EXPECT_EQ(verify(context, certificate.signature, key.get()), 1);
      // Fixes the nonce for the next signature, without which the result couldn't match the
      // published bytes. It is repeated for each context.
      ASSERT_EQ(ECGOST_sign_setup(key_in<ECGOST>(key.get()), nonce.data(), nonce.size()), 1);
      EXPECT_EQ(sign(context, key.get()), certificate.signature);

      // One more byte spoils either context: the first now hashes a different message, the second
      // holds a hash that is too long. Verification answers 0.
      ASSERT_EQ(EVP_VerifyUpdate(&context, "!", 1), 1) << "the context stays usable";
      EXPECT_EQ(verify(context, certificate.signature, key.get()), 0);
      EXPECT_EQ(last_error(), 7);
      take_errors();
    }
  }
}

TEST(SignAndVerify, The1994CertificateVerifiesInItsOwnFormAndAsDerButItsKeyCannotSign) {
  const KnownAnswer answer = sample("rfc4491-4.1-gost-r-34.10-94");
  const Certificate certificate{answer.bytes("certificate")};
  GOSTS* inner = GOSTS_new();
  // Only y and the parameters are filled in. That is enough to verify, but there is no private
  // number, so signing fails further down.
  inner->y = number_in(answer, "public_y");
  ASSERT_EQ(CP_R3410_assign_parameters(inner), 1);
  const Owned<EVP_PKEY> key = record_of(Nid::gost3410_94, inner);

  for (const EVP_MD* digest : {EVP_cp_r3410_94(), EVP_cp_r3411_94()}) {
    EXPECT_EQ(verify(fed(digest, certificate.signed_part), certificate.signature, key.get()), 1);
  }
  EXPECT_EQ(verify(fed(EVP_cp_r3410_94_invert(), certificate.signed_part), certificate.signature, key.get()),
            0);
  EXPECT_EQ(take_errors(), (Errors{{78, 113, 3}}));

  EVP_MD_CTX context = fed(EVP_cp_r3410_94(), certificate.signed_part);
  EXPECT_EQ(sign(context, key.get()), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{78, 111, 16}}));

  // The message is already hashed, so changing the digest here only changes the signature form and
  // the key type that is accepted.
  context.digest = EVP_r3410();
  const std::string s_r = to_hex(certificate.signature);
  // The certificate holds s in its first 32 bytes and r in the last 32, while DER puts r first.
  // Each number takes 2 + 32 bytes, so the sequence length is 68, or 0x44.
  const Bytes der = from_hex("30440220" + s_r.substr(64) + "0220" + s_r.substr(0, 64));
  // The DER form wants a record of type r3410, so the same key goes into a second record under its
  // own reference.
  EXPECT_EQ(verify(context, der, record_of(Nid::r3410, add_reference(inner)).get()), 1);
}

TEST(SignAndVerify, OurOwnEllipticRecordsWriteDerAndTheTlsForm) {
  const ScriptedRandom generator{TestRandom{}.bytes(1024)};
  const Owned<EVP_PKEY> key = elliptic_key(Nid::ecr3410, ECGOST_get_secp256r1(), Bytes(32, 1));
  const ByteView message = bytes_of("message");
  uint8_t hash[32];
  // Hashing the message separately lets the decoded value be checked by ECGOST_do_verify, without
  // the EVP layer that produced it.
  ASSERT_EQ(EVP_Digest(message.data(), message.size(), hash, nullptr, EVP_rus_hash()), 1);

  for (const auto& [digest, read] :
       {std::pair{EVP_ecgost(), &d2i_R3410_SIG}, {EVP_ecgost_tls(), &d2i_GOSTS_SIG_TLS}}) {
    const Bytes signature = sign(fed(digest, message), key.get());
    EXPECT_EQ(verify(fed(digest, message), signature, key.get()), 1);
    const uint8_t* in = signature.data();
    const Owned<R3410_SIG> value{read(nullptr, &in, signature.size())};
    EXPECT_EQ(ECGOST_do_verify(hash, sizeof hash, value.get(), key_in<ECGOST>(key.get())), 1);
  }
}

TEST(SignAndVerify, AKeyOfAnotherTypeOrAContextWithoutAMessageIsRefused) {
  const Owned<EVP_PKEY> key = elliptic_key(Nid::gost3410_2012_256, ECGOST_get_cp256a(), Bytes(32, 1));
  const Owned<EVP_PKEY> empty{EVP_PKEY_new()};
  const Bytes signature(64, 1);
  // In the first four pairs the digest doesn't suit the key: another algorithm, another size, the
  // 1994 algorithm, and a plain hash. In the last the digest is right but the record holds no key.
  const std::pair<const EVP_MD*, const EVP_PKEY*> mismatches[] = {
      {EVP_cp_r3410_2001(), key.get()},
      {EVP_tc26_gost3410_2012_512(), key.get()},
      {EVP_cp_r3410_94(), key.get()},
      {EVP_tc26_gost3411_2012_256(), key.get()},
      {EVP_tc26_gost3410_2012_256(), empty.get()},
  };
  for (const auto& [digest, record] : mismatches) {
    EXPECT_EQ(sign(fed(digest, signature), record), Bytes{});
    EXPECT_EQ(verify(fed(digest, signature), signature, record), 0);
    // One entry from signing and one from verifying, with the same reason 127: the type mismatch
    // is reported, not the bad signature.
    EXPECT_EQ(take_errors(), (Errors{{6, 113, 127}, {6, 114, 127}}));
  }

  EXPECT_EQ(sign(EVP_MD_CTX{}, key.get()), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{6, 102, 108}}));

  EVP_MD_CTX broken = fed(EVP_tc26_gost3410_2012_256(), signature);
  // A failed update marks the context, so finishing it later is refused even though key and digest
  // match.
  ASSERT_EQ(EVP_SignUpdate(&broken, nullptr, 1), 0);
  EXPECT_EQ(sign(broken, key.get()), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{6, 113, 6}}));
}

TEST(SignAndVerify, RsaAndDsaSignaturesPassToAndFromOpenSsl) {
  const std::pair<std::string, const EVP_MD*> cases[] = {
      {"md5", EVP_md5()},
      {"sha1", EVP_sha1()},
      {"sha224", EVP_sha224()},
      {"sha256", EVP_sha256()},
      {"sha384", EVP_sha384()},
      {"sha512", EVP_sha512()},
      {"ripemd160", EVP_ripemd160()},
      {"sha1", EVP_dss1()},
  };
  const ScratchDirectory directory;
  const Owned<EVP_PKEY> rsa = sample_record(6);
  const Owned<EVP_PKEY> dsa = sample_record(116);
  const ByteView message = bytes_of("message");
  for (const auto& [name, digest] : cases) {
    SCOPED_TRACE(name);
    // "sha1" is listed twice on purpose: EVP_sha1 goes with the RSA key and EVP_dss1 with the DSA
    // key, though the command line digest is the same.
    EVP_PKEY* key = digest == EVP_dss1() ? dsa.get() : rsa.get();
    // Verifying with the public half shows that no private number is needed; signing with it must
    // fail below.
    const Owned<EVP_PKEY> public_key = key_in_public_info(public_info_of(key));
    const std::string file = directory.write("key", text_of(from_hex(pkcs8_of(key))));
    const std::string dgst = "dgst -keyform DER -" + name;

    const Bytes theirs = from_hex(openssl(dgst + " -sign " + file, to_hex(message)));
    EXPECT_EQ(verify(fed(digest, message), theirs, public_key.get()), 1);
    EXPECT_EQ(verify(fed(digest, message.first(6)), theirs, public_key.get()), 0);
    EXPECT_EQ(verify(fed(digest, message), ByteView{theirs}.subspan(1), public_key.get()), 0);
    // Drops what the two failed verifications queued, so that the check at the end of the loop
    // sees only the refused signing.
    take_errors();

    const std::string ours = directory.write("signature", text_of(sign(fed(digest, message), key)));
    EXPECT_NO_THROW(openssl(dgst + " -prverify " + file + " -signature " + ours, to_hex(message)));
    EXPECT_EQ(sign(fed(digest, message), public_key.get()), Bytes{});
    EXPECT_EQ(take_errors(), (Errors{{6, 113, 12}}));
  }
  // This is libcrypto's own queue, apart from the one take_errors() empties; failures inside it
  // must not be left behind.
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

TEST(SignAndVerify, ATokenKeySignsThroughItsMethodWhichIsFinishedLast) {
  // The callbacks become plain function pointers and so can't capture; a static is how finish
  // reports back.
  static bool finished = false;
  static constexpr EVP_PKEY_METHOD method{
      .name = "echo",
      .sign = [](Nid type, uint8_t* hash, int length, uint8_t* signature, int* size, const EVP_PKEY*) -> int {
        // Echoing the hash as the signature lets the test see exactly what the method was given.
        // It succeeds only for type 391, the digest EVP_PKEY_fix_digest picks for a 388 key.
        std::copy_n(hash, length, signature);
        *size = length;
        return type == Nid{391};
      },
      .finish = [](EVP_PKEY* record) -> int { return finished = key_in<ECGOST>(record) == nullptr; }};
  Owned<EVP_PKEY> key = key_in_public_info(public_info_of(gost_record(388).get()));
  key->token_method = &method;

  const Bytes hash = TestRandom{}.bytes(32);
  EXPECT_EQ(sign(fed(EVP_tc26_gost3410_2012_256_dummy(), hash), key.get()), hash);
  // The digest is matched against the key type before the method is called, so a token key gets
  // the same refusal as any other.
  EXPECT_EQ(sign(fed(EVP_cp_r3410_2001_dummy(), hash), key.get()), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{6, 113, 127}}));
  key.reset();
  EXPECT_TRUE(finished);
}

TEST(SignAndVerify, AStructureNamesItsAlgorithmBeforeItIsSigned) {
  const ScriptedRandom generator{TestRandom{}.bytes(1024)};
  const std::tuple<int, const EVP_MD*, std::string> cases[] = {
      {388, EVP_tc26_gost3410_2012_256(), oid(394)},
      {181, EVP_ecgost(), oid(182) + "0500"},
      {6, EVP_sha1(), oid(65) + "0500"},
      {6, EVP_md5(), oid(8)},
      {116, EVP_dss1(), oid(113)},
  };
  // The algorithm structures are shared by all cases, so old contents must be replaced: the NULL
  // parameters written for EVP_sha1 have to be gone for EVP_md5.
  const Owned<X509_ALGOR> inner{::X509_ALGOR_new()};
  const Owned<X509_ALGOR> outer{::X509_ALGOR_new()};
  const Owned<ASN1_BIT_STRING> signature{::ASN1_BIT_STRING_new()};
  for (const auto& [type, digest, identifier] : cases) {
    const Owned<EVP_PKEY> key = sample_record(type);
    // The signed data is the inner identifier itself, encoded when ASN1_sign calls back. The
    // signature below verifies only if the identifier was filled in before that.
    const auto encode = [&] { return der_of(::i2d_X509_ALGOR, inner.get()); };
    const int length = ASN1_sign(encode, inner.get(), outer.get(), signature.get(), key.get(), digest);
    EXPECT_EQ(encoded(::i2d_X509_ALGOR, outer.get()), sequence(identifier));
    EXPECT_EQ(
        verify(fed(digest, from_hex(sequence(identifier))), bytes_at(signature->data, length), key.get()), 1);
    // The leading 00 says no bits are unused. libcrypto's encoder would otherwise count trailing
    // zero bits as unused, so a signature ending in an even byte needs the count fixed in the
    // string's flags.
    EXPECT_EQ(encoded(::i2d_ASN1_BIT_STRING, signature.get()),
              tlv("03", "00" + to_hex(bytes_at(signature->data, length))));
  }
}

TEST(DigestChoice, IsTheKeyTypesOwnSaveForRsa) {
  // Columns are key type, requested digest and chosen digest. RSA takes the request and falls back
  // to 64 for 0; the other types ignore it, as 388 does when it turns 392 into 391.
  const std::tuple<int, int, int> cases[] = {
      {6, 0, 64},     {6, 4, 4},     {116, 64, 116},  {177, 0, 178}, {181, 0, 182},
      {271, 64, 273}, {272, 0, 274}, {388, 392, 391}, {389, 0, 392},
  };
  for (const auto& [type, requested, chosen] : cases) {
    EXPECT_EQ(EVP_PKEY_fix_digest(sample_record(type).get(), Nid{requested}), Nid{chosen}) << type;
  }
  // With no key to decide, the request comes back unchanged, even when it is 0.
  EXPECT_EQ(EVP_PKEY_fix_digest(nullptr, Nid{4}), Nid{4});
  EXPECT_EQ(EVP_PKEY_fix_digest(Owned<EVP_PKEY>{EVP_PKEY_new()}.get(), Nid{0}), Nid{0});
}

}  // namespace
}  // namespace tarnwell
