/*
 * Checks signatures and agreed keys against independent implementations: the GOST engine of
 * OpenSSL, Bouncy Castle and OpenSSL itself, which have to be installed where the tests run. Each
 * signature test goes both ways, with the peer verifying ours and our code verifying the peer's.
 * Keys and signatures reach the command line tools through files in a scratch directory that lasts
 * as long as the test. Our public keys are sent in the peer's own encoding with only the point
 * exchanged, so no encoder of ours takes part.
 */
#include <gtest/gtest.h>

#include "gost/ecgost/vko.h"
#include "support/ecgost.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

using namespace curve_data;

Bytes output_bytes(const std::string& command) {
  const std::string output = output_of(command);
  return {output.begin(), output.end()};
}

/// The peer's SubjectPublicKeyInfo, with our point in place of its own at the end.
Bytes with_point(Bytes public_key, ByteView point) {
  // The copy is aligned to the end, where the point lies, and leaves the algorithm and the length
  // octets in front untouched. The new point must therefore be exactly as long as the one it
  // replaces.
  std::ranges::copy_backward(point, public_key.end());
  return public_key;
}

// Ties one of our definitions to the two words by which the engine's command line selects the same
// curve.
struct EngineCurve {
  const ECURVE_DEF* definition;
  std::string algorithm;
  std::string paramset;
};

// The text becomes the name of the test, as in gost2001_A. The algorithm has to be part of it,
// because A, B and C each occur under two algorithms.
void PrintTo(const EngineCurve& curve, std::ostream* out) {
  *out << curve.algorithm << '_' << curve.paramset;
}

class EcgostAndTheEngine : public testing::TestWithParam<EngineCurve> {};

TEST_P(EcgostAndTheEngine, VerifyEachOthersSignaturesAndAgree) {
  const auto& [curve, algorithm, paramset] = GetParam();
  const ScriptedRandom random = ample_random();
  const ScratchDirectory scratch;
  const Owned<ECGOST> ours = fresh_key(curve);
  const size_t size = ours->curve()->field_size();

  const Bytes generated =
      ask_gost_engine("genpkey", "-algorithm " + algorithm + " -pkeyopt paramset:" + paramset, {});
  const std::string their_file = scratch.write("theirs", text_of(generated));
  const Bytes their_public = ask_gost_engine("pkey", "-pubout -outform DER", generated);
  // The encoded key ends with both coordinates and no prefix octet, 2 * 32 or 2 * 64 octets, in
  // the form that public_key_of reads.
  const Owned<ECGOST> theirs = public_key_of(curve, ByteView{their_public}.last(2 * size));
  const std::string our_file =
      scratch.write("ours", text_of(with_point(their_public, taken(CP_ECPOINT_point2bin(ours->Q())))));

  // The hash is as long as the field, 32 or 64 octets. The engine gets it as it is, and our calls
  // get it reversed because they read a digest with the most significant octet first.
  const Bytes hash = TestRandom{7}.bytes(size);
  const Bytes their_signature = ask_gost_engine("pkeyutl", "-sign -inkey " + their_file, hash);
  EXPECT_EQ(verify(cryptopro_form, theirs.get(), reversed(hash), their_signature), 1);
  const std::string signature =
      scratch.write("signature", text_of(sign(cryptopro_form, ours.get(), reversed(hash))));
  // The text printed by the tool is compared, so a refusal shows up in the test report as the
  // tool's own message.
  EXPECT_EQ(
      text_of(ask_gost_engine(
          "pkeyutl", "-verify -pubin -keyform DER -inkey " + our_file + " -sigfile " + signature, hash)),
      "Signature Verified Successfully\n");

  const Bytes ukm = from_hex("1d80603c8544c7f7");
  const Owned<ECDH> party{ECGOST_dup_ECDH(ours.get())};
  Bytes key(32);
  // Algorithms of 2012 use the 256-bit hash on the 512-bit curves as well, which is why a key of
  // 32 octets is enough for all of them.
  ASSERT_TRUE(vko(party.get(), theirs->Q(), ukm,
                  algorithm == "gost2001" ? VkoHash::gost3411_94 : VkoHash::streebog256, key.data()));
  // The engine derives with its private key and our point, the mirror image of the call above, and
  // has to arrive at the same octets.
  EXPECT_EQ(key, ask_gost_engine("pkeyutl",
                                 "-derive -inkey " + their_file + " -peerform DER -peerkey " + our_file +
                                     " -pkeyopt ukmhex:" + to_hex(ukm),
                                 {}));
}

