/*
 * Tests key agreement at three levels: ECDH with a bare peer point, VKO, which hashes a shared
 * point that also depends on a UKM, and the calls that take EVP_PKEY records and give VKO or KEG
 * output. Expected values are either multiples of the base point computed separately or entries of
 * the answer files. A party is copied from a key and then given its mode, since the mode decides
 * what happens to the cofactor. The hostile points run on curves with cofactor 4, with an engine
 * and without one, so that both implementations must refuse the same points.
 */
#include <gtest/gtest.h>

#include "gost/curve/arithmetic.h"
#include "gost/ecgost/vko.h"
#include "ossl/number.h"
#include "support/ecgost.h"

namespace tarnwell {
namespace {

using namespace curve_data;

constexpr const ECURVE_DEF* tc26_256_a = &gost_3410_2012_256_paramSetA;
constexpr const ECURVE_DEF* tc26_512_a = &gost_3410_2012_512_paramSetA;
constexpr const ECURVE_DEF* tc26_512_c = &gost_3410_2012_512_paramSetC;
constexpr EcdhMode all_modes[] = {EcdhMode::plain, EcdhMode::cofactor, EcdhMode::compatible};

// The definition comes in by value, so the shared constant keeps its own base point.
constexpr ECURVE_DEF with_base_point(ECURVE_DEF definition, const char* base_point) {
  definition.base_point = base_point;
  return definition;
}

// The same groups with -P, the other root at P's x, for their base point. That takes the engine away, and
// libcrypto's numbers and points serve them.
constexpr ECURVE_DEF tc26_256_a_negated =
    with_base_point(*tc26_256_a, "03"
                                 "91e38443a5e82c0d880923425712b2bb658b9196932e02c78b2582fe742daa28");
// The leading octet selects y by its parity, 02 for even and 03 for odd. -P has the other parity,
// so P has an even y on the curve above and an odd one on this curve.
constexpr ECURVE_DEF tc26_512_c_negated =
    with_base_point(*tc26_512_c, "02"
                                 "e2e31edfc23de7bdebe241ce593ef5de2295b7a9cbaef021d385f7074cea043a"
                                 "a27272a7ae602bf2a7b9033db9ed3610c6fb85487eae97aac5bc7928c1950148");

// The mode is always set here, because a party copied from a key on a curve with a cofactor starts
// out as compatible, not plain.
Owned<ECDH> party_of(const ECGOST* key, EcdhMode mode = EcdhMode::plain) {
  Owned<ECDH> party{ECGOST_dup_ECDH(key)};
  party->mode = mode;
  return party;
}

// The point is taken by value, so the multiplications leave the caller's generator alone. The
// compressed form is one octet for the sign followed by x, and dropping that octet leaves x. The
// factors {13, 17, 4} give the x of 884 times the point.
Bytes x_of_multiple(ECPOINT point, std::initializer_list<BN_ULONG> factors) {
  for (const BN_ULONG factor : factors) ECPOINT_mul(&point, new_number(factor).get());
  const Bytes octets = taken(ECPOINT_point2bin(&point, PointForm::compressed));
  return {octets.begin() + 1, octets.end()};
}

// An empty result means failure, so callers can compare against Bytes{} and a refusal can never
// look like a key of zeros.
Bytes vko_key(const ECGOST* own, const ECGOST* peer, ByteView ukm, VkoHash hash) {
  Bytes key(hash == VkoHash::streebog512 ? 64 : 32);
  return vko(party_of(own).get(), peer->Q(), ukm, hash, key.data()) ? key : Bytes{};
}

Owned<EVP_PKEY> record_of(Owned<ECGOST> key, int type = 0) {
  Owned<EVP_PKEY> record{EVP_PKEY_new()};
  key->param_nid = key->curve()->nid;
  // Type 0 asks for the type that suits the field: 388 for 32 octets, 389 otherwise. This has to
  // be settled before release() below, which leaves key empty.
  if (type == 0) type = key->curve()->field_size() == 32 ? 388 : 389;
  EVP_PKEY_assign(record.get(), Nid{type}, key.release());
  return record;
}

TEST(Ecdh, AppliesTheCofactorInCofactorModeAlone) {
  for (const ECURVE_DEF* curve : {tc26_256_a, tc26_512_c, &secp112r2}) {
    const Owned<ECGOST> own = key_of(curve, Bytes{13});
    const Owned<ECGOST> peer = key_of(curve, Bytes{17});
    for (const EcdhMode mode : all_modes) {
      // Compatible mode must give the plain result for honest points; its multiplication by the
      // cofactor shows only with points that have a part outside the subgroup.
      const BN_ULONG h = mode == EcdhMode::cofactor ? 4 : 1;
      EXPECT_EQ(agree(party_of(own.get(), mode).get(), peer->Q()),
                x_of_multiple(*own->curve()->generator(), {13, 17, h}));
    }
    // A duplicate keeps the mode but takes neither the private value nor the public point with it.
    const Owned<ECDH> party{ECGOST_dup_ECDH(own.get())};
    const Owned<ECDH> copy{ECDH_dup(party.get())};
    EXPECT_TRUE(copy->mode == EcdhMode::compatible && !copy->d && !copy->public_point);
  }
  // With a cofactor of 1 there is nothing to multiply by, so a request for cofactor mode ends up
  // as plain.
  const Owned<ECDH> party{ECDH_new(make_curve(&cp256a).get(), EcdhMode::cofactor)};
  EXPECT_EQ(party->mode, EcdhMode::plain);
}

TEST(Ecdh, RefusesHostilePointsAndSeesOnlyTheSubgroupPartOfOthers) {
  const std::pair<const ECURVE_DEF*, bool> curves[] = {
      {tc26_256_a, true}, {tc26_512_c, true}, {&tc26_256_a_negated, false}, {&tc26_512_c_negated, false}};
  for (const auto& [definition, has_engine] : curves) {
    const Owned<ECGOST> key = key_of(definition, Bytes{0x7f});
    ECURVE* curve = key->curve();
    // Without this check, a negated curve that still had an engine would repeat the first two
    // cases unnoticed.
    ASSERT_EQ(curve->engine() != nullptr, has_engine);
    const KnownAnswer outside = points_outside_subgroup(curve);
    const auto of_order = [&](const std::string& order) {
      return make_point(curve,
                        "04" + outside.text("order_" + order + "_x") + outside.text("order_" + order + "_y"));
    };
    const Owned<ECGOST> foreign = key_of(&cp256a, Bytes{5});  // Valid on its own curve.
    // In order: small order 2 and 4, infinity, the pair (1, 2), a point of another curve, and no
    // point at all.
    const Owned<ECPOINT> hostile[] = {of_order("2"),
                                      of_order("4"),
                                      make_point(curve, "00"),
                                      make_point(curve, "040102"),
                                      Owned<ECPOINT>{ECPOINT_dup(foreign->Q())},
                                      nullptr};
    // Q + T with T of order 4. Multiplying by 4 gives 4Q + 4T = 4Q, so T disappears in the modes
    // that use the cofactor, and plain mode has to refuse the sum.
    const Owned<ECPOINT> mixed{ECPOINT_dup(key->Q())};
    ECPOINT_add(mixed.get(), of_order("4").get());

    for (const EcdhMode mode : all_modes) {
      const Owned<ECDH> party = party_of(key.get(), mode);
      const Bytes honest = agree(party.get(), key->Q());
      // The comparison with mixed below would prove nothing if this agreement had failed too and
      // both sides were empty.
      ASSERT_NE(honest, Bytes{});
      for (const Owned<ECPOINT>& point : hostile) {
        EXPECT_EQ(ECDH_compute_key(point.get(), party.get()), 0);
        // A refusal must leave no secret behind, not even one from the honest agreement before it.
        EXPECT_EQ(party->shared_secret, nullptr);
        // Only the newest entry counts here, because the CP_ECDH_compute_key call for the previous
        // point may have left its own entries in the queue.
        EXPECT_EQ(take_errors().back(), (std::array{75, 106, 75}));
        EXPECT_EQ(CP_ECDH_compute_key(point.get(), nullptr, party.get()), nullptr);
      }
      EXPECT_EQ(agree(party.get(), mixed.get()), mode == EcdhMode::plain ? Bytes{} : honest);
      // Unlike ECDH_compute_key, this call refuses a point with a part of order 4 whatever the
      // mode of the party is.
      EXPECT_EQ(CP_ECDH_compute_key(mixed.get(), nullptr, party.get()), nullptr);
      EXPECT_EQ(CP_ECDH_compute_key(of_order("4q").get(), nullptr, party.get()), nullptr);
    }
  }
}

TEST(Ecdh, TakesNoZeroOrOpaquePrivateValue) {
  const Owned<ECGOST> opaque = key_of(&cp256a, Bytes{5});
  const Owned<ECGOST> blank = blank_key(&cp256a);
  // The private value 5 is still in the key; the mark alone must keep it from being copied to a
  // party.
  opaque->opaque_mac = new_number(1);
  for (const ECGOST* key : {opaque.get(), blank.get()}) {
    const Owned<ECDH> party = party_of(key);
    EXPECT_EQ(party->d, nullptr);
    // The peer's point is valid, so the refusal can only be due to the missing private value.
    EXPECT_EQ(ECDH_compute_key(opaque->Q(), party.get()), 0);
    EXPECT_EQ(last_error(), 14);
    EXPECT_EQ(CP_ECDH_compute_key(opaque->Q(), nullptr, party.get()), nullptr);
    EXPECT_EQ(take_errors(), (Errors{{75, 106, 12}, {75, 106, 75}, {75, 106, 12}, {75, 106, 75}}));
  }
}

TEST(Ecdh, GenerationKeepsAPrivateValueAndNeverAStalePoint) {
  const Owned<ECGOST> key = key_of(&cp256a, Bytes{5});
  const Owned<ECDH> party = party_of(key.get());
  ASSERT_NE(agree(party.get(), key->Q()), Bytes{});
  // With d still present, generation has to derive the point again from it and must also drop the
  // secret of the agreement above.
  party->public_point = nullptr;
  ASSERT_EQ(ECDH_generate_key(party.get()), 1);
  EXPECT_EQ(to_hex(party->public_point.get()), to_hex(key->Q()));
  EXPECT_EQ(party->shared_secret, nullptr);

  const Bytes drawn(32, 0x21);
  const ScriptedRandom random{drawn};
  // Without a private value, generation draws one. The expected point comes from the same 32
  // octets, so they must have been used unchanged as d.
  party->d = nullptr;
  ASSERT_EQ(ECDH_generate_key(party.get()), 1);
  EXPECT_EQ(to_hex(party->public_point.get()), to_hex(key_of(&cp256a, drawn)->Q()));
}

TEST(Vko, GivesTheKnownKeysToBothParties) {
  // The number picks one of the answers under the same heading: for cofactor 4, entry 0 belongs to
  // the 256-bit curve and entry 1 to the 512-bit one.
  const std::tuple<const char*, int, const ECURVE_DEF*> cases[] = {
      {"vko 2012", 0, tc26_512_a},
      {"vko 2012 with cofactor 4", 0, tc26_256_a},
      {"vko 2012 with cofactor 4", 1, tc26_512_c},
      {"vko 2001", 0, &cp256a}};
  const std::pair<const char*, VkoHash> hashes[] = {
      {"kek", VkoHash::gost3411_94}, {"kek_256", VkoHash::streebog256}, {"kek_512", VkoHash::streebog512}};
  for (const auto& [section, index, curve] : cases) {
    const KnownAnswer answer = known_answers("signatures.txt", section).at(index);
    SCOPED_TRACE(answer.where);
    const Bytes ukm = answer.bytes("ukm_le");
    // Each side takes its turn with its own private value and the other's point, and both turns
    // must reach the same keys.
    for (const auto& [own_field, peer_field] :
         {std::pair{"a_private_le", "b_public_le"}, std::pair{"b_private_le", "a_public_le"}}) {
      // The answer file holds private values with the least significant octet first, whereas
      // key_of wants the most significant first. The public point is passed on as it is stored.
      const Owned<ECGOST> own = key_of(curve, reversed(answer.bytes(own_field)));
      const Owned<ECGOST> peer = public_key_of(curve, answer.bytes(peer_field));
      for (const auto& [field, hash] : hashes) {
        // An answer need not list a key for each hash.
        if (!answer.has(field)) continue;
        EXPECT_EQ(to_hex(vko_key(own.get(), peer.get(), ukm, hash)), answer.text(field));
      }
      const Owned<ECPOINT> point{
          CP_ECDH_compute_key(peer->Q(), number_from_le(ukm).get(), party_of(own.get()).get())};
      // CP_ECDH_compute_key does not multiply by the cofactor, so on curves that have one the
      // point is compared with a field of its own.
      EXPECT_EQ(taken(CP_ECPOINT_point2bin(point.get())),
                answer.bytes(own->curve()->has_cofactor() ? "point_without_cofactor_le" : "point_le"));
    }
  }
}

TEST(Vko, CountsAMissingOrZeroUkmAsOneAndBoundsItsLength) {
  const Owned<ECGOST> key = key_of(tc26_512_c, Bytes{5});
  const auto with = [&](const Bytes& ukm) {
    return vko_key(key.get(), key.get(), ukm, VkoHash::streebog256);
  };
  // An empty UKM and one of eight zero octets both act as the number 1, which keeps the shared
  // point from becoming infinity.
  EXPECT_EQ(with({}), with({1}));
  EXPECT_EQ(with(Bytes(8)), with({1}));
  // 64 octets is the longest UKM accepted; one more is refused with a single entry and no key.
  EXPECT_EQ(with(Bytes(64, 0xff)).size(), 32);
  EXPECT_EQ(with(Bytes(65, 1)), Bytes{});
  EXPECT_EQ(take_errors(), (Errors{{75, 106, 13}}));

  const Owned<ECDH> party = party_of(key.get());
  const Owned<ECPOINT> without{CP_ECDH_compute_key(key->Q(), nullptr, party.get())};
  // Own key and peer are both 5, so the point is 5 * 5 = 25 times the generator, with no factor 4
  // although the curve has that cofactor.
  EXPECT_EQ(to_hex(without.get()), to_hex(key_of(tc26_512_c, Bytes{25})->Q()));
  // At this level a zero UKM is not counted as one: only a null pointer means that there is none.
  EXPECT_EQ(CP_ECDH_compute_key(key->Q(), new_number().get(), party.get()), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{75, 106, 75}}));
}

