/*
 * Wraps a content key for one recipient, or unwraps it, under a key that both sides derive by
 * Diffie-Hellman, over a prime field or an elliptic curve. Either way the path is the same: agree
 * on a secret, derive a key-encryption key (KEK) from it, then run the key wrap. The sender picks
 * the wrap from the content cipher, makes an ephemeral key and leaves its public half and the wrap
 * identifier in the RecipientInfo. The recipient reads both back and combines the ephemeral public
 * value with its own private key. The two entry points at the end return the length written, or 0
 * after pushing an error.
 */
#include "messages/recipient/agreement.h"

#include <algorithm>

#include "frame/asn1/numbers.h"
#include "frame/asn1/values.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "gost/curve/encoding.h"
#include "gost/ecgost/ecdh.h"
#include "gost/encoding/ecgost.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"
#include "gost/key/validation.h"
#include "gost/r3410/dh.h"
#include "gost/wrap/cms.h"
#include "gost/wrap/x942.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

// The helpers that serve both directions take one of these as `fail`, so that the error names the
// call that was really made. Calling it pushes the reason and yields the empty result of the
// function it is returned from, be that 0 or an empty optional.
constexpr Failure sending{Lib::pkcs7, Pkcs7Function::PKCS7_cek_encrypt};
constexpr Failure receiving{Lib::pkcs7, Pkcs7Function::PKCS7_cek_decrypt};

// The view borrows the string's bytes, so the string has to outlive it. A null string reads as
// empty.
ByteView view_of(const ASN1_STRING* string) {
  return string == nullptr ? ByteView{}
                           : bytes_at(::ASN1_STRING_get0_data(string), ::ASN1_STRING_length(string));
}

/// The hash of the X9.42 function: SHA-1 for DSA keys (RFC 2631), GOST R 34.11-94 for the GOST ones.
const EVP_MD* agreement_digest(Nid type) { return type == Nid::dsa ? EVP_sha1() : EVP_rus_hash(); }

/// RFC 3217 for Triple-DES; the two GOST wraps take the cipher of the content they go with.
std::optional<KeyWrap> key_wrap_for(const EVP_CIPHER* content) {
  // A null cipher becomes undef and so ends in the default, which the sender reports as an
  // unsupported cipher.
  switch (content == nullptr ? Nid::undef : content->nid) {
    case Nid::rus_gammar: return key_wrap_of(Nid::gost_wrap);
    case Nid::gost28147:
    case Nid::gost28147_iso: return key_wrap_of(Nid::gost28147_wrap);
    case Nid::des_ede3_cbc: return key_wrap_of(Nid::des_ede3_wrap);
    default: return std::nullopt;
  }
}

/// The p, q and g of a DSA or GOST R 34.10-94 key, with its private value when it has one.
Owned<DH> domain_of(const EVP_PKEY& key) {
  // A GOST key is tried first; what is neither GOST R 34.10-94 nor DSA, an elliptic key included,
  // gives null.
  if (const GOSTS* gosts = key_in<GOSTS>(&key)) return Owned<DH>{R3410_dup_DH(gosts)};
  const DSA* dsa = key_in<DSA>(&key);
  Owned<DH> dh{DH_new()};
  if (dsa == nullptr || !dh) return nullptr;
  dh->p = copy_of(::DSA_get0_p(dsa));
  dh->q = copy_of(::DSA_get0_q(dsa));
  dh->g = copy_of(::DSA_get0_g(dsa));
  // The private value is optional: the sender calls this with a recipient's key, which normally
  // holds just the public half.
  if (const BIGNUM* x = ::DSA_get0_priv_key(dsa)) dh->priv_key.reset(BN_mask(x));
  // q may be absent here, as the sender does not need it; `is_in_subgroup` is where a missing q is
  // refused.
  return dh->p && dh->g ? std::move(dh) : nullptr;
}

// Borrowed from the key, not copied. Null for a key of another type.
const BIGNUM* public_value_of(const EVP_PKEY& key) {
  if (const GOSTS* gosts = key_in<GOSTS>(&key)) return gosts->y.get();
  const DSA* dsa = key_in<DSA>(&key);
  return dsa == nullptr ? nullptr : ::DSA_get0_pub_key(dsa);
}

