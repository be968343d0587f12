/*
 * Checks a time-stamp token against the trust material of a VERIFY_CTX and, when a request is
 * given, against that request. The VERIFY_CTX functions fill the context's store and ignore mask;
 * TIME_STAMP_TOKEN_verify hands both to CMS_verify, then examines the signer's record, its
 * certificate and the token's content. Certificates and CRLs therefore have to be added before the
 * verification that needs them. A failed check goes through reject, which records a numbered code
 * on the token and pushes an error entry, and the run ends there. The signer's record stays in the
 * message, where TIME_STAMP_TOKEN_get_signing_cert reads it.
 */
#include "tsp/verify.h"

#include <memory>
#include <new>
#include <string_view>

#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "messages/cms/verify.h"
#include "messages/pkcs7/attributes.h"
#include "pki/decomposed/extension.h"
#include "pki/store/methods.h"
#include "pki/verify/error.h"
#include "tsp/content.h"
#include "tsp/imprint.h"
#include "tsp/integer.h"

namespace tarnwell {
namespace {

// Built from the same list as TokenVerifyCode, so a code added to TARNWELL_TOKEN_VERIFY_CODES gets
// its number and its text together.
constexpr ErrorText token_verify_texts[] = {TARNWELL_TOKEN_VERIFY_CODES(TARNWELL_ERROR_TEXT)};

// Both the name of a lookup and the switch that makes it a source of anchors: lookup_named
// compares names with it, and VERIFY_CTX_add_trusted_ca passes it.
constexpr const char* trusted_lookup = "trusted";

/// The lookup of that name in the store, made on first use; only the trusted one marks the self-issued
/// certificates it is given as anchors.
X509_LOOKUP* lookup_named(X509_STORE& store, const char* name) {
  // An existing lookup is returned as it is. The trusted flag below counts only when the lookup is
  // created.
  if (X509_LOOKUP* lookup = X509_STORE_get_lookup_by_name(&store, name)) return lookup;
  const int trusted = std::string_view{name} == trusted_lookup ? 1 : 0;
  return X509_STORE_add_lookup(&store, X509_LOOKUP_local(), name, trusted);
}

int add_cert(X509_STORE* store, const char* name, const CERT* cert) {
  const Failure fail{Lib::tsp, TspFunction::_add_cert};
  // A null context arrives here as a null store, because the public wrappers pass it on that way.
  // A CERT that holds no certificate counts as missing too.
  if (store == nullptr || name == nullptr || cert == nullptr || !cert->certificate) {
    return fail(TspReason::missing_parameter);
  }
  X509_LOOKUP* lookup = lookup_named(*store, name);
  // Failing to make the lookup and failing to add to it push the same entry, with the X.509
  // library as the cause.
  if (lookup == nullptr || !X509_LOOKUP_add_cert(lookup, cert->certificate.get())) return fail(Lib::x509);
  return 1;
}

int add_ctl(X509_STORE* store, const char* name, const CRL* crl) {
  const Failure fail{Lib::tsp, TspFunction::_add_ctl};
  if (store == nullptr || name == nullptr || crl == nullptr || !crl->crl) {
    return fail(TspReason::missing_parameter);
  }
  X509_LOOKUP* lookup = lookup_named(*store, name);
  if (lookup == nullptr || !X509_LOOKUP_add_crl(lookup, crl->crl.get())) return fail(Lib::x509);
  return 1;
}

/// RFC 3161, 2.4.2: version v1, compared as a whole INTEGER, which narrowing could wrap onto 1.
bool is_version_1(const ASN1_INTEGER* version) {
  // For example, 4294967297 cut to 32 bits would read as 1; compared as an INTEGER it stays
  // different.
  static constexpr uint8_t one[] = {1};
  const Owned<ASN1_INTEGER> expected = integer_from_octets(one);
  return integers_equal(version, expected.get());
}

/// One failed check: its code on the token, and the entry of the verification.
int reject(TIME_STAMP_TOKEN& token, TokenVerifyCode code, Cause reason) {
  // The mask of 0 lets no code be ignored here: the context's own mask reaches only CMS_verify, so
  // it cannot excuse a failed check of the token.
  TIME_STAMP_TOKEN_add_verify_error(&token, static_cast<int>(code), 0);
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_verify};
  return fail(reason);
}

/// A failed check of the signer's extensions: their entry first, then the verification's.
int reject_extensions(TIME_STAMP_TOKEN& token, TokenVerifyCode code, Cause reason) {
  const Failure check{Lib::tsp, TspFunction::X509_check_tsa_extensions};
  check(reason);
  // The precise reason is in the entry just pushed, so this one names only the library as its
  // cause.
  return reject(token, code, Lib::tsp);
}

/// RFC 3161, 2.3: the authority's certificate carries extendedKeyUsage, marked critical, with
/// id-kp-timeStamping as its only purpose.
int check_tsa_extensions(TIME_STAMP_TOKEN& token, X509* certificate) {
  if (certificate == nullptr) {
    return reject_extensions(token, TokenVerifyCode::internal_error, TspReason::missing_parameter);
  }
  // The decomposed copy is freed on every return below. The usage pointer is borrowed from it, so
  // cert has to outlive the checks.
  const Owned<CERT> cert{CERT_split(certificate, 0)};
  if (!cert) return reject_extensions(token, TokenVerifyCode::internal_error, Lib::cadb);

  const CADB_V3EXT* usage = CADB_V3EXT_ext_by_nid(cert->extensions.get(), Nid::extended_key_usage);
  if (usage == nullptr) {
    return reject_extensions(token, TokenVerifyCode::missing_extended_key_usage,
                             TspReason::missing_extended_key_usage);
  }
  // The order of the checks decides which code is recorded: a non-critical extension that lists
  // two purposes gives 19, not 20.
  if (usage->critical == 0) {
    return reject_extensions(token, TokenVerifyCode::extended_key_usage_not_critical,
                             TspReason::non_critical_extended_key_usage);
  }
  // get_if gives null when the extension's value holds another type, and list is then null as
  // well.
  const auto* purposes = std::get_if<Owned<Stack<CADB_OID>>>(&usage->value);
  const Stack<CADB_OID>* list = purposes == nullptr ? nullptr : purposes->get();
  // Exactly one purpose is required, so an empty list is turned away with the same code as a list
  // of two. Past this check, index 0 exists.
  if (sk_CADB_OID_num(list) != 1) {
    return reject_extensions(token, TokenVerifyCode::too_many_purposes, TspReason::not_only_one_key_purpose);
  }
  if (sk_CADB_OID_value(list, 0)->nid != Nid::time_stamping) {
    return reject_extensions(token, TokenVerifyCode::time_stamping_purpose_not_found,
                             TspReason::time_stamp_purpose_not_found);
  }
  return 1;
}

/// RFC 3161, 2.4.2: the fields of the content that a request fixes.
int check_answer(TIME_STAMP_TOKEN& token, const TST_INFO& content, const TIME_STAMP_REQ& request) {
  // A request that names no policy accepts whatever policy the token carries.
  if (request.policy) {
    if (!content.policy) return reject(token, TokenVerifyCode::internal_error, TspReason::missing_policy);
    // A policy other than the one asked for is recorded under the code of a mismatched name.
    if (::OBJ_cmp(request.policy.get(), content.policy.get()) != 0) {
      return reject(token, TokenVerifyCode::mismatched_tsa_name, TspReason::invalid_policy);
    }
  }
  // Unlike the policy and the nonce, the imprint is compared for every request, since it ties the
  // token to the data that was stamped.
  if (MESSAGE_IMPRINT_cmp(request.message_imprint.get(), content.message_imprint.get()) != 0) {
    return reject(token, TokenVerifyCode::mismatched_message_imprint, TspReason::invalid_message_imprint);
  }
  // A nonce that appears only in the token is passed over. When the request sent one, an absent
  // nonce gives code 17 and a different one 16.
  if (request.nonce) {
    if (!content.nonce) return reject(token, TokenVerifyCode::missing_nonce, TspReason::missing_nonce);
    if (!integers_equal(request.nonce.get(), content.nonce.get())) {
      return reject(token, TokenVerifyCode::mismatched_nonce, TspReason::invalid_nonce);
    }
  }
  return 1;
}

}  // namespace

