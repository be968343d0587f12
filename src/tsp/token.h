// The time-stamp token (RFC 3161, 2.4.2): a CMS signedData whose encapsulated content is the DER of a
// TSTInfo. The token holds the decoded content, the certificates that an authority ships in it, the signed
// message, and what its verifications found.
//
// An authority makes a token, fills its content through the setters here (the first makes the content),
// adds certificates and signs it (tsp/signing.h); a client decodes one, reads its fields and verifies it
// (tsp/verify.h).
//
// Each operation gives 1 or 0 and reports under (Lib::tsp, its TspFunction), a null token or argument with
// reason 100; a setter whose content operation (tsp/content.h) fails adds reason 80, as do the getters but
// those of the imprint, accuracy and authority name.
#pragma once

#include "messages/cms/cms.h"
#include "pki/objects/verify_error.h"
#include "pki/x509/certificate.h"
#include "tsp/records.h"

namespace tarnwell {

enum class TokenFlag : uint32_t {
  none = 0,
  include_tsa = 0x1,  ///< Signing names the signer certificate's subject as the authority.
};
TARNWELL_FLAGS(TokenFlag);

struct TIME_STAMP_TOKEN {
  Shared<TST_INFO> content;         ///< Null until a setter makes it or the token is decoded.
  Owned<Stack<X509>> certificates;  ///< To be shipped in the signed message; one reference each.
  Owned<CMS> message;               ///< The signedData, once signed or decoded.
  TokenFlag flags = TokenFlag::none;
  Owned<Stack<X509_VERIFY_ERROR>> errors;  ///< Of every verification, in order; never cleared.
  int valid = 0;                           ///< 1 after a verification that succeeded.
  ReferenceCount references;
};

/// Empty, one reference; null after (tsp, 155, 33).
TIME_STAMP_TOKEN* TIME_STAMP_TOKEN_new();
// TIME_STAMP_TOKEN_free, which drops one reference, is declared in tsp/records.h.

/// The token takes a reference to `info` and drops the content it had.
int TIME_STAMP_TOKEN_set_tst_info(TIME_STAMP_TOKEN* token, TST_INFO* info);
/// The certificate's X.509, one more reference, goes into the message at signing.
int TIME_STAMP_TOKEN_add_cert(TIME_STAMP_TOKEN* token, const CERT* cert);
/// Sets or clears `TokenFlag::include_tsa`.
int TIME_STAMP_TOKEN_include_tsa(TIME_STAMP_TOKEN* token, int flag);

int TIME_STAMP_TOKEN_set_policy(TIME_STAMP_TOKEN* token, const char* policy, int length);
/// The DER of a MessageImprint.
int TIME_STAMP_TOKEN_set_message_imprint(TIME_STAMP_TOKEN* token, const void* der, int length);
int TIME_STAMP_TOKEN_set_serial_number(TIME_STAMP_TOKEN* token, const void* bytes, int length);
int TIME_STAMP_TOKEN_set_gen_time(TIME_STAMP_TOKEN* token, const char* time);
int TIME_STAMP_TOKEN_set_accuracy(TIME_STAMP_TOKEN* token, int seconds, int millis, int micros);
int TIME_STAMP_TOKEN_set_ordering(TIME_STAMP_TOKEN* token, int flag);
/// Content octets of the INTEGER, as in tsp/content.h.
int TIME_STAMP_TOKEN_set_nonce(TIME_STAMP_TOKEN* token, const void* octets, int length);
/// The request's nonce, when it has one, keeping its value; without one nothing changes.
int TIME_STAMP_TOKEN_copy_nonce(TIME_STAMP_TOKEN* token, const TIME_STAMP_REQ* request);
int TIME_STAMP_TOKEN_set_tsa(TIME_STAMP_TOKEN* token, const X509_NAME* name);

/// The signed message as `CMS_get` writes it: BER with indefinite lengths.
int TIME_STAMP_TOKEN_encode(TIME_STAMP_TOKEN* token, void* destination, int* length);
/// A new token of a signedData (DER, BER or PEM) whose content decodes as a TSTInfo, whether or not its
/// signature verifies; the caller's error queue is kept.
TIME_STAMP_TOKEN* TIME_STAMP_TOKEN_decode(const void* data, int length);

int TIME_STAMP_TOKEN_get_version(const TIME_STAMP_TOKEN* token, int* version);
int TIME_STAMP_TOKEN_get_policy(const TIME_STAMP_TOKEN* token, void* destination, int* length);
int TIME_STAMP_TOKEN_get_message_imprint(const TIME_STAMP_TOKEN* token, void* destination, int* length);
/// Form 0 (big-endian bytes); the `_ex` forms take one of `ASN1_INTEGER_print_ex`.
int TIME_STAMP_TOKEN_get_serial_number(const TIME_STAMP_TOKEN* token, void* destination, int* length);
int TIME_STAMP_TOKEN_get_serial_number_ex(const TIME_STAMP_TOKEN* token, void* destination, int* length,
                                          int form);
/// Form 0 (text); the `_ex` forms take one of `ASN1_TIME_print_ex`.
int TIME_STAMP_TOKEN_get_gen_time(const TIME_STAMP_TOKEN* token, void* destination, int* length);
int TIME_STAMP_TOKEN_get_gen_time_ex(const TIME_STAMP_TOKEN* token, void* destination, int* length, int form);
int TIME_STAMP_TOKEN_get_accuracy(const TIME_STAMP_TOKEN* token, int* seconds, int* millis, int* micros);
int TIME_STAMP_TOKEN_get_ordering(const TIME_STAMP_TOKEN* token, int* flag);
int TIME_STAMP_TOKEN_get_nonce(const TIME_STAMP_TOKEN* token, void* destination, int* length);
/// Form 0 (text); the `_ex` forms take one of `X509_NAME_print_ex`.
int TIME_STAMP_TOKEN_get_tsa(const TIME_STAMP_TOKEN* token, void* destination, int* length);
int TIME_STAMP_TOKEN_get_tsa_ex(const TIME_STAMP_TOKEN* token, void* destination, int* length, int form);
/// The content, which stays the token's; null without an entry when there is none.
TST_INFO* TIME_STAMP_TOKEN_get_tst_info(const TIME_STAMP_TOKEN* token);

}  // namespace tarnwell
