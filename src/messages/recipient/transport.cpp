/*
 * Encrypts a content key (CEK) for one recipient and recovers it again. PKCS7_cek_encrypt and
 * PKCS7_cek_decrypt choose a path by key type: RSA, GOST key transport through
 * CP_PKCS7_cek_encrypt and CP_PKCS7_cek_decrypt, or the agreement functions. On the GOST path a
 * key-encryption key (KEK) is derived from one side's private key and the other's public key, and
 * the CEK is wrapped under it with a MAC. When receiving, the RecipientInfo is first reduced to a
 * TransportData, whose views need the record to stay alive, then peer and lengths are checked, and
 * a token or software does the unwrapping.
 */
#include "messages/recipient/transport.h"

#include <algorithm>
#include <optional>

#include "frame/asn1/numbers.h"
#include "frame/error/codes/asn1.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/random/rand_lib.h"
#include "gost/cipher/sbox.h"
#include "gost/ecgost/vko.h"
#include "gost/evp/digest.h"
#include "gost/evp/gost_digests.h"
#include "gost/hash/gosth.h"
#include "gost/key/public_key_info.h"
#include "gost/key/validation.h"
#include "gost/wrap/gost28147.h"
#include "keystore/pse/key_record.h"
#include "messages/recipient/agreement.h"
#include "messages/recipient/key_transport.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

using Kek = SecretArray<vko_kek_size>;

// Calling one of these pushes an error entry under its function code and yields a value that
// serves as 0, false, null or an empty optional, which is why failing paths simply return the
// call.
constexpr Failure sending{Lib::pkcs7, Pkcs7Function::PKCS7_cek_encrypt};
constexpr Failure receiving{Lib::pkcs7, Pkcs7Function::PKCS7_cek_decrypt};

// These types take the GOST key transport when sending and receiving. GOST R 34.10-94 is left out
// because it is accepted for receiving alone, so the decrypting functions test for it separately.
constexpr bool is_elliptic_transport(Nid type) {
  return type == Nid::gost3410_2001 || type == Nid::gost3410_2012_256 || type == Nid::gost3410_2012_512;
}

/// The keys of RFC 5652's key agreement; GOST R 34.10-94 ones only receive, as no recipient of theirs is
/// added.
constexpr bool is_agreement_key(Nid type) {
  return type == Nid::dsa || type == Nid::r3410 || type == Nid::ecr3410;
}

// Borrows the string's bytes without copying, so the string must outlive the view. Null gives an
// empty view, which the length checks in CP_PKCS7_cek_decrypt later refuse for a key or a MAC.
ByteView view_of(const ASN1_STRING* string) {
  return string == nullptr ? ByteView{}
                           : bytes_at(::ASN1_STRING_get0_data(string), ::ASN1_STRING_length(string));
}

/// TC26 keys often name no digest set (RFC 7836 leaves it out for 2012 keys), so that set is compared only
/// when both keys have one.
template <class Key>
bool same_parameter_sets(const Key& a, const Key& b) {
  // The curve or domain set must match in every case. With equal param_nid, digest sets A and
  // undef pass, A and A pass, and A and B fail.
  return a.param_nid == b.param_nid && (a.hash_param_nid == Nid::undef || b.hash_param_nid == Nid::undef ||
                                        a.hash_param_nid == b.hash_param_nid);
}

// An absent cofactor counts as one. In both cases multiplying by it changes nothing, so
// software_cek has no second KEK to try.
bool has_cofactor_above_one(const ECURVE& curve) {
  return curve.has_cofactor() && !::BN_is_one(curve.cofactor());
}

/// The KEK of RFC 4357, 5.2 and RFC 7836, 4.3.1: the hash of the CryptoPro form (x then y, LITTLE-endian) of
/// (h * ukm * d mod q) * peer, where h is the cofactor when `cofactor` is set. Failures leave Lib::bn.
bool elliptic_kek(const Failure& fail, const ECDH& own, const ECPOINT* peer, ByteView ukm, Nid type,
                  bool cofactor, Kek& kek) {
  // The first byte of the ukm is the least significant: 02 01 followed by zeros reads as 258, not
  // as 513 with zeros behind it. Sender and recipient must read it alike or their KEKs differ.
  Owned<BIGNUM> factor = number_from_le(ukm);
  // A ukm of zero would send every agreement to the point at infinity, whatever the private key,
  // so it counts as 1.
  if (::BN_is_zero(factor.get())) factor = new_number(1);
  // The flag has no effect for a 2001 key, whose KEK leaves the cofactor out. For a 2012 key on a
  // curve with cofactor 4, a ukm of 3 gives the factor 12 with the flag and 3 without it.
  if (cofactor && type != Nid::gost3410_2001 && own.curve->has_cofactor()) {
    completed(::BN_mul(factor.get(), factor.get(), own.curve->cofactor(), new_number_context().get()));
  }
  // Both coordinates must come in full field width. A shortened one would move the bytes behind it
  // and change the hash, so a total other than twice the field size is a failure.
  const std::optional<AffinePoint> agreed = agree_with_factor(peer, factor.get(), &own);
  if (!agreed || std::ssize(agreed->x) + std::ssize(agreed->y) != 2 * own.curve->field_size()) {
    return fail(Lib::bn);
  }
  // Each coordinate is reversed on its own and x stays in front. With a 32-byte field, x fills
  // bytes 0 to 31 and y bytes 32 to 63, each with its least significant byte first.
  SecretBytes form{agreed->x.rbegin(), agreed->x.rend()};
  form.insert(form.end(), agreed->y.rbegin(), agreed->y.rend());
  declassify(form);  // The GOST hashes look their input up in tables, so constant time ends here.
  // The type picks the hash, not the field size: a 512-bit key also hashes with Streebog-256,
  // since the KEK has the same length for all key types.
  const EVP_MD* digest = type == Nid::gost3410_2001 ? EVP_cp_r3411_94() : EVP_tc26_gost3410_2012_256();
  int length = 0;
  if (!EVP_Digest(form.data(), form.size(), kek.data(), &length, digest) || length != vko_kek_size) {
    return fail(Lib::bn);
  }
  return true;
}

