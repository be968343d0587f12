/*
 * Signs and verifies with GOST R 34.10 keys: a Digest gathers the message, its result is held as a
 * hash, and a constant method record picked by the key's type does the elliptic-curve step, in
 * memory or on a token. Final finishes the Digest into the held hash once; the calls that take a
 * ready hash fill the same place and then run the same Final. The key object is shared with the
 * caller and can change between calls, so Init and Final fetch and check the key anew. A held hash
 * blocks Update until Init clears it.
 */
#include "api/sign.h"

#include <algorithm>

#include "api/handle.h"
#include "api/key_object.h"
#include "api/owned.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/signature_slots.h"
#include "gost/key/sign.h"
#include "keystore/pse/key_record.h"

namespace tarnwell {

/// A Sign or a Verify object; one thread uses it at a time.
struct TARN_SIGN_CTX {
  // Must stay the first member, since every handle is told from the other kinds by the tag at its
  // start.
  TypeTag tag = TypeTag::sign_ctx;
  // Set before the constructor hands the object out, and points to one of the constant records
  // below, so it is not owned.
  const TARN_SIGN_METHOD* method = nullptr;
  // A reference of the object's own, so the caller may free its handle early. The PKEY inside is
  // not kept here but looked up at each use.
  Shared<PKEY_CTX> key;
  int digest_algorithm = -1;
  // Null after a failed change of the algorithm, which is why the functions below test it.
  Owned<TARN_DIGEST> digest;
  /// The hash to sign or verify, until the next Init; none while `held_length` is 0. It is big-endian.
  std::array<uint8_t, max_digest_size> held_hash{};
  int held_length = 0;
  int reversal = 0;  ///< Copied into the Digest's reversal flag at each Init.
};

namespace {

/// The token writes s then r (RFC 4491, 2.2.2), and is given the hash as it is: it reverses it itself.
int sign_on_token(const PKEY& pkey, ByteView hash, uint8_t* signature, int* length, const Failure& fail) {
  // The signing call works through a digest, so the ready hash is fed to this one as if it were
  // the message.
  const EVP_MD* digest = pass_through_digest(pkey.type);
  if (digest == nullptr) return fail(Reason::unknown_algorithm);
  std::array<uint8_t, max_digest_size * 2> token_signature;
  // EVP_SignFinal is told no buffer size, so the key's signature size must be checked against the
  // array beforehand.
  if (EVP_PKEY_size(pkey.key.get()) > std::ssize(token_signature)) return fail(Reason::internal_error);
  EVP_MD_CTX context;
  int token_length = 0;
  if (!EVP_DigestInit(&context, digest) || !EVP_DigestUpdate(&context, hash.data(), hash.size()) ||
      !EVP_SignFinal(&context, token_signature.data(), &token_length, pkey.key.get())) {
    return fail(Reason::internal_error);
  }
  // Two halves, each as long as the hash: a 32-byte hash must give 64 bytes. This also bounds what
  // is written to the caller's buffer, whose room `TARN_SignFinal` has checked.
  if (token_length != 2 * std::ssize(hash)) return fail(Reason::internal_error);
  const auto half = token_signature.begin() + token_length / 2;
  // With 64 bytes, r from bytes 32 to 63 goes to the front and s from bytes 0 to 31 goes behind
  // it.
  std::rotate_copy(token_signature.begin(), half, token_signature.begin() + token_length, signature);
  *length = token_length;
  return 1;
}

/// GOST R 34.10-2001 and 2012 (RFC 5832, RFC 7091): r then s, the hash read big-endian. The private value
/// is made clear here, at each use, since an export of the key object may have protected it again.
int sign_hash(PKEY_CTX* key, const PKEY& pkey, ByteView hash, uint8_t* signature, int* length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignMethod);
  if (hash.data() == nullptr || signature == nullptr || length == nullptr) {
    return fail(Reason::invalid_parameter);
  }
  // Must come before the steps below, which need a private value that can be made clear in memory.
  if (is_token_key(key)) return sign_on_token(pkey, hash, signature, length, fail);

