/*
 * Prepares the cipher stage of enveloped, signed-and-enveloped and encrypted messages, for writing
 * and for reading. A writer chooses a cipher and adds recipients, or stores a key for an
 * encryptedData; `encrypting_filter` then makes the content key and IV, records the algorithm in
 * the message and encrypts the key for each recipient. `decrypting_filter` goes the other way: it
 * picks a recipient by certificate or key, recovers the content key and sets the cipher up from
 * the algorithm in the message. Both work on an `Envelope`, a set of borrowed pointers into the
 * record, whose null recipient list means that the key is the stored one.
 */
#include "messages/pkcs7/envelope.h"

#include <algorithm>
#include <optional>

#include "frame/asn1/numbers.h"
#include "frame/asn1/string.h"
#include "frame/base/lock.h"
#include "frame/base/secret.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/random/rand_lib.h"
#include "gost/cipher/sbox.h"
#include "gost/evp/names.h"
#include "gost/key/public_key_info.h"
#include "messages/recipient/legacy.h"
#include "messages/recipient/transport.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

/// RFC 5652, 6.2: 64 bytes of ukm when a message asks for them.
constexpr int recipient_ukm_size = 64;

/// What the cipher stage reads and writes of the three encrypted types.
struct Envelope {
  // All four pointers belong to the record, so writing through them changes the message itself,
  // and an `Envelope` must not outlive it.
  PKCS7_ENC_CONTENT* content = nullptr;
  ASN1_INTEGER* version = nullptr;
  Stack<PKCS7_RECIP_INFO>* recipients = nullptr;  ///< Null for an encryptedData.
  const ASN1_OCTET_STRING* stored_key = nullptr;  ///< Of an encryptedData.
};

// Reduces the three types to one view, so that the rest need not ask which it has. A type without
// encrypted content gives no value, which each caller turns into an error of its own.
std::optional<Envelope> envelope_of(const PKCS7& record) {
  if (PKCS7_ENVELOPE* envelope = PKCS7_get0_enveloped(&record)) {
    return Envelope{envelope->enc_data, envelope->version, envelope->recipientinfo};
  }
  if (PKCS7_SIGN_ENVELOPE* both = PKCS7_get0_signed_and_enveloped(&record)) {
    return Envelope{both->enc_data, both->version, both->recipientinfo};
  }
  if (PKCS7_ENCRYPT* encrypted = PKCS7_get0_encrypted(&record)) {
    return Envelope{encrypted->enc_data, encrypted->version, nullptr, encrypted->key};
  }
  return std::nullopt;
}

/// The stored key of an encryptedData in a key of the cipher's length: cut, or padded with zeros.
std::optional<SecretBytes> stored_cek(const Envelope& envelope, const EVP_CIPHER& cipher,
                                      const Failure& fail) {
  // The key is never part of the encoding, so a message that was just parsed has none:
  // `PKCS7_set_encrypted_key` has to come before either filter is made.
  if (envelope.stored_key == nullptr) return fail(Reason::internal_error);
  SecretBytes cek(cipher.key_len);
  const ByteView stored = bytes_of(*envelope.stored_key);
  std::copy_n(stored.begin(), std::min(stored.size(), cek.size()), cek.begin());
  return cek;
}

// This RAND_bytes returns the number of bytes it made, so success is a match with the length and
// not the value 1.
bool random_bytes(uint8_t* out, int length) { return RAND_bytes(out, length) == length; }

// A deep copy, which can outlive the certificate it came from. An absent parameter stays absent,
// which is a different encoding from a parameter of ASN.1 NULL.
Owned<X509_ALGOR_WRAP> copy_of(const X509_ALGOR& algorithm) {
  Owned<X509_ALGOR_WRAP> copy{X509_ALGOR_WRAP_new()};
  copy->algorithm = Owned<ASN1_OBJECT>{allocated(::OBJ_dup(algorithm.algorithm))};
  if (algorithm.parameter != nullptr) {
    copy->parameter = Owned<ASN1_TYPE>{allocated(::ASN1_TYPE_new())};
    if (::ASN1_TYPE_set1(copy->parameter.get(), algorithm.parameter->type, algorithm.parameter->value.ptr) !=
        1) {
      throw std::bad_alloc{};
    }
  }
  return copy;
}