/// RFC 2631, 2.1.5, through a record of the own key's type and group that holds the peer's value.
bool is_in_subgroup(const EVP_PKEY& own, const DH& domain, const BIGNUM* y) {
  // Without q there is no subgroup to test against, so the peer's value is refused.
  if (domain.q == nullptr) return false;
  Owned<EVP_PKEY> peer;
  if (own.type == Nid::dsa) {
    Owned<DSA> dsa{allocated(::DSA_new())};
    // The set0 calls take ownership of the numbers they are given. They therefore get released
    // copies, and `domain` and `y` stay with their owners.
    completed(::DSA_set0_pqg(dsa.get(), copy_of(domain.p.get()).release(), copy_of(domain.q.get()).release(),
                             copy_of(domain.g.get()).release()));
    completed(::DSA_set0_key(dsa.get(), copy_of(y).release(), nullptr));
    peer = make_key_record(Nid::dsa, std::move(dsa));
  } else {
    Owned<GOSTS> gosts{GOSTS_new()};
    if (!gosts) return false;
    gosts->p = copy_of(domain.p.get());
    gosts->q = copy_of(domain.q.get());
    // The GOST record calls the generator a, where the DH record calls it g.
    gosts->a = copy_of(domain.g.get());
    gosts->y = copy_of(y);
    peer = make_key_record(Nid::r3410, std::move(gosts));
  }
  return peer && X942_pubkey_validation(peer.get()) == 1;
}

/// y^x mod p, big-endian in the length of p.
std::optional<SecretBytes> diffie_hellman(const Failure& fail, DH& dh, const BIGNUM* y) {
  // A secret with leading zero bytes can come out shorter than p, but the KEK derivation hashes a
  // fixed width. With a p of 128 bytes and a result of 127, the bytes move up by one and zz[0]
  // becomes 0. Without this, the two sides could derive different keys for such a secret.
  const int size = BN_num_bytes(dh.p.get());
  SecretBytes zz(size);
  const int length = DH_compute_key(zz.data(), y, &dh);
  if (length <= 0 || length > size) return fail(Pkcs7Reason::key_agreement_failure);
  std::shift_right(zz.begin(), zz.end(), size - length);
  std::fill_n(zz.begin(), size - length, uint8_t{0});
  return zz;
}

/// The x of the point agreed, big-endian in the length of the prime.
std::optional<SecretBytes> elliptic_secret(const Failure& fail, ECDH& ecdh, const ECPOINT* peer) {
  SecretBytes zz(ECDH_size(&ecdh));
  // The secret is left inside `ecdh` and copied out by `unmask_into`; a failure of either step
  // gives no partial secret.
  if (!ECDH_compute_key(peer, &ecdh) || !ecdh.shared_secret || !ecdh.shared_secret->unmask_into(zz)) {
    return fail(Pkcs7Reason::key_agreement_failure);
  }
  return zz;
}

// Replaces any originator `info` already had, and only once the new one is complete.
void set_originator(PKCS7_RECIP_INFO& info, Nid algorithm, ByteView public_key) {
  Owned<PKCS7_ORIGINATOR> originator{PKCS7_ORIGINATOR_new()};
  completed(
      ::X509_ALGOR_set0(originator->algorithm.get(), OBJ_nid2obj(algorithm).release(), V_ASN1_NULL, nullptr));
  ASN1_BIT_STRING* key = originator->public_key.get();
  // The const_cast is harmless because ASN1_BIT_STRING_set copies the bytes and does not write to
  // them.
  completed(::ASN1_BIT_STRING_set(key, const_cast<uint8_t*>(public_key.data()),
                                  static_cast<int>(public_key.size())));
  key->flags = ASN1_STRING_FLAG_BITS_LEFT;  // No unused bits; without it, trailing zeros would be cut.
  info.originator = std::move(originator);
}

// The two forms differ in framing: a y of 0x80 is 02 02 00 80 as an INTEGER, with a zero byte to
// keep it positive, and the single byte 80 when bare. `public_value_in` has to be given the same
// form.
Der public_value_bytes(const BIGNUM* y, PublicValueForm form) {
  if (form == PublicValueForm::integer) return der_integer(y);
  Der bytes(BN_num_bytes(y));
  ::BN_bn2bin(y, bytes.data());
  return bytes;
}