  EVP_PKEY* record = pkey.key.get();
  // Needs the PSE that protects the key. The result is tested again below through `is_opaque`, so
  // a value still protected is not used for signing.
  if (!EVP_PKEY_decrypt_opaque(record, pse_of(*key).get())) return fail(Reason::internal_error);
  ECGOST* inner = key_in<ECGOST>(record);
  // The size test ties the curve to the hash: a 32-byte hash needs a key with 64-byte signatures,
  // a 64-byte hash one with 128.
  if (inner == nullptr || inner->is_opaque() || CP_ECGOST_size(inner) != 2 * std::ssize(hash)) {
    return fail(Reason::internal_error);
  }
  if (!ECGOST_signing(Nid::undef, hash.data(), static_cast<int>(hash.size()), signature, length, inner)) {
    return fail(Reason::internal_error);
  }
  return 1;
}

/// A token key too is verified here, with its public point.
int verify_hash(const PKEY& pkey, ByteView hash, ByteView signature) {
  const Failure fail = tarn_failure(TarnFunction::TARN_VerifyMethod);
  if (hash.data() == nullptr || signature.data() == nullptr) return fail(Reason::invalid_parameter);
  const ECGOST* inner = key_in<ECGOST>(pkey.key.get());
  // Any result but 1 counts as failure, so a signature that does not match and an error inside the
  // check both end in the same entry and 0.
  if (inner == nullptr ||
      ECGOST_verifying(Nid::undef, hash.data(), static_cast<int>(hash.size()), signature.data(),
                       static_cast<int>(signature.size()), inner) != 1) {
    return fail(Reason::internal_error);
  }
  return 1;
}

// This record and the next share one algorithm id and differ in key type and default digest, so
// the key type alone decides between them. The signature length is twice the hash: 64 for 32
// bytes, 128 for 64.
constexpr TARN_SIGN_METHOD ecgost2001{
    TARN_SIGN_GOSTR3410_2001, {TARN_DIGEST_GOSTR3411_94}, 64, sign_hash, verify_hash, Nid::ecr3410};
constexpr TARN_SIGN_METHOD ecgost2001_cp{
    TARN_SIGN_GOSTR3410_2001, {TARN_DIGEST_GOSTR3411_94_CRYPTOPRO}, 64, sign_hash, verify_hash,
    Nid::gost3410_2001};
constexpr TARN_SIGN_METHOD ecgost2012_256{
    TARN_SIGN_GOSTR3410_2012_256, {TARN_DIGEST_STREEBOG_256}, 64, sign_hash, verify_hash,
    Nid::gost3410_2012_256};
constexpr TARN_SIGN_METHOD ecgost2012_512{
    TARN_SIGN_GOSTR3410_2012_512, {TARN_DIGEST_STREEBOG_512}, 128, sign_hash, verify_hash,
    Nid::gost3410_2012_512};

const TARN_SIGN_METHOD* method_of(Nid type) {
  // A new method record must be added to this list too, or the constructors refuse its keys as an
  // unknown algorithm.
  for (const TARN_SIGN_METHOD* method : {&ecgost2001, &ecgost2001_cp, &ecgost2012_256, &ecgost2012_512}) {
    if (method->key_type == type) return method;
  }
  return nullptr;
}

/// A new Digest of the id, initialised.
Owned<TARN_DIGEST> new_digest(int algorithm) {
  Owned<TARN_DIGEST> digest{TARN_DigestNew(algorithm)};
  // A Digest that was made but fails its Init is freed here, so the caller sees null for either
  // failure.
  return digest && TARN_DigestInit(digest.get()) ? std::move(digest) : nullptr;
}

/// The entry of a constructor's inner step, then the constructor's own.
Failed fail_inside(const Failure& inner, const Failure& fail, Cause cause) {
  // The order matters: the precise cause is pushed first and the general entry of the public
  // function second, so a reader of the queue meets the cause first.
  inner(cause);
  return fail(Reason::internal_error);
}

/// The key of the object as it is now, fit for the method; else 14/91.
Shared<PKEY> key_for(const TARN_SIGN_CTX& ctx, KeyPart part, const Failure& fail) {
  // Asks for the method's own key type, so a key object that has since been given a key of another
  // type is refused instead of being used with the wrong method.
  return key_in_use(ctx.key.get(), {ctx.method->key_type}, part, fail);
}

/// What `TARN_SignNew` and `TARN_VerifyNew` share. The inner steps report under `inner`.
TARN_SIGN_CTX* new_object(PKEY_CTX* key, KeyPart part, const Failure& inner, const Failure& fail) {
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return nullptr;
  return guarded(fail, static_cast<TARN_SIGN_CTX*>(nullptr), [&]() -> TARN_SIGN_CTX* {
    std::unique_ptr<TARN_SIGN_CTX> ctx{new TARN_SIGN_CTX};
    const Held held = held_by(*key);
    if (!held.pkey) return fail_inside(inner, fail, Reason::illegal_state);
    // Only signing uses the token. A Verify object on the same key works with the public point in
    // memory, so it has to pass the elliptic type test that follows.
    const bool is_on_token = part == KeyPart::private_value && held.on_token;
    if (!is_on_token && std::ranges::find(elliptic_key_types, held.pkey->type) == elliptic_key_types.end()) {
      return fail_inside(inner, fail, Reason::illegal_state);
    }
    ctx->method = method_of(held.pkey->type);
    if (ctx->method == nullptr) return fail_inside(inner, fail, Reason::unknown_algorithm);
    const Shared<PKEY> pkey = key_in_use(key, {ctx->method->key_type}, part, inner);
    // `key_in_use` was given `inner` and has made its own entry, so only the outer one is added,
    // unlike in the neighbouring steps.
    if (!pkey) return fail(Reason::internal_error);
    // Made clear already here so that a key its PSE cannot open fails at construction and not at
    // the first signature; `sign_hash` still repeats the step.
    if (part == KeyPart::private_value && !EVP_PKEY_decrypt_opaque(pkey->key.get(), held.pse.get())) {
      return fail_inside(inner, fail, Reason::internal_error);
    }
    ctx->digest_algorithm = ctx->method->digests.front();
    ctx->digest = new_digest(ctx->digest_algorithm);
    if (!ctx->digest) return fail_inside(inner, fail, Reason::internal_error);
    ctx->key = share(key);
    return ctx.release();
  });
}

/// Sets the Digest's reversal flag, which its Ctrl can only toggle, to the object's.
bool set_reversal(TARN_DIGEST* digest, int reversal) {
  // A toggle gives the new state, so the flag can only be learnt by changing it. With the flag at
  // 0 and 0 wanted, the first call gives 1 and the second puts it back to 0; with 1 wanted, the
  // first call is enough.
  const int state = TARN_DigestCtrl(digest, TARN_DIGEST_TOGGLE_REVERSAL, 0);
  return state == reversal || TARN_DigestCtrl(digest, TARN_DIGEST_TOGGLE_REVERSAL, 0) == reversal;
}

/// What `TARN_SignInit` and `TARN_VerifyInit` share.
int init(TARN_SIGN_CTX* ctx, KeyPart part, const Failure& fail) {
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return 0;
  if (!ctx->digest) return fail(Reason::illegal_state).with(LastError::illegal_state);
  // Checked before anything is reset, so an Init refused for its key leaves the running Digest and
  // a held hash as they were.
  if (!key_for(*ctx, part, fail)) return 0;
  ctx->held_length = 0;
  // The reversal is applied after the Digest's Init and before any data, so one message is hashed
  // under one setting.
  if (!TARN_DigestInit(ctx->digest.get()) || !set_reversal(ctx->digest.get(), ctx->reversal)) {
    return fail(Reason::internal_error);
  }
  return 1;
}

/// Finishes the Digest into the held hash, unless a hash is held already.
bool hold_hash(TARN_SIGN_CTX& ctx, const Failure& fail) {
  // Makes Final repeatable: a second call signs or checks the same hash and does not finish the
  // Digest twice.
  if (ctx.held_length != 0) return true;
  if (!ctx.digest) return fail(Reason::illegal_state).with(LastError::illegal_state);
  int length = 0;
  // The Digest writes its full length without a check, so `held_hash` must have room for the
  // largest one. A length of 0 is refused because it would read as no hash held.
  if (!TARN_DigestFinal(ctx.digest.get(), ctx.held_hash.data(), &length) || length <= 0) {
    return fail(Reason::internal_error);
  }
  ctx.held_length = length;
  return true;
}

/// Replaces the held hash by the caller's, which must have the Digest's length.
bool hold_given_hash(TARN_SIGN_CTX& ctx, const uint8_t* hash, int length, const Failure& fail) {
  if (!ctx.digest) return fail(Reason::illegal_state).with(LastError::illegal_state);
  // This test also keeps the copy inside `held_hash`. The callers have already ruled out a null
  // hash.
  if (length != TARN_DigestGetDigestLength(ctx.digest.get())) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  std::copy_n(hash, length, ctx.held_hash.begin());
  ctx.held_length = length;
  return true;
}

// A view into the object, not a copy: it holds good only until the hash is replaced or the object
// freed.
ByteView held_hash(const TARN_SIGN_CTX& ctx) { return ByteView{ctx.held_hash}.first(ctx.held_length); }

}  // namespace