const X509_ALGOR& key_algorithm(const X509& certificate) {
  return *X509_get_X509_PUBKEY(&certificate)->algor;
}

/// RFC 5652, 6.2.2: a KeyAgreeRecipientInfo names its recipient in its RecipientEncryptedKeys; the entry
/// built refers to the RecipientInfo's own issuer and serial and encrypted key.
bool add_encrypted_key(PKCS7_RECIP_INFO& info) {
  if (!info.recipient_encrypted_keys) info.recipient_encrypted_keys.reset(sk_PKCS7_RECIP_ENC_KEY_new_null());
  Owned<PKCS7_RECIP_ENC_KEY> entry{PKCS7_RECIP_ENC_KEY_new()};
  // Both pointers are lent by `info`, which owns the entry through its list, and `borrowed` marks
  // them as not the entry's own. Replacing the issuer and serial or the encrypted key object of
  // `info` afterwards would leave the entry pointing at the old one.
  entry->recipient = info.issuer_and_serial.get();
  entry->enc_key = info.enc_key.get();
  entry->borrowed = true;
  // If the push fails, `entry` still owns the new object and frees it on return; ownership is
  // given up only once the list has it.
  if (sk_PKCS7_RECIP_ENC_KEY_push(info.recipient_encrypted_keys.get(), entry.get()) <= 0) return false;
  static_cast<void>(entry.release());  // The list holds it now.
  return true;
}

/// The pseudo variant: the agreement, as DER, becomes the encrypted key of a version-0 entry under the
/// certificate's key algorithm.
bool make_pseudo(PKCS7_RECIP_INFO& info) {
  // The first call, with no output, only measures; a negative result becomes 0 and is caught as an
  // empty buffer. The second call moves `out` past what it wrote, which is why the data is taken
  // from `der` afterwards.
  Bytes der(std::max(i2d_PKCS7_pseudo_KARI(&info, nullptr), 0));
  uint8_t* out = der.data();
  if (der.empty() || i2d_PKCS7_pseudo_KARI(&info, &out) != std::ssize(der)) return false;
  // From here on `info` is overwritten, so the agreement had to be encoded from it first. With
  // version 0 at the end, the entry reads as a key transport named by its issuer and serial.
  if (::ASN1_STRING_set(info.enc_key.get(), der.data(), static_cast<int>(der.size())) != 1) return false;
  info.key_enc_algor = copy_of(key_algorithm(*info.cert));
  return ::ASN1_INTEGER_set(info.version.get(), 0) == 1;
}

/// Encrypts the CEK for every recipient, in their order, and sets the version that the last agreement
/// asks for (RFC 5652, 6.1).
bool encrypt_for_recipients(const Envelope& envelope, const EVP_CIPHER& cipher, const SecretBytes& cek,
                            const Failure& fail) {
  // Each entry needs its `cert`, which `PKCS7_RECIP_INFO_set` stores. A failure part of the way
  // leaves the earlier recipients already encrypted, and the message is then not fit to be
  // written.
  for (PKCS7_RECIP_INFO* info : *envelope.recipients) {
    const Owned<EVP_PKEY> recipient{X509_get_pubkey(info->cert.get())};
    if (!recipient) return fail(Lib::x509);
    // RSA writes as much as its modulus, which may pass the room of a GOST key transport.
    Bytes encrypted(std::max(cek_transport_room, EVP_PKEY_size(recipient.get())));
    const int size = static_cast<int>(encrypted.size());
    const int length =
        info->variant == RecipientVariant::legacy
            ? PKCS7_legacy_cek_encrypt(encrypted.data(), size, cek.data(), cipher.key_len, info, &cipher)
            : PKCS7_cek_encrypt(encrypted.data(), size, cek.data(), cipher.key_len, info, &cipher);
    if (length <= 0) return fail(Lib::evp);
    // Only the `length` bytes actually produced are kept, not the whole buffer, which is sized for
    // the largest result.
    if (::ASN1_STRING_set(info->enc_key.get(), encrypted.data(), length) != 1) {
      return fail(Reason::out_of_memory);
    }
    // A key transport has version 0 and is finished here, leaving the message version as it was.
    // Version 3 marks an agreement, which still has to be put into one of its two forms.
    if (small_integer(info->version.get()) != 3) continue;
    if (info->variant == RecipientVariant::pseudo) {
      if (!make_pseudo(*info) || ::ASN1_INTEGER_set(envelope.version, 0) != 1) {
        return fail(Reason::out_of_memory);
      }
    } else if (!add_encrypted_key(*info) || ::ASN1_INTEGER_set(envelope.version, 2) != 1) {
      return fail(Reason::out_of_memory);
    }
  }
  return true;
}

