// The outcome of one token verification, and the public code that names its first problem.
#include <new>
#include <utility>

#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "messages/cms/verify.h"
#include "pki/objects/certificate_context.h"
#include "pki/verify/error.h"
#include "tsp/tsp.h"
#include "tsp/verify.h"

namespace tarnwell {
namespace {

/// Null after (tsp, 224, 33).
TOKEN_VERIFY_RESULTS* TOKEN_VERIFY_RESULTS_new() {
  const Failure fail{Lib::tsp, TspFunction::TOKEN_VERIFY_RESULTS_new};
  auto* results = new (std::nothrow) TOKEN_VERIFY_RESULTS;
  if (results == nullptr) return fail(Reason::out_of_memory);
  return results;
}

/// The public code of a code that the verification recorded on the token.
int public_of_token(int code) {
  switch (static_cast<TokenVerifyCode>(code)) {
    case TokenVerifyCode::signature_failure: return TSP_VERIFY_SIGNATURE_FAILURE;
    case TokenVerifyCode::out_of_memory: return TSP_VERIFY_OUT_OF_MEMORY;
    case TokenVerifyCode::internal_error: return TSP_VERIFY_INTERNAL_ERROR;
    case TokenVerifyCode::missing_signing_certificate: return TSP_VERIFY_MISSING_SIGNING_CERTIFICATE;
    case TokenVerifyCode::invalid_signing_certificate: return TSP_VERIFY_INVALID_SIGNING_CERTIFICATE;
    case TokenVerifyCode::certificate_signature_failure: return TSP_VERIFY_CERTIFICATE_SIGNATURE_FAILURE;
    default: break;
  }
  // The codes of the token's own checks keep their order, two places lower.
  constexpr int first = static_cast<int>(TokenVerifyCode::no_signature);
  constexpr int last = static_cast<int>(TokenVerifyCode::time_stamping_purpose_not_found);
  static_assert(first - TSP_VERIFY_NO_SIGNATURE == 2 &&
                last - TSP_VERIFY_TIME_STAMPING_PURPOSE_NOT_FOUND == 2);
  return code >= first && code <= last ? code - 2 : -1;
}

/// The public code of a code of the signature's examination (messages/cms/verify.h), whose first six are
/// the token's.
int public_of_signature(int code) {
  return code <= static_cast<int>(CmsVerifyCode::certificate_signature_failure) ? public_of_token(code) : -1;
}

/// The public code of a path verification code (pki/verify/error.h).
int public_of_chain(int code) {
  switch (static_cast<VerifyCode>(code)) {
    case VerifyCode::cert_signature_failure: return TSP_VERIFY_CERTIFICATE_SIGNATURE_FAILURE;
    case VerifyCode::unable_to_get_issuer_cert: return TSP_VERIFY_UNABLE_TO_GET_ISSUER_CERTIFICATE;
    case VerifyCode::unable_to_get_crl: return TSP_VERIFY_UNABLE_TO_GET_CRL;
    case VerifyCode::unable_to_decrypt_cert_signature:
    case VerifyCode::unable_to_decode_issuer_public_key:
    case VerifyCode::error_in_cert_not_before_field:
    case VerifyCode::error_in_cert_not_after_field: return TSP_VERIFY_BAD_CERTIFICATE;
    case VerifyCode::unable_to_decrypt_crl_signature:
    case VerifyCode::error_in_crl_last_update_field:
    case VerifyCode::error_in_crl_next_update_field: return TSP_VERIFY_BAD_CRL;
    case VerifyCode::crl_signature_failure: return TSP_VERIFY_CRL_SIGNATURE_FAILURE;
    case VerifyCode::cert_not_yet_valid: return TSP_VERIFY_CERTIFICATE_NOT_YET_VALID;
    case VerifyCode::cert_has_expired: return TSP_VERIFY_CERTIFICATE_EXPIRED;
    case VerifyCode::cert_revoked: return TSP_VERIFY_CERTIFICATE_REVOKED;
    case VerifyCode::crl_not_yet_valid: return TSP_VERIFY_CRL_NOT_YET_VALID;
    case VerifyCode::crl_has_expired: return TSP_VERIFY_CRL_EXPIRED;
    case VerifyCode::depth_zero_self_signed_cert:
    case VerifyCode::self_signed_cert_in_chain: return TSP_VERIFY_SELF_SIGNED_CERTIFICATE;
    case VerifyCode::unable_to_get_issuer_cert_locally:
      return TSP_VERIFY_UNABLE_TO_GET_LOCAL_ISSUER_CERTIFICATE;
    case VerifyCode::unable_to_verify_leaf_signature: return TSP_VERIFY_UNABLE_TO_VERIFY_LEAF_SIGNATURE;
    case VerifyCode::cert_untrusted: return TSP_VERIFY_UNTRUSTED_CERTIFICATE;
    case VerifyCode::out_of_mem: return TSP_VERIFY_OUT_OF_MEMORY;
    case VerifyCode::cert_chain_too_long: return TSP_VERIFY_INTERNAL_ERROR;
    default: return -1;
  }
}

/// The first code of the list, from `from` on, that counts; 0 for none.
int first_counted(const Stack<X509_VERIFY_ERROR>* errors, int from = 0) {
  for (int index = from; index < sk_X509_VERIFY_ERROR_num(errors); ++index) {
    const X509_VERIFY_ERROR* error = sk_X509_VERIFY_ERROR_value(errors, index);
    if (error->code != 0 && error->ignored == 0) return error->code;
  }
  return 0;
}

/// The first problem of the signers' paths, then of their signatures, then of the token's errors from
/// `own_errors` on, which are those of the verification that just ended. `signers` are the records that
/// this verification made of the signers, null when it examined none.
int public_code(const TIME_STAMP_TOKEN& token, const Stack<CMS_SIGNATURE>* signers, int own_errors) {
  if (!token.message) return -1;
  for (const CMS_SIGNATURE* signature : signers != nullptr ? *signers : Stack<CMS_SIGNATURE>{}) {
    if (signature == nullptr || !signature->certificate) return -1;
    for (const CERT* link = signature->certificate.get(); link != nullptr;
         link = link->issuer_certificate.get()) {
      if (const int code = first_counted(link->errors.get())) return public_of_chain(code);
    }
    if (const int code = first_counted(signature->errors.get())) return public_of_signature(code);
  }
  if (const int code = first_counted(token.errors.get(), own_errors)) return public_of_token(code);
  return TSP_VERIFY_OK;
}

}  // namespace

TOKEN_VERIFY_RESULTS* TSP_TimeStampTokenVerify(TIME_STAMP_TOKEN* token, const TIME_STAMP_REQ* request,
                                               VERIFY_CTX* context) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_verify};
  return guarded(fail, static_cast<TOKEN_VERIFY_RESULTS*>(nullptr), [&]() -> TOKEN_VERIFY_RESULTS* {
    if (token == nullptr || context == nullptr || !token->message) return fail(TspReason::missing_parameter);
    Owned<TOKEN_VERIFY_RESULTS> results{TOKEN_VERIFY_RESULTS_new()};
    if (!results) return fail(Reason::out_of_memory);

    // The token's list keeps the errors of every verification; these results speak of this one alone.
    const int own_errors = sk_X509_VERIFY_ERROR_num(token->errors.get());
    // CMS_verify replaces the signer records with its own; the earlier ones, with the path errors of an
    // earlier verification, wait aside and come back only when this one stopped before examining signers.
    Owned<Stack<CMS_SIGNATURE>>& signers = token->message->signatures;
    Owned<Stack<CMS_SIGNATURE>> earlier = std::move(signers);
    results->valid = TIME_STAMP_TOKEN_verify(token, request, context) == 1 ? 1 : 0;
    results->token = share(token);
    results->error = public_code(*token, signers.get(), own_errors);
    if (!signers) signers = std::move(earlier);
    return results.release();
  });
}