/// RFC 4357, 5.2 for GOST R 34.10-94: the GOST R 34.11-94 hash, CryptoPro parameters, of y^x mod p written
/// LITTLE-endian in the length of p. The peer's y is checked first (RFC 2631, 2.1.5), as raising a value of
/// small order to x would leak x. A failed exponentiation gives `failed`, which differs by caller.
bool r3410_kek(const Failure& fail, const GOSTS& own, const BIGNUM* y, Pkcs7Reason failed, Kek& kek) {
  // Requires 1 < y < p before the order is tested. The value 1 would give the shared value 1 for
  // any private key.
  if (!own.has_parameters() || y == nullptr || ::BN_cmp(y, ::BN_value_one()) <= 0 ||
      ::BN_cmp(y, own.p.get()) >= 0 || !elgamal_is_pubkey_valid(y, own.q.get(), own.p.get())) {
    return fail(Pkcs7Reason::key_agreement_failure);
  }
  // The DH copy must hold the private half. A record with a public key alone passes the checks
  // above and is refused here.
  const Owned<DH> dh{R3410_dup_DH(&own)};
  if (!dh || !dh->priv_key) return fail(Reason::internal_error);
  const int size = BN_num_bytes(own.p.get());
  SecretBytes shared(size);
  const int length = DH_compute_key(shared.data(), y, dh.get());
  if (length <= 0 || length > size) return fail(failed);
  // DH_compute_key drops leading zero bytes, while the hash covers the full length of p. The value
  // is therefore moved to the end and zeros are put in front: with a size of 128 and a length of
  // 127, one zero byte is added. This has to precede the reversal, or the padding would land at
  // the wrong end.
  std::shift_right(shared.begin(), shared.end(), size - length);
  std::fill_n(shared.begin(), size - length, uint8_t{0});
  std::ranges::reverse(shared);
  if (GOSTH_digest(shared.data(), size, nullptr, CP_GOSTH_get_sbox(), kek.data()) == nullptr) {
    return fail(Reason::internal_error);
  }
  return true;
}

// Sending.

/// The S-box that the content cipher names, or else the CryptoPro default; null when it has no OID, which
/// the transport parameters must carry.
const uint8_t* sbox_for(const EVP_CIPHER* cipher) {
  // Without a cipher, or with one that names no parameter set, the current default S-box is taken.
  // A cipher that names an unknown set gives null and not the default, so the key is not wrapped
  // under an S-box the caller did not ask for.
  const uint8_t* sbox = cipher != nullptr && cipher->parameter_set != Nid::undef
                            ? CP_GOSTE_nid2sbox(cipher->parameter_set)
                            : CP_GOSTE_get_sbox();
  // CP_PKCS7_cek_encrypt turns the S-box back into an OID for the transport parameters, so one
  // without an OID is refused before any key is generated.
  return sbox != nullptr && CP_GOSTE_sbox2nid(sbox) != Nid::undef ? sbox : nullptr;
}

/// The ephemeral public key, on the recipient's curve and with its parameter sets as they are written, so
/// that the recipient reads it as a key of its own kind.
Owned<X509_PUBKEY> ephemeral_key_info(const EVP_PKEY& recipient, const ECGOST& recipient_key,
                                      const ECPOINT* point) {
  // Holds the curve and the public point alone; the ephemeral private half stays in the caller's
  // ECDH object.
  Owned<ECGOST> key{ECGOST_new(recipient_key.curve())};
  if (!key || !key->set_Q(point)) return nullptr;
  key->param_nid = recipient_key.param_nid;
  key->hash_param_nid = recipient_key.hash_param_nid;
  key->cipher_param_nid = recipient_key.cipher_param_nid;
  key->parameter_mode = recipient_key.parameter_mode;
  // The record is made from save_type and not from type, and save_parameters is copied as well, so
  // that the algorithm identifier follows the way the recipient's own key is written.
  Owned<EVP_PKEY> record = make_key_record(recipient.save_type, std::move(key));
  if (!record) return nullptr;
  record->save_parameters = recipient.save_parameters;
  // Starting from null makes X509_PUBKEY_set allocate the structure, which the returned owner then
  // frees.
  X509_PUBKEY* info = nullptr;
  if (!X509_PUBKEY_set(&info, record.get())) return nullptr;
  return Owned<X509_PUBKEY>{info};
}

