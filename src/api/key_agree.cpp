/*
 * Derives a shared secret from an own key pair and a peer's public key, by plain Diffie-Hellman or
 * by VKO. The caller makes a TARN_KEY_AGREE, gives it both keys in either order, may set the UKM
 * length, and then asks for the secret. `compute` looks the agreement id up in `agreement_of`,
 * checks both keys against it, and hands over to one of three routes: the token, `diffie_hellman`
 * or `agree_by_vko`. The object keeps its keys afterwards, so further secrets can be computed from
 * them.
 */
#include "api/key_agree.h"

#include <algorithm>
#include <optional>
#include <span>

#include "api/handle.h"
#include "api/key_object.h"
#include "api/tarn.h"
#include "gost/ecgost/vko.h"
#include "keystore/pse/key_record.h"
#include "keystore/token/key/operations.h"

namespace tarnwell {

/// Holds a reference on each of its key objects; one thread uses it at a time.
struct TARN_KEY_AGREE {
  TypeTag tag = TypeTag::key_agree;
  // Filled by generation, which refuses to replace a key, or by TARN_KeyAgreeSetPrivateKey, which
  // does replace one.
  Shared<PKEY_CTX> own;
  Shared<PKEY_CTX> peer;
  int ukm_length = 0;  ///< 0: the agreement's own.
};

namespace {

constexpr std::initializer_list<Nid> agreeing_types = elliptic_key_types;

constexpr Nid vko_2001_types[] = {Nid::gost3410_2001};
// The 256-bit VKO takes keys of both 2012 sizes, since its hash fixes the length of the result,
// not the curve; the 512-bit one takes only the larger keys.
constexpr Nid vko_2012_256_types[] = {Nid::gost3410_2012_256, Nid::gost3410_2012_512};
constexpr Nid vko_2012_512_types[] = {Nid::gost3410_2012_512};

/// What an agreement takes and gives.
struct Agreement {
  std::span<const Nid> own_types;
  std::optional<VkoHash> hash;  ///< None for plain Diffie-Hellman.
  int ukm_length;               ///< By default.
};

// The missing `hash` of the ECDH row is what sends `compute` to plain Diffie-Hellman, where the
// UKM plays no part.
std::optional<Agreement> agreement_of(int id) {
  constexpr int vko_ukm_size = 8;
  constexpr int vko_512_ukm_size = 16;
  switch (id) {
    case TARN_AGREE_ECDH: return Agreement{agreeing_types, std::nullopt, 0};
    case TARN_AGREE_VKO_2001: return Agreement{vko_2001_types, VkoHash::gost3411_94, vko_ukm_size};
    case TARN_AGREE_VKO_2012_256: return Agreement{vko_2012_256_types, VkoHash::streebog256, vko_ukm_size};
    case TARN_AGREE_VKO_2012_512:
      return Agreement{vko_2012_512_types, VkoHash::streebog512, vko_512_ukm_size};
    default: return std::nullopt;
  }
}

/// The signature algorithm of an ephemeral key for an agreement or signature algorithm; 0 for none.
int sign_algorithm_of(int id) {
  switch (id) {
    case TARN_SIGN_GOSTR3410_2001:
    // An ephemeral key made for plain Diffie-Hellman is a 2001 key, although that agreement takes
    // the other elliptic types too.
    case TARN_AGREE_ECDH:
    case TARN_AGREE_VKO_2001: return TARN_SIGN_GOSTR3410_2001;
    case TARN_SIGN_GOSTR3410_2012_256:
    case TARN_AGREE_VKO_2012_256: return TARN_SIGN_GOSTR3410_2012_256;
    case TARN_SIGN_GOSTR3410_2012_512:
    case TARN_AGREE_VKO_2012_512: return TARN_SIGN_GOSTR3410_2012_512;
    default: return 0;
  }
}

ECGOST* ecgost_of(const PKEY& pkey) { return key_in<ECGOST>(pkey.key.get()); }

/// The shared secret in the interface's order, the REVERSE of RFC 4357's and RFC 7836's.
TARN_SECRET_KEY* reversed_secret(MutableByteView secret) {
  // Works in the caller's own buffer, so the bytes there are reversed after the call as well.
  std::ranges::reverse(secret);
  return TARN_SECRET_KEY_init(secret.data(), static_cast<int>(secret.size()));
}

/// The token reads 8 UKM bytes, LITTLE-endian: a short UKM is extended with zeros, and none, or zero, is 1.
TARN_SECRET_KEY* derive_on_token(const PKEY& own, const PKEY& peer, ByteView ukm, const Failure& fail) {
  const EVP_PKEY_METHOD* method = own.key->token_method;
  if (method == nullptr || method->kek_generate == nullptr) return fail(Reason::internal_error);
  std::array<uint8_t, token_ukm_size> token_ukm{};
  // The array starts as zeros and at most its own size is copied: a UKM of 01 02 03 becomes 01 02
  // 03 00 00 00 00 00.
  std::copy_n(ukm.begin(), std::min(ukm.size(), token_ukm.size()), token_ukm.begin());
  if (std::ranges::all_of(token_ukm, [](uint8_t byte) { return byte == 0; })) token_ukm.front() = 1;

  SecretArray<token_secret_size> secret{};
  // Starts as the buffer's size and must come back unchanged, so a secret of another length is
  // refused.
  int length = token_secret_size;
  if (!method->kek_generate(own.key.get(), peer.key.get(), token_ukm.data(), secret.data(), &length) ||
      length != token_secret_size) {
    return fail(Reason::internal_error);
  }
  return reversed_secret(secret);
}

/// The private value is made clear here, at each use, since an export of the key object may have protected
/// it again.
Owned<ECDH> party_of(PKEY_CTX* key, const PKEY& pkey, const Failure& fail) {
  // Must come before the `is_opaque` test and the copy: both need the private value in the clear,
  // and the test confirms that it is.
  if (!EVP_PKEY_decrypt_opaque(pkey.key.get(), pse_of(*key).get())) return fail(Reason::internal_error);
  const ECGOST* inner = ecgost_of(pkey);
  if (inner == nullptr || inner->is_opaque()) return fail(Reason::internal_error);
  Owned<ECDH> party{ECGOST_dup_ECDH(inner)};
  if (!party) return fail(Reason::internal_error);
  return party;
}

/// The shared X, big-endian in the byte length of p (SEC 1, 3.3.1).
TARN_SECRET_KEY* diffie_hellman(ECDH& party, const ECPOINT* peer, const Failure& fail) {
  // The result is stored in `party` itself, which is why it is not const here. Unlike the VKO
  // routes, this one returns its bytes without reversing them.
  if (!ECDH_compute_key(peer, &party) || !party.shared_secret) return fail(Reason::internal_error);
  SecretBytes secret(ECDH_size(&party));
  if (!party.shared_secret->unmask_into(secret)) return fail(Reason::internal_error);
  return TARN_SECRET_KEY_init(secret.data(), static_cast<int>(secret.size()));
}

/// VKO with the cofactor (RFC 7836, 4.3), which gives the key in the RFCs' order.
TARN_SECRET_KEY* agree_by_vko(const ECDH& party, const ECPOINT* peer, ByteView ukm, VkoHash hash,
                              const Failure& fail) {
  constexpr size_t largest_key = 64;
  SecretArray<largest_key> secret{};
  // 64 bytes for Streebog-512, otherwise 64 / 2 = 32.
  const size_t size = hash == VkoHash::streebog512 ? secret.size() : secret.size() / 2;
  if (!vko(&party, peer, ukm, hash, secret.data())) return fail(Reason::internal_error);
  // Only the part in use is reversed. Reversing all 64 bytes for a 32-byte key would move the
  // unused zeros to the front, and the key would be lost.
  return reversed_secret(MutableByteView{secret}.first(size));
}

/// The body of `TARN_KeyAgreeComputeSharedSecret`, which adds the closing entry to a failure.
TARN_SECRET_KEY* compute(TARN_KEY_AGREE& agree, int id, const uint8_t* ukm, const Failure& fail) {
  if (!agree.own || !agree.peer) return fail(Reason::illegal_state).with(LastError::illegal_state);
  const std::optional<Agreement> agreement = agreement_of(id);
  if (!agreement) return fail(Reason::unknown_algorithm).with(LastError::unsupported);

  const Shared<PKEY> own = key_in_use(agree.own.get(), agreeing_types, KeyPart::private_value, fail);
  if (!own) return nullptr;
  // A key can be fit for agreement in general and still not for this one: a 2012 256-bit key
  // passes the check above but is refused for the 512-bit VKO.
  if (std::ranges::find(agreement->own_types, own->type) == agreement->own_types.end()) {
    return fail(Reason::unknown_algorithm);
  }
  // The peer must have exactly the own key's type, even where the agreement lists two: a 512-bit
  // key does not agree with a 256-bit one.
  const Shared<PKEY> peer = key_in_use(agree.peer.get(), {own->type}, KeyPart::public_value, fail);
  if (!peer) return nullptr;
  const ECPOINT* peer_point = ecgost_of(*peer)->Q();

  // `ukm` comes without a length, so the caller must have this many bytes there: the length set by
  // TARN_KeyAgreeCtrl, or else 16 for the 512-bit VKO and 8 for the other two. A null `ukm` gives
  // an empty view whatever the length.
  const int ukm_length = agree.ukm_length != 0 ? agree.ukm_length : agreement->ukm_length;
  const ByteView ukm_bytes = ukm == nullptr ? ByteView{} : bytes_at(ukm, ukm_length);
  // Decided before `party_of`, which needs a private value it can make clear. Plain Diffie-Hellman
  // does not take the token route.
  if (agreement->hash && is_token_key(agree.own.get())) return derive_on_token(*own, *peer, ukm_bytes, fail);

  const Owned<ECDH> party = party_of(agree.own.get(), *own, fail);
  if (!party) return nullptr;
  if (!agreement->hash) return diffie_hellman(*party, peer_point, fail);
  return agree_by_vko(*party, peer_point, ukm_bytes, *agreement->hash, fail);
}

}  // namespace

// Gives 1 when two keys can agree with each other: same type, same curve and, except for
// `ecr3410`, the same parameter ids. Both setters call it once the other key is present, so the
// order in which the keys are set does not matter.
int _check_alg_params(PKEY_CTX* own, PKEY_CTX* peer) {
  const Failure fail = tarn_failure(TarnFunction::TARN_check_alg_params);
  if (!is_handle(own, TypeTag::pkey_ctx, fail) || !is_handle(peer, TypeTag::pkey_ctx, fail)) return 0;
  const Shared<PKEY> a = held_by(*own).pkey;
  const Shared<PKEY> b = held_by(*peer).pkey;
  if (!a || !b) return fail(Reason::illegal_state).with(LastError::illegal_state);
  if (a->type != b->type) return fail(Reason::invalid_parameter).with(LastError::key_mismatch);
  // The types are equal by now, so testing one key covers both.
  if (std::ranges::find(agreeing_types, a->type) == agreeing_types.end()) {
    return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  }

  const ECGOST* key_a = ecgost_of(*a);
  const ECGOST* key_b = ecgost_of(*b);
  if (key_a == nullptr || key_b == nullptr || ECURVE_cmp(key_a->curve(), key_b->curve()) != 0) {
    return fail(Reason::invalid_parameter).with(LastError::key_mismatch);
  }
  // Keys of this type are matched by their curve alone; the parameter ids are not compared.
  if (a->type == Nid::ecr3410) return 1;
  // A 2012 key's type fixes its digest, whatever parameter its encoding names (RFC 9215, 4.2), or none.
  const bool same_digest = a->type != Nid::gost3410_2001 || key_a->hash_param_nid == key_b->hash_param_nid;
  // Equal curves are not enough, because two ids can name one curve, as CryptoPro-A and
  // CryptoPro-XchA do. Differing digest parameters part two 2001 keys but not two 2012 keys.
  if (key_a->param_nid != key_b->param_nid || !same_digest) {
    return fail(Reason::invalid_parameter).with(LastError::key_mismatch);
  }
  return 1;
}

TARN_KEY_AGREE* TARN_KeyAgreeNew() {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyAgreeNew);
  return guarded(fail, static_cast<TARN_KEY_AGREE*>(nullptr), [] { return new TARN_KEY_AGREE; });
}

