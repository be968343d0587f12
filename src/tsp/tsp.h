// The TSP interface: the client and authority of the time-stamp protocol (RFC 3161) over the library's own
// objects, for C++ code linked with the library. This header is all a program needs.
//
//     using namespace tarnwell;
//     TSP_Init();
//     MESSAGE_IMPRINT* imprint = TSP_MessageImprintNew();
//     TSP_MessageImprintInit(imprint, "1.2.643.7.1.1.2.2");  // GOST R 34.11-2012, 256 bits
//     TSP_MessageImprintUpdate(imprint, data, length);
//     TSP_MessageImprintFinal(imprint);
//     uint8_t der[128];
//     int der_length = sizeof der;
//     TSP_MessageImprintEncode(imprint, der, &der_length);
//     TIME_STAMP_REQ* request = TSP_TimeStampReqNew();
//     TSP_TimeStampReqSetMessageImprint(request, der, der_length);
//     TSP_TimeStampReqUseNonce(request, 64);
//     TSP_TimeStampReqSetCertReq(request, 1);
//     // ... TSP_TimeStampReqEncode, send the request, TSP_TimeStampRespDecode the answer, and
//     // TSP_TimeStampTokenDecode what TSP_TimeStampRespGetToken gives ...
//     VERIFY_CTX* context = TSP_VerifyCtxNew();
//     TSP_VerifyCtxAddTrustedCa(context, root);  // a certificate context, read
//     TOKEN_VERIFY_RESULTS* results = TSP_TimeStampTokenVerify(token, request, context);
//     if (TSP_TokenVerifyResultsValid(results) != 1) report(TSP_TokenVerifyResultsGetError(results));
//
// Conventions of every family:
// - Operations give 1 for success and 0 for failure; constructors and decoders the new object or null.
// - A failure pushes entries on the calling thread's error queue (library 80, `TSP_ERROR_LIBRARY`, and those
//   of the libraries beneath), which `TSP_GetErrorString` hands out as text. No exception leaves a call.
// - In the time-stamp families a null object or required argument, and a negative length, fail with
//   `TSP_REASON_MISSING_PARAMETER`, unless the call gives a negative length a meaning (up to the zero
//   byte). The PSE, key, certificate and CRL families report as the library's contexts do (library 66).
// - Getters copy out thus: `*length` holds the room at `destination` on the way in and the value's size on
//   the way out; a null destination only asks for the size; too small a room fails, copying nothing.
// - Free releases the caller's object; of a counted one it drops a reference, and the objects made from it
//   hold their own. A token keeps what it was given: the caller may free its contexts after adding or
//   signing.
// - One thread uses an object at a time; distinct objects may be used on distinct threads.
// - Text that the interface allocates is released with `TSP_Free`.
//
// Output forms. The plain getters of names, numbers, dates and algorithms use the process-wide defaults
// (`TSP_SetDefault...`, all 0 at load); the `Ex` getters take a form of their own. A form out of range is
// stored as it is and reaches the getter as -1, so the getter fails.
//
// Nonces. `TSP_TimeStampReqUseNonce` draws from the library's random generator when one that is not merely
// pseudo-random runs (read a PSE first: `TSP_RandInit`). With no generator running it falls back to a
// congruential sequence seeded once with the time, which is PREDICTABLE and guards only against replays
// within one process.
//
// Tokens are written in BER with indefinite lengths, also inside a response, as CMS signing gives them.
#pragma once

#include <cstdint>

