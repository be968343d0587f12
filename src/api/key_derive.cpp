// The key derivations of the TARN interface: copy, zero padding, the KEK of X9.42 (RFC 2631), P_hash of TLS
// (RFC 5246), KDF_TREE (RFC 7836) and the IPsec key material (RFC 2409, RFC 7296), handed out piece by piece.
#include "api/tarn.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

#include "api/handle.h"
#include "api/owned.h"
#include "api/secret_key.h"
#include "frame/asn1/string.h"
#include "frame/base/secret.h"
#include "gost/evp/gost_digests.h"
#include "gost/kdf/kdf_tree.h"
#include "gost/mask/masked_key.h"
#include "gost/wrap/x942.h"

namespace tarnwell {

// Turns a secret key and an optional seed into a run of key material, which callers then take in
// order as secret keys or IVs. TARN_KeyDeriveNew fixes the derivation and its HMAC, and
// TARN_KeyDeriveCtrl may set the label and counter size, which count only if set before
// TARN_KeyDerive. That call settles the size in size_of_material, uses up the input key and stores
// what derive_material computes. Bytes leave through take, which moves the offset on, so no two
// pieces overlap; another TARN_KeyDerive that passes its checks discards whatever is left.
// IPSEC_KEYMAT can also be called directly, without an object.
struct TARN_KEY_DERIVE {
  TypeTag tag = TypeTag::key_derive;
  int derivation = 0;
  int hmac = 0;                     ///< The `TarnDigestAlgorithm` of its HMAC, or 0.
  Owned<TARN_SECRET_KEY> material;  ///< Its offset marks what was handed out.
  Owned<BUFFER> label;              ///< Of KDF_TREE.
  int counter_size = 1;             ///< KDF_TREE's R, in bytes.
};

namespace {

constexpr int padded_size = 32;
constexpr int kdf_tree_block = 32;
// This bound keeps the shift in size_of_material at 32 bits or fewer, well within its 64-bit
// operand.
constexpr int max_counter_size = 4;
constexpr int no_hmac = 0;

struct Kind {
  int derivation;
  int hmac;
};

// TARN_KeyDeriveNew accepts exactly the derivations listed here. The HMAC column is read only for
// P_hash and IPSEC_KEYMAT, so a new row also needs its branch in derive_material, or it falls
// through to P_hash.
constexpr Kind kinds[] = {
    {TARN_KDF_COPY, no_hmac},
    {TARN_KDF_PAD, no_hmac},
    {TARN_KDF_X942, no_hmac},
    {TARN_KDF_TLS_GOSTR3411_94, TARN_DIGEST_GOSTR3411_94},
    {TARN_KDF_TLS_GOSTR3411_94_CRYPTOPRO, TARN_DIGEST_GOSTR3411_94_CRYPTOPRO},
    {TARN_KDF_TLS_STREEBOG_256, TARN_DIGEST_STREEBOG_256},
    {TARN_KDF_TLS_STREEBOG_512, TARN_DIGEST_STREEBOG_512},
    {TARN_KDF_TREE_256, TARN_DIGEST_STREEBOG_256},  // The HMAC is KDF_TREE's own.
    {TARN_KDF_TREE, TARN_DIGEST_STREEBOG_256},
    {TARN_KDF_IPSEC_STREEBOG_256, TARN_DIGEST_STREEBOG_256},
    {TARN_KDF_IPSEC_STREEBOG_256_COUNTER, TARN_DIGEST_STREEBOG_256},
    {TARN_KDF_IPSEC_STREEBOG_512, TARN_DIGEST_STREEBOG_512},
    {TARN_KDF_IPSEC_STREEBOG_512_COUNTER, TARN_DIGEST_STREEBOG_512},
};

/// An HMAC object under `key`, or null with its entries.
Owned<TARN_HMAC> keyed_hmac(int algorithm, ByteView key) {
  Owned<TARN_HMAC> hmac{TARN_HMACNew(algorithm)};
  const Owned<TARN_SECRET_KEY> secret{TARN_SECRET_KEY_init(key.data(), static_cast<int>(key.size()))};
  if (!hmac || !secret || !TARN_HMACInit(hmac.get(), secret.get())) return nullptr;
  return hmac;
}

/// The HMAC of the pieces in turn under the key held, into `value` (room for a Streebog-512 value).
bool hmac_of(TARN_HMAC* hmac, std::initializer_list<ByteView> pieces, MutableByteView value) {
  if (!TARN_HMACReset(hmac)) return false;
  for (const ByteView piece : pieces) {
    // Empty pieces are skipped, so callers can pass an absent seed, T(0) or an unused counter as
    // an empty view, whose data pointer may be null.
    if (!piece.empty() && !TARN_HMACUpdate(hmac, piece.data(), static_cast<int>(piece.size()))) return false;
  }
  // The length goes in as the room available, which is why callers pass a view cut to the HMAC's
  // own size.
  int length = static_cast<int>(value.size());
  return TARN_HMACFinal(hmac, value.data(), &length) != 0;
}

using Block = SecretArray<max_digest_size>;

/// P_hash of RFC 5246, section 5: A(i) = HMAC(A(i-1)), A(0) = seed; the output is HMAC(A(1) | seed),
/// HMAC(A(2) | seed), ... in the HMAC's byte order.
bool P_hash(int algorithm, ByteView key, ByteView seed, MutableByteView output) {
  const Failure fail = tarn_failure(TarnFunction::P_hash);
  const Owned<TARN_HMAC> hmac = keyed_hmac(algorithm, key);
  if (!hmac) return fail(Reason::internal_error);
  const auto size = static_cast<size_t>(TARN_HMACGetHMACLength(hmac.get()));

  // Both blocks have room for the largest digest; the views below cut them to the length of the
  // HMAC in use.
  Block a, b;
  const MutableByteView a_value{a.data(), size}, b_value{b.data(), size};
  if (!hmac_of(hmac.get(), {seed}, a_value)) return fail(Reason::internal_error);
  for (MutableByteView rest = output; !rest.empty();) {
    // The order matters: the output block needs the current A(i), which the second call then
    // overwrites with A(i+1). Input and result may share storage there because hmac_of feeds in
    // every piece before it writes the value.
    if (!hmac_of(hmac.get(), {a_value, seed}, b_value) || !hmac_of(hmac.get(), {a_value}, a_value)) {
      return fail(Reason::internal_error);
    }
    // The last block is cut to fit: with a 32-byte HMAC, 80 bytes of output take 32, 32 and 16
    // bytes from three rounds.
    const size_t taken = std::min(rest.size(), size);
    std::copy_n(b.begin(), taken, rest.begin());
    rest = rest.subspan(taken);
  }
  return true;
}

/// The input left-padded with zeros to 32 bytes; a longer one as it is.
void pad(ByteView input, MutableByteView output) {
  // The output must be at least as long as the input, or the unsigned subtraction wraps;
  // size_of_material ensures it by taking the larger of the two sizes. A 20-byte input gets 12
  // leading zeros, a 40-byte one gets none.
  std::ranges::copy(input, std::fill_n(output.begin(), output.size() - input.size(), 0));
}

/// The X9.42 KEK of RFC 2631, section 2.1.2, for the GOST 28147-89 wrap: the seed, when there is one, is the
/// partyAInfo.
bool x942_kek(ByteView zz, ByteView seed, MutableByteView output) {
  Owned<ASN1_STRING> party_a_info;
  if (!seed.empty()) party_a_info = make_asn1_string(V_ASN1_OCTET_STRING, seed);
  // The generator returns the number of bytes it made, so anything but the full output size counts
  // as failure.
  const bool derived = X942_kek_generate(EVP_rus_hash(), zz.data(), static_cast<int>(zz.size()),
                                         Nid::gost28147_wrap, output.data(), static_cast<int>(output.size()),
                                         party_a_info.get()) == std::ssize(output);
  // The copy of the seed is wiped whether or not the derivation succeeded.
  if (party_a_info) wipe(party_a_info->data, party_a_info->length);
  return derived;
}

bool kdf_tree(const TARN_KEY_DERIVE& derive, ByteView key, ByteView seed, MutableByteView output) {
  // Without a TARN_KDF_SET_LABEL the label is passed as null with length 0. No other derivation
  // reads it.
  const BUFFER* label = derive.label.get();
  return KDF_TREE_GOSTR3411_2012_256(
             key.data(), static_cast<int>(key.size()), label != nullptr ? label->data : nullptr,
             label != nullptr ? label->length : 0, seed.data(), static_cast<int>(seed.size()), output.data(),
             static_cast<int>(output.size()), derive.counter_size) != 0;
}

bool is_ipsec(int derivation) {
  // The range test relies on the IPsec constants being numbered together, with these two as the
  // lowest and highest; a constant of another kind placed between them would be taken for IPsec.
  return derivation >= TARN_KDF_IPSEC_STREEBOG_256 && derivation <= TARN_KDF_IPSEC_STREEBOG_512_COUNTER;
}

bool has_counter(int derivation) {
  return derivation == TARN_KDF_IPSEC_STREEBOG_256_COUNTER ||
         derivation == TARN_KDF_IPSEC_STREEBOG_512_COUNTER;
}

/// The size of the material, or 0 when the arguments are refused. Nothing has been taken yet.
int size_of_material(const TARN_KEY_DERIVE& derive, int input_size, int size) {
  switch (derive.derivation) {
    // The requested size is ignored here: a copy is as long as its input.
    case TARN_KDF_COPY: return input_size;
    // Only a request for 32 bytes is accepted, yet a longer input keeps its full length, so the
    // material may exceed the size asked for.
    case TARN_KDF_PAD: return size == padded_size ? std::max(input_size, padded_size) : 0;
    case TARN_KDF_X942: return size <= INT_MAX / CHAR_BIT ? size : 0;  // RFC 2631 counts bits in 32.
    case TARN_KDF_TREE_256: return size == kdf_tree_block && derive.counter_size == 1 ? size : 0;
    case TARN_KDF_TREE: {
      // A counter of R bytes counts 2^(8R) - 1 blocks; more would repeat them (RFC 7836, section 4.5).
      const uint64_t blocks = (uint64_t{static_cast<unsigned>(size)} + kdf_tree_block - 1) / kdf_tree_block;
      // With R = 1 the limit is 255 blocks: 8160 bytes make 255 and pass, while 8161 round up to
      // 256 and are refused. With R = 4 no int size reaches the limit.
      return blocks < uint64_t{1} << (CHAR_BIT * derive.counter_size) ? size : 0;
    }
    default: return size;
  }
}

bool derive_material(const TARN_KEY_DERIVE& derive, ByteView input, ByteView seed, MutableByteView output) {
  switch (derive.derivation) {
    case TARN_KDF_COPY: std::ranges::copy(input, output.begin()); return true;
    case TARN_KDF_PAD: pad(input, output); return true;
    case TARN_KDF_X942: return x942_kek(input, seed, output);
    case TARN_KDF_TREE_256:
    case TARN_KDF_TREE: return kdf_tree(derive, input, seed, output);
    default: break;
  }
  if (is_ipsec(derive.derivation)) {
    return IPSEC_KEYMAT(derive.hmac, input.data(), static_cast<int>(input.size()), seed.data(),
                        static_cast<int>(seed.size()), output.data(), static_cast<int>(output.size()),
                        has_counter(derive.derivation)) != 0;
  }
  // What remains are the TLS derivations, which differ only in the HMAC chosen when the object was
  // made.
  return P_hash(derive.hmac, input, seed, output);
}

/// A clear copy of the next `length` bytes of the material (0: all that are left), which are then taken.
Owned<BUFFER> take(TARN_KEY_DERIVE& derive, int length, const Failure& fail) {
  if (!derive.material) return fail(Reason::illegal_state).with(LastError::illegal_state);
  // A request for more than is left is refused whole, not shortened: with 16 bytes left, asking
  // for 32 fails and the 16 can still be taken.
  if (length < 0 || length > TARN_SECRET_KEY_available(derive.material.get())) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  Owned<BUFFER> bytes{TARN_SECRET_KEY_read(derive.material.get(), length, 1)};
  if (!bytes) return fail(Reason::internal_error);
  return bytes;
}

TARN_SECRET_KEY* secret_key_of(Owned<BUFFER> bytes, const Failure& fail) {
  // take has already reported why there are no bytes, so no entry is added here.
  if (!bytes) return nullptr;
  TARN_SECRET_KEY* key = TARN_SECRET_KEY_init(bytes->data, bytes->length);
  if (key == nullptr) return fail(Reason::internal_error);
  return key;
}

}  // namespace

int IPSEC_KEYMAT(int hmac_algorithm, const uint8_t* key, int key_length, const uint8_t* seed, int seed_length,
                 uint8_t* output, int output_length, int counter) {
  const Failure fail = tarn_failure(TarnFunction::IPSEC_KEYMAT);
  // An empty key or output is refused, but an empty seed is allowed, with or without a pointer.
  if (key == nullptr || key_length <= 0 || output == nullptr || output_length <= 0 || seed_length < 0 ||
      (seed == nullptr && seed_length > 0)) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  return guarded(fail, 0, [&]() -> int {
    const Owned<TARN_HMAC> hmac = keyed_hmac(hmac_algorithm, bytes_at(key, key_length));
    if (!hmac) return fail(Reason::internal_error);
    const auto size = static_cast<size_t>(TARN_HMACGetHMACLength(hmac.get()));

    Block t;
    MutableByteView previous;  // T(0) is empty.
    const ByteView given_seed = bytes_at(seed, seed_length);
    uint8_t number = 0;
    for (MutableByteView rest = mutable_bytes_at(output, output_length); !rest.empty();) {
      ++number;  // The low byte of i.
      const ByteView counter_byte = counter != 0 ? ByteView{&number, 1} : ByteView{};
      // Each block is HMAC(T(i-1) | seed), with i appended as one byte when a counter is asked
      // for. From the second round on, the previous view points into t itself, which works because
      // hmac_of reads its pieces before it writes the result.
      if (!hmac_of(hmac.get(), {previous, given_seed, counter_byte}, {t.data(), size})) {
        return fail(Reason::internal_error);
      }
      previous = {t.data(), size};
      const size_t taken = std::min(rest.size(), size);
      std::copy_n(t.begin(), taken, rest.begin());
      rest = rest.subspan(taken);
    }
    return 1;
  });
}

TARN_KEY_DERIVE* TARN_KeyDeriveNew(int derivation) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyDeriveNew);
  const Kind* kind = std::ranges::find(kinds, derivation, &Kind::derivation);
  if (kind == std::ranges::end(kinds)) return fail(Reason::unknown_algorithm).with(LastError::unsupported);

  // The members not named keep their defaults: no material, no label and a one-byte counter.
  return guarded(fail, static_cast<TARN_KEY_DERIVE*>(nullptr),
                 [&] { return new TARN_KEY_DERIVE{.derivation = derivation, .hmac = kind->hmac}; });
}