int set_octets(ASN1_OCTET_STRING* string, ByteView bytes) {
  return ::ASN1_OCTET_STRING_set(string, bytes.data(), static_cast<int>(bytes.size()));
}

// Returns the length of the ciphertext, or 0 with an entry pushed.
int encrypt_for_rsa(uint8_t* out, int size, const uint8_t* cek, int cek_length, const EVP_PKEY& recipient) {
  const RSA* key = key_in<RSA>(&recipient);
  if (key == nullptr || ::RSA_get0_n(key) == nullptr) return sending(Pkcs7Reason::unsupported_key_type);
  // RSA writes a block as long as the modulus however short the CEK is: a 2048-bit key needs 256
  // bytes of room for a 32-byte CEK. The room is checked first because RSA_public_encrypt takes no
  // output size.
  if (size < ::RSA_size(key)) return sending(Pkcs7Reason::output_too_small);
  const LibcryptoErrorScope scope;
  const int length = ::RSA_public_encrypt(cek_length, cek, out, const_cast<RSA*>(key), RSA_PKCS1_PADDING);
  return length > 0 ? length : sending(Lib::rsa);
}

// Receiving.

/// What a received RecipientInfo gives the GOST unwrap.
struct TransportData {
  // The views are not copies. Key and MAC point into one of the two structures held below, but in
  // the key agreement form the ukm points into the caller's RecipientInfo, which must therefore
  // outlive this record.
  ByteView encrypted_key;
  ByteView mac;
  ByteView ukm;
  Nid parameter_set = Nid::undef;
  // Null when the other side's public key could not be read. The functions that fill this record
  // do not treat that as a failure; CP_PKCS7_cek_decrypt checks it.
  Owned<EVP_PKEY> peer;
  // Replaced just when a key agreement carries its own ukm member and so names the wrap algorithm.
  // The other forms keep this default.
  Nid wrap = Nid::gost28147_cryptopro_key_wrap;
  Owned<PKCS7_CP_KEY_TRANSPORT> transport;  // What the views above point into.
  Owned<PKCS7_CP_ENCRYPTED_KEY> encrypted;
};

Owned<EVP_PKEY> key_of(const X509_PUBKEY* info) { return Owned<EVP_PKEY>{X509_PUBKEY_get(info)}; }

/// The originator's key, read as the SubjectPublicKeyInfo that its two members form (RFC 5652, 6.2.2).
Owned<EVP_PKEY> originator_key(const PKCS7_ORIGINATOR& originator) {
  // Without both members there is no key, and the null ends as bad_key_transport in
  // CP_PKCS7_cek_decrypt. Otherwise both are duplicated into the new structure, as the originator
  // keeps its own.
  if (!originator.algorithm || !originator.public_key) return nullptr;
  const Owned<X509_PUBKEY> info{X509_PUBKEY_new()};
  ::X509_ALGOR_free(info->algor);
  info->algor = allocated(::X509_ALGOR_dup(originator.algorithm.get()));
  ::ASN1_BIT_STRING_free(info->public_key);
  info->public_key = allocated(::ASN1_STRING_dup(originator.public_key.get()));
  return key_of(info.get());
}

/// The encryptionParamSet that opens Gost28147-89-KeyWrapParameters (RFC 4357, 10.3); undef when the
/// parameter is not such a SEQUENCE.
Nid wrap_parameter_set(const ASN1_TYPE* parameter) {
  const Failure fail{Lib::asn1, Asn1Function::ASN1_TYPE_get_octetstring_oid};
  if (parameter == nullptr || parameter->type != V_ASN1_SEQUENCE)
    return fail(Asn1Reason::data_is_wrong).returning(Nid::undef);
  const LibcryptoErrorScope scope;
  const ByteView der = view_of(parameter->value.sequence);
  const uint8_t* in = der.data();
  // Decoding into a list of untyped members lets the first one be read without knowing the rest.
  // An empty SEQUENCE or a first member that is not an OID gives undef.
  STACK_OF(ASN1_TYPE)* members = ::d2i_ASN1_SEQUENCE_ANY(nullptr, &in, std::ssize(der));
  const ASN1_TYPE* first = members != nullptr ? sk_ASN1_TYPE_value(members, 0) : nullptr;
  // The NID is taken before the list is freed, because `first` points into it.
  const Nid nid =
      first != nullptr && first->type == V_ASN1_OBJECT ? OBJ_obj2nid(first->value.object) : Nid::undef;
  sk_ASN1_TYPE_pop_free(members, ::ASN1_TYPE_free);
  return nid != Nid::undef ? nid : fail(Asn1Reason::data_is_wrong).returning(Nid::undef);
}