/// The issuer and serial and the encrypted key by which a received recipient is known: those of a key
/// transport, or of the first RecipientEncryptedKey of an agreement.
struct Identity {
  const PKCS7_ISSUER_AND_SERIAL* names;
  const ASN1_OCTET_STRING* encrypted_key;
};

// Version 0 is a key transport and version 3 an agreement. Other versions, and an agreement with
// no encrypted key in its list, give no value.
std::optional<Identity> identity_of(const PKCS7_RECIP_INFO& info) {
  const long version = small_integer(info.version.get());
  if (version == 0) return Identity{info.issuer_and_serial.get(), info.enc_key.get()};
  if (version == 3 && sk_PKCS7_RECIP_ENC_KEY_num(info.recipient_encrypted_keys.get()) > 0) {
    const PKCS7_RECIP_ENC_KEY* first = sk_PKCS7_RECIP_ENC_KEY_value(info.recipient_encrypted_keys.get(), 0);
    return Identity{first->recipient, first->enc_key};
  }
  return std::nullopt;
}

// An entry that carries no issuer and serial matches no certificate.
bool names(const X509& certificate, const Identity& identity) {
  return identity.names != nullptr &&
         X509_issuer_and_serial_cmp(&certificate, identity.names->issuer, identity.names->serial) == 0;
}

// The result of the search, all of it borrowed. A null `info` means that no entry matched and a
// null `key` that no private key was found; `recovered_cek` reports the two differently.
struct Chosen {
  const PKCS7_RECIP_INFO* info = nullptr;
  Identity identity{};
  EVP_PKEY* key = nullptr;
};

/// The certificate of the list that the recipient names.
X509* listed(Stack<X509>* certificates, const Identity& identity) {
  // Held while the list is walked and released on return, so `choose` can take the key lock
  // afterwards without holding both. The certificate returned stays the list's.
  const GlobalLock lock{Lock::x509};
  for (X509* certificate : *certificates) {
    if (names(*certificate, identity)) return certificate;
  }
  return nullptr;
}