int TARN_KeyDeriveCtrl(TARN_KEY_DERIVE* derive, int code, int value, const void* bytes) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyDeriveCtrl);
  if (!is_handle(derive, TypeTag::key_derive, fail)) return -1;
  switch (code) {
    case TARN_KDF_SET_LABEL:
      if (bytes == nullptr || value < 0) break;
      return guarded(fail, -1, [&] {
        // A later label replaces the earlier one, and a length of 0 sets an empty label. Material
        // already derived does not change.
        derive->label = make_buffer(bytes_at(bytes, value));
        return 0;  // Success, unlike the other codes.
      });
    case TARN_KDF_SET_R:
      if (value < 1 || value > max_counter_size) break;
      derive->counter_size = value;
      return value;
    default: break;
  }
  return fail(Reason::invalid_parameter).with(LastError::bad_argument).returning(-1);
}

int TARN_KeyDerive(TARN_KEY_DERIVE* derive, TARN_SECRET_KEY* input, int size, const uint8_t* seed,
                   int seed_length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyDerive);
  if (!is_handle(derive, TypeTag::key_derive, fail) || !is_handle(input, TypeTag::secret_key, fail)) return 0;
  // Everything is checked before anything is taken from the input or the old material.
  const int available = TARN_SECRET_KEY_available(input);
  // A key with nothing left to read is a matter of state, not of arguments, hence the different
  // error.
  if (available <= 0) return fail(Reason::illegal_state).with(LastError::illegal_state);
  if (seed == nullptr) seed_length = 0;  // No seed is an empty one.
  const bool uses_size = derive->derivation != TARN_KDF_COPY;
  // A copy may pass size 0 because its size is not used, but a negative size is refused for every
  // derivation.
  if (size < 0 || seed_length < 0 || (uses_size && size == 0)) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  const int material_size = size_of_material(*derive, available, size);
  if (material_size <= 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);

  return guarded(fail, 0, [&]() -> int {
    SecretBytes output(material_size);  // Lack of memory takes nothing either.
    // From here on a failure leaves the object without material: the available count is 0 and the
    // getters report an illegal state until another derivation succeeds. The input key is not
    // given back either.
    derive->material.reset();
    const Owned<BUFFER> taken{TARN_SECRET_KEY_pull_out(input)};  // The caller's key is used up.
    if (!taken) return fail(Reason::internal_error);

    if (!derive_material(*derive, taken->bytes(), bytes_at(seed, seed_length), output)) {
      return fail(Reason::internal_error);
    }
    derive->material.reset(TARN_SECRET_KEY_init(output.data(), material_size));
    if (!derive->material) return fail(Reason::internal_error);
    return 1;
  });
}

