// CRL and REVOKED, a certificate revocation list (RFC 5280, 5.1) and its entries split into plain fields, so
// that callers read them without ASN.1.
//
// A CRL keeps the X509_CRL it was split from, so that the store and path verification work on that same
// object; verification hangs on it the issuer's CERT and the problems it met. One caller uses a record at a
// time.
#pragma once

#include <ctime>

#include "pki/objects/certificate.h"
#include "pki/x509/crl.h"

namespace tarnwell {

/// One revoked certificate. It belongs to the list that holds it.
struct REVOKED {
  Owned<BUFFER> serial;                 ///< The magnitude of userCertificate, big-endian, without its sign.
  tm revocation_date{};                 ///< UTC.
  Owned<Stack<CADB_V3EXT>> extensions;  ///< The entry's extensions decomposed, or null.
  Owned<V3EXTS> extensions_to_add;      ///< The same as V3EXT entries: as read, or handed in for issuing.
};

/// An empty entry.
REVOKED* REVOKED_new();
/// Frees the entry and all it holds; null is ignored.
void REVOKED_free(REVOKED* entry);
TARNWELL_OWNED(REVOKED, REVOKED_free);
TARNWELL_STACK(REVOKED);

/// An empty list of entries, which owns them.
Stack<REVOKED>* REVOKED_list_new();
/// Frees the list and every entry; null is ignored.
void REVOKED_list_free(Stack<REVOKED>* list);

/// Appends an entry for the `length` bytes of the serial's magnitude, revoked at `time` or, when that is
/// null, now. Given `extensions`, the entry takes over `*extensions` as its extensions to add and sets it
/// to null. 1, or 0 with entries, and then the list and `*extensions` are as they were.
int REVOKED_list_add(Stack<REVOKED>* list, const void* serial, int length, const tm* time,
                     V3EXTS** extensions);

struct CRL {
  int version = 0;                       ///< As encoded: 0 when absent, 1 for version 2.
  Nid signature_algorithm = Nid::undef;  ///< As named inside the signed part.
  int revoked_count = 0;
  OwnedTime this_update;          ///< UTC.
  OwnedTime next_update;          ///< Null when the CRL has none.
  Owned<ATTRIBUTE> issuer;        ///< In the output character set.
  Owned<Stack<REVOKED>> revoked;  ///< In the order of the CRL; null when it lists none.
  Shared<X509_CRL> crl;
  Owned<Stack<CADB_V3EXT>> extensions;  ///< Null when the CRL has none.
  Owned<BUFFER> issuer_text;            ///< `X509_NAME_buffer_print`.

  // Verification fills these three.
  Owned<CERT> issuer_certificate;  ///< With its own results.
  int valid = -1;                  ///< -1 until verified, then 1 valid or 0 not.
  Owned<Stack<X509_VERIFY_ERROR>> errors;
};

/// An empty record with valid -1.
CRL* CRL_new();
/// `CRL_clean`, then frees the record; null is ignored.
void CRL_free(CRL* crl);
/// Frees all that the record holds, the X509_CRL's reference among it, and zeroes it, valid included. Null is
/// ignored.
void CRL_clean(CRL* crl);
TARNWELL_STACK(CRL);

/// A new record holding a reference of its own to `list`; null with entries on failure. One entry or
/// extension that does not decode makes the whole CRL unreadable.
CRL* CRL_split(X509_CRL* list);

/// One CRL off the stream, as DER (`Format::der`) or PEM; no other format.
X509_CRL* CRL_read_bio(Format format, BIO* stream);

/// A CRL from `length` bytes of DER, PEM or, with `Format::detect`, either; null bytes give null without
/// an entry. Detection clears the thread's error queue after each form that does not read, so such a
/// failure leaves one entry. The fourth argument is not used.
CRL* CRL_read_buffer(Format format, const void* bytes, int length, int unused);

/// `CRL_read_buffer` with `Format::detect`.
CRL* CRL_read(const void* bytes, int length);

/// A new buffer: `Format::pem` under the label "X509 CRL", `Format::text` as `X509_CRL_print` writes it, and
/// the DER for any other format.
BUFFER* CRL_get(const CRL* crl, Format format);

/// The CRL's signature under the key of `cert`: 1 good, 0 bad, -1 when it cannot be checked; 0 when an
/// argument, either object inside them or the key is missing.
int CRL_verify_by_CERT(const CRL* crl, const CERT* cert);

/// The CRL as `openssl crl -text` lays it out, but with the names, times and serials of our printers and
/// each algorithm as its long name and dotted OID. 1, or 0 at the first failed write.
int X509_CRL_print(BIO* stream, const X509_CRL* list);

/// A named value, such as an attribute that a directory server gives with a CRL. Nothing in the library
/// makes one.
struct CRL_VAL {
  Owned<BUFFER> name;
  Owned<BUFFER> value;
};

CRL_VAL* CRL_VAL_new();
/// Frees both values and the record; null is ignored.
void CRL_VAL_free(CRL_VAL* record);
TARNWELL_OWNED(CRL_VAL, CRL_VAL_free);
TARNWELL_STACK(CRL_VAL);

}  // namespace tarnwell
