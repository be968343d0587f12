// The GOST mechanisms (PKCS #11 Current Mechanisms v2.40, and the TC26 extension), and random bytes.
#include "support/token/functions.h"
#include "support/token/gost.h"

namespace tarnwell::stand_in {
namespace {

// In bytes. `derive_key` takes a UKM of this length only.
constexpr size_t ukm_size = 8;

/// The mechanism's type, which must be one of those that the function `takes` and the token has.
CK_MECHANISM_TYPE type_of(const CK_MECHANISM* mechanism, std::initializer_list<CK_MECHANISM_TYPE> takes) {
  const CK_MECHANISM_TYPE type = given(mechanism).mechanism;
  // Being known to the calling function is not enough: the type must also be among those that the
  // device offers at the moment.
  require(std::ranges::count(takes, type) > 0 && std::ranges::count(device().mechanisms(), type) > 0,
          CKR_MECHANISM_INVALID);
  return type;
}

void require_no_parameter(const CK_MECHANISM& mechanism) {
  require(mechanism.pParameter == nullptr && mechanism.ulParameterLen == 0, CKR_MECHANISM_PARAM_INVALID);
}

template <class Record>
const Record& parameter_of(const CK_MECHANISM& mechanism) {
  // The size must match exactly before the cast, as the record is read in place from the caller's
  // memory.
  require(mechanism.pParameter != nullptr && mechanism.ulParameterLen == sizeof(Record),
          CKR_MECHANISM_PARAM_INVALID);
  return *static_cast<const Record*>(mechanism.pParameter);
}

/// A private key that may be put to that `use`.
struct PrivateKey {
  // Members are initialised in the order of their declaration, so `permitted` tests the class and
  // the use before the curve and the value are read. `values` refers to the object passed in,
  // which must outlive this.
  PrivateKey(const TokenObject& object, CK_ATTRIBUTE_TYPE use)
      : values{permitted(object, use)},
        curve{bytes_in(values, CKA_GOSTR3410_PARAMS)},
        d{bytes_in(values, CKA_VALUE)} {
    require(curve.is_private_value(d), CKR_KEY_SIZE_RANGE);  // The controls store keys unchecked.
  }

  // Static, because it runs while the first member is being initialised and may use nothing of the
  // new object.
  static const TokenObject& permitted(const TokenObject& object, CK_ATTRIBUTE_TYPE use) {
    require(number_in(object, CKA_CLASS) == CKO_PRIVATE_KEY, CKR_KEY_TYPE_INCONSISTENT);
    require(flag_in(object, use), CKR_KEY_FUNCTION_NOT_PERMITTED);
    return object;
  }

  void require_type(CK_KEY_TYPE type) const {
    require(number_in(values, CKA_KEY_TYPE) == type, CKR_KEY_TYPE_INCONSISTENT);
  }

