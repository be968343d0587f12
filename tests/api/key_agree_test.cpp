/*
 * Checks key agreement from three sides: against the GOST engine of OpenSSL, between two of the
 * interface's own parties, and against known answers on a token. Test bodies make or read keys,
 * bind an own key and a peer key to an agreement through agreement_of(), and compare what
 * secret_of() returns. Both helpers turn a refusal into an empty result, so the tests pair
 * comparisons with a size check or read the error list afterwards. The remaining tests pin down
 * which step refuses a bad key, id or control, and with which errors. take_errors() empties the
 * list it returns, so an expected list holds what was recorded since the previous call.
 */
#include "api/key_agree.h"

#include <gtest/gtest.h>

#include "api/key_object.h"
#include "api/key_use_fixture.h"
#include "api/secret_key.h"
#include "api/tarn.h"
#include "keystore/pse/key_record.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

using Key = Owned<PKEY_CTX>;
using Agreement = Owned<TARN_KEY_AGREE>;

/// A public key object read from encoding 3, or from encoding 2 of the algorithm on the parameter set.
Key transported(ByteView encoding, int algorithm = 0, int parameter_set = 0) {
  // With algorithm 0 the encoding itself must say which algorithm and parameter set it belongs to.
  // A bare point carries neither, so the caller then has to supply both. A key that can't be read
  // throws, which ends the test before a null key reaches the agreement calls.
  Key key{TARN_PublicKeyNew()};
  const bool is_read = TARN_PublicKeySetEncoded(key.get(), encoding.data(), std::ssize(encoding)) &&
                       (algorithm == 0 ? TARN_PublicKeyRead(key.get())
                                       : TARN_PublicKeyReadRaw(key.get(), algorithm, parameter_set));
  if (!is_read) throw std::runtime_error{"no public key"};
  return key;
}

/// Encoding 2 of the point at the end of a SubjectPublicKeyInfo, whose coordinates are little-endian.
Bytes raw_point_of(ByteView info, size_t size) {
  // The point is taken from the end of the DER, so the header before it needs no parsing. With
  // size 32 the last 64 bytes are x then y; both are reversed separately, since reversing them
  // together would also swap x and y. The result is 65 bytes: 0x04, then big-endian x and y.
  const ByteView point = info.last(2 * size);
  Bytes raw{0x04};
  const Bytes x = reversed(point.first(size));
  const Bytes y = reversed(point.last(size));
  raw.insert(raw.end(), x.begin(), x.end());
  raw.insert(raw.end(), y.begin(), y.end());
  return raw;
}

// Sets the own key before the peer key and gives null as soon as one is refused. The order matters
// for the errors: the peer's setter is where a pair that doesn't fit is reported, as
// RefusesKeysThatCannotAgree expects.
Agreement agreement_of(PKEY_CTX* own, PKEY_CTX* peer) {
  Agreement agree{TARN_KeyAgreeNew()};
  if (!TARN_KeyAgreeSetPrivateKey(agree.get(), own) || !TARN_KeyAgreeSetPeerPublicKey(agree.get(), peer)) {
    return nullptr;
  }
  return agree;
}

/// The secret's bytes; empty on failure.
Bytes secret_of(TARN_KEY_AGREE* agree, int id, const Bytes& ukm = {}) {
  // The UKM is passed without its length, so the buffer has to cover as many bytes as the
  // agreement is set to read. A test with a shorter UKM sets that count first, as DerivesThere
  // does for four bytes. An empty UKM becomes a null pointer, which stands for no UKM.
  const Owned<TARN_SECRET_KEY> secret{
      TARN_KeyAgreeComputeSharedSecret(agree, id, ukm.empty() ? nullptr : ukm.data())};
  if (!secret) return {};
  // The bytes are copied out of the buffer here because the buffer is released when the function
  // returns.
  const Owned<BUFFER> clear{TARN_SECRET_KEY_get(secret.get())};
  return clear ? Bytes{clear->bytes().begin(), clear->bytes().end()} : Bytes{};
}

// Uses a new agreement for this one secret, so no control set earlier can affect it. The result is
// also empty if a setter refuses its key.
Bytes secret_of(PKEY_CTX* own, PKEY_CTX* peer, int id, const Bytes& ukm = {}) {
  const Agreement agree = agreement_of(own, peer);
  return agree ? secret_of(agree.get(), id, ukm) : Bytes{};
}