// Everything needed lies inside the encrypted key itself, so the RecipientInfo is not consulted.
// False means that the transport parameters or the ephemeral key are absent.
bool from_key_transport(TransportData& data) {
  const PKCS7_CP_KEY_TRANSPORT& transport = *data.transport;
  if (transport.transport == nullptr || transport.transport->ephem_key == nullptr) return false;
  data.encrypted_key = view_of(transport.key_info->encrypted_key);
  data.mac = view_of(transport.key_info->mac_key);
  data.ukm = view_of(transport.transport->ukm);
  data.parameter_set = OBJ_obj2nid(transport.transport->cipher);
  data.peer = key_of(transport.transport->ephem_key);
  return true;
}

// Accepts the plain public key algorithms beside the agreement ones, so a sender may have named
// either kind as the key encryption algorithm.
constexpr bool is_agreement_algorithm(Nid nid) {
  return is_elliptic_transport(nid) || nid == Nid::agreement_gost3410_2012_256 ||
         nid == Nid::agreement_gost3410_2012_512 || nid == Nid::gost3410_2001_esdh;
}

/// RFC 4490, 5.2: the encrypted key is a Gost28147-89-EncryptedKey, and the rest is in the RecipientInfo.
bool from_key_agreement(TransportData& data, const PKCS7_RECIP_INFO& info) {
  // Both layouts handled below need a wrap algorithm with a parameter. The initial values stand
  // when there is no wrap, so that case and an absent parameter are refused by the same test.
  const X509_ALGOR* wrap = info.key_enc_algor ? info.key_enc_algor->wrap.get() : nullptr;
  const ASN1_OBJECT* wrap_object = nullptr;
  const void* wrap_parameter = nullptr;
  int parameter_type = V_ASN1_UNDEF;
  if (wrap != nullptr) ::X509_ALGOR_get0(&wrap_object, &parameter_type, &wrap_parameter, wrap);
  if (wrap_parameter == nullptr || parameter_type == V_ASN1_UNDEF) return false;
  data.encrypted_key = view_of(data.encrypted->encrypted_key);
  data.mac = view_of(data.encrypted->mac_key);

  // The ukm member tells the layouts apart. When present, the wrap OID names the wrapping method
  // and its parameter the S-box set. When absent, the wrap OID itself names the S-box set and its
  // parameter is an OCTET STRING that holds the ukm.
  if (info.ukm) {
    if (!info.originator || !info.originator->algorithm || !info.originator->public_key ||
        !info.key_enc_algor->algorithm ||
        !is_agreement_algorithm(OBJ_obj2nid(info.key_enc_algor->algorithm.get()))) {
      return false;
    }
    // The method has to be known before unwrapping, as the two differ in whether the KEK is
    // diversified. Any other OID is refused and not read as the default.
    data.wrap = OBJ_obj2nid(wrap_object);
    if (data.wrap != Nid::gost28147_none_key_wrap && data.wrap != Nid::gost28147_cryptopro_key_wrap)
      return false;
    data.parameter_set = wrap_parameter_set(wrap->parameter);
    data.ukm = view_of(info.ukm.get());
  } else {
    if (parameter_type != V_ASN1_OCTET_STRING || !info.originator) return false;
    data.ukm = view_of(static_cast<const ASN1_STRING*>(wrap_parameter));
    data.parameter_set = OBJ_obj2nid(wrap_object);
  }
  data.peer = originator_key(*info.originator);
  return true;
}

template <class Record>
Owned<Record> decoded(Record* (*d2i)(Record**, const uint8_t**, long), ByteView der) {
  const uint8_t* in = der.data();
  Owned<Record> record{d2i(nullptr, &in, std::ssize(der))};
  // The element must fill the input exactly: a 40-byte element in a 41-byte buffer gives null. A
  // record that decoded but left bytes over is freed.
  return record && in == der.data() + der.size() ? std::move(record) : nullptr;
}

std::optional<TransportData> transport_data(ByteView encrypted, const PKCS7_RECIP_INFO& info) {
  TransportData data;
  // Versions 0 and 3 are the two that RecipientInfo has here. The version limits the forms that
  // may be tried but does not alone decide between them.
  const long version = small_integer(info.version.get());
  if (version != 0 && version != 3) return receiving(Pkcs7Reason::bad_key_transport);
  const ErrorMark mark;
  // A version 3 entry may also carry a whole key transport in its encrypted key, so that form is
  // tried first for both versions.
  data.transport = decoded(d2i_PKCS7_CP_KEY_TRANSPORT, encrypted);
  if (data.transport) {
    if (!from_key_transport(data)) return receiving(Pkcs7Reason::bad_key_transport);
  } else {
    if (version == 0) return receiving(Pkcs7Reason::bad_key_transport);
    // Not being a key transport is no error for version 3, so the entries of the first attempt are
    // dropped before the second. Version 0 has returned above and keeps them.
    mark.restore();
    data.encrypted = decoded(d2i_PKCS7_CP_ENCRYPTED_KEY, encrypted);
    if (!data.encrypted || !from_key_agreement(data, info)) return receiving(Pkcs7Reason::bad_key_transport);
  }
  // Moving the record hands over its owning pointers and not the strings themselves, so the views
  // stay valid in the result.
  return data;
}