/// Steps through the recipients as RFC 5652, 6.2 names them, for the one that `recipient` or the lists
/// choose, or takes the first. No value after the entry.
std::optional<Chosen> choose(const Stack<PKCS7_RECIP_INFO>& recipients, EVP_PKEY* key, X509* recipient,
                             Stack<EVP_PKEY>* keys, Stack<X509>* certificates, const Failure& fail) {
  Chosen chosen{nullptr, {}, key};
  // With no certificate to compare, only the first entry is considered, and the key given by the
  // caller is assumed to fit it. `recovered_cek` has already refused an empty list, so there is a
  // first entry.
  if (recipient == nullptr && certificates == nullptr) {
    const PKCS7_RECIP_INFO* first = sk_PKCS7_RECIP_INFO_value(&recipients, 0);
    const std::optional<Identity> identity = identity_of(*first);
    if (!identity) return fail(Pkcs7Reason::bad_key_transport);
    chosen.info = first;
    chosen.identity = *identity;
    return chosen;
  }
  for (const PKCS7_RECIP_INFO* info : recipients) {
    const std::optional<Identity> identity = identity_of(*info);
    // An entry that cannot be identified ends the search with an error, even if one further on
    // would have matched.
    if (!identity) return fail(Pkcs7Reason::bad_key_transport);
    if (recipient != nullptr) {
      if (!names(*recipient, *identity)) continue;
      // A key from the caller is taken without a search. When the list has no key for `recipient`
      // either, the loop still stops at this entry with a null key, which is reported as a missing
      // private key.
      if (chosen.key == nullptr) {
        const GlobalLock lock{Lock::evp_pkey};
        chosen.key = X509_find_private_key_by_certificate(keys, recipient);
      }
    } else {
      X509* certificate = listed(certificates, *identity);
      if (certificate == nullptr) continue;
      if (key != nullptr) {
        // A key that does not fit is an ordinary outcome while searching, so the errors the check
        // leaves are taken back and do not reach the caller.
        const ErrorMark mark;
        const bool pair = X509_check_private_key(certificate, key) == 1;
        mark.restore();
        if (!pair) continue;
      } else {
        const GlobalLock lock{Lock::evp_pkey};
        chosen.key = X509_find_private_key_by_certificate(keys, certificate);
        // Unlike the case of a given `recipient`, a certificate without a key only passes over
        // this entry. If the list holds certificates for the first and third recipients but a key
        // just for the third, the third is chosen.
        if (chosen.key == nullptr) continue;
      }
    }
    chosen.info = info;
    chosen.identity = *identity;
    break;
  }
  return chosen;
}

/// The CEK of the chosen recipient, with its private key.
std::optional<SecretBytes> recovered_cek(const Envelope& envelope, EVP_PKEY* key, X509* recipient,
                                         Stack<EVP_PKEY>* keys, Stack<X509>* certificates,
                                         const Failure& fail) {
  // Has to come before `choose`, which takes the first entry without a check of its own.
  if (sk_PKCS7_RECIP_INFO_num(envelope.recipients) == 0) return fail(Pkcs7Reason::recipient_list_empty);
  const std::optional<Chosen> chosen = choose(*envelope.recipients, key, recipient, keys, certificates, fail);
  if (!chosen) return std::nullopt;
  // Tested before `info`: when no entry matched and the caller gave no key, the error is the
  // missing key and not the missing recipient.
  if (chosen->key == nullptr) return fail(Pkcs7Reason::private_key_not_found);
  if (chosen->info == nullptr) return fail(Pkcs7Reason::no_recipient_matches_certificate);

  const int size = std::max(EVP_PKEY_size(chosen->key), 0);
  SecretBytes cek(size + 10);
  const ByteView encrypted = bytes_of(*chosen->identity.encrypted_key);
  const int length =
      chosen->info->variant == RecipientVariant::legacy
          ? PKCS7_legacy_cek_decrypt(cek.data(), size, encrypted.data(), static_cast<int>(encrypted.size()),
                                     chosen->info, chosen->key)
          : PKCS7_cek_decrypt(cek.data(), size, encrypted.data(), static_cast<int>(encrypted.size()),
                              chosen->info, chosen->key);
  if (length <= 0) return fail(Lib::evp);
  // Cut to what was recovered, because `decrypting_filter` compares this size with the key length
  // of the cipher.
  cek.resize(length);
  return cek;
}

}  // namespace

int PKCS7_set_cipher(PKCS7* record, const EVP_CIPHER* cipher) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_set_cipher};
  if (record == nullptr || cipher == nullptr) return fail(Reason::null_parameter);
  const std::optional<Envelope> envelope = envelope_of(*record);
  if (!envelope) return fail(Pkcs7Reason::wrong_content_type);
  // The algorithm is written into the message by its object identifier, so a cipher without one is
  // refused here rather than when the content is streamed.
  if (EVP_CIPHER_type(cipher) == Nid::undef) return fail(Pkcs7Reason::unsupported_cipher_type);
  // Only the choice is noted, as a pointer that is not copied; the algorithm identifier is filled
  // in later by `encrypting_filter`.
  envelope->content->cipher = cipher;
  return 1;
}

