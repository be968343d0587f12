// Text dumps of the time-stamp records for people: requests, token contents, signer infos, tokens and
// responses, on a libcrypto BIO or an open stdio file. `indent` is a number of blanks before each line.
//
// Each gives 1, or 0 for a null argument or a write that failed; the `_fp` forms also 0 when the file
// cannot be wrapped. They push no entries of their own; the name and string printers under them leave theirs
// when a write fails.
#pragma once

#include <cstdio>

#include "messages/pkcs7/content.h"
#include "tsp/records.h"
#include "tsp/token.h"

namespace tarnwell {

int TIME_STAMP_REQ_print(BIO* stream, const TIME_STAMP_REQ* request);
int TST_INFO_print(BIO* stream, const TST_INFO* info, int indent);
int PKCS7_SIGNER_INFO_print(BIO* stream, const PKCS7_SIGNER_INFO* signer, int indent);
int TIME_STAMP_TOKEN_print(BIO* stream, TIME_STAMP_TOKEN* token, int indent);
int TIME_STAMP_RESP_print(BIO* stream, TIME_STAMP_RESP* response);

int TIME_STAMP_REQ_print_fp(FILE* file, const TIME_STAMP_REQ* request);
int TST_INFO_print_fp(FILE* file, const TST_INFO* info, int indent);
int PKCS7_SIGNER_INFO_print_fp(FILE* file, const PKCS7_SIGNER_INFO* signer, int indent);
int TIME_STAMP_TOKEN_print_fp(FILE* file, TIME_STAMP_TOKEN* token, int indent);
int TIME_STAMP_RESP_print_fp(FILE* file, TIME_STAMP_RESP* response);

/// "Message imprint:", then the hash algorithm's OID and the hash, 16 octets a line.
int MESSAGE_IMPRINT_print(BIO* stream, const MESSAGE_IMPRINT* imprint, int indent);
/// The label, then the INTEGER's content octets in hexadecimal between colons, as DER writes them.
int ASN1_INTEGER_print_bio(BIO* stream, const char* label, const ASN1_INTEGER* integer, int indent);
/// The label, then the OID in dotted numbers.
int ASN1_OBJECT_print(BIO* stream, const char* label, const ASN1_OBJECT* object, int indent);

}  // namespace tarnwell