/// The peer's value from the originator's BIT STRING; null when it does not decode.
Owned<BIGNUM> public_value_in(ByteView bits, PublicValueForm form) {
  if (form == PublicValueForm::bare) return bits.empty() ? nullptr : number_from_be(bits);
  const LibcryptoErrorScope scope;
  const uint8_t* in = bits.data();
  const Owned<ASN1_INTEGER> integer{::d2i_ASN1_INTEGER(nullptr, &in, std::ssize(bits))};
  // The INTEGER must fill the bit string exactly, so trailing bytes are refused. A negative value
  // decodes with another type and is refused too: 02 01 80 is -128, not 128.
  if (!integer || in != bits.data() + bits.size() || integer->type != V_ASN1_INTEGER) return nullptr;
  return Owned<BIGNUM>{::ASN1_INTEGER_to_BN(integer.get(), nullptr)};
}

/// The point of the originator's BIT STRING, a DER OCTET STRING of its octet form, on `curve`.
Owned<ECPOINT> point_in(ByteView bits, ECURVE* curve) {
  const LibcryptoErrorScope scope;
  const uint8_t* in = bits.data();
  const Owned<ASN1_OCTET_STRING> octets{::d2i_ASN1_OCTET_STRING(nullptr, &in, std::ssize(bits))};
  // As for the integer form, trailing bytes are refused, and so is an empty octet string.
  if (!octets || in != bits.data() + bits.size() || octets->length == 0) return nullptr;
  return Owned<ECPOINT>{ECPOINT_bin2point(nullptr, octets->data, octets->length, curve)};
}

/// What a received RecipientInfo gives the unwrap.
struct Received {
  // For version 3 these point into the caller's RecipientInfo and encrypted key, which must
  // outlive this record.
  const PKCS7_ORIGINATOR* originator = nullptr;
  const X509_ALGOR* wrap = nullptr;
  ByteView encrypted;
  Owned<PKCS7_RECIP_INFO> pseudo;  ///< What the members above point into, for the pseudo form.
};

// Version 3 holds the originator and the wrap in the RecipientInfo itself. Version 0 has no place
// for them, so its encrypted key is the encoding of a second, pseudo RecipientInfo that holds both
// along with the real wrapped key. Any other version is refused.
std::optional<Received> received_in(const PKCS7_RECIP_INFO& info, ByteView encrypted) {
  Received received;
  const PKCS7_RECIP_INFO* holder = &info;
  switch (small_integer(info.version.get())) {
    case 3: received.encrypted = encrypted; break;
    case 0: {
      // What fails to decode is no pseudo form, however it is spoilt.
      const ErrorMark mark;
      // The decoder advances `in`, and the comparison below then shows whether the pseudo form
      // took up all the bytes.
      const uint8_t* in = encrypted.data();
      received.pseudo.reset(d2i_PKCS7_pseudo_KARI(nullptr, &in, std::ssize(encrypted)));
      if (!received.pseudo || in != encrypted.data() + encrypted.size()) {
        mark.restore();
        return receiving(Pkcs7Reason::bad_key_transport);
      }
      // From here on the fields are read from the pseudo form instead of `info`.
      holder = received.pseudo.get();
      received.encrypted = view_of(holder->enc_key.get());
      break;
    }
    default: return receiving(Pkcs7Reason::bad_key_transport);
  }
  if (!holder->originator) return receiving(Pkcs7Reason::bad_key_transport);
  received.originator = holder->originator.get();
  received.wrap = holder->key_enc_algor ? holder->key_enc_algor->wrap.get() : nullptr;
  if (received.wrap == nullptr) return receiving(Pkcs7Reason::missing_wrap_algorithm);
  return received;
}

Nid algorithm_of(const X509_ALGOR* algorithm) {
  const ASN1_OBJECT* object = nullptr;
  if (algorithm != nullptr) ::X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
  return OBJ_obj2nid(object);
}

}  // namespace

// The last member is the KEK length in bytes. A null cipher marks Triple-DES, and `wrap_cek` and
// `unwrap_cek` choose their branch by it.
std::optional<KeyWrap> key_wrap_of(Nid nid) {
  switch (nid) {
    case Nid::des_ede3_wrap: return KeyWrap{nid, nullptr, 24};
    case Nid::gost_wrap: return KeyWrap{nid, EVP_rus_gfb(), 32};
    case Nid::gost28147_wrap: return KeyWrap{nid, EVP_cp_gost28147_89_cfb(), 32};
    default: return std::nullopt;
  }
}

