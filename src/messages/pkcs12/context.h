// P12_CTX, which gathers certificates, CRLs and private keys as SafeBags and writes them as one PFX
// (RFC 7292), or reads a PFX, checks its MAC, opens its SafeContents and turns the bags into P12_INFO items.
//
// Defaults: certificates and CRLs under pbeWithSHAAnd40BitRC2-CBC, keys shrouded under
// pbeWithSHAAnd3-KeyTripleDES-CBC, 2048 iterations for both and for the MAC, which is an HMAC with SHA-1,
// and localKeyIds made with SHA-1. Without a password the keys are written as plain keyBags and the rest is
// encrypted under the empty password, which RFC 7292, appendix B encodes as the BMPString 00 00. Password
// bytes become BMP characters one to one, whatever character set they are in (protection.h).
//
// Reading is lenient as the files in use need: a PFX without MacData is accepted, ContentInfos of types other
// than data and encryptedData and bags of kinds not listed below are skipped, and within each kind items come
// out in the reverse order of their bags. A safeContentsBag counts as its bags standing in its place, to a
// depth of 32. Friendly names are BMPStrings, written from the input character set of names and read into
// the output one (frame/text/symset.h).
//
// Every function but the setters returns 1 or 0; a failure pushes (Lib::pkcs12, its function, a reason) and
// leaves in the context what was added or taken over before it. A context belongs to one thread at a time.
#pragma once

#include <optional>
#include <variant>

#include "frame/base/buffer.h"
#include "frame/base/flags.h"
#include "keystore/pse/pse.h"
#include "messages/pkcs12/bags.h"
#include "pki/x509/crl.h"