const EngineCurve engine_curves[] = {
    {&cp256a, "gost2001", "A"},
    {&cp256b, "gost2001", "B"},
    {&cp256c, "gost2001", "C"},
    {&cp256xa, "gost2001", "XA"},
    {&cp256xb, "gost2001", "XB"},
    {&gost_3410_2012_256_paramSetA, "gost2012_256", "TCA"},
    {&gost_3410_2012_256_paramSetB, "gost2012_256", "TCB"},
    {&gost_3410_2012_256_paramSetC, "gost2012_256", "TCC"},
    {&gost_3410_2012_256_paramSetD, "gost2012_256", "TCD"},
    {&gost_3410_2012_512_paramSetA, "gost2012_512", "A"},
    {&gost_3410_2012_512_paramSetB, "gost2012_512", "B"},
    {&gost_3410_2012_512_paramSetC, "gost2012_512", "C"},
};
INSTANTIATE_TEST_SUITE_P(, EcgostAndTheEngine, testing::ValuesIn(engine_curves),
                         testing::PrintToStringParamName());

TEST(EcgostAndBouncyCastle, VerifyEachOthersSignaturesOnOtherCurvesAndInOtherForms) {
  const ScriptedRandom random = ample_random();
  const Bytes digest = TestRandom{7}.bytes(32);
  const std::pair<const ECURVE_DEF*, const char*> curves[] = {{&secp112r2, "secp112r2"},
                                                              {&secp128r1, "secp128r1"},
                                                              {&secp256r1, "secp256r1"},
                                                              {&brainpoolP512r1, "brainpoolP512r1"},
                                                              {&brainpoolP512t1, "brainpoolP512t1"},
                                                              {&cp256a, "GostR3410-2001-CryptoPro-A"}};
  const std::pair<Nid, const char*> forms[] = {{raw_form, "raw"}, {der_form, "der"}};

  // All questions are collected first and put to the peer in a single call. The answers come back
  // in the same order, so the two loops below must nest exactly like these.
  std::vector<Question> questions;
  for (const auto& [curve, name] : curves) {
    const Owned<ECGOST> key = fresh_key(curve);
    for (const auto& [type, form] : forms) {
      // A question carries our point, our signature and the digest, so the peer can check us
      // before it signs the same digest with a key of its own.
      questions.push_back({"EcGost.countersign", name, form, to_hex(reversed(digest)), to_hex(key->Q()),
                           to_hex(sign(type, key.get(), digest))});
    }
  }
  const std::vector<Bytes> answers = ask_bouncy_castle(questions);
  auto answer = answers.begin();
  for (const auto& [curve, name] : curves) {
    for (const auto& [type, form] : forms) {
      const ByteView reply = *answer++;
      // An empty reply means that the peer refused our signature. The test has to stop here, since
      // the reply is cut into point and signature below.
      ASSERT_FALSE(reply.empty()) << "our signature is refused: " << name << ", " << form;
      const Owned<ECGOST> key = blank_key(curve);
      // A reply starts with an uncompressed point: the prefix and two coordinates, for secp112r2 1
      // + 2 * 14 = 29 octets. The rest is the signature, whose length depends on the form.
      const size_t point_length = 1 + 2 * key->curve()->field_size();
      key->set_Q(make_point(key->curve(), to_hex(reply.first(point_length))).get());
      EXPECT_EQ(verify(type, key.get(), digest, reply.subspan(point_length)), 1) << name << ", " << form;
    }
  }
}

TEST(EcdhAndOpenSsl, AgreeOnSecp256r1) {
  const ScriptedRandom random = ample_random();
  const ScratchDirectory scratch;
  // The key is a temporary that is gone after this statement; the party goes on with its own
  // private value and public point.
  const Owned<ECDH> ours{ECGOST_dup_ECDH(fresh_key(&secp256r1).get())};
  const std::string their_file =
      scratch.write("theirs", output_of("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256"));
  const Bytes their_public = output_bytes("openssl pkey -pubout -outform DER -in " + their_file);
  // The hexadecimal form includes the prefix 04, so the point has the 65 octets that it replaces
  // at the end of the peer's key.
  const std::string our_file =
      scratch.write("ours", text_of(with_point(their_public, from_hex(to_hex(ours->public_point.get())))));

  // Both sides give the bare x of the shared point, with no hash applied, so the octets can be
  // compared directly.
  EXPECT_EQ(
      agree(ours.get(), make_point(ours->curve.get(), to_hex(ByteView{their_public}.last(65))).get()),
      output_bytes("openssl pkeyutl -derive -inkey " + their_file + " -peerform DER -peerkey " + our_file));
}

}  // namespace
}  // namespace tarnwell