class KeyAgreement : public KeyUseTest {};

// One row names the same parameters twice: the three numbers are for this interface, the two
// strings for the engine's command line. They have to match, or the two sides work on different
// curves.
struct EngineSet {
  int agreement;
  int algorithm;
  int parameter_set;
  std::string engine_algorithm;
  std::string paramset;
};

// The text becomes part of the test's name through PrintToStringParamName, so it may contain just
// letters, digits and underscores and must differ between rows, as in gost2001_A.
void PrintTo(const EngineSet& set, std::ostream* out) { *out << set.engine_algorithm << '_' << set.paramset; }

class KeyAgreementAndTheEngine : public KeyAgreement, public testing::WithParamInterface<EngineSet> {};

/// The engine's VKO has the cofactor of sets 51 and 44, and gives the key in the RFCs' order.
TEST_P(KeyAgreementAndTheEngine, AgreeWithThePeerKeyInEitherForm) {
  const EngineSet& set = GetParam();
  const ScratchDirectory scratch;
  const Key ours = generated_key(set.algorithm, set.parameter_set);
  // The engine reads our public key from this file, so the scratch directory must live until the
  // last pkeyutl call below.
  const std::string our_file =
      scratch.write("ours.der", text_of(encoded_key(ours.get(), TARN_ENCODING_PUBLIC_KEY_INFO)));
  // The engine makes its own private key and derives with it, while our side receives nothing but
  // the public half in their_info. The two secrets are therefore computed from different private
  // keys.
  const Bytes theirs = ask_gost_engine(
      "genpkey", "-algorithm " + set.engine_algorithm + " -pkeyopt paramset:" + set.paramset, {});
  const std::string their_file = scratch.write("theirs.pem", text_of(theirs));
  const Bytes their_info = ask_gost_engine("pkey", "-pubout -outform DER", theirs);
  const size_t size = set.algorithm == TARN_SIGN_GOSTR3410_2012_512 ? 64 : 32;

  // The same peer key is read once with its parameters inside the encoding and once as a bare
  // point with the parameters given. Both have to lead to the same secret.
  const Key as_info = transported(their_info);
  const Key as_point = transported(raw_point_of(their_info, size), set.algorithm, set.parameter_set);
  const std::string derive =
      "-derive -inkey " + their_file + " -peerform DER -peerkey " + our_file + " -pkeyopt ukmhex:";
  // The UKM is a little-endian number, so the second value is 1.
  for (const Bytes& ukm : {from_hex("1d80603c8544c7f7"), from_hex("0100000000000000")}) {
    SCOPED_TRACE(to_hex(ukm));
    // The reversal turns the engine's output into the order this interface uses. The size check
    // must come before the comparisons: if the engine gave nothing, an empty secret would
    // otherwise pass as equal.
    const Bytes expected = reversed(ask_gost_engine("pkeyutl", derive + to_hex(ukm), {}));
    ASSERT_EQ(expected.size(), 32U);
    EXPECT_EQ(secret_of(ours.get(), as_info.get(), set.agreement, ukm), expected);
    EXPECT_EQ(secret_of(ours.get(), as_point.get(), set.agreement, ukm), expected);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

// In the last row a 512-bit key goes with the 256-bit agreement, so coordinates of 64 bytes lead
// to a secret of 32.
const EngineSet engine_sets[] = {
    {TARN_AGREE_VKO_2001, TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A, "gost2001", "A"},
    {TARN_AGREE_VKO_2012_256, TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A, "gost2012_256", "TCA"},
    {TARN_AGREE_VKO_2012_256, TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_B, "gost2012_256", "TCB"},
    {TARN_AGREE_VKO_2012_256, TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_C, "gost2012_512", "C"},
};
INSTANTIATE_TEST_SUITE_P(, KeyAgreementAndTheEngine, testing::ValuesIn(engine_sets),
                         testing::PrintToStringParamName());

TEST_F(KeyAgreement, GivesBothPartiesTheSameSecret) {
  // For VKO the length follows the agreement and not the key: the same 512-bit algorithm gives 32
  // bytes with one id and 64 with the other. For ECDH it is the length of a coordinate.
  const std::tuple<int, int, int, size_t> cases[] = {
      {TARN_AGREE_ECDH, TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_B, 32},
      {TARN_AGREE_ECDH, TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_B, 64},
      {TARN_AGREE_VKO_2012_256, TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_A, 32},
      {TARN_AGREE_VKO_2012_512, TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_A, 64},
      {TARN_AGREE_VKO_2012_512, TARN_SIGN_GOSTR3410_2012_512, TARN_PARAMS_TC26_512_C, 64},
  };
  for (const auto& [id, algorithm, parameter_set, size] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << id << ' ' << std::dec << parameter_set);
    const Key a = generated_key(algorithm, parameter_set);
    const Key b = generated_key(algorithm, parameter_set);
    const Bytes ukm = from_hex("00112233445566778899aabbccddeeff");
    const Bytes secret = secret_of(a.get(), b.get(), id, ukm);
    // Two failed derivations would both be empty and compare equal, so the size is checked as
    // well.
    EXPECT_EQ(secret.size(), size);
    EXPECT_EQ(secret, secret_of(b.get(), a.get(), id, ukm));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(KeyAgreement, KeepsTheLeadingZerosOfTheSharedX) {
  // The loop and the line after this may need 2001 keys. The 262144 bytes prepared here leave
  // about 131 for each, and the fixed seed makes the run repeatable.
  const ScriptedRandom more_random{TestRandom{3}.bytes(1 << 18)};
  const Key b = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  // About one shared X in 256 starts with a zero byte, so 2000 tries miss it with a chance of
  // roughly 0.04 percent.
  for (int tries = 0; tries < 2000; ++tries) {
    const Key a = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
    const Bytes secret = secret_of(a.get(), b.get(), TARN_AGREE_ECDH);
    // A secret whose leading zero had been dropped would have 31 bytes and stop the test here.
    ASSERT_EQ(secret.size(), 32U);
    if (secret.front() == 0) {
      EXPECT_EQ(secret_of(b.get(), a.get(), TARN_AGREE_ECDH), secret);
      return;
    }
  }
  FAIL() << "no shared X with a leading zero byte";
}

TEST_F(KeyAgreement, CountsAZeroOrAbsentUkmAsOne) {
  const Key a = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  const Key b = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  const Bytes without = secret_of(a.get(), b.get(), TARN_AGREE_VKO_2012_256);
  ASSERT_EQ(without.size(), 32U);
  // Eight zero bytes are not an empty UKM: secret_of() passes a pointer to them, while the call
  // above passed null. Both must count as 1.
  EXPECT_EQ(secret_of(a.get(), b.get(), TARN_AGREE_VKO_2012_256, Bytes(8)), without);
  EXPECT_EQ(secret_of(a.get(), b.get(), TARN_AGREE_VKO_2012_256, from_hex("0100000000000000")), without);
  // Read as little-endian, this UKM is 2 to the power of 56, not 1. A derivation that took the
  // bytes in the opposite order would confuse it with the value before.
  EXPECT_NE(secret_of(a.get(), b.get(), TARN_AGREE_VKO_2012_256, from_hex("0000000000000001")), without);
}

/// On sets 52 to 54 a generated key, a raw one and one read from its SubjectPublicKeyInfo name different
/// digest parameters; the 2012 key's type fixes the digest.
TEST_F(KeyAgreement, AgreesWithATransportedKeyOnEverySet) {
  for (const int parameter_set : {TARN_PARAMS_TC26_256_B, TARN_PARAMS_TC26_256_C, TARN_PARAMS_TC26_256_D}) {
    SCOPED_TRACE(parameter_set);
    const Key own = generated_key(TARN_SIGN_GOSTR3410_2012_256, parameter_set);
    const Key peer = generated_key(TARN_SIGN_GOSTR3410_2012_256, parameter_set);
    const Key as_info = transported(encoded_key(peer.get(), TARN_ENCODING_PUBLIC_KEY_INFO));
    const Key as_point = transported(encoded_key(peer.get(), TARN_ENCODING_RAW_PUBLIC_KEY),
                                     TARN_SIGN_GOSTR3410_2012_256, parameter_set);
    // The comparison of parameters has to accept the pair although the digest parameters they name
    // differ; otherwise the peer would be refused before anything is derived.
    EXPECT_EQ(_check_alg_params(own.get(), as_info.get()), 1);
    EXPECT_EQ(_check_alg_params(as_point.get(), as_info.get()), 1);
    // The reference comes from the peer's private key and the own public half, so it involves
    // neither of the two transported keys under test.
    const Bytes secret = secret_of(peer.get(), own.get(), TARN_AGREE_VKO_2012_256);
    ASSERT_EQ(secret.size(), 32U);
    EXPECT_EQ(secret_of(own.get(), as_info.get(), TARN_AGREE_VKO_2012_256), secret);
    EXPECT_EQ(secret_of(own.get(), as_point.get(), TARN_AGREE_VKO_2012_256), secret);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(KeyAgreement, RefusesKeysThatCannotAgree) {
  const Key own = generated_key(TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A);
  // The first peer differs from the own key in the parameter set alone, the second in the
  // algorithm alone, so both properties are shown to be compared.
  const struct {
    int algorithm;
    int parameter_set;
  } peers[] = {{TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_B},
               {TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_CRYPTOPRO_A}};
  for (const auto& [algorithm, parameter_set] : peers) {
    const Key peer = generated_key(algorithm, parameter_set);
    const Agreement agree{TARN_KeyAgreeNew()};
    ASSERT_TRUE(TARN_KeyAgreeSetPrivateKey(agree.get(), own.get()));
    EXPECT_FALSE(TARN_KeyAgreeSetPeerPublicKey(agree.get(), peer.get()));
    EXPECT_EQ(last_error(), 19);
    // The inner check reports first (206) and the setter that called it second (203).
    EXPECT_EQ(take_errors(), (Errors{{89, 206, 13}, {89, 203, 13}}));
  }

  const Key key_2012 = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  // The setters aren't told an agreement id, so they accept this pair. Whether the id suits the
  // algorithm, or exists, is decided when a secret is computed, which lets one agreement serve the
  // three refusals below.
  const Agreement agree = agreement_of(key_2012.get(), key_2012.get());
  EXPECT_TRUE(secret_of(agree.get(), TARN_AGREE_VKO_2001).empty());
  EXPECT_EQ(take_errors(), (Errors{{89, 205, 16}, {89, 205, 12}}));
  EXPECT_TRUE(secret_of(agree.get(), TARN_AGREE_VKO_2012_512).empty());
  EXPECT_EQ(take_errors(), (Errors{{89, 205, 16}, {89, 205, 12}}));
  EXPECT_TRUE(secret_of(agree.get(), 0x80005).empty());
  EXPECT_EQ(last_error(), 9);
  EXPECT_EQ(take_errors(), (Errors{{89, 205, 16}, {89, 205, 12}}));
}

TEST_F(KeyAgreement, KeepsItsOrderOfSteps) {
  const Agreement agree{TARN_KeyAgreeNew()};
  // Neither key is set yet, so the state is refused before anything is computed.
  EXPECT_TRUE(secret_of(agree.get(), TARN_AGREE_VKO_2012_256).empty());
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 205, 14}, {89, 205, 12}}));
  EXPECT_FALSE(TARN_KeyAgreeGetPublicKey(agree.get()));
  EXPECT_EQ(last_error(), 91);

  ASSERT_TRUE(TARN_KeyAgreeGenerateKeyPair(agree.get(), TARN_AGREE_VKO_2012_256, TARN_PARAMS_TC26_256_A));
  // A second generation is refused and doesn't replace the first pair, since the other party may
  // already hold the public half.
  EXPECT_FALSE(TARN_KeyAgreeGenerateKeyPair(agree.get(), TARN_AGREE_VKO_2012_256, TARN_PARAMS_TC26_256_A));
  EXPECT_EQ(last_error(), 91);
  // The own pair exists now, but the peer key is still missing.
  EXPECT_TRUE(secret_of(agree.get(), TARN_AGREE_VKO_2012_256).empty());
  EXPECT_EQ(last_error(), 91);
  take_errors();

  const Key own{TARN_KeyAgreeGetPublicKey(agree.get())};
  ASSERT_TRUE(own);
  EXPECT_EQ(TARN_KeyPairGetAlgorithm(own.get()), TARN_SIGN_GOSTR3410_2012_256);
  const Key peer = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  // The transported key is a temporary that is freed at the end of this statement. The secret
  // below therefore also shows that the agreement doesn't depend on the caller's handle.
  ASSERT_TRUE(TARN_KeyAgreeSetPeerPublicKey(
      agree.get(), transported(encoded_key(peer.get(), TARN_ENCODING_PUBLIC_KEY_INFO)).get()));
  EXPECT_EQ(secret_of(agree.get(), TARN_AGREE_VKO_2012_256),
            secret_of(peer.get(), own.get(), TARN_AGREE_VKO_2012_256));

  // Lengths 65 and -1 lie just outside the accepted range. A length that is taken, such as 64, is
  // also the return value.
  EXPECT_EQ(TARN_KeyAgreeCtrl(agree.get(), TARN_AGREE_SET_UKM_LENGTH, 65), -1);
  EXPECT_EQ(TARN_KeyAgreeCtrl(agree.get(), TARN_AGREE_SET_UKM_LENGTH, -1), -1);
  EXPECT_EQ(take_errors(), (Errors{{89, 208, 13}, {89, 208, 13}}));
  EXPECT_EQ(TARN_KeyAgreeCtrl(agree.get(), TARN_AGREE_SET_UKM_LENGTH, 64), 64);
  EXPECT_EQ(TARN_KeyAgreeCtrl(agree.get(), 1, 0), -1);
  EXPECT_EQ(last_error(), 1);
  take_errors();

  const Agreement other{TARN_KeyAgreeNew()};
  EXPECT_FALSE(TARN_KeyAgreeGenerateKeyPair(other.get(), TARN_AGREE_ECDH + 0x10, TARN_PARAMS_TC26_256_A));
  EXPECT_EQ(last_error(), 9);
  EXPECT_EQ(take_errors(), (Errors{{89, 201, 12}}));
}

TEST_F(KeyAgreement, ChecksTheKeysAtEachUse) {
  const Key own = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  const Key peer = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  const Agreement agree = agreement_of(own.get(), peer.get());
  ASSERT_TRUE(agree);
  // This replaces the key inside the object that the agreement already holds. The setters checked
  // the old key, so the mismatch can be found only when a secret is computed.
  ASSERT_TRUE(TARN_KeyPairGenerate(own.get(), TARN_SIGN_GOSTR3410_2001, TARN_PARAMS_CRYPTOPRO_A));
  take_errors();
  EXPECT_TRUE(secret_of(agree.get(), TARN_AGREE_VKO_2012_256).empty());
  EXPECT_EQ(take_errors(), (Errors{{89, 205, 16}, {89, 205, 12}}));
  // ECDH isn't tied to one algorithm, so the check of the id passes here and the refusal comes
  // from the two keys no longer fitting together. That is why the reason is 14 and not 16.
  EXPECT_TRUE(secret_of(agree.get(), TARN_AGREE_ECDH).empty());
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 205, 14}, {89, 205, 12}}));

  const Key empty{TARN_KeyPairNew()};
  EXPECT_FALSE(TARN_KeyAgreeSetPrivateKey(agree.get(), empty.get()));
  EXPECT_EQ(last_error(), 91);
  EXPECT_FALSE(TARN_KeyAgreeSetPeerPublicKey(agree.get(), empty.get()));
  EXPECT_EQ(last_error(), 91);
  EXPECT_EQ(take_errors(), (Errors{{89, 202, 14}, {89, 203, 14}}));
}