VERIFY_CTX* VERIFY_CTX_new() {
  const Failure fail{Lib::tsp, TspFunction::VERIFY_CTX_new};
  auto context = std::make_unique<VERIFY_CTX>();
  // The unique_ptr still owns the context here, so if the store cannot be made the context is
  // freed too; release hands it over only once both exist.
  context->store.reset(X509_STORE_new());
  if (!context->store) return fail(Lib::x509);
  return context.release();
}

void VERIFY_CTX_free(VERIFY_CTX* context) { delete context; }

int VERIFY_CTX_add_trusted_ca(VERIFY_CTX* context, const CERT* cert) {
  return add_cert(context == nullptr ? nullptr : context->store.get(), trusted_lookup, cert);
}

int VERIFY_CTX_add_intermediate_ca(VERIFY_CTX* context, const CERT* cert) {
  // Any name but "trusted" creates a lookup that makes no anchors, so a self-issued certificate
  // added here does not become one through it.
  return add_cert(context == nullptr ? nullptr : context->store.get(), "intermediate", cert);
}

int VERIFY_CTX_add_cert(VERIFY_CTX* context, const CERT* cert) {
  return add_cert(context == nullptr ? nullptr : context->store.get(), "untrusted", cert);
}

int VERIFY_CTX_add_crl(VERIFY_CTX* context, const CRL* crl) {
  return add_ctl(context == nullptr ? nullptr : context->store.get(), "crl", crl);
}