// These give out the shared constants themselves, so the caller has nothing to free.
const TARN_SIGN_METHOD* TARN_ecgost2001() { return &ecgost2001; }
const TARN_SIGN_METHOD* TARN_ecgost2001_cp() { return &ecgost2001_cp; }
const TARN_SIGN_METHOD* TARN_ecgost2012_256() { return &ecgost2012_256; }
const TARN_SIGN_METHOD* TARN_ecgost2012_512() { return &ecgost2012_512; }

// Asks for the private part, so a key object that holds only a public key is refused here.
TARN_SIGN_CTX* TARN_SignNew(PKEY_CTX* key) {
  return new_object(key, KeyPart::private_value, tarn_failure(TarnFunction::TARN_SIGN_CTX_init),
                    tarn_failure(TarnFunction::TARN_SignNew));
}

TARN_SIGN_CTX* TARN_VerifyNew(PKEY_CTX* key) {
  return new_object(key, KeyPart::public_value, tarn_failure(TarnFunction::TARN_VERIFY_CTX_init),
                    tarn_failure(TarnFunction::TARN_VerifyNew));
}

// The object does not record whether it was made to sign or to verify; each Init and Final names
// the key part it needs.
int TARN_SignInit(TARN_SIGN_CTX* ctx) {
  return init(ctx, KeyPart::private_value, tarn_failure(TarnFunction::TARN_SignInit));
}

