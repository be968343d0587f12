// INTEGERs and BIT STRINGs as text and as plain bytes, hexadecimal text as INTEGERs, and the length of a
// SEQUENCE from its header.
//
// libcrypto keeps an INTEGER as a sign and a magnitude, big-endian; these functions show that magnitude,
// never the two's complement of the DER.
#pragma once

#include <cstdint>
#include <string>

#include "frame/base/buffer.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

enum class IntegerForm {
  decimal,      ///< "-418"
  hex_number,   ///< "-0x1a2"
  upper_hex,    ///< "-0x1A2"
  hex_pairs,    ///< "-01:a2", one pair a content byte
  upper_pairs,  ///< "-01A2"
};

/// The one way in which INTEGERs become text, the same in every build whatever their size: "-" for a
/// negative one, then its magnitude. Empty for null; an INTEGER without content bytes is 0, or empty in the
/// pair forms.
std::string integer_text(const ASN1_INTEGER* integer, IntegerForm form);

/// The same without the sign: the magnitude alone.
std::string magnitude_text(const ASN1_INTEGER* integer, IntegerForm form);

/// An X.509 version as the printers show it, "3 (0x2)": the version that the value stands for, counted from
/// v1 = 0, then the value in `hex` form. Any value, negative or beyond 64 bits, is shown whole and the same
/// in every build; null is v1's 0, as the DEFAULT of a certificate or CRL.
std::string version_text(const ASN1_INTEGER* version, IntegerForm hex = IntegerForm::hex_number);

/// The value of a small INTEGER, such as a version: libcrypto's `ASN1_INTEGER_get`, 0 for null and -1 for one
/// that no long holds, without the entry that libcrypto queues for such a one.
long small_integer(const ASN1_INTEGER* integer);

/// The bytes of a signature as the printers dump them, `hex_lines` (frame/encoding/printout.h) 18 a line; a
/// null one has none.
std::string signature_lines(const ASN1_BIT_STRING* signature, int indent);

/// Writes the hexadecimal pairs, without a line end; 1, or 0 for null or a failed write.
int BIO_print_ASN1_INTEGER(BIO* stream, const ASN1_INTEGER* integer);

/// The hexadecimal pairs; null for null.
BUFFER* ASN1_INTEGER_buffer_print(const ASN1_INTEGER* integer);

/// Makes `integer` a positive INTEGER whose content bytes are the pairs of hexadecimal digits that begin the
/// text (`length` bytes, or up to the first zero byte when negative), either case; one leading "00" is
/// dropped, so "00" alone gives no content bytes. Fewer than two digits, or an odd number after the "00",
/// fail with an entry.
int b2i_ASN1_INTEGER(ASN1_INTEGER* integer, const char* text, int length);

/// The number of such digits, among which colons are ignored; null, with an entry, where
/// `b2i_ASN1_INTEGER` fails.
BIGNUM* BN_buffer2bn(const BUFFER* text);

/// The content bytes as libcrypto holds them: the magnitude of an INTEGER, the text of a time. Null for
/// null.
BUFFER* ASN1_INTEGER_buffer_copy(const ASN1_INTEGER* integer);
BUFFER* UTCTIME_buffer_copy(const ASN1_TIME* time);

/// Bit i of the string, where bit 0 is the first of the first byte (X.680, 22.2), as bit i of the word,
/// for the first 32 bits; 0 for null.
uint32_t ASN1_BIT_STRING_get_word(const ASN1_BIT_STRING* bits);

/// The four numbers one after another, each as the count of its big-endian bytes and those bytes, at
/// least one: (1, 256, ...) gives 01 01 02 01 00 ....
BUFFER* CERT_get_serial_number(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

/// The whole length of the SEQUENCE whose header begins the `length` bytes at `der`, header included. 0
/// for anything else, for the indefinite form, for more than four length bytes, for a total that an `int`
/// cannot hold, and for a header that the bytes cut short.
int X509_get_object_length(const uint8_t* der, int length);

}  // namespace tarnwell