/// Whether the two keys can agree: the peer's of the own type and parameter sets.
bool peer_fits(const EVP_PKEY& own, const EVP_PKEY& peer) {
  // Types must be equal, so a 256-bit and a 512-bit key of the 2012 standard do not agree. This
  // check also lets software_cek fetch the peer's key and dereference it without testing for null.
  if (peer.type != own.type) return false;
  if (const ECGOST* key = key_in<ECGOST>(&own)) {
    const ECGOST* other = key_in<ECGOST>(&peer);
    return other != nullptr && other->Q() != nullptr && same_parameter_sets(*key, *other);
  }
  const GOSTS* key = key_in<GOSTS>(&own);
  const GOSTS* other = key_in<GOSTS>(&peer);
  return key != nullptr && other != nullptr && other->y && same_parameter_sets(*key, *other);
}

/// RFC 4357, 6.4 and 6.2: unwraps under the KEK, diversified for the CryptoPro key wrap.
bool unwrap(const TransportData& data, const Kek& kek, const uint8_t* sbox, uint8_t* cek) {
  // The plain wrap uses the KEK as it is, the other first diversifies it with the ukm. Neither
  // call takes a length, so the sizes must have been checked by CP_PKCS7_cek_decrypt.
  return data.wrap == Nid::gost28147_none_key_wrap
             ? CP_GOST_unwrap_simple(kek.data(), data.encrypted_key.data(), data.mac.data(), data.ukm.data(),
                                     cek, sbox)
             : CP_GOST_unwrap(kek.data(), data.encrypted_key.data(), data.mac.data(), data.ukm.data(), cek,
                              sbox);
}

/// A token key delivers the CEK itself, or the KEK in the order of RFC 4357.
int token_cek(uint8_t* out, ByteView encrypted, const TransportData& data, const EVP_PKEY& key,
              const uint8_t* sbox) {
  const EVP_PKEY_METHOD& method = *key.token_method;
  SecretArray<vko_kek_size> cek{};
  // A token that unwraps by itself is preferred: it gets the complete encrypted key as received
  // and not the parsed parts, and the KEK does not pass through here.
  if (method.cek_decrypt != nullptr) {
    int length = vko_kek_size;
    if (!method.cek_decrypt(&key, data.peer.get(), encrypted.data(), static_cast<int>(encrypted.size()),
                            data.ukm.data(), cek.data(), &length) ||
        length != vko_kek_size) {
      return receiving(Reason::internal_error);
    }
  } else if (method.kek_generate != nullptr) {
    // The buffer has twice the room of a KEK, but an answer of any length other than vko_kek_size
    // is refused.
    SecretArray<2 * vko_kek_size> derived{};
    int length = std::ssize(derived);
    if (!method.kek_generate(&key, data.peer.get(), data.ukm.data(), derived.data(), &length) ||
        length != vko_kek_size) {
      return receiving(Reason::internal_error);
    }
    Kek kek{};
    // The unwrap expects the opposite byte order, so the first byte from the token becomes the
    // last of the KEK. Without the reversal the MAC check would fail.
    std::reverse_copy(derived.begin(), derived.begin() + vko_kek_size, kek.begin());
    if (!unwrap(data, kek, sbox, cek.data())) return false;
  } else {
    return receiving(Reason::internal_error);
  }
  // The CEK is built in a local buffer, so a failure leaves the caller's output untouched.
  std::ranges::copy(cek, out);
  return vko_kek_size;
}

// Looks at the newest entry alone, so it has to be called straight after the failed unwrap, before
// anything else pushes one.
bool failed_on_mac() {
  const std::vector<ErrorEntry> entries = ERR_peek_errors();
  return !entries.empty() && entries.back().code.reason == number_of(Pkcs7Reason::integrity_check_failure);
}