int TARN_VerifyInit(TARN_SIGN_CTX* ctx) {
  return init(ctx, KeyPart::public_value, tarn_failure(TarnFunction::TARN_VerifyInit));
}

int TARN_SignUpdate(TARN_SIGN_CTX* ctx, const void* data, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignUpdate);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return 0;
  // Null data fails even with a length of 0.
  if (data == nullptr) return fail(Reason::invalid_parameter);
  if (length < 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  // A held hash belongs to a finished message: more data without an Init would be signed under it.
  if (!ctx->digest || ctx->held_length != 0) {
    return fail(Reason::illegal_state).with(LastError::illegal_state);
  }
  if (!TARN_DigestUpdate(ctx->digest.get(), data, length)) return fail(Reason::internal_error);
  return 1;
}

int TARN_SignFinal(TARN_SIGN_CTX* ctx, uint8_t* signature, int* length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignFinal);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return 0;
  if (signature == nullptr || length == nullptr) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  return guarded(fail, 0, [&]() -> int {
    const Shared<PKEY> pkey = key_for(*ctx, KeyPart::private_value, fail);
    // The hash is finished before the room is checked. A call with `*length` of 10 for a 64-byte
    // signature fails and sets it to 64, and the caller can repeat the call with a larger buffer
    // without hashing the message again.
    if (!pkey || !hold_hash(*ctx, fail)) return 0;
    if (*length < ctx->method->signature_length) {
      *length = ctx->method->signature_length;
      return fail(Reason::invalid_parameter).with(LastError::output_too_small);
    }
    // The method trusts the caller for the room in `signature`, so this call must stay behind the
    // length check. On success it sets `*length` to what was written.
    if (!ctx->method->sign(ctx->key.get(), *pkey, held_hash(*ctx), signature, length)) {
      return fail(Reason::internal_error);
    }
    return 1;
  });
}

