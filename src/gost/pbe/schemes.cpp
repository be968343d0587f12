/*
 * Derives cipher keys from a password as an AlgorithmIdentifier directs, and writes such
 * identifiers. `EVP_PBE_CipherInit` finds the algorithm's row in `schemes`, puts the row's cipher
 * and the direction into the context, and hands over to the row's keying function, which parses
 * the DER parameters, derives the key and loads it. The context carries the state between these
 * steps, so cipher and direction must be in it before a key is set. `cipher_message` then runs
 * data through the keyed context. The two `_set` functions go the other way: they build DER and
 * decode it into an `X509_ALGOR`.
 */
#include "gost/pbe/schemes.h"

#include <algorithm>

#include "frame/encoding/stream.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/codes/evp.h"
#include "frame/error/codes/pkcs12.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/random/rand_lib.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/names.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"

namespace tarnwell {
namespace {

// RFC 8018: PBEParameter ::= SEQUENCE { salt OCTET STRING, iterationCount INTEGER }
//           PBES2-params ::= SEQUENCE { keyDerivationFunc AlgorithmIdentifier,
//                                       encryptionScheme AlgorithmIdentifier }
//           PBKDF2-params ::= SEQUENCE { salt CHOICE { specified OCTET STRING,
//                                                      otherSource AlgorithmIdentifier },
//                                        iterationCount INTEGER, keyLength INTEGER OPTIONAL,
//                                        prf AlgorithmIdentifier DEFAULT hmacWithSHA1 }
//
// The parameters of the PKCS #12 schemes have the first form.

constexpr int default_salt_size = 8;
// The key starts at byte 0 of the PBKDF1 output and the IV ends at byte 16. For DES, with 8 bytes
// of each, the key is bytes 0 to 7 and the IV bytes 8 to 15.
constexpr int pbes1_output_size = 16;

constexpr Failure fail_pbes2{Lib::evp, EvpFunction::PKCS5_v2_PBE_keyivgen};

// Writing

/// The members that both forms of parameters begin with; none when the generator fails.
std::vector<Der> salt_and_count(const uint8_t* salt, int salt_length, int iterations) {
  // This comes before the null test, so a random salt gets 8 bytes too. A salt that is given with
  // length 0 must therefore have 8 readable bytes.
  if (salt_length == 0) salt_length = default_salt_size;
  const Owned<BUFFER> bytes{salt == nullptr ? BUFFER_rand(salt_length) : BUFFER_fill(salt, salt_length)};
  // An empty list is the sign of failure that both `_set` functions test for.
  if (!bytes) return {};
  return {der_element(tag::octet_string, bytes->bytes()),
          der_integer(iterations > 0 ? iterations : default_iterations)};
}

Der der_algorithm(Nid algorithm, const std::vector<Der>& parameters) {
  return der_sequence({der_oid(algorithm), der_sequence(parameters)});
}

/// Empty for a cipher that has no OID, or whose parameters cannot be written.
Der der_encryption_scheme(const EVP_CIPHER& cipher, const uint8_t* iv) {
  const Der oid = der_oid(EVP_CIPHER_type(&cipher));
  // Without a parameter writer the scheme consists of the OID alone, and the IV is not recorded.
  if (cipher.parameters.set_asn1_parameters == nullptr) return der_sequence({oid});

  // The parameters are written out of a context, so one is set up with the IV and a null key. No
  // key has been derived at this point, and encoding the IV needs none.
  EVP_CIPHER_CTX context;
  const Owned<ASN1_TYPE> parameters{allocated(::ASN1_TYPE_new())};
  if (!EVP_CipherInit(&context, &cipher, nullptr, iv, CipherDirection::encrypt) ||
      !EVP_CIPHER_param_to_asn1(&context, parameters.get())) {
    return {};
  }
  return der_sequence({oid, der_of(::i2d_ASN1_TYPE, parameters.get())});
}

// Reading

std::optional<BerReader> members_of(ByteView sequence) {
  BerReader reader{sequence};
  return read_sequence(reader);
}

std::optional<int> read_count(BerReader& reader) { return int_from(read_integer(reader).get()); }

std::optional<KdfParameters> read_pbe_parameter(ByteView encoding, const EVP_MD* digest) {
  // Each read runs only if the one before it succeeded, so an empty `iterations` stands for a
  // failure at any step. The test on it also guards the use of `members` and `salt` after it.
  auto members = members_of(encoding);
  const auto salt = members ? members->read(tag::octet_string) : std::nullopt;
  const auto iterations = salt ? read_count(*members) : std::nullopt;
  if (!iterations || !members->at_end()) return std::nullopt;
  return KdfParameters{digest, salt->contents, *iterations};
}

std::optional<KdfParameters> read_pbkdf2_parameters(ByteView encoding, int key_length) {
  auto members = members_of(encoding);
  // Reads an element of any tag, because the salt is a CHOICE. Its tag is judged last, so that
  // malformed parameters are reported as a decoding error and not as an unsupported salt.
  const auto salt = members ? members->read() : std::nullopt;
  const auto iterations = salt ? read_count(*members) : std::nullopt;
  if (!iterations) return fail_pbes2(EvpReason::decode_error);
  // The integer is consumed only when it is there, which leaves the reader at the PRF in both
  // cases. One that cannot be read compares unequal to `key_length` and fails here as well.
  if (members->next_is(tag::integer) && read_count(*members) != key_length) {
    return fail_pbes2(EvpReason::unsupported_key_length);
  }

  // Nothing left means that the DEFAULT applies, so the absent PRF is replaced by HMAC with SHA-1.
  const auto prf = members->at_end() ? AlgorithmView{Nid::hmac_sha1, {}} : read_algorithm(*members);
  if (!prf || !members->at_end()) return fail_pbes2(EvpReason::decode_error);
  if (prf->nid != Nid::hmac_sha1 && prf->nid != Nid::hmac_r3411) {
    return fail_pbes2(EvpReason::unsupported_prf);
  }
  if (salt->tag != tag::octet_string) return fail_pbes2(EvpReason::unsupported_salt_type);
  return KdfParameters{prf->nid == Nid::hmac_sha1 ? EVP_sha1() : EVP_rus_hash(), salt->contents, *iterations};
}

// Keying. Each of these gets a context that has its direction and, but for PBES2, its cipher.

bool set_key(EVP_CIPHER_CTX& context, const uint8_t* key, const uint8_t* iv) {
  // The null cipher keeps the one that the context already has. A null `iv` likewise leaves the IV
  // as it is, which PBES2 relies on.
  return EVP_CipherInit(&context, nullptr, key, iv, context.direction);
}

bool PKCS5_PBE_keyivgen(EVP_CIPHER_CTX& context, ByteView password, ByteView parameters,
                        const EVP_MD* digest) {
  const Failure fail{Lib::evp, EvpFunction::PKCS5_PBE_keyivgen};
  const auto kdf = read_pbe_parameter(parameters, digest);
  if (!kdf) return fail(EvpReason::decode_error);

  const EVP_CIPHER& cipher = *context.cipher;
  // At least 16 bytes, even for a shorter key: the IV is taken from offset 16 - `iv_len`, whatever
  // the key length is.
  SecretBytes derived(std::max(cipher.key_len, pbes1_output_size));
  return pbkdf1(*kdf, password, derived) &&
         set_key(context, derived.data(), derived.data() + pbes1_output_size - cipher.iv_len);
}

bool PKCS12_PBE_keyivgen(EVP_CIPHER_CTX& context, ByteView password, ByteView parameters,
                         const EVP_MD* digest) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::PKCS12_PBE_keyivgen};
  const auto kdf = read_pbe_parameter(parameters, digest);
  if (!kdf) return fail(Pkcs12Reason::decode_error);

