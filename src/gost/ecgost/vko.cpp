/*
 * Derives shared keys from one side's private key, the other side's public point and a UKM. The
 * `VKO_` functions check the two records in `vko_2012` and pass on to `vko`, which multiplies the
 * peer's point, writes the result in CryptoPro form and hashes it. `KEG_GOSTR3410_2012` builds on
 * them, taking its UKM and seed from `h`, and expands the shorter secret of 256-bit keys to the
 * same 64 bytes that 512-bit keys give directly.
 */
#include "gost/ecgost/vko.h"

#include <algorithm>

#include "frame/error/codes/ecgost.h"
#include "frame/error/codes/tc26alg.h"
#include "frame/error/failure.h"
#include "gost/hash/gosth.h"
#include "gost/hash/streebog.h"
#include "gost/kdf/kdf_tree.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

/// h * UKM.
Owned<BIGNUM> factor_of(ByteView ukm, const ECURVE& curve) {
  // The bytes 02 01 are read as 0x0102 = 258; with a cofactor of 4 the factor becomes 1032. It is
  // not reduced modulo q here.
  Owned<BIGNUM> factor = number_from_le(ukm);
  // The replacement comes before the cofactor. A factor left at zero would stay zero in the
  // product and send any peer's point to infinity.
  if (::BN_is_zero(factor.get())) factor = new_number(1);
  if (curve.has_cofactor()) {
    completed(::BN_mul(factor.get(), factor.get(), curve.cofactor(), new_number_context().get()));
  }
  return factor;
}

/// x then y, each little-endian.
SecretBytes cryptopro_form(const AffinePoint& point) {
  // Coordinates are held big-endian, hence the reverse iterators: an x of 01 02 goes out as 02 01.
  SecretBytes bytes{point.x.rbegin(), point.x.rend()};
  bytes.insert(bytes.end(), point.y.rbegin(), point.y.rend());
  return bytes;
}

// `key` needs room for the whole hash, 32 bytes or 64, as nothing here is told its size.
bool hash_into(uint8_t* key, VkoHash hash, ByteView point) {
  if (hash == VkoHash::gost3411_94) {
    if (GOSTH_digest(point.data(), static_cast<int>(point.size()), nullptr, CP_GOSTH_get_sbox(), key) ==
        nullptr) {
      return false;
    }
    // The older hash comes out in the reverse of the order in which callers expect a key, so it is
    // turned round in place. Streebog's output needs no such step.
    std::reverse(key, key + gosth_size);
    return true;
  }
  Secret<STRIBOG> context{STRIBOG{}};
  int length = 0;
  // The Init call fixes the output size, and the chain stops at the first step that fails.
  return (hash == VkoHash::streebog256 ? STRIBOG256_Init(&context) : STRIBOG512_Init(&context)) &&
         STRIBOG_Update(&context, point.data(), point.size()) && STRIBOG_Final(&context, key, &length);
}

/// Why the two records cannot agree; nothing when they can.
std::optional<Reason> mismatch(const EVP_PKEY* own, const EVP_PKEY* peer) {
  if (own == nullptr || peer == nullptr) return Reason::null_parameter;
  // Testing our own type is enough, since the peer's must equal it below.
  if (own->type != Nid::gost3410_2012_256 && own->type != Nid::gost3410_2012_512) {
    return Reason::unknown_algorithm;
  }
  const ECGOST* own_key = key_in<ECGOST>(own);
  const ECGOST* peer_key = key_in<ECGOST>(peer);
  // A record can have the right type and no key in it, so both pointers are tested before the
  // parameter sets are compared.
  if (peer->type != own->type || own_key == nullptr || peer_key == nullptr ||
      peer_key->param_nid != own_key->param_nid) {
    return Reason::invalid_parameter;
  }
  return std::nullopt;
}

