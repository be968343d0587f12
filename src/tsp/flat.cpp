// The TSP interface's time-stamp objects: each call forwards to the operation of the same family, with its
// arguments and result. Those that take a certificate, CRL or key context pass the object the context
// holds; the plain getters of forms pass the process-wide default, and every form goes through its check.
//
// A forwarder runs its operation under the operation's own function code, so that lack of memory becomes
// that operation's entry. The releases cannot throw and are called directly.
#include <type_traits>

#include "frame/error/codes/asn1.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "keystore/key/context.h"
#include "pki/objects/certificate_context.h"
#include "pki/objects/crl_context.h"
#include "tsp/content.h"
#include "tsp/imprint.h"
#include "tsp/request.h"
#include "tsp/response.h"
#include "tsp/signing.h"
#include "tsp/token.h"
#include "tsp/tsp.h"
#include "tsp/verify.h"

namespace tarnwell {
namespace {

using F = TspFunction;

/// The call's result, or 0 or null when it throws.
template <class Call>
auto forward(Failure fail, Call&& call) noexcept {
  // The fallback is a value-initialised result, which is 0 for an int and null for a pointer. An
  // operation whose failure is any other value must call `guarded` itself. `noexcept` fixes the
  // boundary: nothing thrown inside reaches the C caller.
  return guarded(fail, std::invoke_result_t<Call>{}, std::forward<Call>(call));
}

// The short form for operations that report under `Lib::tsp`. Those with codes of another library
// build their `Failure` themselves and use the overload above.
template <class Call>
auto forward(TspFunction function, Call&& call) noexcept {
  return forward(Failure{Lib::tsp, function}, std::forward<Call>(call));
}

}  // namespace

// ---- Message imprints

MESSAGE_IMPRINT* TSP_MessageImprintNew() {
  // Reported under `Lib::asn1` with that library's function code, so the `TspFunction` overload
  // does not fit here.
  return forward(Failure{Lib::asn1, Asn1Function::MESSAGE_IMPRINT_new}, [] { return MESSAGE_IMPRINT_new(); });
}

// Gives up the caller's reference only; a content that shares the imprint holds its own.
void TSP_MessageImprintFree(MESSAGE_IMPRINT* imprint) { MESSAGE_IMPRINT_free(imprint); }

int TSP_MessageImprintInit(MESSAGE_IMPRINT* imprint, const char* algorithm) {
  // Capturing by reference is enough, here and in the calls below: the lambda has run by the time
  // `forward` returns and is not kept.
  return forward(F::MESSAGE_IMPRINT_init, [&] { return MESSAGE_IMPRINT_init(imprint, algorithm); });
}

// Takes a finished hash, where `TSP_MessageImprintInit`, `TSP_MessageImprintUpdate` and
// `TSP_MessageImprintFinal` work from the data itself.
int TSP_MessageImprintSet(MESSAGE_IMPRINT* imprint, const char* algorithm, const void* hash, int length) {
  return forward(F::MESSAGE_IMPRINT_set,
                 [&] { return MESSAGE_IMPRINT_set(imprint, algorithm, hash, length); });
}

int TSP_MessageImprintUpdate(MESSAGE_IMPRINT* imprint, const void* data, int length) {
  return forward(F::MESSAGE_IMPRINT_update, [&] { return MESSAGE_IMPRINT_update(imprint, data, length); });
}

int TSP_MessageImprintFinal(MESSAGE_IMPRINT* imprint) {
  return forward(F::MESSAGE_IMPRINT_final, [&] { return MESSAGE_IMPRINT_final(imprint); });
}

int TSP_MessageImprintEncode(const MESSAGE_IMPRINT* imprint, void* destination, int* length) {
  return forward(F::MESSAGE_IMPRINT_encode,
                 [&] { return MESSAGE_IMPRINT_encode(imprint, destination, length); });
}

// The object returned belongs to the caller, who releases it with `TSP_MessageImprintFree`. The
// other decoders here pair with the release of their own type in the same way.
MESSAGE_IMPRINT* TSP_MessageImprintDecode(const void* der, int length) {
  return forward(F::MESSAGE_IMPRINT_decode, [&] { return MESSAGE_IMPRINT_decode(der, length); });
}

int TSP_MessageImprintGetHashAlgorithm(const MESSAGE_IMPRINT* imprint, void* destination, int* length) {
  return forward(F::MESSAGE_IMPRINT_get_hash_algorithm,
                 [&] { return MESSAGE_IMPRINT_get_hash_algorithm(imprint, destination, length); });
}

int TSP_MessageImprintGetHashedMessage(const MESSAGE_IMPRINT* imprint, void* destination, int* length) {
  return forward(F::MESSAGE_IMPRINT_get_hashed_message,
                 [&] { return MESSAGE_IMPRINT_get_hashed_message(imprint, destination, length); });
}

// `forward` would turn an exception into 0, which a comparison gives for equal imprints, so lack
// of memory would pass for a match. The fallback is therefore given by hand. A caller tests for 0
// and, if it must tell a failure from a mismatch, looks at the error entries.
int TSP_MessageImprintCompare(const MESSAGE_IMPRINT* first, const MESSAGE_IMPRINT* second) {
  // Its failure is -1, as is a mismatch.
  return guarded(Failure{Lib::tsp, F::MESSAGE_IMPRINT_cmp}, -1,
                 [&] { return MESSAGE_IMPRINT_cmp(first, second); });
}

// ---- Requests

TIME_STAMP_REQ* TSP_TimeStampReqNew() {
  return forward(Failure{Lib::asn1, Asn1Function::TIME_STAMP_REQ_new}, [] { return TIME_STAMP_REQ_new(); });
}

void TSP_TimeStampReqFree(TIME_STAMP_REQ* request) { TIME_STAMP_REQ_free(request); }

int TSP_TimeStampReqSetPolicy(TIME_STAMP_REQ* request, const char* policy, int length) {
  return forward(F::TIME_STAMP_REQ_set_policy,
                 [&] { return TIME_STAMP_REQ_set_policy(request, policy, length); });
}

// The imprint comes as DER, the bytes that `TSP_MessageImprintEncode` writes, and not as a
// `MESSAGE_IMPRINT`. An object has to be encoded first.
int TSP_TimeStampReqSetMessageImprint(TIME_STAMP_REQ* request, const void* der, int length) {
  return forward(F::TIME_STAMP_REQ_set_message_imprint,
                 [&] { return TIME_STAMP_REQ_set_message_imprint(request, der, length); });
}

int TSP_TimeStampReqSetNonce(TIME_STAMP_REQ* request, const void* bytes, int length) {
  return forward(F::TIME_STAMP_REQ_set_nonce,
                 [&] { return TIME_STAMP_REQ_set_nonce(request, bytes, length); });
}

// Takes a number of bits, where `TSP_TimeStampReqSetNonce` takes the nonce itself.
int TSP_TimeStampReqUseNonce(TIME_STAMP_REQ* request, int bits) {
  return forward(F::TIME_STAMP_REQ_use_nonce, [&] { return TIME_STAMP_REQ_use_nonce(request, bits); });
}

int TSP_TimeStampReqSetCertReq(TIME_STAMP_REQ* request, int flag) {
  return forward(F::TIME_STAMP_REQ_set_cert_req, [&] { return TIME_STAMP_REQ_set_cert_req(request, flag); });
}

int TSP_TimeStampReqEncode(const TIME_STAMP_REQ* request, void* destination, int* length) {
  return forward(F::TIME_STAMP_REQ_encode,
                 [&] { return TIME_STAMP_REQ_encode(request, destination, length); });
}

// Null stands both for input that the operation refuses and for an exception; the error entry
// tells which.
TIME_STAMP_REQ* TSP_TimeStampReqDecode(const void* der, int length) {
  return forward(F::TIME_STAMP_REQ_decode, [&] { return TIME_STAMP_REQ_decode(der, length); });
}

int TSP_TimeStampReqGetVersion(const TIME_STAMP_REQ* request, int* version) {
  return forward(F::TIME_STAMP_REQ_get_version, [&] { return TIME_STAMP_REQ_get_version(request, version); });
}

int TSP_TimeStampReqGetMessageImprint(const TIME_STAMP_REQ* request, void* destination, int* length) {
  return forward(F::TIME_STAMP_REQ_get_message_imprint,
                 [&] { return TIME_STAMP_REQ_get_message_imprint(request, destination, length); });
}

// `length` is passed on as a pointer and has to be valid even when only the size is wanted;
// nothing is checked at this level.
int TSP_TimeStampReqGetPolicy(const TIME_STAMP_REQ* request, void* destination, int* length) {
  return forward(F::TIME_STAMP_REQ_get_policy,
                 [&] { return TIME_STAMP_REQ_get_policy(request, destination, length); });
}

int TSP_TimeStampReqGetNonce(const TIME_STAMP_REQ* request, void* destination, int* length) {
  return forward(F::TIME_STAMP_REQ_get_nonce,
                 [&] { return TIME_STAMP_REQ_get_nonce(request, destination, length); });
}

int TSP_TimeStampReqGetCertReq(const TIME_STAMP_REQ* request, int* flag) {
  return forward(F::TIME_STAMP_REQ_get_cert_req, [&] { return TIME_STAMP_REQ_get_cert_req(request, flag); });
}

// ---- Tokens

TIME_STAMP_TOKEN* TSP_TimeStampTokenNew() {
  // Reports under `Lib::tsp`, unlike the constructors of imprints, requests and responses, which
  // use `Lib::asn1`. Keep the difference when copying one of them.
  return forward(F::TIME_STAMP_TOKEN_new, [] { return TIME_STAMP_TOKEN_new(); });
}

void TSP_TimeStampTokenFree(TIME_STAMP_TOKEN* token) { TIME_STAMP_TOKEN_free(token); }

int TSP_TimeStampTokenAddCert(TIME_STAMP_TOKEN* token, CERT_CTX* cert) {
  // The certificate is taken out of its context inside the lambda, so that an exception from that
  // step is also caught and reported as this operation's. The context is not tested for null here.
  return forward(F::TIME_STAMP_TOKEN_add_cert,
                 [&] { return TIME_STAMP_TOKEN_add_cert(token, CERT_CTX_get_cert(cert)); });
}

int TSP_TimeStampTokenIncludeTsa(TIME_STAMP_TOKEN* token, int flag) {
  return forward(F::TIME_STAMP_TOKEN_include_tsa, [&] { return TIME_STAMP_TOKEN_include_tsa(token, flag); });
}

int TSP_TimeStampTokenSetPolicy(TIME_STAMP_TOKEN* token, const char* policy, int length) {
  return forward(F::TIME_STAMP_TOKEN_set_policy,
                 [&] { return TIME_STAMP_TOKEN_set_policy(token, policy, length); });
}

// Takes DER, as the request's setter does. `TST_INFO_set_message_imprint` differs: it shares a
// live object.
int TSP_TimeStampTokenSetMessageImprint(TIME_STAMP_TOKEN* token, const void* der, int length) {
  return forward(F::TIME_STAMP_TOKEN_set_message_imprint,
                 [&] { return TIME_STAMP_TOKEN_set_message_imprint(token, der, length); });
}

int TSP_TimeStampTokenSetSerialNumber(TIME_STAMP_TOKEN* token, const void* bytes, int length) {
  return forward(F::TIME_STAMP_TOKEN_set_serial_number,
                 [&] { return TIME_STAMP_TOKEN_set_serial_number(token, bytes, length); });
}

int TSP_TimeStampTokenSetGenTime(TIME_STAMP_TOKEN* token, const char* time) {
  return forward(F::TIME_STAMP_TOKEN_set_gen_time,
                 [&] { return TIME_STAMP_TOKEN_set_gen_time(token, time); });
}

// Three ints of the same type in a row: swapping two of them would compile unnoticed, so the order
// seconds, millis, micros has to match the operation's.
int TSP_TimeStampTokenSetAccuracy(TIME_STAMP_TOKEN* token, int seconds, int millis, int micros) {
  return forward(F::TIME_STAMP_TOKEN_set_accuracy,
                 [&] { return TIME_STAMP_TOKEN_set_accuracy(token, seconds, millis, micros); });
}

int TSP_TimeStampTokenSetOrdering(TIME_STAMP_TOKEN* token, int flag) {
  return forward(F::TIME_STAMP_TOKEN_set_ordering,
                 [&] { return TIME_STAMP_TOKEN_set_ordering(token, flag); });
}

int TSP_TimeStampTokenSetNonce(TIME_STAMP_TOKEN* token, const void* octets, int length) {
  return forward(F::TIME_STAMP_TOKEN_set_nonce,
                 [&] { return TIME_STAMP_TOKEN_set_nonce(token, octets, length); });
}

int TSP_TimeStampTokenSign(TIME_STAMP_TOKEN* token, CERT_CTX* cert, PKEY_CTX* key) {
  return forward(F::TIME_STAMP_TOKEN_sign, [&] {
    // Both contexts are opened here and the operation sees only the certificate and the key. The
    // flags are fixed to none, as this interface has no parameter for them.
    return TIME_STAMP_TOKEN_sign(token, CERT_CTX_get_cert(cert), PKEY_CTX_get_pkey(key), CmsFlag::none);
  });
}

// The token is not const, unlike the objects of the other three encoders, so a caller should not
// count on encoding to leave it untouched or share it between threads meanwhile.
int TSP_TimeStampTokenEncode(TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return forward(F::TIME_STAMP_TOKEN_encode,
                 [&] { return TIME_STAMP_TOKEN_encode(token, destination, length); });
}

TIME_STAMP_TOKEN* TSP_TimeStampTokenDecode(const void* data, int length) {
  return forward(F::TIME_STAMP_TOKEN_decode, [&] { return TIME_STAMP_TOKEN_decode(data, length); });
}

int TSP_TimeStampTokenGetVersion(const TIME_STAMP_TOKEN* token, int* version) {
  return forward(F::TIME_STAMP_TOKEN_get_version,
                 [&] { return TIME_STAMP_TOKEN_get_version(token, version); });
}

int TSP_TimeStampTokenGetPolicy(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return forward(F::TIME_STAMP_TOKEN_get_policy,
                 [&] { return TIME_STAMP_TOKEN_get_policy(token, destination, length); });
}

int TSP_TimeStampTokenGetMessageImprint(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return forward(F::TIME_STAMP_TOKEN_get_message_imprint,
                 [&] { return TIME_STAMP_TOKEN_get_message_imprint(token, destination, length); });
}

// The default is read afresh on every call. If another thread changes it between a call for the
// size and the call for the value, the two can differ in form and length; a caller at risk of that
// should pass a fixed form to the `Ex` call. No guard is needed here, as reading the default
// cannot throw and the `Ex` call has its own.
int TSP_TimeStampTokenGetSerialNumber(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return TSP_TimeStampTokenGetSerialNumberEx(token, destination, length, TSP_get_default_bignum_format());
}

int TSP_TimeStampTokenGetSerialNumberEx(const TIME_STAMP_TOKEN* token, void* destination, int* length,
                                        int form) {
  return forward(F::TIME_STAMP_TOKEN_get_serial_number, [&] {
    // Explicit forms and defaults meet in this one check. A default of -5, for instance, is stored
    // and read as -5 and becomes -1 only here; the operation then receives the -1 and has to deal
    // with it.
    return TIME_STAMP_TOKEN_get_serial_number_ex(token, destination, length, TSP_fix_bignum_format(form));
  });
}

// Dates have a default of their own, so changing the form of numbers or names does not affect this
// call.
int TSP_TimeStampTokenGetGenTime(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return TSP_TimeStampTokenGetGenTimeEx(token, destination, length, TSP_get_default_date_format());
}

int TSP_TimeStampTokenGetGenTimeEx(const TIME_STAMP_TOKEN* token, void* destination, int* length, int form) {
  return forward(F::TIME_STAMP_TOKEN_get_gen_time, [&] {
    // Each family has its own highest form, so the check must be the one for dates; another
    // family's would compile just as well.
    return TIME_STAMP_TOKEN_get_gen_time_ex(token, destination, length, TSP_fix_date_format(form));
  });
}

int TSP_TimeStampTokenGetAccuracy(const TIME_STAMP_TOKEN* token, int* seconds, int* millis, int* micros) {
  return forward(F::TIME_STAMP_TOKEN_get_accuracy,
                 [&] { return TIME_STAMP_TOKEN_get_accuracy(token, seconds, millis, micros); });
}

// The answer goes to `flag`; the return value only tells whether the call succeeded. Mixing them
// up would read every success as an ordering of 1.
int TSP_TimeStampTokenGetOrdering(const TIME_STAMP_TOKEN* token, int* flag) {
  return forward(F::TIME_STAMP_TOKEN_get_ordering,
                 [&] { return TIME_STAMP_TOKEN_get_ordering(token, flag); });
}

int TSP_TimeStampTokenGetNonce(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return forward(F::TIME_STAMP_TOKEN_get_nonce,
                 [&] { return TIME_STAMP_TOKEN_get_nonce(token, destination, length); });
}

// Shares its default with every other user of the name form in the process; the `Ex` call is the
// way to a form that nobody else can change.
int TSP_TimeStampTokenGetTsa(const TIME_STAMP_TOKEN* token, void* destination, int* length) {
  return TSP_TimeStampTokenGetTsaEx(token, destination, length, TSP_get_default_x509_name_format());
}

int TSP_TimeStampTokenGetTsaEx(const TIME_STAMP_TOKEN* token, void* destination, int* length, int form) {
  return forward(F::TIME_STAMP_TOKEN_get_tsa, [&] {
    return TIME_STAMP_TOKEN_get_tsa_ex(token, destination, length, TSP_fix_x509_name_format(form));
  });
}

// ---- Responses

TIME_STAMP_RESP* TSP_TimeStampRespNew() {
  // As with imprints and requests, the constructor's code belongs to `Lib::asn1`.
  return forward(Failure{Lib::asn1, Asn1Function::TIME_STAMP_RESP_new}, [] { return TIME_STAMP_RESP_new(); });
}

void TSP_TimeStampRespFree(TIME_STAMP_RESP* response) { TIME_STAMP_RESP_free(response); }

int TSP_TimeStampRespSetStatus(TIME_STAMP_RESP* response, int status) {
  return forward(F::TIME_STAMP_RESP_set_status, [&] { return TIME_STAMP_RESP_set_status(response, status); });
}

int TSP_TimeStampRespAddStatusString(TIME_STAMP_RESP* response, const char* text, int length) {
  return forward(F::TIME_STAMP_RESP_add_status_string,
                 [&] { return TIME_STAMP_RESP_add_status_string(response, text, length); });
}

int TSP_TimeStampRespSetFailInfo(TIME_STAMP_RESP* response, int bits) {
  return forward(F::TIME_STAMP_RESP_set_fail_info,
                 [&] { return TIME_STAMP_RESP_set_fail_info(response, bits); });
}

// The token goes in as encoded bytes, such as `TSP_TimeStampTokenEncode` writes, and not as a
// `TIME_STAMP_TOKEN`. The `const void*` would accept an object's pointer without complaint, so the
// compiler gives no help.
int TSP_TimeStampRespSetToken(TIME_STAMP_RESP* response, const void* token, int length) {
  return forward(F::TIME_STAMP_RESP_set_token,
                 [&] { return TIME_STAMP_RESP_set_token(response, token, length); });
}

int TSP_TimeStampRespEncode(const TIME_STAMP_RESP* response, void* destination, int* length) {
  return forward(F::TIME_STAMP_RESP_encode,
                 [&] { return TIME_STAMP_RESP_encode(response, destination, length); });
}

TIME_STAMP_RESP* TSP_TimeStampRespDecode(const void* der, int length) {
  return forward(F::TIME_STAMP_RESP_decode, [&] { return TIME_STAMP_RESP_decode(der, length); });
}

int TSP_TimeStampRespGetStatus(const TIME_STAMP_RESP* response, int* status) {
  return forward(F::TIME_STAMP_RESP_get_status, [&] { return TIME_STAMP_RESP_get_status(response, status); });
}

int TSP_TimeStampRespGetStatusString(const TIME_STAMP_RESP* response, void* destination, int* length,
                                     int index) {
  // Reports under the same code as the call for all strings below, so an entry of lack of memory
  // does not tell which of the two was made.
  return forward(F::TIME_STAMP_RESP_get_status_strings,
                 [&] { return TIME_STAMP_RESP_get_status_string(response, destination, length, index); });
}

int TSP_TimeStampRespGetStatusStrings(const TIME_STAMP_RESP* response, void* destination, int* length) {
  return forward(F::TIME_STAMP_RESP_get_status_strings,
                 [&] { return TIME_STAMP_RESP_get_status_strings(response, destination, length); });
}

int TSP_TimeStampRespGetFailInfo(const TIME_STAMP_RESP* response, int* bits) {
  return forward(F::TIME_STAMP_RESP_get_fail_info,
                 [&] { return TIME_STAMP_RESP_get_fail_info(response, bits); });
}

// Gives bytes and not an object; `TSP_TimeStampTokenDecode` turns them into a token whose fields
// can be read.
int TSP_TimeStampRespGetToken(const TIME_STAMP_RESP* response, void* destination, int* length) {
  return forward(F::TIME_STAMP_RESP_get_token,
                 [&] { return TIME_STAMP_RESP_get_token(response, destination, length); });
}

// ---- Verification

VERIFY_CTX* TSP_VerifyCtxNew() {
  // The context starts here and is filled by the four calls below, each adding one certificate or
  // CRL; `TSP_VerifyCtxFree` ends it.
  return forward(F::VERIFY_CTX_new, [] { return VERIFY_CTX_new(); });
}

void TSP_VerifyCtxFree(VERIFY_CTX* context) { VERIFY_CTX_free(context); }

// This call and the next two take the same parameter types and differ only in the operation and
// its code. The operation decides which role the certificate gets, so a mix-up would compile and
// yet make a trust anchor of the wrong certificate.
int TSP_VerifyCtxAddTrustedCa(VERIFY_CTX* context, CERT_CTX* cert) {
  return forward(F::VERIFY_CTX_add_trusted_ca,
                 [&] { return VERIFY_CTX_add_trusted_ca(context, CERT_CTX_get_cert(cert)); });
}

int TSP_VerifyCtxAddIntermediateCa(VERIFY_CTX* context, CERT_CTX* cert) {
  return forward(F::VERIFY_CTX_add_intermediate_ca,
                 [&] { return VERIFY_CTX_add_intermediate_ca(context, CERT_CTX_get_cert(cert)); });
}

int TSP_VerifyCtxAddCert(VERIFY_CTX* context, CERT_CTX* cert) {
  return forward(F::VERIFY_CTX_add_cert,
                 [&] { return VERIFY_CTX_add_cert(context, CERT_CTX_get_cert(cert)); });
}

int TSP_VerifyCtxAddCrl(VERIFY_CTX* context, CRL_CTX* crl) {
  // The CRL is taken out of its context inside the guarded call, as the certificates are.
  return forward(F::VERIFY_CTX_add_crl, [&] { return VERIFY_CTX_add_crl(context, CRL_CTX_get_crl(crl)); });
}

// Called without `forward`, so an exception would not be turned into a result or an entry here;
// the operation must stay a plain read that cannot throw.
int32_t TSP_VerifyCtxGetFlags(const VERIFY_CTX* context) { return VERIFY_CTX_get_flags(context); }

void TSP_TokenVerifyResultsFree(TOKEN_VERIFY_RESULTS* results) { TOKEN_VERIFY_RESULTS_free(results); }

}  // namespace tarnwell