std::pair<Owned<EVP_PKEY>, Owned<EVP_PKEY>> records_of(const ECURVE_DEF* curve, const KnownAnswer& answer) {
  return {record_of(key_of(curve, reversed(answer.bytes("private")))),
          record_of(public_key_of(curve, answer.bytes("peer_public")))};
}

TEST(Vko, AndKegGiveThePublishedValuesForKeyRecords) {
  Bytes output(64);
  const KnownAnswer answer = known_answers("kdf.txt", "vko").front();
  const auto [own, peer] = records_of(tc26_512_a, answer);
  ASSERT_EQ(VKO_GOSTR3410_2012_256(own.get(), peer.get(), answer.bytes("ukm").data(), 8, output.data()), 1);
  // The 256-bit call may write no more than 32 octets. The buffer started as zeros, so its second
  // half must still read as 64 zero digits; this has to come before the 512-bit call, which fills
  // the whole buffer.
  EXPECT_EQ(to_hex(output), answer.text("vko256") + std::string(64, '0'));
  ASSERT_EQ(VKO_GOSTR3410_2012_512(own.get(), peer.get(), answer.bytes("ukm").data(), 8, output.data()), 1);
  EXPECT_EQ(to_hex(output), answer.text("vko512"));

  for (const KnownAnswer& keg : known_answers("kdf.txt", "keg")) {
    // The length of the private value tells which curve an answer was made for.
    const auto keys = records_of(keg.bytes("private").size() == 32 ? tc26_256_a : tc26_512_c, keg);
    ASSERT_EQ(KEG_GOSTR3410_2012(keys.first.get(), keys.second.get(), keg.bytes("h").data(), output.data()),
              1);
    EXPECT_EQ(to_hex(output), keg.text("output")) << keg.where;
  }
}