int vko_2012(const Failure& fail, VkoHash hash, const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm,
             int ukm_length, uint8_t* output) {
  if (output == nullptr) return fail(Reason::null_parameter);
  if (const std::optional<Reason> reason = mismatch(own, peer)) return fail(*reason);
  // Without a UKM the length is ignored, even a negative one, and `factor_of` then takes 1.
  if (ukm == nullptr) ukm_length = 0;
  // `vko` has the same upper limit, but a negative length must be caught before it becomes the
  // size of a view.
  if (ukm_length < 0 || ukm_length > max_ukm_size) return fail(Reason::invalid_parameter);

  // A temporary ECDH key made from our own. If that fails, `vko` refuses the null it gets.
  const Owned<ECDH> ecdh{ECGOST_dup_ECDH(key_in<ECGOST>(own))};
  if (!vko(ecdh.get(), key_in<ECGOST>(peer)->Q(), bytes_at(ukm, ukm_length), hash, output)) {
    return fail(Lib::bn);
  }
  return 1;
}

}  // namespace

bool vko(const ECDH* own, const ECPOINT* peer, ByteView ukm, VkoHash hash, uint8_t* key) {
  const Failure fail{Lib::ecgost, EcgostFunction::ECDH_compute_key};
  // This test must come before `factor_of`, which needs our curve.
  if (own == nullptr || key == nullptr) return fail(Lib::ecgost);
  if (ukm.size() > max_ukm_size) return fail(Reason::invalid_parameter);

  const std::optional<AffinePoint> agreed = agree_with_factor(peer, factor_of(ukm, *own->curve).get(), own);
  if (!agreed) return false;
  const SecretBytes point = cryptopro_form(*agreed);
  declassify(point);  // The GOST hashes look their input up in tables, so constant time ends here.
  return hash_into(key, hash, point);
}

int VKO_GOSTR3410_2012_256(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm, int ukm_length,
                           uint8_t* output) {
  const Failure fail{Lib::tc26alg, Tc26algFunction::VKO_GOSTR3410_2012_256};
  return vko_2012(fail, VkoHash::streebog256, own, peer, ukm, ukm_length, output);
}

int VKO_GOSTR3410_2012_512(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm, int ukm_length,
                           uint8_t* output) {
  const Failure fail{Lib::tc26alg, Tc26algFunction::VKO_GOSTR3410_2012_512};
  return vko_2012(fail, VkoHash::streebog512, own, peer, ukm, ukm_length, output);
}

int KEG_GOSTR3410_2012(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* h, uint8_t* output) {
  constexpr int ukm_size = 16;
  constexpr int seed_size = 8;
  constexpr int secret_size = 32;
  constexpr int output_size = 64;
  constexpr int counter_size = 1;
  constexpr std::string_view label = "kdf tree";

  const Failure fail{Lib::tc26alg, Tc26algFunction::KEG_GOSTR3410_2012};
  if (h == nullptr || output == nullptr) return fail(Reason::null_parameter);
  if (const std::optional<Reason> reason = mismatch(own, peer)) return fail(*reason);

  std::array<uint8_t, ukm_size> ukm{};
  // `vko` reads a UKM little-endian, so the bytes are reversed to make h[0] the highest: an h of
  // 01 followed by fifteen zeros stands for 2^120.
  std::reverse_copy(h, h + ukm_size, ukm.begin());
  SecretArray<secret_size> secret{};
  // For 512-bit keys the VKO result is already the output and the seed is not read. For 256-bit
  // keys the 32-byte secret goes through the KDF with the 8 bytes at h + 16 as the seed, so `h`
  // must then have 24 bytes.
  const bool done =
      own->type == Nid::gost3410_2012_512
          ? VKO_GOSTR3410_2012_512(own, peer, ukm.data(), ukm_size, output)
          : VKO_GOSTR3410_2012_256(own, peer, ukm.data(), ukm_size, secret.data()) &&
                KDF_TREE_GOSTR3411_2012_256(secret.data(), secret_size, label.data(), label.size(),
                                            h + ukm_size, seed_size, output, output_size, counter_size);
  if (!done) return fail(Reason::internal_error);
  return 1;
}

}  // namespace tarnwell