int VERIFY_CTX_set_flags(VERIFY_CTX* context, int32_t ignore_mask) {
  const Failure fail{Lib::tsp, TspFunction::VERIFY_CTX_set_flags};
  if (context == nullptr) return fail(TspReason::missing_parameter);
  // Replaces the whole mask, so adding a code means combining its bit with the old mask first.
  // Codes 10 and 42 share bit 10, as 42 modulo 32 is 10.
  context->ignore_mask = ignore_mask;
  return 1;
}

int32_t VERIFY_CTX_get_flags(const VERIFY_CTX* context) {
  return context == nullptr ? 0 : context->ignore_mask;
}

int TIME_STAMP_TOKEN_verify(TIME_STAMP_TOKEN* token, const TIME_STAMP_REQ* request, VERIFY_CTX* context) {
  const Failure fail{Lib::tsp, TspFunction::TIME_STAMP_TOKEN_verify};
  if (token == nullptr || context == nullptr || !token->message) {
    // The token may itself be the null argument; the call then returns 0, and only the entry
    // pushed below reports the failure.
    TIME_STAMP_TOKEN_add_verify_error(token, static_cast<int>(TokenVerifyCode::internal_error), 0);
    return fail(TspReason::missing_parameter);
  }
  CMS& message = *token->message;

  // RFC 3161, 2.4.2: a SignedData whose encapsulated content is a TSTInfo, signed by the authority alone.
  if (message.type == Nid::undef) CMS_get_type(&message);
  if (message.type != Nid::pkcs7_signed) {
    return reject(*token, TokenVerifyCode::invalid_content_type, TspReason::invalid_token_content_type);
  }
  if (message.inner_type != Nid::tst_info) {
    return reject(*token, TokenVerifyCode::invalid_encapsulated_content_type,
                  TspReason::invalid_token_content);
  }
  // This has to come before the signer records are read, as they hold what the last verification
  // found. Its success is not the last word: the number of signers and both statuses are tested
  // again below.
  if (!CMS_verify(&message, context->store.get(), context->ignore_mask, nullptr)) {
    return reject(*token, TokenVerifyCode::internal_error, TspReason::token_verification_failed);
  }
  const int signers = sk_CMS_SIGNATURE_num(message.signatures.get());
  if (signers < 1) return reject(*token, TokenVerifyCode::no_signature, TspReason::token_not_signed);
  if (signers > 1) {
    return reject(*token, TokenVerifyCode::too_many_signatures, TspReason::too_many_signatures);
  }
  const CMS_SIGNATURE& signature = *sk_CMS_SIGNATURE_value(message.signatures.get(), 0);
  // A status has to be positive to pass; zero is refused along with negative values.
  if (!signature.certificate || signature.signature_status <= 0) {
    return reject(*token, TokenVerifyCode::invalid_signature, TspReason::invalid_signature);
  }
  if (signature.certificate_status <= 0) {
    return reject(*token, TokenVerifyCode::invalid_signer_certificate, TspReason::invalid_certificate);
  }
  // Index 0 pairs this signer info with the signature record above, which is unambiguous because
  // exactly one signer got this far.
  const PKCS7_SIGNER_INFO* signer = CMS_get_signer_info(&message, 0);
  if (signer == nullptr) return reject(*token, TokenVerifyCode::internal_error, Reason::out_of_memory);
  // RFC 3161, 2.4.2 and RFC 5035: the signer names its certificate in a signed attribute.
  if (!PKCS7_get_signed_attribute(signer, Nid::signing_certificate_v2) &&
      !PKCS7_get_signed_attribute(signer, Nid::signing_certificate)) {
    return reject(*token, TokenVerifyCode::missing_signing_certificate,
                  TspReason::missing_signing_certificate_attribute);
  }
  // Borrowed from the signer's record and used again for the subject name below, so that record
  // has to stay in place until then.
  X509* certificate = signature.certificate->certificate.get();
  if (!check_tsa_extensions(*token, certificate)) return 0;

  // The content is read only after the signature has passed, so the checks of version, name and
  // request work on signed data.
  const TST_INFO* content = TIME_STAMP_TOKEN_get_tst_info(token);
  if (content == nullptr) return reject(*token, TokenVerifyCode::internal_error, Lib::tsp);
  if (!is_version_1(content->version.get())) {
    return reject(*token, TokenVerifyCode::invalid_token_version, TspReason::invalid_token_version);
  }
  if (const GENERAL_NAME* tsa = content->tsa.get()) {
    // The type is tested first because d is a union, in which directoryName has meaning only for
    // GEN_DIRNAME. A token that names no authority skips this block.
    if (tsa->type != GEN_DIRNAME) {
      return reject(*token, TokenVerifyCode::internal_error, TspReason::unsupported_name_type);
    }
    if (::X509_NAME_cmp(tsa->d.directoryName, X509_get_subject_name(certificate)) != 0) {
      return reject(*token, TokenVerifyCode::mismatched_tsa_name, TspReason::invalid_tsa_name);
    }
  }
  // check_answer has already recorded its failure, so nothing is added here.
  if (request != nullptr && !check_answer(*token, *content, *request)) return 0;
  token->valid = 1;
  return 1;
}

