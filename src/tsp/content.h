// The content of a time-stamp token, TSTInfo (RFC 3161, 2.4.2): its fields set and read one by one, and the
// whole encoded and decoded.
//
// Each operation gives 1 or 0 and reports under (Lib::tsp, its TspFunction); a null record or argument
// fails with reason 100, a field that a getter needs and lacks with reason 102. Getters copy out by the rule
// of frame/encoding/copy_out.h, but a too small area fails without an entry of their own.
//
// Nonces travel as the content octets of their INTEGER, two's complement and big-endian (X.690, 8.3): a
// first octet of 0x80 or more is a negative number. The INTEGER holds the value, so it is written in its
// shortest form, and the getters give that form: 00 80 reads back as 00 80, 00 00 01 as 01.
#pragma once

#include "tsp/records.h"

namespace tarnwell {

/// A registered name or dotted numbers; `length` below 0 takes the text up to its zero. A failure leaves
/// the policy absent.
int TST_INFO_set_policy(TST_INFO* info, const char* policy, int length);
/// The content takes a reference of its own.
int TST_INFO_set_message_imprint(TST_INFO* info, MESSAGE_IMPRINT* imprint);
/// An unsigned big-endian number.
int TST_INFO_set_serial_number(TST_INFO* info, const void* bytes, int length);
/// A GeneralizedTime text, or null for the current second, UTC.
int TST_INFO_set_gen_time(TST_INFO* info, const char* time);
/// A new accuracy of the values above 0; millis and micros must be below 1000 (reason 127), and those
/// stored before a refused one stay.
int TST_INFO_set_accuracy(TST_INFO* info, int seconds, int millis, int micros);
int TST_INFO_set_ordering(TST_INFO* info, int flag);
/// The content octets of the nonce INTEGER; at least one.
int TST_INFO_set_nonce(TST_INFO* info, const void* octets, int length);
/// A directoryName of a copy of the name.
int TST_INFO_set_tsa(TST_INFO* info, const X509_NAME* name);

/// The DER; the imprint is required, the other fields are not checked here.
int TST_INFO_encode(const TST_INFO* info, void* destination, int* length);
/// A new content, one reference.
TST_INFO* TST_INFO_decode(const void* der, int length);

int TST_INFO_get_version(const TST_INFO* info, int* version);
/// Dotted numbers without a terminating zero.
int TST_INFO_get_policy(const TST_INFO* info, void* destination, int* length);
/// The imprint's DER (tsp/imprint.h). Any failure of that encoder, a too small area included, adds an entry
/// of reason 80.
int TST_INFO_get_message_imprint(const TST_INFO* info, void* destination, int* length);
/// In the forms of `ASN1_INTEGER_print_ex` (frame/encoding/copy_out.h).
int TST_INFO_get_serial_number(const TST_INFO* info, void* destination, int* length, int form);
/// In the forms of `ASN1_TIME_print_ex`; fractions of a second are read.
int TST_INFO_get_gen_time(const TST_INFO* info, void* destination, int* length, int form);
/// Zeros for absent fields; without accuracy, zeros and an entry of reason 102, and 1.
int TST_INFO_get_accuracy(const TST_INFO* info, int* seconds, int* millis, int* micros);
int TST_INFO_get_ordering(const TST_INFO* info, int* flag);
/// The nonce's content octets; length 0 without one.
int TST_INFO_get_nonce(const TST_INFO* info, void* destination, int* length);
/// The directory name in the forms of `X509_NAME_print_ex`, the two texts in the output character set;
/// length 0 without a name, reason 106 for another kind of name.
int TST_INFO_get_tsa(const TST_INFO* info, void* destination, int* length, int form);

}  // namespace tarnwell