int TARN_KeyDeriveGetAvailable(const TARN_KEY_DERIVE* derive) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyDeriveGetAvailable);
  if (!is_handle(derive, TypeTag::key_derive, fail)) return -1;
  // No material yet counts as 0 bytes; -1 is kept for a bad handle.
  return derive->material ? TARN_SECRET_KEY_available(derive->material.get()) : 0;
}

TARN_SECRET_KEY* TARN_KeyDeriveGetSecretKey(TARN_KEY_DERIVE* derive, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyDeriveGetSecretKey);
  if (!is_handle(derive, TypeTag::key_derive, fail)) return nullptr;
  return guarded(fail, static_cast<TARN_SECRET_KEY*>(nullptr),
                 [&] { return secret_key_of(take(*derive, length, fail), fail); });
}

TARN_SECRET_KEY* TARN_KeyDeriveGenerateSecretKey(TARN_KEY_DERIVE* derive, int algorithm) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyDeriveGenerateSecretKey);
  if (!is_handle(derive, TypeTag::key_derive, fail)) return nullptr;
  if (algorithm != TARN_CIPHER_GOST28147_89) {
    return fail(Reason::unknown_algorithm).with(LastError::unsupported);
  }
  // This takes the next goste_key_size bytes of the material, just as a direct call with that
  // length would, so it shares the one running offset with the other getters.
  TARN_SECRET_KEY* key = TARN_KeyDeriveGetSecretKey(derive, goste_key_size);
  if (key == nullptr) return fail(Reason::internal_error);
  return key;
}

int TARN_KeyDeriveGetIV(TARN_KEY_DERIVE* derive, uint8_t* destination, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyDeriveGetIV);
  if (!is_handle(derive, TypeTag::key_derive, fail)) return 0;
  if (destination == nullptr) return fail(Reason::invalid_parameter);
  return guarded(fail, 0, [&]() -> int {
    // Length 0 takes everything left, so the destination must then have room for the count that
    // TARN_KeyDeriveGetAvailable reports. After 40 bytes are derived and a 32-byte key is taken,
    // for example, the IV gets the last 8.
    const Owned<BUFFER> bytes = take(*derive, length, fail);
    if (!bytes) return 0;
    std::ranges::copy(bytes->bytes(), destination);
    return 1;
  });
}

int TARN_KeyDeriveFree(TARN_KEY_DERIVE* derive) {
  const Failure fail = tarn_failure(TarnFunction::TARN_KeyDeriveFree);
  if (!is_handle(derive, TypeTag::key_derive, fail)) return 0;
  delete derive;  // The material and the label wipe themselves.
  return 1;
}

}  // namespace tarnwell