int TARN_KeyAgreeCtrl(TARN_KEY_AGREE* agree, int code, int value) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyAgreeCtrl);
  if (!is_handle(agree, TypeTag::key_agree, fail)) return -1;
  if (code != TARN_AGREE_SET_UKM_LENGTH) {
    // Failure is -1, since 0 is a valid length and would read as success.
    return fail(Reason::invalid_parameter).with(LastError::bad_argument).returning(-1);
  }
  if (value < 0 || value > max_ukm_size) return fail(Reason::invalid_parameter).returning(-1);
  // Takes effect at the next computation; 0 brings back the agreement's default.
  agree->ukm_length = value;
  return value;
}

int TARN_KeyAgreeGenerateKeyPair(TARN_KEY_AGREE* agree, int algorithm, int parameter_set) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyAgreeGenerateKeyPair);
  if (!is_handle(agree, TypeTag::key_agree, fail)) return 0;
  // An own key already present is never replaced by a generated one.
  if (agree->own) return fail(Reason::illegal_state).with(LastError::illegal_state);
  const int sign_algorithm = sign_algorithm_of(algorithm);
  if (sign_algorithm == 0) return fail(Reason::internal_error).with(LastError::unsupported);

  Owned<PKEY_CTX> key{TARN_KeyPairNew()};
  if (!key || !TARN_KeyPairGenerate(key.get(), sign_algorithm, parameter_set)) {
    return fail(Reason::internal_error);
  }
  // Reached only after generation succeeded; until then `key` frees the unfinished object and
  // `own` stays empty.
  agree->own = std::move(key);
  return 1;
}

