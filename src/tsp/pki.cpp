// The TSP interface's PKI objects: the PSE, private-key, certificate and CRL contexts and the random
// generator, through the contexts' own operations, which hold the contexts' locks and report their failures.
//
// These operations have no codes of library 80: lack of memory is reported under the callee's code of
// library 66.
#include <mutex>

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "keystore/key/context.h"
#include "keystore/pse/context.h"
#include "keystore/random/pse_rand.h"
#include "pki/objects/certificate_context.h"
#include "pki/objects/crl_context.h"
#include "tsp/tsp.h"

namespace tarnwell {
namespace {

using C = CadbFunction;

/// The call's result, or 0 or null when it throws.
template <class Call>
auto forward(CadbFunction callee, Call&& call) noexcept {
  // The empty value of the call's own result type stands for failure, so one template serves both
  // the makers, which return pointers, and the operations, which return int. As forward is
  // noexcept, an exception that got past guarded would end the program.
  return guarded(Failure{Lib::cadb, callee}, std::invoke_result_t<Call>{}, std::forward<Call>(call));
}

// Most operations of the contexts have no code of their own; they report under the read of what they hold.
constexpr CadbFunction certificate_code = C::CERT_read;
constexpr CadbFunction crl_code = C::CRL_read;

/// A version getter's -1 means that nothing was read: that is a failure, not a version to hand out.
template <class Context>
int give_version(Context* context, int (*getter)(Context*), CadbFunction callee, int* version) {
  // Refused before the context is touched, and without an entry from here.
  if (version == nullptr) return 0;
  return forward(callee, [&] {
    const int value = getter(context);
    // Zero passes as a version; only negative values count as failure, and then the caller's
    // variable keeps its old value.
    if (value < 0) return 0;
    *version = value;
    return 1;
  });
}

/// Tells a certificate's format by the public encoding type.
Format format_of(int type) {
  // Any number but the two named ones, TSP_CERT_DER among them, means DER: an unknown type is not
  // an error.
  switch (type) {
    case TSP_CERT_PEM: return Format::pem;
    case TSP_CERT_TEXT: return Format::text;
    default: return Format::der;
  }
}

}  // namespace

// ---- PSE

PSE_CTX* TSP_PseNew() {
  // The caller owns the new context and gives it back through TSP_PseFree.
  return forward(C::PSE_CTX_new, [] { return PSE_CTX_new(); });
}

void TSP_PseFree(PSE_CTX* pse) { PSE_CTX_free(pse); }

int TSP_PseSetPath(PSE_CTX* pse, const char* path) {
  return forward(C::PSE_CTX_set_path, [&] { return PSE_CTX_set_path(pse, path, 0); });
}

// When the callback is refused, the user data is not passed on. Like the other PSE setters here,
// this one reports lack of memory under the code of PSE_CTX_set_path, so that code does not prove
// that a path was being set.
int TSP_PseSetRandCallback(PSE_CTX* pse, TSP_KEY_PRESS_CALLBACK callback, void* user_data) {
  return forward(C::PSE_CTX_set_path, [&]() -> int {
    return PSE_CTX_set_rand_callback(pse, callback) != 0 && PSE_CTX_set_rand_user_data(pse, user_data) != 0;
  });
}

// The data for this callback goes in through a setter of its own, so it may differ from the data
// of the random callback.
int TSP_PseSetPasswdCallback(PSE_CTX* pse, TSP_PASSWORD_CALLBACK callback, void* user_data) {
  return forward(C::PSE_CTX_set_path, [&]() -> int {
    return PSE_CTX_set_passwd_callback(pse, callback) != 0 && PSE_CTX_set_user_data(pse, user_data) != 0;
  });
}

int TSP_PseSetPasswd(PSE_CTX* pse, const void* password, int length) {
  return forward(C::PSE_CTX_set_path, [&] { return PSE_CTX_set_passwd(pse, password, length); });
}

// A read also starts the random generator when none runs yet; TSP_RandInit is built on that.
int TSP_PseRead(PSE_CTX* pse) {
  return forward(C::PSE_CTX_read, [&] { return PSE_CTX_read(pse); });
}

int TSP_PseWrite(PSE_CTX* pse) {
  return forward(C::PSE_CTX_write, [&] { return PSE_CTX_write(pse); });
}

int TSP_PseGenerate(PSE_CTX* pse) {
  return forward(C::PSE_CTX_generate, [&] { return PSE_CTX_generate(pse); });
}

// ---- Random numbers

int TSP_RandInited() {
  // Held over both calls, so that the type belongs to the generator that was found running.
  const GlobalLock lock{Lock::rand};
  return PSE31_rand_inited() != 0 ? static_cast<int>(PSE31_rand_type()) : 0;
}

// Does not ask whether the generator runs; TSP_RandInited does.
int TSP_RandType() {
  const GlobalLock lock{Lock::rand};
  return static_cast<int>(PSE31_rand_type());
}

// With a generator running, the PSE is not looked at and may be null. Otherwise this is a full
// read of the PSE, so the context must be as ready as for TSP_PseRead.
int TSP_RandInit(PSE_CTX* pse) {
  // Not under Lock::rand, which comes after the context's lock: a read that finds a generator started
  // meanwhile leaves it running.
  if (generator_runs()) return 1;
  if (pse == nullptr) return 0;
  return forward(C::PSE_CTX_read, [&] { return PSE_CTX_read(pse); });
}

// ---- Private keys

PKEY_CTX* TSP_PrivateKeyNew() {
  return forward(C::PKEY_CTX_new, [] { return PKEY_CTX_new(); });
}

void TSP_PrivateKeyFree(PKEY_CTX* key) { PKEY_CTX_free(key); }

int TSP_PrivateKeySetPse(PKEY_CTX* key, PSE_CTX* pse) {
  // The key context is handed what PSE_CTX_get_pse gives, not the PSE context itself. Both calls
  // stand inside the lambda, so an exception from either ends as a 0.
  return forward(C::PKEY_CTX_set_pse, [&] { return PKEY_CTX_set_PSE(key, PSE_CTX_get_pse(pse)); });
}

int TSP_PrivateKeySetBuffer(PKEY_CTX* key, const void* bytes, int length) {
  return forward(C::PKEY_CTX_set_buffer, [&] { return PKEY_CTX_set_buffer(key, bytes, length); });
}

int TSP_PrivateKeySetPath(PKEY_CTX* key, const char* path) {
  return forward(C::PKEY_CTX_set_path, [&] { return PKEY_CTX_set_path(key, path); });
}

int TSP_PrivateKeySetPasswd(PKEY_CTX* key, const void* password, int length) {
  return forward(C::PKEY_CTX_set_passwd, [&] { return PKEY_CTX_set_passwd(key, password, length); });
}

int TSP_PrivateKeySetPasswdCallback(PKEY_CTX* key, TSP_PASSWORD_CALLBACK callback, void* user_data) {
  // The same two steps as for the PSE's callbacks, but with a function code of its own.
  return forward(C::PKEY_CTX_set_passwd_callback, [&]() -> int {
    return PKEY_CTX_set_passwd_callback(key, callback) != 0 && PKEY_CTX_set_user_data(key, user_data) != 0;
  });
}

int TSP_PrivateKeyRead(PKEY_CTX* key) {
  return forward(C::PKEY_CTX_read, [&] { return PKEY_CTX_read(key); });
}

// ---- Certificates

CERT_CTX* TSP_CertNew() {
  return forward(C::CERT_CTX_new, [] { return CERT_CTX_new(); });
}

void TSP_CertFree(CERT_CTX* cert) { CERT_CTX_free(cert); }

int TSP_CertSetBuffer(CERT_CTX* cert, const void* bytes, int length) {
  return forward(certificate_code, [&] { return CERT_CTX_set_buffer(cert, bytes, length); });
}

int TSP_CertSetPath(CERT_CTX* cert, const char* path) {
  return forward(certificate_code, [&] { return CERT_CTX_set_path(cert, path); });
}

int TSP_CertRead(CERT_CTX* cert) {
  return forward(C::CERT_CTX_read, [&] { return CERT_CTX_read(cert); });
}

int TSP_CertGetVersion(CERT_CTX* cert, int* version) {
  // The getter goes in as a pointer, so certificates and CRLs share one rule for a version that
  // could not be read.
  return give_version(cert, CERT_CTX_get_version, certificate_code, version);
}

int TSP_CertGetKeyStrength(CERT_CTX* cert) {
  // Calls guarded directly because failure is -1 here: forward would give 0, which could be taken
  // for a strength.
  return guarded(Failure{Lib::cadb, certificate_code}, -1, [&] { return CERT_CTX_get_key_strength(cert); });
}

// The getters without a form ask for the default at each call and pass it to their Ex twin, so a
// changed default shows in the next call.
int TSP_CertGetIssuer(CERT_CTX* cert, void* destination, int* length) {
  return TSP_CertGetIssuerEx(cert, destination, length, TSP_get_default_x509_name_format());
}

int TSP_CertGetSubject(CERT_CTX* cert, void* destination, int* length) {
  return TSP_CertGetSubjectEx(cert, destination, length, TSP_get_default_x509_name_format());
}

int TSP_CertGetIssuerEx(CERT_CTX* cert, void* destination, int* length, int form) {
  return forward(certificate_code, [&] {
    // The form goes through the fix function whether it came from the caller or from the defaults,
    // so the context's operation sees only what that function returns.
    return CERT_CTX_get_issuer_ex(cert, destination, length, TSP_fix_x509_name_format(form));
  });
}

int TSP_CertGetSubjectEx(CERT_CTX* cert, void* destination, int* length, int form) {
  return forward(certificate_code, [&] {
    return CERT_CTX_get_subject_ex(cert, destination, length, TSP_fix_x509_name_format(form));
  });
}

// Serial numbers use the number formats. Names, numbers, dates and algorithms each have their own
// default and fix functions, but every form is a plain int: the compiler will not notice a getter
// that mixes two families.
int TSP_CertGetSerialNumber(CERT_CTX* cert, void* destination, int* length) {
  return TSP_CertGetSerialNumberEx(cert, destination, length, TSP_get_default_bignum_format());
}

int TSP_CertGetSerialNumberEx(CERT_CTX* cert, void* destination, int* length, int form) {
  return forward(certificate_code, [&] {
    return CERT_CTX_get_serial_number_ex(cert, destination, length, TSP_fix_bignum_format(form));
  });
}

int TSP_CertGetNotBefore(CERT_CTX* cert, void* destination, int* length) {
  // The date family: both validity getters must take their default from here and fix it with
  // TSP_fix_date_format.
  return TSP_CertGetNotBeforeEx(cert, destination, length, TSP_get_default_date_format());
}

int TSP_CertGetNotAfter(CERT_CTX* cert, void* destination, int* length) {
  return TSP_CertGetNotAfterEx(cert, destination, length, TSP_get_default_date_format());
}

int TSP_CertGetNotBeforeEx(CERT_CTX* cert, void* destination, int* length, int form) {
  return forward(certificate_code, [&] {
    return CERT_CTX_get_not_before_ex(cert, destination, length, TSP_fix_date_format(form));
  });
}

int TSP_CertGetNotAfterEx(CERT_CTX* cert, void* destination, int* length, int form) {
  return forward(certificate_code, [&] {
    return CERT_CTX_get_not_after_ex(cert, destination, length, TSP_fix_date_format(form));
  });
}

int TSP_CertGetPublicKeyAlgorithm(CERT_CTX* cert, void* destination, int* length) {
  // The algorithm family, shared by the key's and the signature's algorithm and by the CRL's
  // signature algorithm.
  return TSP_CertGetPublicKeyAlgorithmEx(cert, destination, length, TSP_get_default_algorithm_format());
}

int TSP_CertGetSignatureAlgorithm(CERT_CTX* cert, void* destination, int* length) {
  return TSP_CertGetSignatureAlgorithmEx(cert, destination, length, TSP_get_default_algorithm_format());
}

int TSP_CertGetPublicKeyAlgorithmEx(CERT_CTX* cert, void* destination, int* length, int form) {
  return forward(certificate_code, [&] {
    return CERT_CTX_get_pubkey_algorithm_ex(cert, destination, length, TSP_fix_algorithm_format(form));
  });
}

int TSP_CertGetSignatureAlgorithmEx(CERT_CTX* cert, void* destination, int* length, int form) {
  return forward(certificate_code, [&] {
    return CERT_CTX_get_signature_algorithm_ex(cert, destination, length, TSP_fix_algorithm_format(form));
  });
}

int TSP_CertGetEncoded(CERT_CTX* cert, void* destination, int* length) {
  // DER is fixed here and not a default that can be changed, so the plain getter gives the same
  // encoding whatever formats are set.
  return TSP_CertGetEncodedEx(cert, destination, length, TSP_CERT_DER);
}

int TSP_CertGetEncodedEx(CERT_CTX* cert, void* destination, int* length, int type) {
  return forward(certificate_code,
                 [&] { return CERT_CTX_get_encoded_ex(cert, destination, length, format_of(type)); });
}

int TSP_CertPrivateKeyPair(CERT_CTX* cert, PKEY_CTX* key) {
  // Must come before the locks, which are members of the two contexts.
  if (cert == nullptr || key == nullptr) return fail_with(LastError::bad_argument);
  // The return type is stated because the returns differ in type: a plain 1 and failure values
  // that convert to int.
  return forward(certificate_code, [&]() -> int {
    // Always the certificate's lock first, so that two callers cannot hold one each.
    const std::scoped_lock cert_lock{cert->lock};
    // Both locks are held until the return: the comparison works on bare pointers into the two
    // contexts, and another thread could otherwise replace the certificate or the key under it.
    const std::scoped_lock key_lock{key->lock};
    // Looked at only under the locks, for the same reason. A context with nothing loaded counts as
    // a bad argument, not as a mismatch.
    if (!cert->certificate || !key->pkey) return fail_with(LastError::bad_argument);
    if (CERT_PKEY_is_pair(cert->certificate.get(), key->pkey.get()) == 0) {
      // Every refusal returns 0; key_mismatch against bad_argument tells a key that does not
      // belong to the certificate from one that is missing.
      return Failed{}.with_soft(LastError::key_mismatch);
    }
    return 1;
  });
}

// ---- CRLs

CRL_CTX* TSP_CrlNew() {
  return forward(C::CRL_CTX_new, [] { return CRL_CTX_new(); });
}

void TSP_CrlFree(CRL_CTX* crl) { CRL_CTX_free(crl); }

int TSP_CrlSetBuffer(CRL_CTX* crl, const void* bytes, int length) {
  return forward(crl_code, [&] { return CRL_CTX_set_buffer(crl, bytes, length); });
}

int TSP_CrlSetPath(CRL_CTX* crl, const char* path) {
  return forward(crl_code, [&] { return CRL_CTX_set_path(crl, path); });
}

int TSP_CrlRead(CRL_CTX* crl) {
  // Reports under the code shared by the CRL operations, whereas TSP_CertRead has one of its own.
  return forward(crl_code, [&] { return CRL_CTX_read(crl); });
}

int TSP_CrlGetVersion(CRL_CTX* crl, int* version) {
  // As with certificates, a failed read leaves the caller's variable as it was.
  return give_version(crl, CRL_CTX_get_version, crl_code, version);
}

int TSP_CrlGetIssuer(CRL_CTX* crl, void* destination, int* length) {
  return TSP_CrlGetIssuerEx(crl, destination, length, TSP_get_default_x509_name_format());
}

int TSP_CrlGetIssuerEx(CRL_CTX* crl, void* destination, int* length, int form) {
  return forward(crl_code, [&] {
    return CRL_CTX_get_issuer_ex(crl, destination, length, TSP_fix_x509_name_format(form));
  });
}

int TSP_CrlGetThisUpdate(CRL_CTX* crl, void* destination, int* length) {
  return TSP_CrlGetThisUpdateEx(crl, destination, length, TSP_get_default_date_format());
}

// A CRL's nextUpdate is an optional field, unlike thisUpdate. This layer does not treat its
// absence specially: the caller gets whatever CRL_CTX_get_next_update_ex answers.
int TSP_CrlGetNextUpdate(CRL_CTX* crl, void* destination, int* length) {
  return TSP_CrlGetNextUpdateEx(crl, destination, length, TSP_get_default_date_format());
}

int TSP_CrlGetThisUpdateEx(CRL_CTX* crl, void* destination, int* length, int form) {
  return forward(crl_code, [&] {
    return CRL_CTX_get_this_update_ex(crl, destination, length, TSP_fix_date_format(form));
  });
}

int TSP_CrlGetNextUpdateEx(CRL_CTX* crl, void* destination, int* length, int form) {
  return forward(crl_code, [&] {
    return CRL_CTX_get_next_update_ex(crl, destination, length, TSP_fix_date_format(form));
  });
}

int TSP_CrlGetSignatureAlgorithm(CRL_CTX* crl, void* destination, int* length) {
  return TSP_CrlGetSignatureAlgorithmEx(crl, destination, length, TSP_get_default_algorithm_format());
}

int TSP_CrlGetSignatureAlgorithmEx(CRL_CTX* crl, void* destination, int* length, int form) {
  return forward(crl_code, [&] {
    // The same fix function as for certificates, so a given form means the same for both kinds of
    // object.
    return CRL_CTX_get_signature_algorithm_ex(crl, destination, length, TSP_fix_algorithm_format(form));
  });
}

}  // namespace tarnwell