int TARN_SignDigest(TARN_SIGN_CTX* ctx, const uint8_t* hash, int hash_length, uint8_t* signature,
                    int* length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignDigest);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return 0;
  if (hash == nullptr || signature == nullptr || length == nullptr) return fail(Reason::invalid_parameter);
  // From here the given hash stands in for whatever Update took, and it stays held even if the
  // signing fails. Update is then refused until Init.
  if (!hold_given_hash(*ctx, hash, hash_length, fail)) return 0;
  return TARN_SignFinal(ctx, signature, length);
}

int TARN_VerifyFinal(TARN_SIGN_CTX* ctx, const uint8_t* signature, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_VerifyFinal);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return 0;
  // The length must match exactly, unlike the room given for signing. It is tested before the hash
  // is finished, so after a wrong length the message can still go on.
  if (signature == nullptr || length != ctx->method->signature_length) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  }
  return guarded(fail, 0, [&]() -> int {
    const Shared<PKEY> pkey = key_for(*ctx, KeyPart::public_value, fail);
    if (!pkey || !hold_hash(*ctx, fail)) return 0;
    // A mismatch returns 0 like any other failure, but the hash stays held, so another signature
    // can be tried on the same message.
    if (!ctx->method->verify(*pkey, held_hash(*ctx), bytes_at(signature, length))) {
      return fail(Reason::internal_error);
    }
    return 1;
  });
}

int TARN_VerifyDigest(TARN_SIGN_CTX* ctx, const uint8_t* hash, int hash_length, const uint8_t* signature,
                      int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_VerifyDigest);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return 0;
  if (hash == nullptr || signature == nullptr) return fail(Reason::invalid_parameter);
  // The bytes are taken as they come, without the reversal flag, so they must already be in the
  // big-endian order the method reads.
  if (!hold_given_hash(*ctx, hash, hash_length, fail)) return 0;
  return TARN_VerifyFinal(ctx, signature, length);
}

int TARN_SignGetSignatureLength(const TARN_SIGN_CTX* ctx) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignGetSignatureLength);
  // 0 is the failure value of the operations, so the numeric getters give -1 explicitly.
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return -1;
  return ctx->method->signature_length;
}

int TARN_SignGetDigestAlgorithm(const TARN_SIGN_CTX* ctx) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignGetDigestAlgorithm);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return -1;
  if (!ctx->digest) return fail(Reason::illegal_state).with(LastError::illegal_state).returning(-1);
  return ctx->digest_algorithm;
}

int TARN_SignSetDigestAlgorithm(TARN_SIGN_CTX* ctx, int algorithm) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignSetDigestAlgorithm);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return 0;
  if (ctx->method == nullptr) return fail(Reason::illegal_state).with(LastError::illegal_state);
  if (std::ranges::find(ctx->method->digests, algorithm) == ctx->method->digests.end()) {
    return fail(Reason::invalid_parameter).with(LastError::unsupported);
  }
  return guarded(fail, 0, [&]() -> int {
    ctx->digest_algorithm = algorithm;
    // The new Digest replaces the old one and any data it had taken. The object's reversal reaches
    // it only at the next Init, so set the algorithm before Init.
    ctx->digest = new_digest(algorithm);
    if (!ctx->digest) return fail(Reason::internal_error);
    return 1;
  });
}

int TARN_SignCtrl(TARN_SIGN_CTX* ctx, int code) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignCtrl);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return -1;
  if (code != TARN_SIGN_TOGGLE_REVERSAL) {
    return fail(Reason::invalid_parameter).with(LastError::bad_argument).returning(-1);
  }
  // Flips between 0 and 1 in the object only; the running Digest is not touched, so a message
  // already begun keeps its byte order.
  ctx->reversal ^= 1;
  return ctx->reversal;
}

int TARN_SignFree(TARN_SIGN_CTX* ctx) {
  const Failure fail = tarn_failure(TarnFunction::TARN_SignFree);
  if (!is_handle(ctx, TypeTag::sign_ctx, fail)) return 0;
  // The members release the Digest and the object's reference to the key; the caller's own key
  // handle stays valid. A null handle is a failure here, not a silent success.
  delete ctx;
  return 1;
}

}  // namespace tarnwell
