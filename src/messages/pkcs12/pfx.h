// PFX, a PKCS #12 file (RFC 7292) filled with and read into the library's own objects: CERT, CRL and PKEY.
//
// It writes and reads through a P12_CTX (context.h), with its defaults but that localKeyIds are made with
// GOST R 34.11-94 (`EVP_rus_hash`, and so REVERSED). The key-container store reads its containers with
// `PFX_read_ex`. Errors are pushed under Lib::cadb with the function codes of the table, and end with an
// entry whose reason is Lib::cadb. A PFX belongs to one thread at a time.
#pragma once

#include <variant>

#include "messages/pkcs12/context.h"
#include "pki/objects/crl.h"

namespace tarnwell {

using PfxObjKind = P12InfoType;

/// One item of a PFX read, which owns its object.
struct PFX_OBJ {
  Owned<BUFFER> friendly_name;  ///< Text in the output character set, or null.
  Owned<BUFFER> local_key_id;   ///< Or null.
  PfxObjKind kind = PfxObjKind::none;
  std::variant<std::monostate, Owned<CERT>, Owned<CRL>, Owned<PKEY>, Owned<BUFFER>> object;
};
TARNWELL_STACK(PFX_OBJ);

PFX_OBJ* PFX_OBJ_new();
/// Null is ignored.
void PFX_OBJ_free(PFX_OBJ* item);
TARNWELL_OWNED(PFX_OBJ, PFX_OBJ_free);

struct PFX {
  Owned<Stack<PFX_OBJ>> items;  ///< Filled by reading.
  Owned<P12_CTX> context;
};

PFX* PFX_new();
/// Frees the items, the context and the record; null is ignored.
void PFX_free(PFX* pfx);
TARNWELL_OWNED(PFX, PFX_free);

/// As `P12_CTX_set_default_password`: the password of the MAC and of all that is encrypted.
int PFX_set_password(PFX* pfx, const char* password, int length);
/// The schemes of the certificates and CRLs (`Nid::undef`: clear) and of the keys.
int PFX_set_pbe_algs(PFX* pfx, Nid certificate_scheme, Nid key_scheme);
/// The MAC's digest, found by its short name; `Nid::undef` writes no MAC. 0, changing nothing, for a digest
/// that is not found.
int PFX_set_mac_alg(PFX* pfx, Nid digest);
/// The digest of localKeyIds, found likewise.
int PFX_set_keyid_alg(PFX* pfx, Nid digest);

/// A certBag; with a non-zero `with_key_id` it carries a localKeyId, as does the bag of the certificate's
/// key.
int PFX_add_CERT(PFX* pfx, const CERT* cert, const char* friendly_name, int with_key_id);
int PFX_add_CRL(PFX* pfx, const CRL* crl, const char* friendly_name);

/// The key shrouded under `password` (`length` bytes, or up to its first zero for a length below 1), or a
/// plain keyBag without one. With a PSE the bag holds the key as that PSE keeps it: opaque, in its form
/// under the PSE's key; the caller's key is made clear again afterwards, whether or not the bag was added.
int PFX_add_PKEY_ex(PFX* pfx, PKEY* key, PSE* pse, const char* friendly_name, const char* password,
                    int length);
/// `PFX_add_PKEY_ex` with the password set on the PFX, if any.
int PFX_add_PKEY(PFX* pfx, PKEY* key, PSE* pse, const char* friendly_name);

/// The PFX in DER.
BUFFER* PFX_get(PFX* pfx);

enum class PfxReadFlag : uint32_t {
  none = 0,
  no_mac_check = 0x1,  ///< As `P12ReadFlag::no_mac_check`.
  raw_keys = 0x2,  ///< Keys become summaries without touching them (`PKEY_split_light`), not bound to a PSE.
  encrypted_keys = 0x8,  ///< As `P12ReadFlag::encrypted_keys`.
};
TARNWELL_FLAGS(PfxReadFlag);

/// A new PFX with the items of the `length` bytes of DER, opened with the password (as in `PFX_add_PKEY_ex`),
/// or null. Keys are split under `pse` (`PKEY_split`) unless `PfxReadFlag::raw_keys`. An item that cannot
/// become a library object, such as a key of a type that has no summary, is left out with its entries.
PFX* PFX_read_ex(const void* bytes, int length, const char* password, int password_length, PSE* pse,
                 PfxReadFlag flags);
PFX* PFX_read(const void* bytes, int length, const char* password, int password_length, PSE* pse);

}  // namespace tarnwell