// `capacity` goes in as the room in `out` and comes back as the length written. The result is that
// length, or 0 on failure. `kek` must have the `kek_length` of `wrap`, as its size is not passed
// on.
int wrap_cek(const KeyWrap& wrap, ByteView kek, ByteView cek, uint8_t* out, int size) {
  int capacity = size;
  const int length = static_cast<int>(cek.size());
  if (wrap.cipher != nullptr) {
    return CMS_gost_wrap(kek.data(), cek.data(), length, out, &capacity, wrap.cipher) ? capacity : 0;
  }
  SecretBytes key{cek.begin(), cek.end()};  // The wrap sets the DES parity in the key it is given.
  return CMS_3des_wrap(kek.data(), key.data(), length, out, &capacity) ? capacity : 0;
}

// Mirror of `wrap_cek`, with the same use of `capacity` and the same result; here the length is
// that of the recovered content key.
int unwrap_cek(const KeyWrap& wrap, ByteView kek, ByteView wrapped, uint8_t* out, int size) {
  int capacity = size;
  const int length = static_cast<int>(wrapped.size());
  const int done = wrap.cipher != nullptr
                       ? CMS_gost_unwrap(kek.data(), wrapped.data(), length, out, &capacity, wrap.cipher)
                       : CMS_3des_unwrap(kek.data(), wrapped.data(), length, out, &capacity);
  return done ? capacity : 0;
}

// The wrap identifier and `party_a_info` go into the derivation along with the secret, so both
// sides must use the same ones to reach the same KEK. An output of any length but `length` is a
// failure.
std::optional<SecretBytes> agreed_kek(const Failure& fail, const EVP_MD* digest, ByteView zz, Nid wrap,
                                      int length, const ASN1_OCTET_STRING* party_a_info) {
  SecretBytes kek(length);
  if (X942_kek_generate(digest, zz.data(), static_cast<int>(zz.size()), wrap, kek.data(), length,
                        party_a_info) != length) {
    return fail(Pkcs7Reason::wrong_kek_length);
  }
  return kek;
}

void set_wrap_algorithm(PKCS7_RECIP_INFO& info, Nid wrap) {
  Owned<X509_ALGOR> algorithm{allocated(::X509_ALGOR_new())};
  completed(::X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(wrap).release(), V_ASN1_NULL, nullptr));
  // A key_enc_algor already present is kept, and just its parameter and wrap are replaced.
  if (!info.key_enc_algor) info.key_enc_algor.reset(X509_ALGOR_WRAP_new());
  // RFC 5652, 6.2.2: the wrap is the parameter of a key-agreement algorithm, and a parameter would hide it.
  info.key_enc_algor->parameter = nullptr;
  info.key_enc_algor->wrap = std::move(algorithm);
}

// Gives the shared secret and stores the ephemeral public value in `info`. The originator is set
// before the secret is computed, so a failure at that last step still leaves it there. DSA and
// elliptic GOST recipients are served; a GOST R 34.10-94 one is refused as unsupported.
std::optional<SecretBytes> agree_as_sender(const Failure& fail, const EVP_PKEY& recipient,
                                           PublicValueForm form, PKCS7_RECIP_INFO& info) {
  if (recipient.type == Nid::dsa) {
    const Owned<DH> ephemeral = domain_of(recipient);
    const BIGNUM* y = public_value_of(recipient);
    if (!ephemeral || y == nullptr) return fail(Pkcs7Reason::unsupported_key_type);
    // `domain_of` copies the recipient's private value when the key has one. It has to go, because
    // DH_generate_key keeps a private value it finds and would then produce no fresh key.
    ephemeral->priv_key = nullptr;
    if (!DH_generate_key(ephemeral.get())) return fail(Pkcs7Reason::ephemeral_key_failure);
    const Der value = public_value_bytes(ephemeral->pub_key.get(), form);
    if (value.empty()) return fail(Reason::out_of_memory);
    set_originator(info, Nid::dh_public_number, value);
    return diffie_hellman(fail, *ephemeral, y);
  }

  const ECGOST* key = key_in<ECGOST>(&recipient);
  // The recipient's public point is needed for the agreement, so a key without one is refused
  // before an ephemeral key is made.
  if (recipient.type != Nid::ecr3410 || key == nullptr || key->Q() == nullptr) {
    return fail(Pkcs7Reason::unsupported_key_type);
  }
  const Owned<ECDH> ephemeral{ECDH_new(key->curve(), EcdhMode::compatible)};
  if (!ephemeral || !ECDH_generate_key(ephemeral.get())) return fail(Pkcs7Reason::ephemeral_key_failure);
  // The uncompressed point is wrapped in a DER OCTET STRING before it goes into the BIT STRING,
  // which is the nesting `point_in` undoes.
  const Owned<ASN1_OCTET_STRING> point{
      ECPOINT_to_ASN1_OCTET_STRING(ephemeral->public_point.get(), PointForm::uncompressed)};
  const Der value = der_of(::i2d_ASN1_OCTET_STRING, point.get());
  if (value.empty()) return fail(Reason::out_of_memory);
  set_originator(info, Nid::ecr3410, value);
  return elliptic_secret(fail, *ephemeral, key->Q());
}

