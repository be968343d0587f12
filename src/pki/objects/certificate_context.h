// CERT_CTX, the handle of one certificate together with where it comes from and goes to: encoded bytes in
// memory, a local file, or an object on a PKCS#11 token.
//
// A method record chosen by the path reads and writes it, so the same calls serve files and tokens. Each
// operation holds the context's own lock, so threads may share a context; the CERT that
// `CERT_CTX_get_cert` hands out is valid only until the next read into the context or its release.
//
// The getters that give text return a zero-terminated copy that the caller frees with `CADB_free`; the
// `_ex` getters fill the caller's area by the rule of `copy_out` (frame/encoding/copy_out.h). A null
// context, or one without a certificate, fails.
#pragma once

#include "frame/base/lock.h"
#include "pki/objects/certificate.h"

namespace tarnwell {

struct CERT_CTX;

/// Where certificates are kept. An empty slot does nothing and succeeds.
struct CERT_CTX_METHOD {
  const char* name = nullptr;
  /// Replaces the context's certificate, and on a token its category; 1 or 0.
  int (*read)(CERT_CTX* ctx) = nullptr;
  /// Stores the context's certificate in the format; 1 or 0.
  int (*write)(CERT_CTX* ctx, Format format) = nullptr;
};

/// The method of local files and memory, "CERT_CTX default method". It reads the bytes given, else the whole
/// file at the path, in any form that `CERT_read` detects; it writes the `CERT_get` encoding as the whole
/// new content of the file at the path.
const CERT_CTX_METHOD* CERT_CTX_get_default_method();

/// The category that a token keeps with a certificate object.
enum class CertCategory : int { none = 0, user = 1, authority = 2 };

struct CERT_CTX {
  CRYPTO_LOCK_DATA lock;
  const CERT_CTX_METHOD* method = CERT_CTX_get_default_method();

  // At most one of these two is set.
  Owned<BUFFER> source;  ///< An encoded certificate.
  Owned<BUFFER> path;    ///< A local file, or an object on a token.

  Owned<CERT> certificate;  ///< The one read last.
  int category = 0;         ///< A `CertCategory`, as a token keeps it.
};

CERT_CTX* CERT_CTX_new();

/// Null is ignored.
void CERT_CTX_free(CERT_CTX* ctx);
TARNWELL_OWNED(CERT_CTX, CERT_CTX_free);

/// Drops the path and keeps a copy of `length` bytes (negative: up to the first zero byte) as the source;
/// the method stays as it is. 1, or 0 with an entry.
int CERT_CTX_set_buffer(CERT_CTX* ctx, const void* bytes, int length);

/// Drops the source, keeps a copy of the path and chooses the method by it: `CERT_CTX_pkcs11_method`
/// (certificate_token.h) for the paths that begin with "pkcs11", else the default. 1, or 0 with an entry and
/// the context as it was.
int CERT_CTX_set_path(CERT_CTX* ctx, const char* path);

int CERT_CTX_set_category(CERT_CTX* ctx, int category);

/// Waits for the path's token (`CADB_device_present`) when the certificate is to come from a path, then
/// reads through the method. When the method fails the context holds no certificate.
int CERT_CTX_read(CERT_CTX* ctx);

int CERT_CTX_write(CERT_CTX* ctx, Format format);

/// The context's own certificate, or null; it stays the context's.
CERT* CERT_CTX_get_cert(CERT_CTX* ctx);

/// As encoded: 0 for version 1, 2 for version 3. -1 with an entry when there is no certificate.
int CERT_CTX_get_version(CERT_CTX* ctx);

/// The size of the public key in bits; -1 with an entry when there is no certificate.
int CERT_CTX_get_key_strength(CERT_CTX* ctx);

/// The name as `X509_NAME_buffer_print_ex` writes it in `mode`.
char* CERT_CTX_get_subject(CERT_CTX* ctx, int mode);
char* CERT_CTX_get_issuer(CERT_CTX* ctx, int mode);
/// `X509_NAME_print_ex`: forms 0 and 1 text, 2 the DER.
int CERT_CTX_get_subject_ex(CERT_CTX* ctx, void* destination, int* length, int form);
int CERT_CTX_get_issuer_ex(CERT_CTX* ctx, void* destination, int* length, int form);

/// The magnitude of the serial: mode 0 lower-case pairs between colons, "01:0a"; mode 1 upper-case pairs,
/// "010A". Null without an entry for another mode or a serial without bytes.
char* CERT_CTX_get_serial_number(CERT_CTX* ctx, int mode);
/// `ASN1_INTEGER_print_ex` of serialNumber: 0 the magnitude, 1 upper-case pairs, 2 the DER, 3 lower-case
/// pairs between colons.
int CERT_CTX_get_serial_number_ex(CERT_CTX* ctx, void* destination, int* length, int form);

/// Mode 1 the long name of the algorithm, or "Unknown" for one that is not registered; any other mode its
/// dotted OID. The algorithm of the subject's key, and that named inside the signed part.
char* CERT_CTX_get_pubkey_algorithm(CERT_CTX* ctx, int mode);
char* CERT_CTX_get_signature_algorithm(CERT_CTX* ctx, int mode);
/// `X509_ALGOR_print_ex`: 0 the dotted OID, 1 the long name or "Unknown", 2 the DER of the whole
/// AlgorithmIdentifier.
int CERT_CTX_get_pubkey_algorithm_ex(CERT_CTX* ctx, void* destination, int* length, int form);
int CERT_CTX_get_signature_algorithm_ex(CERT_CTX* ctx, void* destination, int* length, int form);

/// The time as `ASN1_TIME_print` writes it, "Aug 16 14:18:20 2005 GMT".
char* CERT_CTX_get_not_before(CERT_CTX* ctx);
char* CERT_CTX_get_not_after(CERT_CTX* ctx);
/// `ASN1_TIME_print_ex`: 0 the text, 1 the record `tm`, 2 the DER.
int CERT_CTX_get_not_before_ex(CERT_CTX* ctx, void* destination, int* length, int form);
int CERT_CTX_get_not_after_ex(CERT_CTX* ctx, void* destination, int* length, int form);

/// The certificate as `CERT_get` encodes it in the format.
int CERT_CTX_get_encoded_ex(CERT_CTX* ctx, void* destination, int* length, Format format);

}  // namespace tarnwell