int software_cek(uint8_t* out, const TransportData& data, const EVP_PKEY& key, const uint8_t* sbox) {
  SecretArray<vko_kek_size> cek{};
  Kek kek{};
  // The kind of key record decides: GOST R 34.10-94 agrees by exponentiation modulo p and takes no
  // ukm into the KEK, the elliptic keys multiply a point.
  if (const GOSTS* own = key_in<GOSTS>(&key)) {
    if (!r3410_kek(receiving, *own, key_in<GOSTS>(data.peer.get())->y.get(), Pkcs7Reason::wrong_kek_length,
                   kek) ||
        !unwrap(data, kek, sbox, cek.data())) {
      return false;
    }
  } else {
    const Owned<ECDH> ecdh{ECGOST_dup_ECDH(key_in<ECGOST>(&key))};
    if (!ecdh) return receiving(Lib::bn);
    const ECPOINT* peer = key_in<ECGOST>(data.peer.get())->Q();
    const ErrorMark mark;
    // The cofactor is applied first. With a ukm of 1 and a cofactor of 4, this attempt uses the
    // factor 4 and the one below the factor 1.
    if (!elliptic_kek(receiving, *ecdh, peer, data.ukm, key.type, true, kek)) return false;
    if (!unwrap(data, kek, sbox, cek.data())) {
      // Messages stored by senders that left the cofactor out still open, and only on a MAC failure.
      if (key.type == Nid::gost3410_2001 || !has_cofactor_above_one(*ecdh->curve) || !failed_on_mac()) {
        return false;
      }
      // When the second attempt fails too, its entries are dropped and those of the first remain,
      // so the caller sees the failure of the regular KEK.
      const ErrorMark failed;
      if (!elliptic_kek(receiving, *ecdh, peer, data.ukm, key.type, false, kek) ||
          !unwrap(data, kek, sbox, cek.data())) {
        failed.restore();
        return false;
      }
      // The CEK has been recovered, so the MAC failure of the first attempt must not stay in the
      // error queue.
      mark.restore();
    }
  }
  std::ranges::copy(cek, out);
  return vko_kek_size;
}

int decrypt_for_rsa(uint8_t* out, int size, ByteView encrypted, const PKCS7_RECIP_INFO& info,
                    const EVP_PKEY& key) {
  const RSA* rsa = key_in<RSA>(&key);
  // RSA exists as key transport alone, so a version 3 entry is refused even when the key itself
  // would fit.
  if (rsa == nullptr || small_integer(info.version.get()) != 0)
    return receiving(Pkcs7Reason::unsupported_key_type);
  // RSA_private_decrypt takes no output size, so it writes into a buffer as long as the modulus.
  // The real length is compared with the caller's room before anything is copied.
  SecretBytes cek(::RSA_size(rsa));
  const LibcryptoErrorScope scope;
  const int length = ::RSA_private_decrypt(static_cast<int>(encrypted.size()), encrypted.data(), cek.data(),
                                           const_cast<RSA*>(rsa), RSA_PKCS1_PADDING);
  if (length <= 0) return receiving(Lib::rsa);
  if (length > size) return receiving(Pkcs7Reason::output_too_small);
  std::copy_n(cek.begin(), length, out);
  return length;
}

}  // namespace

// Writes at most cek_transport_room bytes, and the caller must provide that much, since no size is
// passed. Returns the length of the DER.
int CP_PKCS7_cek_encrypt(uint8_t* out, const uint8_t* cek, int cek_length, const PKCS7_RECIP_INFO* info,
                         const EVP_CIPHER* cipher) {
  if (out == nullptr || cek == nullptr || info == nullptr) return sending(Reason::null_parameter, Lib::pkcs7);
  const uint8_t* sbox = sbox_for(cipher);
  if (sbox == nullptr || cek_length != goste_key_size) {
    return sending(Pkcs7Reason::unsupported_cipher_type, Lib::pkcs7);
  }
  // The recipient's key comes from the certificate attached to the record, not from its issuer and
  // serial, so `cert` has to be set before this call.
  const Owned<EVP_PKEY> recipient{X509_get_pubkey(info->cert.get())};
  if (!recipient) return sending(Reason::out_of_memory, Lib::pkcs7);
  const ECGOST* recipient_key = key_in<ECGOST>(recipient.get());
  if (!is_elliptic_transport(recipient->type) || recipient_key == nullptr || recipient_key->Q() == nullptr) {
    return sending(Pkcs7Reason::unsupported_key_type, Lib::pkcs7);
  }

  // Ukm and ephemeral key are drawn anew for each call, so wrapping the same CEK twice for one
  // recipient gives different bytes.
  std::array<uint8_t, vko_ukm_size> ukm{};
  if (RAND_bytes(ukm.data(), vko_ukm_size) != vko_ukm_size)
    return sending(Reason::internal_error, Lib::pkcs7);
  const Owned<ECDH> ephemeral{ECDH_new(recipient_key->curve(), EcdhMode::compatible)};
  if (!ephemeral || !ECDH_generate_key(ephemeral.get())) {
    return sending(Pkcs7Reason::ephemeral_key_failure, Lib::pkcs7);
  }
  Kek kek{};
  if (!elliptic_kek(sending, *ephemeral, recipient_key->Q(), ukm, recipient->type, true, kek)) {
    return sending(Pkcs7Reason::key_agreement_failure, Lib::pkcs7);
  }

  const Owned<PKCS7_CP_KEY_TRANSPORT> transport{PKCS7_CP_KEY_TRANSPORT_new()};
  PKCS7_CP_TRANSPORT_PARAMS& parameters = *transport->transport;
  Owned<ASN1_OBJECT> parameter_set = OBJ_nid2obj(CP_GOSTE_sbox2nid(sbox));
  // Made before anything is handed to the transport structure, so that a failure up to this point
  // leaves both new objects with their local owners.
  Owned<X509_PUBKEY> key_info = ephemeral_key_info(*recipient, *recipient_key, ephemeral->public_point.get());
  if (!parameter_set || !key_info || !set_octets(parameters.ukm, ukm)) {
    return sending(Reason::out_of_memory, Lib::pkcs7);
  }
  ::ASN1_OBJECT_free(parameters.cipher);
  // Ownership passes to the transport structure here, which frees both the OID and the key
  // information from now on.
  parameters.cipher = parameter_set.release();
  parameters.ephem_key = key_info.release();

  std::array<uint8_t, goste_key_size> encrypted{};
  std::array<uint8_t, goste_mac_size> mac{};
  if (!CP_GOST_wrap(cek, kek.data(), ukm.data(), encrypted.data(), mac.data(), sbox) ||
      !set_octets(transport->key_info->encrypted_key, encrypted) ||
      !set_octets(transport->key_info->mac_key, mac)) {
    return sending(Reason::internal_error, Lib::pkcs7);
  }
  // The first call measures without writing, so a result that would exceed the promised room is
  // refused before the output is touched.
  const int length = i2d_PKCS7_CP_KEY_TRANSPORT(transport.get(), nullptr);
  if (length <= 0 || length > cek_transport_room) return sending(Reason::internal_error, Lib::pkcs7);
  uint8_t* cursor = out;
  return i2d_PKCS7_CP_KEY_TRANSPORT(transport.get(), &cursor);
}