  SecretBytes key(context.cipher->key_len);
  // RC4 takes no IV, so for it this has size 0. The derivation below still runs, and its failure
  // would still count.
  SecretBytes iv(context.cipher->iv_len);
  // Key and IV come from separate derivations that differ in the purpose alone, unlike PBES1,
  // which cuts both from one output.
  if (!pkcs12_kdf(*kdf, password, Pkcs12Purpose::key, key) ||
      !pkcs12_kdf(*kdf, password, Pkcs12Purpose::iv, iv)) {
    return fail(Pkcs12Reason::key_gen_error);
  }
  return set_key(context, key.data(), iv.data());
}

bool set_cipher(EVP_CIPHER_CTX& context, const AlgorithmView& scheme) {
  const EVP_CIPHER* cipher = EVP_get_cipherbynid(scheme.nid);
  if (cipher == nullptr) return fail_pbes2(EvpReason::unsupported_cipher);

  const Owned<ASN1_TYPE> parameters{decode_der(::d2i_ASN1_TYPE, nullptr, scheme.parameters)};
  // The cipher has to be in the context first, since it determines how its parameters are read.
  // The key stays null here; what this step stores is the IV, and the key follows once its length
  // is known.
  if (!EVP_CipherInit(&context, cipher, nullptr, nullptr, context.direction) ||
      !EVP_CIPHER_asn1_to_param(&context, parameters.get())) {
    return fail_pbes2(EvpReason::cipher_parameter_error);
  }
  return true;
}