int PKCS7_set_encrypted_key(PKCS7* record, const uint8_t* key, int length) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::CMS_set_type};
  if (key == nullptr || length < 0) return fail(Reason::null_parameter);
  PKCS7_ENCRYPT* encrypted = PKCS7_get0_encrypted(record);
  if (encrypted == nullptr) return fail(Pkcs7Reason::wrong_content_type);
  // The copy is complete before the old key is wiped and replaced, so a failure leaves the record
  // with the key it had.
  Owned<ASN1_OCTET_STRING> copy{allocated(::ASN1_OCTET_STRING_new())};
  if (::ASN1_STRING_set(copy.get(), key, length) != 1) return fail(Reason::out_of_memory);
  ::ASN1_STRING_clear_free(std::exchange(encrypted->key, copy.release()));
  return 1;
}

int PKCS7_RECIP_INFO_set(PKCS7_RECIP_INFO* info, X509* certificate) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_RECIP_INFO_set};
  if (info == nullptr || certificate == nullptr) return fail(Reason::null_parameter);
  const Owned<EVP_PKEY> key{X509_get_pubkey(certificate)};
  // A key that does not decode is as unusable as one of an unsupported type.
  if (!key) return fail(Reason::unknown_algorithm);

  // Version 0 stands for key transport and 3 for key agreement. `encrypt_for_recipients` and
  // `identity_of` later tell the two apart by this number alone.
  long version = 0;
  Owned<X509_ALGOR_WRAP> algorithm;
  switch (key->type) {
    case Nid::rsa_encryption:
    case Nid::gost3410_2001:
    case Nid::gost3410_2012_256:
    case Nid::gost3410_2012_512: algorithm = copy_of(key_algorithm(*certificate)); break;
    // RFC 2631 and RFC 5753: the agreement algorithm, whose wrap the encryption fills.
    case Nid::dsa:
    case Nid::ecr3410:
      version = 3;
      algorithm.reset(X509_ALGOR_WRAP_new());
      algorithm->algorithm = OBJ_nid2obj(key->type == Nid::dsa ? Nid::esdh : Nid::cofactor_ecdh_r3411_kdf);
      break;
    default: return fail(Reason::unknown_algorithm);
  }
  // Everything that has to be allocated is made before `info` is touched. Once the version is set
  // nothing below can fail, so an error never leaves the issuer of one certificate beside the
  // serial of another.
  Owned<X509_NAME> issuer{allocated(::X509_NAME_dup(X509_get_issuer_name(certificate)))};
  Owned<ASN1_INTEGER> serial{allocated(::ASN1_INTEGER_dup(X509_get_serialNumber(certificate)))};
  // The test for a null algorithm catches a failed OBJ_nid2obj in the agreement case above.
  if (!algorithm->algorithm || ::ASN1_INTEGER_set(info->version.get(), version) != 1) {
    return fail(Reason::out_of_memory);
  }
  ::X509_NAME_free(std::exchange(info->issuer_and_serial->issuer, issuer.release()));
  ::ASN1_INTEGER_free(std::exchange(info->issuer_and_serial->serial, serial.release()));
  info->key_enc_algor = std::move(algorithm);
  // Takes a reference of its own, so the caller may free the certificate; the encryption reads the
  // recipient's public key from it later.
  info->cert = share(certificate);
  return 1;
}