int TIME_STAMP_TOKEN_add_verify_error(TIME_STAMP_TOKEN* token, int code, int32_t ignore_mask) {
  if (token == nullptr) return 0;
  if (add_verify_error(token->errors, code, ignore_mask, TSP_verify_error_string)) token->valid = 0;
  return 1;
}

const char* TSP_verify_error_string(long code) { return code_text<token_verify_texts>(code); }

CERT* TIME_STAMP_TOKEN_get_signing_cert(const TIME_STAMP_TOKEN* token) {
  const Failure fail{Lib::tsp, TspFunction::VERIFY_CTX_get_signing_cert};
  if (token == nullptr) return fail(TspReason::missing_parameter);
  if (!token->message) return fail(TspReason::illegal_state);
  // The first signer's record, as the last parse or verification of the message left it.
  const CMS_SIGNATURE* signature = sk_CMS_SIGNATURE_value(token->message->signatures.get(), 0);
  if (signature == nullptr) return fail(TspReason::token_not_signed);
  // Null here comes without an error entry, unlike the other null returns of this function.
  if (!signature->certificate || !signature->certificate->certificate) return nullptr;
  CERT* copy = CERT_split(signature->certificate->certificate.get(), 0);
  if (copy == nullptr) return fail(Lib::x509);
  return copy;
}

CERT_VERIFY_RESULTS* TSP_CERT_VERIFY_RESULTS_new() {
  const Failure fail{Lib::tsp, TspFunction::CERT_VERIFY_RESULTS_new};
  return guarded(fail, static_cast<CERT_VERIFY_RESULTS*>(nullptr), [] { return new CERT_VERIFY_RESULTS; });
}

void CERT_VERIFY_RESULTS_free(CERT_VERIFY_RESULTS* results) { delete results; }

}  // namespace tarnwell
