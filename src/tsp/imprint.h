// The message imprint (RFC 3161, 2.4.1): the hash of the data to be time-stamped and the OID of its hash,
// made from data fed piece by piece or from a ready hash, and compared.
//
// The algorithm is named by its OID in dotted numbers, exactly, and only these ten are known:
//
//     <private arc>.1.2.1       GOST R 34.11-94, default parameters        NULL parameters
//     1.2.643.2.2.9             GOST R 34.11-94, CryptoPro parameters      NULL parameters
//     1.2.643.7.1.1.2.2         GOST R 34.11-2012, 256 bits                NULL parameters
//     1.2.643.7.1.1.2.3         GOST R 34.11-2012, 512 bits                NULL parameters
//     1.3.14.3.2.26, 2.16.840.1.101.3.4.2.4, .1, .2, .3, 1.2.840.113549.2.5
//                               SHA-1, SHA-224, -256, -384, -512, MD5      no parameters
//
// Byte order: the hash of 1.2.643.2.2.9 is kept reversed end to end, as CryptoPro writes it; the other GOST
// hashes are kept as their digest objects give them (gost/evp/gost_digests.h).
//
// Each operation gives 1 or 0 and reports under (Lib::tsp, its TspFunction); getters copy out by the rule
// of frame/encoding/copy_out.h, but a too small area fails without an entry.
#pragma once

#include "tsp/records.h"

namespace tarnwell {

/// Chooses the algorithm by its dotted text and starts the running digest; a hash already set stays. Any
/// other text fails with reason 101 and leaves the imprint without algorithm.
int MESSAGE_IMPRINT_init(MESSAGE_IMPRINT* imprint, const char* algorithm);
/// Sets a ready hash of the algorithm's length (else reason 103), first choosing the algorithm when
/// `algorithm` is not null.
int MESSAGE_IMPRINT_set(MESSAGE_IMPRINT* imprint, const char* algorithm, const void* hash, int length);
int MESSAGE_IMPRINT_update(MESSAGE_IMPRINT* imprint, const void* data, int length);
/// Sets the hash of the data fed since the algorithm was chosen, and starts a new message.
int MESSAGE_IMPRINT_final(MESSAGE_IMPRINT* imprint);

/// The DER, of whatever the imprint holds.
int MESSAGE_IMPRINT_encode(const MESSAGE_IMPRINT* imprint, void* destination, int* length);
/// A new imprint, one reference, without running digest: update and final fail until an init.
MESSAGE_IMPRINT* MESSAGE_IMPRINT_decode(const void* der, int length);

/// The OID in dotted numbers with its terminating zero, which the length counts; length 0 without one.
int MESSAGE_IMPRINT_get_hash_algorithm(const MESSAGE_IMPRINT* imprint, void* destination, int* length);
/// The hash as kept; length 0 without one.
int MESSAGE_IMPRINT_get_hashed_message(const MESSAGE_IMPRINT* imprint, void* destination, int* length);

/// 0 when both have a hash and the same OID (parameters aside) and hash, else -1 with an entry.
int MESSAGE_IMPRINT_cmp(const MESSAGE_IMPRINT* first, const MESSAGE_IMPRINT* second);

}  // namespace tarnwell