bool PKCS5_v2_PBE_keyivgen(EVP_CIPHER_CTX& context, ByteView password, ByteView parameters,
                           const EVP_MD* /*digest*/) {
  auto members = members_of(parameters);
  const auto derivation = members ? read_algorithm(*members) : std::nullopt;
  const auto encryption = derivation ? read_algorithm(*members) : std::nullopt;
  if (!encryption || !members->at_end()) return fail_pbes2(EvpReason::decode_error);
  if (derivation->nid != Nid::pbkdf2) return fail_pbes2(EvpReason::unsupported_key_derivation);
  // The PBES2 row leaves `context.cipher` null, so this must succeed before `key_len` is read
  // below.
  if (!set_cipher(context, *encryption)) return false;

  SecretBytes key(context.cipher->key_len);
  const auto kdf = read_pbkdf2_parameters(derivation->parameters, context.cipher->key_len);
  // The null IV keeps the one that `set_cipher` took from the parameters.
  return kdf && pbkdf2(*kdf, password, key) && set_key(context, key.data(), nullptr);
}

// Ties an identifier to its keying function. `cipher` and `digest` are functions, not records, so
// they are called for the row that was found and the table itself can be `constexpr`.
struct Scheme {
  Nid nid;
  bool (*keyivgen)(EVP_CIPHER_CTX& context, ByteView password, ByteView parameters, const EVP_MD* digest);
  const EVP_CIPHER* (*cipher)();
  const EVP_MD* (*digest)();
};

/// The cipher or digest of a scheme whose parameters name it.
template <class Record>
const Record* from_parameters() {
  return nullptr;
}

// The first match wins, so a `nid` should occur once. A new row needs a keying function that suits
// its parameters: the first two kinds size their output by the row's cipher and would dereference
// a null one.
constexpr Scheme schemes[] = {
    {Nid::pbe_md5_des, PKCS5_PBE_keyivgen, EVP_des_cbc, EVP_md5},
    {Nid::pbe_md5_rc2_64, PKCS5_PBE_keyivgen, EVP_rc2_64_cbc, EVP_md5},
    {Nid::pbe_sha1_des, PKCS5_PBE_keyivgen, EVP_des_cbc, EVP_sha1},
    {Nid::pbe_sha1_rc2_64, PKCS5_PBE_keyivgen, EVP_rc2_64_cbc, EVP_sha1},
    {Nid::pbe_sha1_rc4_128, PKCS12_PBE_keyivgen, EVP_rc4, EVP_sha1},
    {Nid::pbe_sha1_rc4_40, PKCS12_PBE_keyivgen, EVP_rc4_40, EVP_sha1},
    {Nid::pbe_sha1_des_ede3, PKCS12_PBE_keyivgen, EVP_des_ede3_cbc, EVP_sha1},
    {Nid::pbe_sha1_des_ede, PKCS12_PBE_keyivgen, EVP_des_ede_cbc, EVP_sha1},
    {Nid::pbe_sha1_rc2_128, PKCS12_PBE_keyivgen, EVP_rc2_cbc, EVP_sha1},
    {Nid::pbe_sha1_rc2_40, PKCS12_PBE_keyivgen, EVP_rc2_40_cbc, EVP_sha1},
    {Nid::pbe_r3411_gost, PKCS12_PBE_keyivgen, EVP_rus_gfb, EVP_rus_hash},
    {Nid::pbe_r3411_gost28147, PKCS12_PBE_keyivgen, EVP_cp_gost28147_89_cfb, EVP_rus_hash},
    {Nid::pbes2, PKCS5_v2_PBE_keyivgen, from_parameters, from_parameters},
};

}  // namespace

X509_ALGOR* PKCS5_pbe_set(Nid scheme, int iterations, const uint8_t* salt, int salt_length) {
  const Failure fail{Lib::asn1, Asn1Function::PKCS5_pbe_set};
  // Checked before a random salt is drawn. Without an OID there would be nothing to identify the
  // scheme by.
  if (oid_of(scheme).empty() || salt_length < 0) return fail(Reason::invalid_parameter);

  const std::vector<Der> parameters = salt_and_count(salt, salt_length, iterations);
  if (parameters.empty()) return fail(Lib::rand);
  return allocated(decode_der(::d2i_X509_ALGOR, nullptr, der_algorithm(scheme, parameters)));
}