TEST_F(KeyAgreement, StillAgreesAfterTheKeyWasExported) {
  const Owned<PSE_CTX> pse{TARN_PSENew()};
  ASSERT_TRUE(TARN_PSEGenerate(pse.get()));
  const Key own = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A, pse.get());
  const Key peer = generated_key(TARN_SIGN_GOSTR3410_2012_256, TARN_PARAMS_TC26_256_A);
  const Agreement agree = agreement_of(own.get(), peer.get());
  ASSERT_TRUE(agree);
  // Computed from the peer's private key, so it stays valid whatever form the own private key
  // takes below.
  const Bytes expected = secret_of(peer.get(), own.get(), TARN_AGREE_VKO_2012_256);
  ASSERT_FALSE(encoded_key(own.get(), TARN_ENCODING_PRIVATE_KEY).empty());
  EXPECT_EQ(secret_of(agree.get(), TARN_AGREE_VKO_2012_256), expected);
  // What an export may leave behind: the value in the form that the PSE protects.
  EVP_PKEY* record = PKEY_CTX_get_pkey(own.get())->key.get();
  // The conversion changes the record in place, under an agreement made before. The assertion
  // after it makes sure that the next secrets really start from the protected form and don't
  // repeat the case above.
  ASSERT_TRUE(EVP_PKEY_encrypt_opaque(record, nullptr));
  ASSERT_TRUE(key_in<ECGOST>(record)->is_opaque());
  EXPECT_EQ(secret_of(agree.get(), TARN_AGREE_VKO_2012_256), expected);
  EXPECT_EQ(secret_of(agree.get(), TARN_AGREE_ECDH), secret_of(peer.get(), own.get(), TARN_AGREE_ECDH));
  EXPECT_EQ(take_errors(), Errors{});
}