int TARN_KeyAgreeSetPrivateKey(TARN_KEY_AGREE* agree, PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyAgreeSetPrivateKey);
  if (!is_handle(agree, TypeTag::key_agree, fail) || !is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  const Shared<PKEY> pkey = key_in_use(key, agreeing_types, KeyPart::private_value, fail);
  if (!pkey) return 0;
  if (agree->peer && !_check_alg_params(key, agree->peer.get())) return fail(Reason::invalid_parameter);
  // A private value that cannot be made clear is refused now rather than at the first computation,
  // which repeats this step.
  if (!EVP_PKEY_decrypt_opaque(pkey->key.get(), pse_of(*key).get())) return fail(Reason::internal_error);
  // Comes last, so a refused key leaves the earlier one in place. The caller keeps its own
  // reference.
  agree->own = share(key);
  return 1;
}

int TARN_KeyAgreeSetPeerPublicKey(TARN_KEY_AGREE* agree, PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyAgreeSetPeerPublicKey);
  if (!is_handle(agree, TypeTag::key_agree, fail) || !is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  // Only the public value is asked for, so the peer's key object need not hold a private one.
  if (!key_in_use(key, agreeing_types, KeyPart::public_value, fail)) return 0;
  if (agree->own && !_check_alg_params(agree->own.get(), key)) return fail(Reason::invalid_parameter);
  agree->peer = share(key);
  return 1;
}