int CP_PKCS7_cek_decrypt(uint8_t* out, const uint8_t* encrypted, int encrypted_length,
                         const PKCS7_RECIP_INFO* info, const EVP_PKEY* key) {
  // Writes vko_kek_size bytes at `out` on success, and the caller must have that much room, as
  // PKCS7_cek_decrypt checks. The key must already be in clear or on a token.
  if (out == nullptr || encrypted == nullptr || encrypted_length <= 0 || info == nullptr || key == nullptr) {
    return receiving(Reason::internal_error, Lib::pkcs7);
  }
  if (!is_elliptic_transport(key->type) && key->type != Nid::gost3410_94) {
    return receiving(Pkcs7Reason::unsupported_key_type, Lib::pkcs7);
  }
  const ByteView received = bytes_at(encrypted, encrypted_length);
  std::optional<TransportData> data = transport_data(received, *info);
  if (!data) return receiving(Lib::pkcs7);
  // The peer is checked before either way of unwrapping, since both use its key without further
  // tests.
  if (!data->peer || !peer_fits(*key, *data->peer))
    return receiving(Pkcs7Reason::bad_key_transport, Lib::pkcs7);
  // The unwrap functions take bare pointers, so these sizes keep them from reading past the
  // received strings. The ukm may be longer than the wrap needs, up to max_ukm_size, and
  // elliptic_kek takes it in full.
  if (data->ukm.size() < gost_wrap_ukm_size || data->ukm.size() > max_ukm_size ||
      data->encrypted_key.size() != goste_key_size || data->mac.size() != goste_mac_size) {
    return receiving(Pkcs7Reason::bad_key_transport, Lib::pkcs7);
  }
  const uint8_t* sbox = CP_GOSTE_nid2sbox(data->parameter_set);
  if (sbox == nullptr) return receiving(Reason::internal_error, Lib::pkcs7);

  // The token path needs both a token method table and an elliptic type. A GOST R 34.10-94 key
  // goes to software even if it has such a table.
  const int length = key->token_method != nullptr && is_elliptic_transport(key->type)
                         ? token_cek(out, received, *data, *key, sbox)
                         : software_cek(out, *data, *key, sbox);
  return length > 0 ? length : receiving(Lib::pkcs7);
}

int PKCS7_cek_encrypt(uint8_t* out, int size, const uint8_t* cek, int cek_length, PKCS7_RECIP_INFO* info,
                      const EVP_CIPHER* cipher) {
  // Returns the number of bytes written, or 0. The record is not const because the agreement
  // branch receives it as mutable.
  if (out == nullptr || cek == nullptr || cek_length <= 0 || info == nullptr) return sending(Lib::pkcs7);
  const Owned<EVP_PKEY> recipient{X509_get_pubkey(info->cert.get())};
  if (!recipient) return sending(Lib::pkcs7);
  if (recipient->type == Nid::rsa_encryption) {
    const int length = encrypt_for_rsa(out, size, cek, cek_length, *recipient);
    return length > 0 ? length : sending(Lib::pkcs7);
  }
  if (is_elliptic_transport(recipient->type)) {
    // The room is compared with the upper bound and not with the real length, because
    // CP_PKCS7_cek_encrypt has no size parameter. A buffer that might just have sufficed is
    // therefore refused.
    if (size < cek_transport_room) return sending(Pkcs7Reason::output_too_small, Lib::pkcs7);
    const int length = CP_PKCS7_cek_encrypt(out, cek, cek_length, info, cipher);
    return length > 0 ? length : sending(Lib::pkcs7);
  }
  // An r3410 key falls through to unsupported_key_type here, although PKCS7_cek_decrypt accepts
  // it.
  if (is_agreement_key(recipient->type) && recipient->type != Nid::r3410) {
    const int length = agreement_cek_encrypt(out, size, bytes_at(cek, cek_length), *info, *recipient, cipher);
    return length > 0 ? length : sending(Lib::pkcs7);
  }
  return sending(Pkcs7Reason::unsupported_key_type, Lib::pkcs7);
}