class KeyAgreementOnAToken : public TokenKeyTest {};

/// The token's known answers hold VKO in the RFCs' order, which the interface reverses; the token takes 8
/// UKM bytes and gives 32 for every VKO.
TEST_F(KeyAgreementOnAToken, DerivesThere) {
  const std::vector<KnownAnswer> answers = token_answers();
  for (size_t i = 0; i < answers.size(); ++i) {
    const KnownAnswer& answer = answers[i];
    SCOPED_TRACE(answer.where);
    // The index serves as the key's name on the token, which keeps the keys of different answers
    // apart.
    const Key key = token_key(std::to_string(i), answer);
    const int algorithm = TARN_KeyPairGetAlgorithm(key.get());
    // The value is the two little-endian coordinates with no header, so half its length is the
    // coordinate size and raw_point_of() uses the whole of it: 128 bytes give two of 64.
    const Bytes peer_value = answer.bytes("peer_value");
    const Key peer = transported(raw_point_of(peer_value, peer_value.size() / 2), algorithm,
                                 TARN_KeyPairGetParameters(key.get()));

    const Agreement agree = agreement_of(key.get(), peer.get());
    ASSERT_TRUE(agree);
    const Bytes expected = reversed(answer.bytes("derived_value"));
    if (algorithm == TARN_SIGN_GOSTR3410_2001) {
      EXPECT_EQ(secret_of(agree.get(), TARN_AGREE_VKO_2001, answer.bytes("ukm")), expected);
    } else {
      EXPECT_EQ(secret_of(agree.get(), TARN_AGREE_VKO_2012_256, answer.bytes("ukm")), expected);
    }
    // A 512-bit key has already passed the 256-bit agreement above and now has to give the same 32
    // bytes under the 512-bit id.
    if (algorithm == TARN_SIGN_GOSTR3410_2012_512) {
      EXPECT_EQ(secret_of(agree.get(), TARN_AGREE_VKO_2012_512, answer.bytes("ukm")), expected);
    }

    // A short UKM is extended with zeros, and none counts as 1.
    const int id = algorithm == TARN_SIGN_GOSTR3410_2001 ? TARN_AGREE_VKO_2001 : TARN_AGREE_VKO_2012_256;
    EXPECT_EQ(secret_of(agree.get(), id), secret_of(agree.get(), id, from_hex("0100000000000000")));
    EXPECT_EQ(secret_of(agree.get(), id, Bytes(8)), secret_of(agree.get(), id, from_hex("0100000000000000")));
    const Bytes long_form = secret_of(agree.get(), id, from_hex("1d80603c00000000"));
    // The length stays set on this agreement, so the calls with eight bytes have to come first.
    // The next answer starts with a new agreement.
    ASSERT_EQ(TARN_KeyAgreeCtrl(agree.get(), TARN_AGREE_SET_UKM_LENGTH, 4), 4);
    EXPECT_EQ(secret_of(agree.get(), id, from_hex("1d80603c")), long_form);
    EXPECT_EQ(long_form.size(), 32U);
  }
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