int PKCS7_add_recipient_info(PKCS7* record, PKCS7_RECIP_INFO* info) {
  const Failure fail{Lib::pkcs7, Pkcs7Function::PKCS7_add_recipient_info};
  if (record == nullptr || info == nullptr) return fail(Reason::null_parameter);
  const std::optional<Envelope> envelope = envelope_of(*record);
  // The null list is that of an encryptedData, which is an encrypted type but has no recipients.
  if (!envelope || envelope->recipients == nullptr) return fail(Pkcs7Reason::wrong_content_type);
  // Only an envelopedData gets ukm; with the same flag, a signedAndEnvelopedData adds its
  // recipients without any.
  if (PKCS7_get0_enveloped(record) != nullptr && has(record->flags, CmsFlag::recipient_ukm)) {
    uint8_t ukm[recipient_ukm_size];
    if (!random_bytes(ukm, recipient_ukm_size)) return 0;
    Owned<ASN1_OCTET_STRING> octets{allocated(::ASN1_OCTET_STRING_new())};
    const bool set = ::ASN1_STRING_set(octets.get(), ukm, recipient_ukm_size) == 1;
    // Wiped before the result is looked at, so that the copy on the stack is cleared on failure as
    // well.
    wipe(ukm);
    if (!set) return fail(Reason::out_of_memory);
    info->ukm = std::move(octets);
  }
  // The push is the last step: until it succeeds `info` is still the caller's to free, and
  // afterwards it is the record's.
  if (sk_PKCS7_RECIP_INFO_push(envelope->recipients, info) <= 0) return fail(Reason::out_of_memory);
  return 1;
}

PKCS7_RECIP_INFO* PKCS7_add_recipient_ex(PKCS7* record, X509* certificate, int variant) {
  Owned<PKCS7_RECIP_INFO> info{PKCS7_RECIP_INFO_new()};
  // Chosen before the entry joins the record, because the variant decides which encryption it
  // later gets. A number other than 1 or 2 means the current form.
  info->variant = variant == 1   ? RecipientVariant::legacy
                  : variant == 2 ? RecipientVariant::pseudo
                                 : RecipientVariant::current;
  if (!PKCS7_RECIP_INFO_set(info.get(), certificate) || !PKCS7_add_recipient_info(record, info.get())) {
    return nullptr;
  }
  // The record has owned the entry since it was added, so this only gives up the second claim; the
  // caller must not free what is returned.
  return info.release();
}

// Takes no lock itself; `choose` holds the one for keys around its calls. The key returned gains
// no reference and stays the list's.
EVP_PKEY* X509_find_private_key_by_certificate(Stack<EVP_PKEY>* keys, X509* certificate) {
  if (keys == nullptr || certificate == nullptr) return nullptr;
  for (EVP_PKEY* key : *keys) {
    const ErrorMark mark;
    if (X509_check_private_key(certificate, key) == 1) return key;
    // Takes back the errors of each key that does not fit, so a search without a result returns
    // null and leaves the error queue as it found it.
    mark.restore();
  }
  return nullptr;
}