TEST(Vko, AndKegRefuseRecordsThatDoNotMatch) {
  const Owned<EVP_PKEY> key = record_of(key_of(&cp256a, Bytes{5}));
  // The same private value and curve as key, but under record type 271, which these calls do not
  // take even when both records have it.
  const Owned<EVP_PKEY> of_2001 = record_of(key_of(&cp256a, Bytes{5}), 271);
  const Owned<EVP_PKEY> wider = record_of(key_of(tc26_512_a, Bytes{5}));
  const Owned<EVP_PKEY> other_set = record_of(key_of(&cp256xa, Bytes{5}));
  const std::tuple<const EVP_PKEY*, const EVP_PKEY*, int> cases[] = {
      {nullptr, key.get(), 35},       {key.get(), nullptr, 35},     {of_2001.get(), of_2001.get(), 16},
      {key.get(), of_2001.get(), 13}, {key.get(), wider.get(), 13}, {key.get(), other_set.get(), 13}};
  const Bytes ukm(65, 1);
  Bytes output(64);
  for (const auto& [own, peer, reason] : cases) {
    // Each operand runs only if those before it returned 0, so the three entries expected below
    // also show that none of the calls was skipped.
    EXPECT_FALSE(VKO_GOSTR3410_2012_256(own, peer, nullptr, 0, output.data()) ||
                 VKO_GOSTR3410_2012_512(own, peer, nullptr, 0, output.data()) ||
                 KEG_GOSTR3410_2012(own, peer, ukm.data(), output.data()));
    EXPECT_EQ(take_errors(), (Errors{{94, 102, reason}, {94, 103, reason}, {94, 104, reason}}));
  }
  EXPECT_EQ(VKO_GOSTR3410_2012_256(key.get(), key.get(), ukm.data(), 65, output.data()), 0);
  EXPECT_EQ(take_errors(), (Errors{{94, 102, 13}}));

  const Owned<EVP_PKEY> blank = record_of(blank_key(&cp256a));
  EXPECT_EQ(KEG_GOSTR3410_2012(blank.get(), key.get(), ukm.data(), output.data()), 0);
  // The entries read from the inside out: the agreement, then function 102, which is
  // VKO_GOSTR3410_2012_256, then 104, KEG itself. For a 256-bit key KEG therefore goes through the
  // 256-bit VKO.
  EXPECT_EQ(take_errors(), (Errors{{75, 106, 12}, {75, 106, 75}, {94, 102, 3}, {94, 104, 12}}));
}

}  // namespace
}  // namespace tarnwell