X509_ALGOR* PKCS5_pbe2_set(const EVP_CIPHER* cipher, const EVP_MD* prf, int iterations, const uint8_t* salt,
                           int salt_length) {
  const Failure fail{Lib::asn1, Asn1Function::PKCS5_pbe2_set};
  if (cipher == nullptr || salt_length < 0) return fail(Reason::invalid_parameter);

  uint8_t iv[max_iv_size] = {};
  // Any return value other than the number of bytes asked for counts as failure. A cipher without
  // an IV skips the generator.
  if (cipher->iv_len > 0 && RAND_bytes(iv, cipher->iv_len) != cipher->iv_len) return fail(Lib::rand);
  const Der encryption = der_encryption_scheme(*cipher, iv);
  if (encryption.empty()) return fail(Asn1Reason::error_setting_cipher_params);

  std::vector<Der> derivation = salt_and_count(salt, salt_length, iterations);
  if (derivation.empty()) return fail(Lib::rand);
  // RC2 variants can share one OID, so the key length is recorded for a reader to compare: a
  // 16-byte key adds INTEGER 16. It must precede the PRF, as `read_pbkdf2_parameters` expects.
  if (EVP_CIPHER_type(cipher) == Nid::rc2_cbc) derivation.push_back(der_integer(cipher->key_len));
  // DER leaves out a value equal to its DEFAULT, so for SHA-1 no PRF is written.
  if (prf == EVP_rus_hash()) derivation.push_back(der_sequence({der_oid(Nid::hmac_r3411), der_null()}));

  const Der algorithm = der_algorithm(Nid::pbes2, {der_algorithm(Nid::pbkdf2, derivation), encryption});
  return allocated(decode_der(::d2i_X509_ALGOR, nullptr, algorithm));
}

int EVP_PBE_CipherInit(EVP_CIPHER_CTX* context, const X509_ALGOR* algorithm, ByteView password,
                       CipherDirection direction) {
  const Failure fail{Lib::evp, EvpFunction::EVP_PBE_CipherInit};
  // Done before the checks, so that a context used earlier is reset even if this call then fails.
  EVP_CIPHER_CTX_cleanup(context);
  if (context == nullptr || algorithm == nullptr) return fail(Reason::null_parameter);

  const auto* scheme = std::ranges::find(schemes, OBJ_obj2nid(algorithm->algorithm), &Scheme::nid);
  if (scheme == std::end(schemes)) {
    return fail(EvpReason::unknown_pbe_algorithm)
        .with_data({"TYPE=", long_name_or_oid(algorithm->algorithm)});
  }
  // Set directly, without `EVP_CipherInit`, because the keying function needs the cipher's lengths
  // before there is a key. For PBES2 this is null until `set_cipher` runs.
  context->cipher = scheme->cipher();
  context->direction = direction;
  if (!scheme->keyivgen(*context, password, der_of(::i2d_ASN1_TYPE, algorithm->parameter),
                        scheme->digest())) {
    // Added on top of the more specific error that a keying function may have recorded.
    return fail(EvpReason::keygen_failure);
  }
  return 1;
}

BUFFER* PKCS12_pbe_crypt(const X509_ALGOR* algorithm, ByteView password, ByteView data,
                         CipherDirection direction) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::PKCS12_pbe_crypt};
  EVP_CIPHER_CTX context;
  if (!EVP_PBE_CipherInit(&context, algorithm, password, direction)) {
    return fail(Pkcs12Reason::cipher_init_error);
  }

  Owned<BUFFER> result = cipher_message(context, data);
  if (!result) return fail(Pkcs12Reason::cipher_final_error);
  // Ownership passes to the caller.
  return result.release();
}

Owned<BUFFER> cipher_message(EVP_CIPHER_CTX& context, ByteView message) {
  // Padding can add up to one block. With 8-byte blocks, 20 bytes give 16 from the update and 8
  // from the final call, 24 in all; `resize` then cuts the buffer to that sum.
  Owned<BUFFER> output = make_buffer(message.size() + max_cipher_block_size);
  int length = 0;
  int final_length = 0;
  // The final call writes right behind the output of the update. When decrypting with padding, it
  // is also the step that rejects a malformed last block.
  if (!EVP_CipherUpdate(&context, output->data, &length, message.data(), message.size()) ||
      !EVP_CipherFinal(&context, output->data + length, &final_length)) {
    return nullptr;
  }
  output->resize(length + final_length);
  return output;
}

}  // namespace tarnwell