PKEY_CTX* TARN_KeyAgreeGetPublicKey(TARN_KEY_AGREE* agree) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyAgreeGetPublicKey);
  if (!is_handle(agree, TypeTag::key_agree, fail)) return nullptr;
  if (!agree->own) return fail(Reason::illegal_state).with(LastError::illegal_state);
  // This is the agreement's own key object, not a copy, and the added reference is the caller's to
  // release.
  return add_reference(agree->own.get());
}

TARN_SECRET_KEY* TARN_KeyAgreeComputeSharedSecret(TARN_KEY_AGREE* agree, int agreement, const uint8_t* ukm) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyAgreeComputeSharedSecret);
  if (!is_handle(agree, TypeTag::key_agree, fail)) return nullptr;
  return guarded(fail, static_cast<TARN_SECRET_KEY*>(nullptr), [&]() -> TARN_SECRET_KEY* {
    TARN_SECRET_KEY* secret = compute(*agree, agreement, ukm, fail);
    // Puts this function's entry after those of the step that failed.
    if (secret == nullptr) return fail(Reason::internal_error);
    return secret;
  });
}

int TARN_KeyAgreeFree(TARN_KEY_AGREE* agree) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyAgreeFree);
  if (!is_handle(agree, TypeTag::key_agree, fail)) return 0;
  // Gives up the references on both keys; a key object that someone else still holds lives on.
  delete agree;
  return 1;
}

}  // namespace tarnwell
