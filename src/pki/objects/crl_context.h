// CRL_CTX, the handle through which a CRL is read from memory or from a file and its fields are asked for;
// and LDAP_CTX, which keeps a directory server's host and port for callers (the library itself talks to no
// server).
//
// Each operation holds the context's own lock, so threads may share a context; the CRL that
// `CRL_CTX_get_crl` hands out is valid only until the next read into the context or its release. Text comes
// back as a zero-terminated copy that the caller frees with `CADB_free`; the `_ex` getters fill the caller's
// area by the rule of `copy_out` (frame/encoding/copy_out.h).
#pragma once

#include "frame/base/lock.h"
#include "pki/objects/crl.h"

namespace tarnwell {

struct CRL_CTX {
  CRYPTO_LOCK_DATA lock;

  // At most one of these two is set.
  Owned<BUFFER> buffer;  ///< An encoded CRL.
  Owned<BUFFER> path;    ///< A local file: a CRL is never kept on a token.

  Owned<CRL> crl;  ///< The one read last.
};

CRL_CTX* CRL_CTX_new();

/// Null is ignored.
void CRL_CTX_free(CRL_CTX* ctx);
TARNWELL_OWNED(CRL_CTX, CRL_CTX_free);

/// Each drops both sources, then keeps a copy of what it is given, if anything: `length` bytes of `bytes`,
/// or the path's text. 1, or 0 with an entry for a null context.
int CRL_CTX_set_buffer(CRL_CTX* ctx, const void* bytes, int length);
int CRL_CTX_set_path(CRL_CTX* ctx, const char* path);

/// Replaces the CRL by the one in the buffer, else in the file, in DER or PEM. When that fails the context
/// holds none.
int CRL_CTX_read(CRL_CTX* ctx);

/// The context's own CRL, or null; no entry.
CRL* CRL_CTX_get_crl(CRL_CTX* ctx);

/// As encoded: 0 for version 1, 1 for version 2. -1 with an entry when there is no CRL.
int CRL_CTX_get_version(CRL_CTX* ctx);

/// The name as `X509_NAME_buffer_print_ex` writes it in `mode`.
char* CRL_CTX_get_issuer(CRL_CTX* ctx, int mode);
/// `X509_NAME_print_ex`: forms 0 and 1 text, 2 the DER.
int CRL_CTX_get_issuer_ex(CRL_CTX* ctx, void* destination, int* length, int form);

/// The time as `ASN1_TIME_print` writes it. For a CRL without nextUpdate `CRL_CTX_get_next_update` gives
/// null without an entry.
char* CRL_CTX_get_this_update(CRL_CTX* ctx);
char* CRL_CTX_get_next_update(CRL_CTX* ctx);
/// `ASN1_TIME_print_ex`: 0 the text, 1 the record `tm`, 2 the DER. A CRL without nextUpdate fails the second.
int CRL_CTX_get_this_update_ex(CRL_CTX* ctx, void* destination, int* length, int form);
int CRL_CTX_get_next_update_ex(CRL_CTX* ctx, void* destination, int* length, int form);

/// The algorithm named inside the signed part: mode 1 its long name, or "Unknown" for one that is not
/// registered; any other mode its dotted OID.
char* CRL_CTX_get_signature_algorithm(CRL_CTX* ctx, int mode);
/// `X509_ALGOR_print_ex`: 0 the dotted OID, 1 the long name or "Unknown", 2 the DER.
int CRL_CTX_get_signature_algorithm_ex(CRL_CTX* ctx, void* destination, int* length, int form);

struct LDAP_CTX {
  CRYPTO_LOCK_DATA lock;
  Owned<BUFFER> host;
  int port = 0;  ///< 0 until one is set.
};

LDAP_CTX* LDAP_CTX_new();

/// Null is ignored.
void LDAP_CTX_free(LDAP_CTX* ctx);
TARNWELL_OWNED(LDAP_CTX, LDAP_CTX_free);

/// Keeps a copy of the host, or none for null, and the port unless it is 0. 1, or 0 with an entry for a
/// null context.
int LDAP_CTX_set_host(LDAP_CTX* ctx, const char* host, int port);

}  // namespace tarnwell
