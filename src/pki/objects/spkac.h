// SPKAC, a signed public key and challenge (the SignedPublicKeyAndChallenge of the HTML keygen element)
// split into plain fields: the key's type, size and fingerprint, the challenge, and what came of checking the
// signature with the key it carries, which is recorded and not enforced.
//
// It keeps a copy of its own of the structure. One caller uses a record at a time.
#pragma once

#include "pki/objects/certificate.h"
#include "pki/x509/spkac.h"

namespace tarnwell {

struct SPKAC {
  Nid key_algorithm = Nid::undef;
  int key_bits = 0;
  Owned<BUFFER> challenge;  ///< The bytes of the IA5String; empty, without data, for an empty one.
  Nid signature_algorithm = Nid::undef;
  int signature_status = -1;  ///< Under the key it carries: 1 good, 0 bad, -1 not checked or unable to.
  Owned<NETSCAPE_SPKI> structure;
  Owned<BUFFER> key_fingerprint;  ///< `EVP_PKEY_get_finger_print`, and so REVERSED.
};

/// An empty record, with signature status -1.
SPKAC* SPKAC_new();
/// Frees all that the record holds and zeroes it, the signature status included. Null is ignored.
void SPKAC_clean(SPKAC* record);
/// Null is ignored.
void SPKAC_free(SPKAC* record);
TARNWELL_OWNED(SPKAC, SPKAC_free);

/// A new record with a copy of its own of `structure`, or null: without an entry for a null structure, with
/// entries for a key that cannot be decoded. A bad signature does not refuse it. The thread's error queue is
/// cleared after the signature check. The second argument is not used.
SPKAC* SPKAC_split(const NETSCAPE_SPKI* structure, int unused);

/// A new buffer: `Format::base64` the DER in base64 on one line, and the DER for any other format.
BUFFER* SPKAC_get(const SPKAC* record, Format format);

// The signature under another key: 1 good, 0 bad, -1 when it cannot be checked; 0 when an argument, the
// structure or the key is missing.
int SPKAC_verify_by_CERT(const SPKAC* record, const CERT* cert);
int SPKAC_verify_by_PKEY(const SPKAC* record, const PKEY* key);

/// A record from `length` bytes of base64 on one line, else of DER; null bytes give null without an entry.
/// Either form must be read whole. The first and last arguments are not used.
SPKAC* SPKAC_read_buffer(Format unused, const void* bytes, int length, int split_argument);

/// `SPKAC_read_buffer` of the bytes.
SPKAC* SPKAC_read(const void* bytes, int length);

}  // namespace tarnwell
