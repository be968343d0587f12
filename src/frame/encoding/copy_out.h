// The rule by which getters fill an area of the caller's, and the getters of times, algorithms, names and
// INTEGERs in their several forms.
#pragma once

#include "frame/base/bytes.h"
#include "frame/error/codes/cadb.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// Gives `value` to a caller who has `*length` bytes at `destination`, and sets `*length` to its size in
/// every case. A null destination only asks for the size. 1, or 0 with the entry (cadb, `function`, cadb)
/// when the area is too small, in which case nothing is copied, or for a null `length`. Text gets no zero
/// byte.
int copy_out(ByteView value, void* destination, int* length, CadbFunction function);

/// The same rule for getters whose callers report the failure, or none: a too small area gives 0, with the
/// size, and pushes nothing. `length` must not be null.
int copy_out_quietly(ByteView value, void* destination, int* length);

// The getters below give (object, destination, length, form) to `copy_out`; a null object or length, and a
// form not listed, fail with an entry.

/// 0 the text of `ASN1_TIME_print` (frame/time/print.h), and a time that it calls bad fails; 1 the record
/// `tm` as `ASN1_TIME_to_tm` fills it, all `sizeof(tm)` bytes; 2 the DER.
int ASN1_TIME_print_ex(const ASN1_TIME* time, void* destination, int* length, int form);

/// 0 the OID in dotted numbers, its first 255 characters; 1 the long name, or "Unknown" for an object that
/// has none; 2 the DER of the whole AlgorithmIdentifier.
int X509_ALGOR_print_ex(const X509_ALGOR* algorithm, void* destination, int* length, int form);

/// 0 the text of `X509_NAME_print`, 1 the line of `X509_NAME_oneline`, 2 the DER.
int X509_NAME_print_ex(const X509_NAME* name, void* destination, int* length, int form);

/// 0 the magnitude in its fewest big-endian bytes, where zero fails; 1 upper-case hexadecimal pairs, "01A2";
/// 2 the DER; 3 lower-case pairs between colons, "01:a2". The two texts are of the magnitude, without a sign
/// as form 0, and fail for an INTEGER without content bytes.
int ASN1_INTEGER_print_ex(const ASN1_INTEGER* integer, void* destination, int* length, int form);

}  // namespace tarnwell