namespace tarnwell {

// The objects. The last four are the library's own certificate, CRL, key and PSE contexts.
struct MESSAGE_IMPRINT;  ///< Counted.
struct TIME_STAMP_REQ;
struct TIME_STAMP_RESP;
struct TIME_STAMP_TOKEN;  ///< Counted.
struct VERIFY_CTX;
struct TOKEN_VERIFY_RESULTS;
struct CERT_VERIFY_RESULTS;
struct CERT_CTX;
struct CRL_CTX;
struct PKEY_CTX;  ///< Counted.
struct PSE_CTX;

// ---- Identifiers ----

/// The error library of the entries and the reasons of its own that they give.
inline constexpr int TSP_ERROR_LIBRARY = 80;
enum TspPublicReason : int {
  TSP_REASON_MISSING_PARAMETER = 100,
  TSP_REASON_UNKNOWN_DIGEST_ALGORITHM = 101,
  TSP_REASON_ILLEGAL_STATE = 102,  ///< A required earlier step is missing.
  TSP_REASON_INVALID_DIGEST_LENGTH = 103,
  TSP_REASON_MISSING_TOKEN = 104,
  TSP_REASON_UNEXPECTED_TOKEN = 105,
  TSP_REASON_UNSUPPORTED_NAME_TYPE = 106,
  TSP_REASON_MISSING_EXTENDED_KEY_USAGE = 107,
  TSP_REASON_NON_CRITICAL_EXTENSION = 108,
  TSP_REASON_NON_CRITICAL_EXTENDED_KEY_USAGE = 109,
  TSP_REASON_NOT_ONLY_ONE_KEY_PURPOSE = 110,
  TSP_REASON_TIME_STAMP_PURPOSE_NOT_FOUND = 111,
  TSP_REASON_INVALID_TOKEN_CONTENT_TYPE = 112,
  TSP_REASON_INVALID_TOKEN_CONTENT = 113,
  TSP_REASON_TOKEN_VERIFICATION_FAILED = 114,
  TSP_REASON_TOKEN_NOT_SIGNED = 115,
  TSP_REASON_TOO_MANY_SIGNATURES = 116,
  TSP_REASON_INVALID_SIGNATURE = 117,
  TSP_REASON_INVALID_CERTIFICATE = 118,
  TSP_REASON_MISSING_SIGNING_CERTIFICATE_ATTRIBUTE = 119,
  TSP_REASON_INVALID_TOKEN_VERSION = 120,
  TSP_REASON_INVALID_TSA_NAME = 121,
  TSP_REASON_MISSING_POLICY = 122,
  TSP_REASON_INVALID_POLICY = 123,
  TSP_REASON_INVALID_MESSAGE_IMPRINT = 124,
  TSP_REASON_MISSING_NONCE = 125,
  TSP_REASON_INVALID_NONCE = 126,
  TSP_REASON_INVALID_PARAMETER = 127,
};

/// The thread's last error where a call sets one (`TSP_GetLastError`).
enum TspLastError : int {
  TSP_ERROR_NONE = 0,
  TSP_ERROR_BAD_ARGUMENT = 1,   ///< A null context, one that holds nothing yet, or a negative length.
  TSP_ERROR_UNSUPPORTED = 9,    ///< A request whose imprint is of no registered digest.
  TSP_ERROR_KEY_MISMATCH = 19,  ///< `TSP_CertPrivateKeyPair`: the key is not the certificate's.
  TSP_ERROR_DECODING = 20,      ///< A request that does not decode.
};

/// Character sets of name strings (`TSP_SetInputEncoding`, `TSP_SetOutputEncoding`); any other code selects
/// UTF-8.
enum TspCharacterSet : int {
  TSP_CHARSET_CP1251 = 1,
  TSP_CHARSET_KOI8R = 2,
  TSP_CHARSET_CP866 = 3,
  TSP_CHARSET_UCS2BE = 4,
  TSP_CHARSET_UTF8 = 5,
};

/// Forms of X.509 names (issuer, subject, TSA).
enum TspNameForm : int {
  TSP_NAME_TEXT = 0,     ///< One attribute a line, as `openssl x509 -text` prints it.
  TSP_NAME_ONELINE = 1,  ///< "/C=RU/O=...".
  TSP_NAME_DER = 2,
};

/// Forms of big numbers (serial numbers).
enum TspBigNumForm : int {
  TSP_BIGNUM_BYTES = 0,  ///< The magnitude in its fewest big-endian bytes.
  TSP_BIGNUM_HEX = 1,    ///< Upper-case hexadecimal pairs, "01A2".
  TSP_BIGNUM_DER = 2,
  TSP_BIGNUM_HEX_COLONS = 3,  ///< Lower-case pairs between colons, "01:a2".
};

/// Forms of dates.
enum TspDateForm : int {
  TSP_DATE_TEXT = 0,  ///< "Aug 16 14:18:20 2005 GMT"; fractions of a second are kept.
  TSP_DATE_TM = 1,    ///< A whole `struct tm`, `sizeof(tm)` bytes.
  TSP_DATE_DER = 2,
};

/// Forms of algorithms.
enum TspAlgorithmForm : int {
  TSP_ALGORITHM_OID = 0,   ///< Dotted numbers.
  TSP_ALGORITHM_NAME = 1,  ///< The long name, or "Unknown".
  TSP_ALGORITHM_DER = 2,   ///< The whole AlgorithmIdentifier.
};

/// Types of `TSP_CertGetEncodedEx`; any other type gives DER.
enum TspCertEncoding : int { TSP_CERT_DER = 0, TSP_CERT_PEM = 1, TSP_CERT_TEXT = 2 };

/// PKIStatus (RFC 3161, 2.4.2), `TSP_TimeStampRespSetStatus` and `TSP_TimeStampRespGetStatus`.
enum TspStatus : int {
  TSP_STATUS_GRANTED = 0,
  TSP_STATUS_GRANTED_WITH_MODS = 1,
  TSP_STATUS_REJECTION = 2,
  TSP_STATUS_WAITING = 3,
  TSP_STATUS_REVOCATION_WARNING = 4,
  TSP_STATUS_REVOCATION_NOTIFICATION = 5,
};

/// PKIFailureInfo (RFC 3161, 2.4.2): bit i of the integer is named bit i.
enum TspFailureBit : int {
  TSP_FAIL_BAD_ALG = 1 << 0,
  TSP_FAIL_BAD_REQUEST = 1 << 2,
  TSP_FAIL_BAD_DATA_FORMAT = 1 << 5,
  TSP_FAIL_TIME_NOT_AVAILABLE = 1 << 14,
  TSP_FAIL_UNACCEPTED_POLICY = 1 << 15,
  TSP_FAIL_UNACCEPTED_EXTENSION = 1 << 16,
  TSP_FAIL_ADD_INFO_NOT_AVAILABLE = 1 << 17,
  TSP_FAIL_SYSTEM_FAILURE = 1 << 25,
};

/// Flags of `TSP_VerifyCtxSetFlags`, which tolerate a path's CRL problems; other bits are dropped.
enum TspVerifyFlag : int {
  TSP_VERIFY_IGNORE_MISSING_CRL = 1,  ///< A certificate whose CRL is not in the context.
  TSP_VERIFY_IGNORE_EXPIRED_CRL = 2,  ///< A CRL past its nextUpdate.
};

/// What `TSP_TokenVerifyResultsGetError` gives: the first problem that the verification found, among the
/// signer's path (RFC 5280, 6.1), its signature (RFC 5652, 5.6) and the token (RFC 3161, 2.4.2); -1 for
/// results without a verified token, or a problem that has no code here.
enum TspVerifyError : int {
  TSP_VERIFY_OK = 0,
  TSP_VERIFY_SIGNATURE_FAILURE = 1,
  TSP_VERIFY_MISSING_SIGNING_CERTIFICATE = 2,
  TSP_VERIFY_INVALID_SIGNING_CERTIFICATE = 3,
  TSP_VERIFY_CERTIFICATE_SIGNATURE_FAILURE = 4,  ///< Of the signer's or a certificate of its path.
  TSP_VERIFY_NO_SIGNATURE = 5,
  TSP_VERIFY_INVALID_CONTENT_TYPE = 6,               ///< Not a signedData.
  TSP_VERIFY_INVALID_ENCAPSULATED_CONTENT_TYPE = 7,  ///< Not id-ct-TSTInfo.
  TSP_VERIFY_TOO_MANY_SIGNATURES = 8,
  TSP_VERIFY_INVALID_SIGNATURE = 9,  ///< Also content altered after signing.
  TSP_VERIFY_INVALID_SIGNER_CERTIFICATE = 10,
  TSP_VERIFY_INVALID_TOKEN_VERSION = 11,
  TSP_VERIFY_MISMATCHED_TSA_NAME = 12,  ///< Also a policy other than the request's.
  TSP_VERIFY_MISMATCHED_MESSAGE_IMPRINT = 13,
  TSP_VERIFY_MISMATCHED_NONCE = 14,
  TSP_VERIFY_MISSING_NONCE = 15,
  TSP_VERIFY_MISSING_EXTENDED_KEY_USAGE = 16,
  TSP_VERIFY_EXTENDED_KEY_USAGE_NOT_CRITICAL = 17,
  TSP_VERIFY_TOO_MANY_PURPOSES = 18,  ///< extendedKeyUsage must hold id-kp-timeStamping alone.
  TSP_VERIFY_TIME_STAMPING_PURPOSE_NOT_FOUND = 19,
  TSP_VERIFY_UNABLE_TO_GET_ISSUER_CERTIFICATE = 20,
  TSP_VERIFY_UNABLE_TO_GET_CRL = 21,
  TSP_VERIFY_BAD_CERTIFICATE = 22,  ///< An unreadable signature, issuer key or validity of a certificate.
  TSP_VERIFY_BAD_CRL = 23,          ///< An unreadable signature or update time of a CRL.
  TSP_VERIFY_CRL_SIGNATURE_FAILURE = 24,
  TSP_VERIFY_CERTIFICATE_NOT_YET_VALID = 25,
  TSP_VERIFY_CERTIFICATE_EXPIRED = 26,
  TSP_VERIFY_CERTIFICATE_REVOKED = 27,
  TSP_VERIFY_CRL_NOT_YET_VALID = 28,
  TSP_VERIFY_CRL_EXPIRED = 29,
  TSP_VERIFY_SELF_SIGNED_CERTIFICATE = 30,                 ///< A self-signed certificate that is not trusted.
  TSP_VERIFY_UNABLE_TO_GET_LOCAL_ISSUER_CERTIFICATE = 31,  ///< No trusted root in the context.
  TSP_VERIFY_UNABLE_TO_VERIFY_LEAF_SIGNATURE = 32,
  TSP_VERIFY_UNTRUSTED_CERTIFICATE = 33,
  TSP_VERIFY_OUT_OF_MEMORY = 34,
  TSP_VERIFY_INTERNAL_ERROR = 35,  ///< Also a path too long.
};

// ---- Callbacks ----

/// Fills `buffer` (room for `size` bytes) with a password and gives its length; 0 means none. `read_write`
/// is 1 when the secret is being set.
using TSP_PASSWORD_CALLBACK = int (*)(char* buffer, int size, int read_write, void* user_data);

/// Asked for key presses while the generator gathers entropy: shows `character` as the key to press, the
/// `number`th of `total`, and gives the key pressed, or a negative number to cancel.
using TSP_KEY_PRESS_CALLBACK = int (*)(int character, int number, int total, void* user_data);

// ---- Message imprints (RFC 3161, 2.4.1) ----
//
// New, then Init with a digest's OID, any number of Update and Final; or Set with a ready hash. The OIDs
// known are those of GOST R 34.11-94 (1.2.643.2.2.9, CryptoPro parameters), GOST R 34.11-2012
// (1.2.643.7.1.1.2.2 and .3), SHA-1, SHA-224 to SHA-512 and MD5. The hash of 1.2.643.2.2.9 is kept reversed,
// as CryptoPro writes it.

MESSAGE_IMPRINT* TSP_MessageImprintNew();
void TSP_MessageImprintFree(MESSAGE_IMPRINT* imprint);
int TSP_MessageImprintInit(MESSAGE_IMPRINT* imprint, const char* algorithm);
/// A ready hash of the algorithm's length; a null `algorithm` keeps the one chosen.
int TSP_MessageImprintSet(MESSAGE_IMPRINT* imprint, const char* algorithm, const void* hash, int length);
int TSP_MessageImprintUpdate(MESSAGE_IMPRINT* imprint, const void* data, int length);
/// Sets the hash of what Update took since Init, and starts a new message.
int TSP_MessageImprintFinal(MESSAGE_IMPRINT* imprint);
int TSP_MessageImprintEncode(const MESSAGE_IMPRINT* imprint, void* destination, int* length);
/// A decoded imprint has no running digest: Update and Final fail until an Init.
MESSAGE_IMPRINT* TSP_MessageImprintDecode(const void* der, int length);
/// The OID in dotted numbers with its terminating zero, which the length counts.
int TSP_MessageImprintGetHashAlgorithm(const MESSAGE_IMPRINT* imprint, void* destination, int* length);
int TSP_MessageImprintGetHashedMessage(const MESSAGE_IMPRINT* imprint, void* destination, int* length);
/// 0 when both have the same OID (parameters aside) and hash, else -1.
int TSP_MessageImprintCompare(const MESSAGE_IMPRINT* first, const MESSAGE_IMPRINT* second);

// ---- Requests (RFC 3161, 2.4.1) ----
//
// Nonces travel as the content octets of their INTEGER, big-endian: the setter takes an unsigned number,
// the getter gives its DER content octets (a leading 00 before a first octet of 0x80 or more).

TIME_STAMP_REQ* TSP_TimeStampReqNew();
void TSP_TimeStampReqFree(TIME_STAMP_REQ* request);
/// A registered name or dotted numbers; a negative length reads up to the zero byte.
int TSP_TimeStampReqSetPolicy(TIME_STAMP_REQ* request, const char* policy, int length);
/// The DER of a MessageImprint (`TSP_MessageImprintEncode`).
int TSP_TimeStampReqSetMessageImprint(TIME_STAMP_REQ* request, const void* der, int length);
int TSP_TimeStampReqSetNonce(TIME_STAMP_REQ* request, const void* bytes, int length);
/// A random nonce of `bits`, held to 64..256; see "Nonces" above.
int TSP_TimeStampReqUseNonce(TIME_STAMP_REQ* request, int bits);
int TSP_TimeStampReqSetCertReq(TIME_STAMP_REQ* request, int flag);
int TSP_TimeStampReqEncode(const TIME_STAMP_REQ* request, void* destination, int* length);
/// Last error `TSP_ERROR_DECODING` or `TSP_ERROR_UNSUPPORTED` on failure.
TIME_STAMP_REQ* TSP_TimeStampReqDecode(const void* der, int length);
int TSP_TimeStampReqGetVersion(const TIME_STAMP_REQ* request, int* version);
int TSP_TimeStampReqGetMessageImprint(const TIME_STAMP_REQ* request, void* destination, int* length);
/// Dotted numbers without a terminating zero; length 0 without a policy.
int TSP_TimeStampReqGetPolicy(const TIME_STAMP_REQ* request, void* destination, int* length);
int TSP_TimeStampReqGetNonce(const TIME_STAMP_REQ* request, void* destination, int* length);
int TSP_TimeStampReqGetCertReq(const TIME_STAMP_REQ* request, int* flag);

// ---- Tokens (RFC 3161, 2.4.2) ----
//
// An authority makes a token, fills its TSTInfo, adds the certificates to ship and signs it; a client
// decodes one and reads it. The getters of the Ex forms take one of the output forms.

TIME_STAMP_TOKEN* TSP_TimeStampTokenNew();
void TSP_TimeStampTokenFree(TIME_STAMP_TOKEN* token);
/// The certificate that the context holds goes into the message at signing.
int TSP_TimeStampTokenAddCert(TIME_STAMP_TOKEN* token, CERT_CTX* cert);
/// 1: signing names the signer certificate's subject as the authority.
int TSP_TimeStampTokenIncludeTsa(TIME_STAMP_TOKEN* token, int flag);
/// As `TSP_TimeStampReqSetPolicy`.
int TSP_TimeStampTokenSetPolicy(TIME_STAMP_TOKEN* token, const char* policy, int length);
int TSP_TimeStampTokenSetMessageImprint(TIME_STAMP_TOKEN* token, const void* der, int length);
/// An unsigned big-endian number.
int TSP_TimeStampTokenSetSerialNumber(TIME_STAMP_TOKEN* token, const void* bytes, int length);
/// A GeneralizedTime text, "20261229182700Z" or with a fraction; null for the current second.
int TSP_TimeStampTokenSetGenTime(TIME_STAMP_TOKEN* token, const char* time);
/// The values above 0 are kept; milliseconds and microseconds below 1000.
int TSP_TimeStampTokenSetAccuracy(TIME_STAMP_TOKEN* token, int seconds, int millis, int micros);
int TSP_TimeStampTokenSetOrdering(TIME_STAMP_TOKEN* token, int flag);
/// The content octets of the nonce INTEGER, two's complement, at least one.
int TSP_TimeStampTokenSetNonce(TIME_STAMP_TOKEN* token, const void* octets, int length);
/// Signs with the certificate and key that the contexts hold, into a signedData with the ESS
/// signingCertificateV2 attribute (RFC 5035). The message ships only the certificates added.
int TSP_TimeStampTokenSign(TIME_STAMP_TOKEN* token, CERT_CTX* cert, PKEY_CTX* key);
/// The signed message, in BER with indefinite lengths.
int TSP_TimeStampTokenEncode(TIME_STAMP_TOKEN* token, void* destination, int* length);
/// A signedData in DER, BER or PEM whose content is a TSTInfo, whether or not its signature verifies.
TIME_STAMP_TOKEN* TSP_TimeStampTokenDecode(const void* data, int length);
int TSP_TimeStampTokenGetVersion(const TIME_STAMP_TOKEN* token, int* version);
int TSP_TimeStampTokenGetPolicy(const TIME_STAMP_TOKEN* token, void* destination, int* length);
int TSP_TimeStampTokenGetMessageImprint(const TIME_STAMP_TOKEN* token, void* destination, int* length);
/// `TspBigNumForm`.
int TSP_TimeStampTokenGetSerialNumber(const TIME_STAMP_TOKEN* token, void* destination, int* length);
int TSP_TimeStampTokenGetSerialNumberEx(const TIME_STAMP_TOKEN* token, void* destination, int* length,
                                        int form);
/// `TspDateForm`.
int TSP_TimeStampTokenGetGenTime(const TIME_STAMP_TOKEN* token, void* destination, int* length);
int TSP_TimeStampTokenGetGenTimeEx(const TIME_STAMP_TOKEN* token, void* destination, int* length, int form);
/// Zeros for absent fields. A token without accuracy gives zeros and 1, and leaves an entry.
int TSP_TimeStampTokenGetAccuracy(const TIME_STAMP_TOKEN* token, int* seconds, int* millis, int* micros);
int TSP_TimeStampTokenGetOrdering(const TIME_STAMP_TOKEN* token, int* flag);
/// The content octets of the nonce INTEGER; length 0 without one.
int TSP_TimeStampTokenGetNonce(const TIME_STAMP_TOKEN* token, void* destination, int* length);
/// `TspNameForm`; length 0 without an authority name.
int TSP_TimeStampTokenGetTsa(const TIME_STAMP_TOKEN* token, void* destination, int* length);
int TSP_TimeStampTokenGetTsaEx(const TIME_STAMP_TOKEN* token, void* destination, int* length, int form);

// ---- Responses (RFC 3161, 2.4.2) ----

TIME_STAMP_RESP* TSP_TimeStampRespNew();
void TSP_TimeStampRespFree(TIME_STAMP_RESP* response);
/// A `TspStatus`; any value is stored.
int TSP_TimeStampRespSetStatus(TIME_STAMP_RESP* response, int status);
/// A UTF8String of the bytes as they are; a negative length reads up to the zero byte.
int TSP_TimeStampRespAddStatusString(TIME_STAMP_RESP* response, const char* text, int length);
/// `TspFailureBit`s; 0 leaves an empty failure information.
int TSP_TimeStampRespSetFailInfo(TIME_STAMP_RESP* response, int bits);
/// The encoding of a signed token (`TSP_TimeStampTokenEncode`).
int TSP_TimeStampRespSetToken(TIME_STAMP_RESP* response, const void* token, int length);
int TSP_TimeStampRespEncode(const TIME_STAMP_RESP* response, void* destination, int* length);
/// Statuses 0 and 1 need a token, which is decoded.
TIME_STAMP_RESP* TSP_TimeStampRespDecode(const void* der, int length);
int TSP_TimeStampRespGetStatus(const TIME_STAMP_RESP* response, int* status);
/// String `index` in the output character set, without a zero; length 0 when there is none.
int TSP_TimeStampRespGetStatusString(const TIME_STAMP_RESP* response, void* destination, int* length,
                                     int index);
/// All strings, joined by line feeds and ended by a zero, which the length counts.
int TSP_TimeStampRespGetStatusStrings(const TIME_STAMP_RESP* response, void* destination, int* length);
int TSP_TimeStampRespGetFailInfo(const TIME_STAMP_RESP* response, int* bits);
/// The token's encoding, for `TSP_TimeStampTokenDecode`; length 0 without one.
int TSP_TimeStampRespGetToken(const TIME_STAMP_RESP* response, void* destination, int* length);

// ---- Verification ----
//
// A context holds the trusted authorities, the intermediate and other certificates and the CRLs of the
// signer's path, which is checked at the current time and needs a CRL for every certificate unless
// `TSP_VERIFY_IGNORE_MISSING_CRL` is set. A token verifies against a context and, when it is at hand, the
// request that it answers; the results tell the outcome of that one verification.

VERIFY_CTX* TSP_VerifyCtxNew();
void TSP_VerifyCtxFree(VERIFY_CTX* context);
/// Each adds the certificate that the context holds.
int TSP_VerifyCtxAddTrustedCa(VERIFY_CTX* context, CERT_CTX* cert);
int TSP_VerifyCtxAddIntermediateCa(VERIFY_CTX* context, CERT_CTX* cert);
int TSP_VerifyCtxAddCert(VERIFY_CTX* context, CERT_CTX* cert);
int TSP_VerifyCtxAddCrl(VERIFY_CTX* context, CRL_CTX* crl);
/// `TspVerifyFlag`s; they replace those set before.
int TSP_VerifyCtxSetFlags(VERIFY_CTX* context, int flags);
/// The path verification's ignore mask that the flags became: 8 for `TSP_VERIFY_IGNORE_MISSING_CRL`, 0x1000
/// for `TSP_VERIFY_IGNORE_EXPIRED_CRL`; 0 for null.
int32_t TSP_VerifyCtxGetFlags(const VERIFY_CTX* context);
/// Results whether or not the token verified; null only when the token, its signed message or the context
/// is missing. The results hold a reference to the token.
TOKEN_VERIFY_RESULTS* TSP_TimeStampTokenVerify(TIME_STAMP_TOKEN* token, const TIME_STAMP_REQ* request,
                                               VERIFY_CTX* context);
void TSP_TokenVerifyResultsFree(TOKEN_VERIFY_RESULTS* results);
/// 1 for a token that verified; 0 for null.
int TSP_TokenVerifyResultsValid(const TOKEN_VERIFY_RESULTS* results);
/// A `TspVerifyError`.
int TSP_TokenVerifyResultsGetError(const TOKEN_VERIFY_RESULTS* results);
/// A new certificate context of the signer's certificate, or null.
CERT_CTX* TSP_TokenVerifyResultsGetSigningCert(const TOKEN_VERIFY_RESULTS* results);
/// The text of a verification code that the library records on a token (not a `TspVerifyError`); "error
/// number N" for another, in an area of the calling thread that its next such call overwrites.
const char* TSP_verify_error_string(long code);
/// A record {error -1, valid 0} for the program's own certificate checks; the library fills none.
CERT_VERIFY_RESULTS* TSP_CERT_VERIFY_RESULTS_new();
void CERT_VERIFY_RESULTS_free(CERT_VERIFY_RESULTS* results);

// ---- PSE and random numbers ----
//
// Reading a PSE opens the key storage and, unless a generator runs, starts the random generator.

PSE_CTX* TSP_PseNew();
void TSP_PseFree(PSE_CTX* pse);
/// A directory, or a token path beginning "pkcs11".
int TSP_PseSetPath(PSE_CTX* pse, const char* path);
/// Asked for key presses when the generator must gather entropy.
int TSP_PseSetRandCallback(PSE_CTX* pse, TSP_KEY_PRESS_CALLBACK callback, void* user_data);
/// Asked for the password of the PSE when none is set.
int TSP_PseSetPasswdCallback(PSE_CTX* pse, TSP_PASSWORD_CALLBACK callback, void* user_data);
int TSP_PseSetPasswd(PSE_CTX* pse, const void* password, int length);
int TSP_PseRead(PSE_CTX* pse);
int TSP_PseWrite(PSE_CTX* pse);
/// A new PSE in memory; `TSP_PseWrite` stores it.
int TSP_PseGenerate(PSE_CTX* pse);

/// The type of the running generator (4 the card, 5 congruential, 6 gamma), else 0.
int TSP_RandInited();
int TSP_RandType();
/// 1 when a generator runs; else the result of reading the PSE, which starts one; 0 with a null PSE.
int TSP_RandInit(PSE_CTX* pse);

// ---- Private keys ----

PKEY_CTX* TSP_PrivateKeyNew();
void TSP_PrivateKeyFree(PKEY_CTX* key);
/// Gives the key the PSE that the PSE context has opened; a null PSE context detaches it.
int TSP_PrivateKeySetPse(PKEY_CTX* key, PSE_CTX* pse);
/// A copy of an encoded key; a negative length reads up to the zero byte. Clears the path.
int TSP_PrivateKeySetBuffer(PKEY_CTX* key, const void* bytes, int length);
/// The key's file, or its path on the PSE's token. Clears the buffer.
int TSP_PrivateKeySetPath(PKEY_CTX* key, const char* path);
int TSP_PrivateKeySetPasswd(PKEY_CTX* key, const void* password, int length);
/// Asked for the key's password when none is set.
int TSP_PrivateKeySetPasswdCallback(PKEY_CTX* key, TSP_PASSWORD_CALLBACK callback, void* user_data);
int TSP_PrivateKeyRead(PKEY_CTX* key);

// ---- Certificates ----
//
// Set a buffer (DER, PEM or base64) or a path, then Read. The getters fail for a context that holds no
// certificate.

CERT_CTX* TSP_CertNew();
void TSP_CertFree(CERT_CTX* cert);
/// A negative length reads up to the zero byte.
int TSP_CertSetBuffer(CERT_CTX* cert, const void* bytes, int length);
int TSP_CertSetPath(CERT_CTX* cert, const char* path);
int TSP_CertRead(CERT_CTX* cert);
/// As encoded: 0 for version 1, 2 for version 3. 0 for a null `version` or a context without certificate.
int TSP_CertGetVersion(CERT_CTX* cert, int* version);
/// The size of the public key in bits, or -1.
int TSP_CertGetKeyStrength(CERT_CTX* cert);
/// `TspNameForm`.
int TSP_CertGetIssuer(CERT_CTX* cert, void* destination, int* length);
int TSP_CertGetSubject(CERT_CTX* cert, void* destination, int* length);
int TSP_CertGetIssuerEx(CERT_CTX* cert, void* destination, int* length, int form);
int TSP_CertGetSubjectEx(CERT_CTX* cert, void* destination, int* length, int form);
/// `TspBigNumForm`.
int TSP_CertGetSerialNumber(CERT_CTX* cert, void* destination, int* length);
int TSP_CertGetSerialNumberEx(CERT_CTX* cert, void* destination, int* length, int form);
/// `TspDateForm`.
int TSP_CertGetNotBefore(CERT_CTX* cert, void* destination, int* length);
int TSP_CertGetNotAfter(CERT_CTX* cert, void* destination, int* length);
int TSP_CertGetNotBeforeEx(CERT_CTX* cert, void* destination, int* length, int form);
int TSP_CertGetNotAfterEx(CERT_CTX* cert, void* destination, int* length, int form);
/// `TspAlgorithmForm`: of the subject's key, and of the certificate's signature.
int TSP_CertGetPublicKeyAlgorithm(CERT_CTX* cert, void* destination, int* length);
int TSP_CertGetSignatureAlgorithm(CERT_CTX* cert, void* destination, int* length);
int TSP_CertGetPublicKeyAlgorithmEx(CERT_CTX* cert, void* destination, int* length, int form);
int TSP_CertGetSignatureAlgorithmEx(CERT_CTX* cert, void* destination, int* length, int form);
/// The DER.
int TSP_CertGetEncoded(CERT_CTX* cert, void* destination, int* length);
/// A `TspCertEncoding`.
int TSP_CertGetEncodedEx(CERT_CTX* cert, void* destination, int* length, int type);
/// 1 when the key is the private half of the certificate's public key. Last error `TSP_ERROR_BAD_ARGUMENT`
/// when either context is null or holds nothing, `TSP_ERROR_KEY_MISMATCH` when they do not match.
int TSP_CertPrivateKeyPair(CERT_CTX* cert, PKEY_CTX* key);

// ---- CRLs ----

CRL_CTX* TSP_CrlNew();
void TSP_CrlFree(CRL_CTX* crl);
int TSP_CrlSetBuffer(CRL_CTX* crl, const void* bytes, int length);
int TSP_CrlSetPath(CRL_CTX* crl, const char* path);
/// DER or PEM.
int TSP_CrlRead(CRL_CTX* crl);
/// As encoded: 0 for version 1, 1 for version 2. 0 for a null `version` or a context without CRL.
int TSP_CrlGetVersion(CRL_CTX* crl, int* version);
/// `TspNameForm`.
int TSP_CrlGetIssuer(CRL_CTX* crl, void* destination, int* length);
int TSP_CrlGetIssuerEx(CRL_CTX* crl, void* destination, int* length, int form);
/// `TspDateForm`; a CRL without nextUpdate fails the second.
int TSP_CrlGetThisUpdate(CRL_CTX* crl, void* destination, int* length);
int TSP_CrlGetNextUpdate(CRL_CTX* crl, void* destination, int* length);
int TSP_CrlGetThisUpdateEx(CRL_CTX* crl, void* destination, int* length, int form);
int TSP_CrlGetNextUpdateEx(CRL_CTX* crl, void* destination, int* length, int form);
/// `TspAlgorithmForm`.
int TSP_CrlGetSignatureAlgorithm(CRL_CTX* crl, void* destination, int* length);
int TSP_CrlGetSignatureAlgorithmEx(CRL_CTX* crl, void* destination, int* length, int form);

// ---- Default output forms ----
//
// Process-wide, 0 when the library is loaded, and read and written without a lock; stored as given, and
// checked only when a getter uses them.

void TSP_SetDefaultX509NameFormat(int form);
int TSP_GetDefaultX509NameFormat();
void TSP_SetDefaultBigNumFormat(int form);
int TSP_GetDefaultBigNumFormat();
void TSP_SetDefaultDateFormat(int form);
int TSP_GetDefaultDateFormat();
void TSP_SetDefaultAlgorithmFormat(int form);
int TSP_GetDefaultAlgorithmFormat();
/// The same, by the names that the getters use.
void TSP_set_default_x509_name_format(int form);
int TSP_get_default_x509_name_format();
void TSP_set_default_bignum_format(int form);
int TSP_get_default_bignum_format();
void TSP_set_default_date_format(int form);
int TSP_get_default_date_format();
void TSP_set_default_algorithm_format(int form);
int TSP_get_default_algorithm_format();
/// The check that every getter applies: the form when it is one of `TspNameForm`, `TspBigNumForm`,
/// `TspDateForm` or `TspAlgorithmForm`, else -1.
int TSP_fix_x509_name_format(int form);
int TSP_fix_bignum_format(int form);
int TSP_fix_date_format(int form);
int TSP_fix_algorithm_format(int form);

// ---- Errors ----

/// 1 when the thread's queue holds an entry; otherwise 0, and the thread's last errors are cleared too.
int TSP_HaveError();
/// Empties the thread's queue and clears its last errors.
void TSP_ClearError();
/// The thread's entries, oldest first, one line each: thread id, the entry's text ("error:" with its code
/// and the names of library, function and reason), source file, line and data, joined by colons, the whole
/// ended by a zero. `*length` receives the size needed. A null `text` only asks for it; when the room is
/// too small the call fails and the queue stays; otherwise the text is copied and the queue emptied. With
/// an empty queue: 1 and length 0. 0 for a null `length`.
int TSP_GetErrorString(char* text, int* length);
int TSP_GetLastError();
int TSP_SetLastError(int code);

// ---- Library services and start ----

/// Three lines: product and version, release date and time of the build, and the maker's notice.
const char* TSP_GetVersion();
/// Starts the library, all but seeding the generator from the hardware card, and loads the texts of the
/// library's errors. Gives the start's verdict (1 on a sound start).
int TSP_Init();
/// Undoes a start; gives the number of starts left, -1 without one.
int TSP_Close();
/// A hex dump headed "thread: label (length):", or null for null data and, with last error
/// `TSP_ERROR_BAD_ARGUMENT`, a negative length; release with `TSP_Free`.
char* TSP_Dump(const char* label, const void* data, int length);
/// A `TspCharacterSet`, for the names that the library reads and writes.
void TSP_SetInputEncoding(int character_set);
void TSP_SetOutputEncoding(int character_set);
/// Null is ignored.
void TSP_Free(void* memory);
/// Overwrites `length` bytes with zeros, then frees; null is ignored. A negative length frees nothing, with
/// last error `TSP_ERROR_BAD_ARGUMENT`, rather than free bytes it could not wipe.
void TSP_ClearFree(void* memory, int length);

}  // namespace tarnwell