std::unique_ptr<CipherFilter> encrypting_filter(PKCS7& record, const Failure& fail) {
  const std::optional<Envelope> envelope = envelope_of(record);
  if (!envelope) return fail(Pkcs7Reason::unsupported_content_type);
  const EVP_CIPHER* cipher = envelope->content->cipher;
  if (cipher == nullptr) return fail(Pkcs7Reason::cipher_not_initialized);
  auto filter = std::make_unique<CipherFilter>();

  std::optional<SecretBytes> cek = SecretBytes(cipher->key_len);
  // An encryptedData uses the key stored beforehand; the other two types get a fresh random one
  // for each message, which the recipients receive in encrypted form.
  if (envelope->recipients == nullptr) {
    cek = stored_cek(*envelope, *cipher, fail);
    if (!cek) return nullptr;
  } else if (!random_bytes(cek->data(), cipher->key_len)) {
    return fail(Lib::rand);
  }

  // RFC 5652, 6.1: what is enveloped is data unless the caller named another type.
  PKCS7_ENC_CONTENT& content = *envelope->content;
  if (content.content_type == nullptr || ::OBJ_length(content.content_type) == 0) {
    Owned<ASN1_OBJECT> data = OBJ_nid2obj(Nid::pkcs7_data);
    if (!data) return fail(Reason::out_of_memory);
    ::ASN1_OBJECT_free(std::exchange(content.content_type, data.release()));
  }
  // The identifier in the message is replaced by that of the chosen cipher, since the reader picks
  // its cipher from this field alone.
  X509_ALGOR& algorithm = *content.algorithm;
  Owned<ASN1_OBJECT> type = OBJ_nid2obj(EVP_CIPHER_type(cipher));
  if (!type) return fail(Pkcs7Reason::unsupported_cipher_type);
  ::ASN1_OBJECT_free(std::exchange(algorithm.algorithm, type.release()));
  SecretArray<max_iv_size> iv{};
  if (cipher->iv_len > 0 && !random_bytes(iv.data(), cipher->iv_len)) return fail(Lib::rand);

  EVP_CIPHER_CTX& context = filter->context();
  // The parameter set goes into the context before the cipher is initialized and its parameters
  // are written out, so that key setup and the encoded algorithm rest on the same one.
  if (cipher->parameter_set != Nid::undef) context.sbox = CP_GOSTE_nid2sbox(cipher->parameter_set);
  if (!EVP_CipherInit(&context, cipher, cek->data(), iv.data(), CipherDirection::encrypt)) {
    return fail(Lib::evp);
  }
  // Runs after the initialization because the IV is taken from the context. A cipher without an IV
  // leaves the parameter field as it was.
  if (cipher->iv_len > 0) {
    if (algorithm.parameter == nullptr) algorithm.parameter = allocated(::ASN1_TYPE_new());
    if (!EVP_CIPHER_param_to_asn1(&context, algorithm.parameter)) return fail(Lib::evp);
  }
  // Left until the cipher is ready, so a failure in its setup happens before any recipient entry
  // has been changed.
  if (envelope->recipients != nullptr && !encrypt_for_recipients(*envelope, *cipher, *cek, fail)) {
    return nullptr;
  }
  return filter;
}

std::unique_ptr<CipherFilter> decrypting_filter(PKCS7& record, EVP_PKEY* key, X509* recipient,
                                                Stack<EVP_PKEY>* keys, Stack<X509>* certificates,
                                                const Failure& fail) {
  const std::optional<Envelope> envelope = envelope_of(record);
  if (!envelope) return fail(Pkcs7Reason::unsupported_content_type);
  const X509_ALGOR& algorithm = *envelope->content->algorithm;
  // The message decides the cipher; the `cipher` member is a choice for writing and is not
  // consulted here.
  const EVP_CIPHER* cipher = EVP_get_cipherbyobj(algorithm.algorithm);
  if (cipher == nullptr) return fail(Pkcs7Reason::unsupported_cipher_type);
  // RFC 5652, 6.1: without its encryptedContent there is nothing here to open.
  if (envelope->content->enc_data == nullptr) return fail(Pkcs7Reason::bad_pkcs7_content);
  auto filter = std::make_unique<CipherFilter>();

  const std::optional<SecretBytes> cek =
      envelope->recipients == nullptr ? stored_cek(*envelope, *cipher, fail)
                                      : recovered_cek(*envelope, key, recipient, keys, certificates, fail);
  if (!cek) return nullptr;

  EVP_CIPHER_CTX& context = filter->context();
  // Done in steps: first the cipher without a key, then the IV and other parameters from the
  // message, and the key last.
  if (!EVP_CipherInit(&context, cipher, nullptr, nullptr, CipherDirection::decrypt) ||
      !EVP_CIPHER_asn1_to_param(&context, algorithm.parameter)) {
    return fail(Pkcs7Reason::unsupported_cipher_type);
  }
  // Compared with the cipher that the context holds once the parameters are read. Setting the key
  // reads that many bytes, so a recovered key of 24 bytes for a cipher that takes 32 has to be
  // stopped here.
  if (std::ssize(*cek) != context.cipher->key_len) return fail(Pkcs7Reason::decrypted_key_wrong_length);
  // The null cipher and IV keep those already in the context, so this call adds only the key.
  if (!EVP_CipherInit(&context, nullptr, cek->data(), nullptr, CipherDirection::decrypt)) {
    return fail(Lib::evp);
  }
  return filter;
}

}  // namespace tarnwell