  const TokenObject& values;
  Curve curve;
  ByteView d;
};

/// The last call of a digest or signature. The operation ends with it, unless it only tells the length.
template <class Operation>
void conclude(std::optional<Operation>& active, CK_BYTE* out, CK_ULONG* length, auto compute) {
  require(active.has_value(), CKR_OPERATION_NOT_INITIALIZED);
  // The operation is taken out before the work starts, so a refusal during `compute` ends it.
  const Operation operation = *std::exchange(active, std::nullopt);
  Bytes result = compute(operation);
  // The controls can make results longer: a padding of 8 turns a digest of 32 bytes into 40, the
  // last 8 of them zero.
  result.resize(result.size() + device().padding);
  // The operation is put back before `give_out`, which may refuse and never return here, and which
  // overwrites the caller's length. With 32 bytes to give and room for 16, the call fails with
  // `CKR_BUFFER_TOO_SMALL`, the length becomes 32, and the caller can try again.
  if (given(length) < result.size() || out == nullptr) active = operation;
  give_out(result, out, length);
}

// Any type but the first two counts as Streebog-512, so the caller must have limited the types
// already, as `digest_init` does.
Hash hash_of(CK_MECHANISM_TYPE type) {
  if (type == CKM_GOSTR3411) return Hash::gost3411_94;
  return type == CKM_GOSTR3411_12_256 ? Hash::streebog256 : Hash::streebog512;
}

// The views point into the caller's parameter, so an agreement is good only during the call that
// made it.
struct Agreement {
  CK_ULONG kdf;
  ByteView peer;
  ByteView ukm;
  Hash hash;
};

Agreement agreement_2001(const CK_MECHANISM& mechanism) {
  const auto& record = parameter_of<CK_GOSTR3410_DERIVE_PARAMS>(mechanism);
  return {record.kdf, given(record.pPublicData, record.ulPublicDataLen), given(record.pUKM, record.ulUKMLen),
          Hash::gost3411_94};
}

/// The KDF, then the point and the UKM, each behind its length. The numbers have 4 bytes, little-endian.
Agreement agreement_2012(const CK_MECHANISM& mechanism) {
  ByteView rest = given(static_cast<const uint8_t*>(mechanism.pParameter), mechanism.ulParameterLen);
  const auto take = [&](size_t size) {
    // Must come before the cut: `first` and `subspan` are undefined past the end, and the lengths
    // come from the caller.
    require(size <= rest.size(), CKR_MECHANISM_PARAM_INVALID);
    // Gives the front part and leaves `rest` at what follows it.
    return std::exchange(rest, rest.subspan(size)).first(size);
  };
  const auto take_number = [&] { return load_le<uint32_t>(take(sizeof(uint32_t)).data()); };
  // The braces matter: they guarantee evaluation from left to right, which these reads depend on.
  // A point of 64 bytes and a UKM of 8 make 4 + 4 + 64 + 4 + 8 = 84 bytes, and anything beyond
  // them is refused below.
  const Agreement agreement{take_number(), take(take_number()), take(take_number()), Hash::streebog256};
  require(rest.empty(), CKR_MECHANISM_PARAM_INVALID);
  return agreement;
}

// Shared end of derivation and unwrapping. The key is completed and admitted before it is added,
// so a refused template leaves no object behind and `handle` untouched.
void add_secret_key(const Session& session, Template attributes, const Bytes& value,
                    CK_OBJECT_HANDLE& handle) {
  TokenObject key = values_of(attributes);
  contribute(key, {{CKA_CLASS, number_value(CKO_SECRET_KEY)},
                   {CKA_KEY_TYPE, number_value(CKK_GOST28147)},
                   {CKA_VALUE, value}});
  admit(session, key);
  handle = device().add_object(session.handle, std::move(key));
}

}  // namespace

void generate_random(CK_SESSION_HANDLE handle, CK_BYTE* out, CK_ULONG length) {
  // The session is looked up only to check its handle; nothing in it is needed.
  device().session(handle);
  require((device().flags & CKF_RNG) != 0, CKR_RANDOM_NO_RNG);
  fill_with_random(given(out, length));
}

void digest_init(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism) {
  Session& session = device().session(handle);
  require(!session.digesting, CKR_OPERATION_ACTIVE);
  const CK_MECHANISM_TYPE type =
      type_of(mechanism, {CKM_GOSTR3411, CKM_GOSTR3411_12_256, CKM_GOSTR3411_12_512});
  require_no_parameter(*mechanism);
  // Set last, so a refused mechanism or parameter leaves no operation active.
  session.digesting = type;
}

void digest(CK_SESSION_HANDLE handle, CK_BYTE* data, CK_ULONG length, CK_BYTE* out, CK_ULONG* out_length) {
  // A call that only asks for the length computes the digest too and drops it. The data has to
  // come again with the call that fetches the result.
  conclude(device().session(handle).digesting, out, out_length,
           [&](CK_MECHANISM_TYPE type) { return digest_of(hash_of(type), given(data, length)); });
}

void sign_init(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
  Session& session = device().session(handle);
  require(!session.signing, CKR_OPERATION_ACTIVE);
  const CK_MECHANISM_TYPE type =
      type_of(mechanism, {CKM_GOSTR3410, CKM_GOSTR3410_512, CKM_GOSTR3410_WITH_GOSTR3411_12_256});
  require_no_parameter(*mechanism);
  const PrivateKey own{device().object(key, CKR_KEY_HANDLE_INVALID), CKA_SIGN};
  // Only the 512-bit mechanism needs the 512-bit key type. The other two share `CKK_GOSTR3410`,
  // which covers the 2001 keys and the 256-bit ones of 2012.
  own.require_type(type == CKM_GOSTR3410_512 ? CKK_GOSTR3410_512 : CKK_GOSTR3410);
  session.signing = {type, key};
}

void sign(CK_SESSION_HANDLE handle, CK_BYTE* data, CK_ULONG length, CK_BYTE* out, CK_ULONG* out_length) {
  conclude(device().session(handle).signing, out, out_length, [&](const Signing& signing) {
    // Only the handle was kept, so the key is looked up and tested again: it may have been changed
    // or destroyed since `sign_init`.
    const PrivateKey own{device().object(signing.key, CKR_KEY_HANDLE_INVALID), CKA_SIGN};
    const ByteView input = given(data, length);
    if (signing.mechanism == CKM_GOSTR3410_WITH_GOSTR3411_12_256) {
      return own.curve.sign(own.d, digest_of(Hash::streebog256, input));
    }
    // Without hashing of its own, the mechanism takes a finished digest as long as the curve's
    // numbers: 32 bytes on a 256-bit curve, 64 on a 512-bit one.
    require(input.size() == own.curve.size(), CKR_DATA_LEN_RANGE);
    return own.curve.sign(own.d, input);
  });
}

void generate_key_pair(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism, CK_ATTRIBUTE* public_attributes,
                       CK_ULONG public_count, CK_ATTRIBUTE* private_attributes, CK_ULONG private_count,
                       CK_OBJECT_HANDLE* public_handle, CK_OBJECT_HANDLE* private_handle) {
  const Session& session = device().session(handle);
  const CK_MECHANISM_TYPE type =
      type_of(mechanism, {CKM_GOSTR3410_KEY_PAIR_GEN, CKM_GOSTR3410_512_KEY_PAIR_GEN});
  require_no_parameter(*mechanism);
  // Tested before any work, because both handles are written only after the keys are on the token.
  require(public_handle != nullptr && private_handle != nullptr, CKR_ARGUMENTS_BAD);
  TokenObject public_key = values_of(given(public_attributes, public_count));
  TokenObject private_key = values_of(given(private_attributes, private_count));
  require(public_key.contains(CKA_GOSTR3410_PARAMS), CKR_TEMPLATE_INCOMPLETE);

  // The curve comes from the public template alone; the private key gets its parameters from there
  // as well.
  const Curve curve{public_key.at(CKA_GOSTR3410_PARAMS)};
  const Bytes d = curve.draw_private_value();
  const Bytes key_type = number_value(type == CKM_GOSTR3410_KEY_PAIR_GEN ? CKK_GOSTR3410 : CKK_GOSTR3410_512);
  contribute(public_key, {{CKA_CLASS, number_value(CKO_PUBLIC_KEY)},
                          {CKA_KEY_TYPE, key_type},
                          {CKA_VALUE, curve.public_value(d)}});
  contribute(private_key,
             {{CKA_CLASS, number_value(CKO_PRIVATE_KEY)}, {CKA_KEY_TYPE, key_type}, {CKA_VALUE, d}});
  // Parameters that the public template leaves out are skipped, so the private key is not given
  // empty ones.
  for (const CK_ATTRIBUTE_TYPE shared : {CKA_GOSTR3410_PARAMS, CKA_GOSTR3411_PARAMS, CKA_GOST28147_PARAMS}) {
    if (public_key.contains(shared)) contribute(private_key, {{shared, public_key.at(shared)}});
  }

  // Both keys are admitted before either is added. Otherwise a refused private key would leave its
  // public half on the token.
  admit(session, public_key);
  admit(session, private_key);
  *public_handle = device().add_object(handle, std::move(public_key));
  *private_handle = device().add_object(handle, std::move(private_key));
}

void derive_key(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE base_key,
                CK_ATTRIBUTE* attributes, CK_ULONG count, CK_OBJECT_HANDLE* new_key) {
  const Session& session = device().session(handle);
  const bool is_2001 =
      type_of(mechanism, {CKM_GOSTR3410_DERIVE, CKM_GOSTR3410_12_DERIVE}) == CKM_GOSTR3410_DERIVE;
  const PrivateKey own{device().object(base_key, CKR_KEY_HANDLE_INVALID), CKA_DERIVE};
  // The 2012 mechanism sets no key type, so it serves 256-bit and 512-bit keys alike; its hash is
  // Streebog-256 for both, which keeps the derived key at 32 bytes.
  if (is_2001) own.require_type(CKK_GOSTR3410);

  const auto [kdf, peer, ukm, hash] = is_2001 ? agreement_2001(*mechanism) : agreement_2012(*mechanism);
  // `agree` takes the point unchecked, so its length, curve and subgroup must be tested here. With
  // `CKD_NULL` the hashed point itself is the new key.
  require(kdf == CKD_NULL && own.curve.is_public_value(peer) && ukm.size() == ukm_size,
          CKR_MECHANISM_PARAM_INVALID);
  add_secret_key(session, given(attributes, count), own.curve.agree(own.d, peer, ukm, hash), given(new_key));
}

void unwrap_key(CK_SESSION_HANDLE handle, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE unwrapping_key,
                CK_BYTE* wrapped, CK_ULONG length, CK_ATTRIBUTE* attributes, CK_ULONG count,
                CK_OBJECT_HANDLE* new_key) {
  const Session& session = device().session(handle);
  type_of(mechanism, {CKM_GOSTR3410_KEY_WRAP});
  const auto& record = parameter_of<CK_GOSTR3410_KEY_WRAP_PARAMS>(*mechanism);
  const PrivateKey own{device().object(unwrapping_key, CKR_UNWRAPPING_KEY_HANDLE_INVALID), CKA_UNWRAP};
  const KeyTransport transport{given(wrapped, length)};
  // The UKM travels inside the wrapped key. The caller may leave it out of the parameter, but one
  // given there must be the same.
  require(
      record.pWrapOID == nullptr && record.hKey == CK_INVALID_HANDLE &&
          (record.pUKM == nullptr || std::ranges::equal(given(record.pUKM, record.ulUKMLen), transport.ukm)),
      CKR_MECHANISM_PARAM_INVALID);
  // The ephemeral point comes from the wrapped data, so a bad one is reported as a bad wrapped
  // key, not as a bad parameter as in `derive_key`.
  require(own.curve.is_public_value(transport.ephemeral_point), CKR_WRAPPED_KEY_INVALID);

  // The mechanism is one for both generations of keys, which differ in their digest parameters.
  const bool is_2001 =
      parameter_set_of(bytes_in(own.values, CKA_GOSTR3411_PARAMS)) == Nid::gost3411_94_cryptopro_params;
  // This repeats the sender's agreement from the other side, with the key's own private value and
  // the ephemeral public point. Either hash gives the 32 bytes that a KEK needs.
  const Bytes kek = own.curve.agree(own.d, transport.ephemeral_point, transport.ukm,
                                    is_2001 ? Hash::gost3411_94 : Hash::streebog256);
  // The unwrapping, with its test of the MAC, is done before `add_secret_key` begins, so a wrong
  // MAC adds no object.
  add_secret_key(session, given(attributes, count), transport.unwrap(kek), given(new_key));
}

}  // namespace tarnwell::stand_in