void TOKEN_VERIFY_RESULTS_free(TOKEN_VERIFY_RESULTS* results) { delete results; }

int TSP_TokenVerifyResultsValid(const TOKEN_VERIFY_RESULTS* results) {
  return results == nullptr ? 0 : results->valid;
}

int TSP_TokenVerifyResultsGetError(const TOKEN_VERIFY_RESULTS* results) {
  if (results == nullptr || !results->token || !results->token->message) return -1;
  return results->error;
}

CERT_CTX* TSP_TokenVerifyResultsGetSigningCert(const TOKEN_VERIFY_RESULTS* results) {
  const Failure fail{Lib::tsp, TspFunction::VERIFY_CTX_get_signing_cert};
  return guarded(fail, static_cast<CERT_CTX*>(nullptr), [&]() -> CERT_CTX* {
    if (results == nullptr) return fail(Reason::internal_error);
    Owned<CERT> cert{TIME_STAMP_TOKEN_get_signing_cert(results->token.get())};
    if (!cert) return fail(Lib::tsp);
    Owned<CERT_CTX> context{CERT_CTX_new()};
    if (!context) return fail(Reason::out_of_memory);
    context->certificate = std::move(cert);
    return context.release();
  });
}

int TSP_VerifyCtxSetFlags(VERIFY_CTX* context, int flags) {
  const Failure fail{Lib::tsp, TspFunction::VERIFY_CTX_set_flags};
  return guarded(fail, 0, [&] {
    int32_t mask = 0;
    if ((flags & TSP_VERIFY_IGNORE_MISSING_CRL) != 0) mask |= ignore_bit(VerifyCode::unable_to_get_crl);
    if ((flags & TSP_VERIFY_IGNORE_EXPIRED_CRL) != 0) mask |= ignore_bit(VerifyCode::crl_has_expired);
    return VERIFY_CTX_set_flags(context, mask);
  });
}

}  // namespace tarnwell