namespace tarnwell {

/// What an item read from a PFX holds; the PFX object (pfx.h) names its items with the same words.
enum class P12InfoType : int32_t {
  none = 0,
  certificate = 1,    ///< An X509; in a PFX_OBJ a CERT.
  crl = 2,            ///< An X509_CRL; in a PFX_OBJ a CRL.
  key = 3,            ///< An EVP_PKEY; in a PFX_OBJ a PKEY.
  encrypted_key = 4,  ///< A BUFFER with the DER of the EncryptedPrivateKeyInfo, still encrypted.
};

/// One item read from a PFX, which owns its object.
struct P12_INFO {
  P12InfoType type = P12InfoType::none;
  Owned<BUFFER> friendly_name;  ///< Text in the output character set, or null.
  Owned<BUFFER> local_key_id;   ///< Or null.
  std::variant<std::monostate, Shared<X509>, Shared<X509_CRL>, Shared<EVP_PKEY>, Owned<BUFFER>> object;
};
TARNWELL_STACK(P12_INFO);

/// A zeroed item.
P12_INFO* P12_INFO_new();
/// Frees the texts and the object; null is ignored.
void P12_INFO_free(P12_INFO* info);
TARNWELL_OWNED(P12_INFO, P12_INFO_free);

enum class P12Flag : uint32_t {
  none = 0,
  plain_keys = 0x1,  ///< Keys are always written as plain keyBags.
};
TARNWELL_FLAGS(P12Flag);

enum class P12ReadFlag : uint32_t {
  none = 0,
  no_mac_check = 0x1,    ///< The MAC, if there is one, is not checked.
  raw_keys = 0x2,        ///< Not used here: see messages/pkcs12/pfx.h.
  encrypted_keys = 0x8,  ///< pkcs8ShroudedKeyBags come back as `P12InfoType::encrypted_key`.
};
TARNWELL_FLAGS(P12ReadFlag);

struct P12_CTX {
  Owned<Stack<PKCS12_SAFEBAG>> certificate_bags;  ///< certBags, made on first use.
  Owned<Stack<PKCS12_SAFEBAG>> key_bags;          ///< keyBags and pkcs8ShroudedKeyBags.
  Owned<Stack<PKCS12_SAFEBAG>> other_bags;        ///< crlBags.
  Nid certificate_pbe = Nid::pbe_sha1_rc2_40;     ///< `Nid::undef` writes certificates and CRLs clear.
  Nid key_pbe = Nid::pbe_sha1_des_ede3;
  int iterations = 2048;
  int mac_iterations = 2048;
  const EVP_MD* mac_digest = nullptr;    ///< Null writes no MAC.
  const EVP_MD* keyid_digest = nullptr;  ///< Null writes no localKeyId.
  std::optional<SecretBytes> password;
  std::optional<SecretBytes> mac_password;
  Owned<Stack<P12_INFO>> items;  ///< Made by reading.
  Owned<PSE> pse;
  P12Flag flags = P12Flag::none;
};

/// A context with the defaults above.
P12_CTX* P12_CTX_new();
/// Wipes the passwords and frees all that the context holds; null is ignored.
void P12_CTX_free(P12_CTX* context);
TARNWELL_OWNED(P12_CTX, P12_CTX_free);

/// Releases the PSE held and takes a reference of its own to `pse`, which may be null.
void P12_CTX_set_pse(P12_CTX* context, PSE* pse);
void P12_CTX_set_iter(P12_CTX* context, int iterations);
void P12_CTX_set_mac_iter(P12_CTX* context, int iterations);
void P12_CTX_set_default_nid_key(P12_CTX* context, Nid scheme);
void P12_CTX_set_nid_cert(P12_CTX* context, Nid scheme);
void P12_CTX_set_mac_md(P12_CTX* context, const EVP_MD* digest);
void P12_CTX_set_default_keyid_md(P12_CTX* context, const EVP_MD* digest);

/// `length` bytes of `password`, or up to its first zero byte for a length below 1; null text changes nothing
/// and succeeds. The old password is wiped.
int P12_CTX_set_default_password(P12_CTX* context, const char* password, int length);
/// The same for the password of the MAC, which otherwise is the default one.
int P12_CTX_set_mac_password(P12_CTX* context, const char* password, int length);

/// A certBag with the friendly name, when given, and a localKeyId with `keyid_digest` or else the context's,
/// when there is one: the digest of the key's subjectPublicKey bits, as `X509_get_keyid` gives it.
int P12_CTX_push_X509(P12_CTX* context, X509* certificate, const char* friendly_name,
                      const EVP_MD* keyid_digest);
/// A certBag with the friendly name alone.
int P12_CTX_push_X509_ca(P12_CTX* context, X509* certificate, const char* friendly_name);
int P12_CTX_push_X509_CRL(P12_CTX* context, X509_CRL* list, const char* friendly_name);

/// A keyBag when no password is given or the context has `P12Flag::plain_keys`; else a pkcs8ShroudedKeyBag
/// under `scheme` or, for `Nid::undef`, the context's key scheme, with a fresh salt. A non-zero `key_usage`
/// becomes the keyUsage attribute of the PrivateKeyInfo. The localKeyId is that of `P12_CTX_push_X509` for
/// the key's certificate (`EVP_PKEY_get_keyid`).
int P12_CTX_push_EVP_PKEY(P12_CTX* context, EVP_PKEY* key, const char* friendly_name,
                          const EVP_MD* keyid_digest, Nid scheme, const char* password, int password_length,
                          int key_usage);

/// The PFX in DER: the certificates, then the CRLs, each list in a SafeContents of its own, encrypted unless
/// the scheme is `Nid::undef`, then the keys in a clear one; with a MAC digest, the MAC under the MAC
/// password, else the default one.
int P12_CTX_write_bio(BIO* stream, P12_CTX* context);

/// Reads one PFX off the stream and checks its MAC unless `P12ReadFlag::no_mac_check` (reason
/// `mac_verify_failure`), then parses it.
int P12_CTX_read_bio(BIO* stream, P12_CTX* context, P12ReadFlag flags);
/// Opens each SafeContents of the authSafe, decrypting with the default password, sorts its bags and turns
/// them into items.
int P12_CTX_parse(P12_CTX* context, const PKCS12* pfx, P12ReadFlag flags);
/// Takes the bags out of `bags`, last first, into the context's three lists, and frees those of other kinds.
int P12_CTX_get_bags(P12_CTX* context, Stack<PKCS12_SAFEBAG>* bags);
/// Appends items for the bags: certificates, then CRLs, then keys. A wrong password shows here as a key that
/// cannot be decrypted.
int P12_CTX_get_info(P12_CTX* context, P12ReadFlag flags);

/// Appends an item, taking over `object`, which must be of the kind that `type` names, in every case.
int P12_INFO_add(P12_CTX* context, P12InfoType type, const char* friendly_name, const uint8_t* key_id,
                 int key_id_length, void* object);

}  // namespace tarnwell