int PKCS7_cek_decrypt(uint8_t* out, int size, const uint8_t* encrypted, int encrypted_length,
                      const PKCS7_RECIP_INFO* info, EVP_PKEY* key) {
  if (out == nullptr || encrypted == nullptr || encrypted_length <= 0 || info == nullptr || key == nullptr) {
    return receiving(Lib::pkcs7);
  }
  // Has to come before the dispatch: a private key still held in closed form is opened in the
  // caller's record, which is why `key` is not const.
  if (!EVP_PKEY_decrypt_opaque(key, nullptr)) return receiving(Reason::internal_error, Lib::pkcs7);
  const ByteView received = bytes_at(encrypted, encrypted_length);
  if (key->type == Nid::rsa_encryption) {
    const int length = decrypt_for_rsa(out, size, received, *info, *key);
    return length > 0 ? length : receiving(Lib::pkcs7);
  }
  if (is_elliptic_transport(key->type) || key->type == Nid::gost3410_94) {
    // GOST paths deliver a CEK of one fixed length, so the room can be checked before any work is
    // done.
    if (size < goste_key_size) return receiving(Pkcs7Reason::output_too_small, Lib::pkcs7);
    const int length = CP_PKCS7_cek_decrypt(out, encrypted, encrypted_length, info, key);
    return length > 0 ? length : receiving(Lib::pkcs7);
  }
  if (is_agreement_key(key->type)) {
    const int length = agreement_cek_decrypt(out, size, received, *info, *key);
    return length > 0 ? length : receiving(Lib::pkcs7);
  }
  return receiving(Pkcs7Reason::unsupported_key_type, Lib::pkcs7);
}

// Gives the bare KEK of an elliptic agreement, cofactor included for 2012 keys, in the byte order
// of the hash output. There is no retry without the cofactor as in software_cek, since no MAC is
// at hand to tell a wrong KEK.
int CP_ECGOST_VKO(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm, uint8_t* kek) {
  if (own == nullptr || peer == nullptr || ukm == nullptr || kek == nullptr) {
    return receiving(Pkcs7Reason::bad_key_transport);
  }
  if (!is_elliptic_transport(own->type)) return receiving(Reason::unknown_algorithm);
  const ECGOST* own_key = key_in<ECGOST>(own);
  const ECGOST* peer_key = key_in<ECGOST>(peer);
  // The types themselves are not compared, just the parameter sets; the type of `own` selects the
  // hash.
  if (own_key == nullptr || peer_key == nullptr || peer_key->Q() == nullptr ||
      !same_parameter_sets(*own_key, *peer_key)) {
    return receiving(Pkcs7Reason::bad_key_transport);
  }
  const Owned<ECDH> ecdh{ECGOST_dup_ECDH(own_key)};
  if (!ecdh) return receiving(Lib::bn);
  Kek derived{};
  // elliptic_kek has pushed the entry; only the four transport functions add a closing one.
  if (!elliptic_kek(receiving, *ecdh, peer_key->Q(), bytes_at(ukm, vko_ukm_size), own->type, true, derived)) {
    return 0;
  }
  std::ranges::copy(derived, kek);
  return 1;
}

// The counterpart for GOST R 34.10-94. The ukm must not be null, as in CP_ECGOST_VKO, but the KEK
// does not depend on it: two calls with the same keys and different ukm values give the same
// result.
int CP_GOST_VKO(const EVP_PKEY* own, const EVP_PKEY* peer, const uint8_t* ukm, uint8_t* kek) {
  const GOSTS* own_key = key_in<GOSTS>(own);
  const GOSTS* peer_key = key_in<GOSTS>(peer);
  if (own_key == nullptr || peer_key == nullptr || ukm == nullptr || kek == nullptr ||
      !same_parameter_sets(*own_key, *peer_key)) {
    return receiving(Pkcs7Reason::bad_key_transport);
  }
  // Derived locally first, so `kek` is written on success alone.
  Kek derived{};
  if (!r3410_kek(receiving, *own_key, peer_key->y.get(), Pkcs7Reason::key_agreement_failure, derived))
    return 0;
  std::ranges::copy(derived, kek);
  return 1;
}

}  // namespace tarnwell