std::optional<SecretBytes> agree_as_recipient(const Failure& fail, const EVP_PKEY& key,
                                              const PKCS7_ORIGINATOR& originator, Nid dh_algorithm,
                                              PublicValueForm form) {
  // An elliptic key expects its own identifier; for the others the caller names the one that marks
  // a Diffie-Hellman value. A mismatch ends here, before the public value is decoded.
  const Nid expected = key.type == Nid::ecr3410 ? Nid::ecr3410 : dh_algorithm;
  if (algorithm_of(originator.algorithm.get()) != expected) return fail(Pkcs7Reason::unsupported_key_type);
  const ByteView bits = view_of(originator.public_key.get());

  if (const ECGOST* own = key_in<ECGOST>(&key)) {
    const Owned<ECPOINT> peer = point_in(bits, own->curve());
    const Owned<ECDH> ecdh{ECGOST_dup_ECDH(own)};
    if (!peer || !ecdh) return fail(Reason::out_of_memory);
    return elliptic_secret(fail, *ecdh, peer.get());
  }
  const Owned<BIGNUM> y = public_value_in(bits, form);
  const Owned<DH> dh = domain_of(key);
  if (!y || !dh) return fail(Reason::out_of_memory);
  // This must precede `diffie_hellman`, so that the private key is never applied to a value
  // outside the subgroup.
  if (!is_in_subgroup(key, *dh, y.get())) return fail(Pkcs7Reason::key_agreement_failure);
  return diffie_hellman(fail, *dh, y.get());
}

// The wrap is chosen first, so an unsupported cipher leaves `info` untouched. For des_ede3_cbc
// content and a DSA recipient, the wrap is des_ede3_wrap and SHA-1 derives a 24-byte KEK. The
// wrapped key goes to `out` alone; `info` gains the originator and the wrap algorithm.
int agreement_cek_encrypt(uint8_t* out, int size, ByteView cek, PKCS7_RECIP_INFO& info,
                          const EVP_PKEY& recipient, const EVP_CIPHER* cipher) {
  const std::optional<KeyWrap> wrap = key_wrap_for(cipher);
  if (!wrap) return sending(Pkcs7Reason::unsupported_cipher_type);
  const std::optional<SecretBytes> zz = agree_as_sender(sending, recipient, PublicValueForm::integer, info);
  if (!zz) return 0;
  set_wrap_algorithm(info, wrap->nid);
  const std::optional<SecretBytes> kek =
      agreed_kek(sending, agreement_digest(recipient.type), *zz, wrap->nid, wrap->kek_length, info.ukm.get());
  return kek ? wrap_cek(*wrap, *kek, cek, out, size) : 0;
}

// The content cipher plays no part here: the wrap, and with it the KEK length, comes from the
// identifier in the message. `key` must hold the private value that matches the recipient's public
// one.
int agreement_cek_decrypt(uint8_t* out, int size, ByteView encrypted, const PKCS7_RECIP_INFO& info,
                          const EVP_PKEY& key) {
  const std::optional<Received> received = received_in(info, encrypted);
  if (!received) return 0;
  const std::optional<KeyWrap> wrap = key_wrap_of(algorithm_of(received->wrap));
  if (!wrap) return receiving(Pkcs7Reason::unknown_wrap_algorithm);
  // For an elliptic key this value is ignored, since `agree_as_recipient` then expects the key's
  // own type.
  const Nid dh_algorithm = key.type == Nid::dsa ? Nid::dh_public_number : Nid::r3410;
  const std::optional<SecretBytes> zz =
      agree_as_recipient(receiving, key, *received->originator, dh_algorithm, PublicValueForm::integer);
  if (!zz) return 0;
  // The digest follows the type of the recipient's own key, as it did for the sender, so the same
  // secret, wrap and ukm give the same KEK.
  const std::optional<SecretBytes> kek =
      agreed_kek(receiving, agreement_digest(key.type), *zz, wrap->nid, wrap->kek_length, info.ukm.get());
  return kek ? unwrap_cek(*wrap, *kek, received->encrypted, out, size) : 0;
}

}  // namespace tarnwell
