// Engines are deprecated, so this file goes past ossl/libcrypto.h, as gost_engine.cpp does.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "engine_pki.h"

#include <openssl/engine.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>

#include "gost_engine.h"

namespace tarnwell::bench {
namespace {

using Key = Held<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Held<X509, X509_free>;
using Crl = Held<X509_CRL, X509_CRL_free>;
using Store = Held<X509_STORE, X509_STORE_free>;
// The stacks' operations are macros.
void free_certificates(STACK_OF(X509) * certificates) { sk_X509_free(certificates); }
// Releases the stack alone: the CRL in it belongs to the caller of verify().
void free_crls(STACK_OF(X509_CRL) * crls) { sk_X509_CRL_free(crls); }

Key new_key() {
  const Held<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context{
      EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_256, gost_engine())};
  EVP_PKEY* key = nullptr;
  require(context && EVP_PKEY_keygen_init(context.get()) == 1 &&
          EVP_PKEY_CTX_ctrl_str(context.get(), "paramset", "A") > 0 &&
          EVP_PKEY_keygen(context.get(), &key) == 1);
  return Key{key};
}

const EVP_MD* streebog() { return EVP_get_digestbynid(NID_id_GostR3411_2012_256); }

Held<ASN1_TIME, ASN1_TIME_free> time_of(const char* text) {
  Held<ASN1_TIME, ASN1_TIME_free> time{ASN1_TIME_new()};
  require(time && ASN1_TIME_set_string(time.get(), text) == 1);
  return time;
}

Held<X509_NAME, X509_NAME_free> name_of(const char* common_name) {
  Held<X509_NAME, X509_NAME_free> name{X509_NAME_new()};
  require(X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0) == 1);
  return name;
}

// `issuer` and `certificate` go into the context for values that are computed: "hash" needs the
// certificate's public key, and "keyid:always" the issuer's subject key identifier, so these must
// be there already.
void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  const Held<X509_EXTENSION, X509_EXTENSION_free> extension{
      X509V3_EXT_conf_nid(nullptr, &context, nid, value)};
  require(extension && X509_add_ext(certificate, extension.get(), -1) == 1);
}

/// A version 3 certificate; `issuer` null for a self-signed one.
Certificate issue(const char* subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, long serial,
                  bool authority) {
  Certificate certificate{X509_new()};
  // A self-signed certificate is its own signer, so the chain below must set the subject name
  // before it copies the signer's name as the issuer.
  X509* signer = issuer == nullptr ? certificate.get() : issuer;
  // Versions count from zero, so 2 means version 3, which extensions need.
  require(certificate && X509_set_version(certificate.get(), 2) == 1 &&
          ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial) == 1 &&
          X509_set_subject_name(certificate.get(), name_of(subject).get()) == 1 &&
          X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer)) == 1 &&
          X509_set1_notBefore(certificate.get(), time_of("20200101000000Z").get()) == 1 &&
          X509_set1_notAfter(certificate.get(), time_of("20400101000000Z").get()) == 1 &&
          X509_set_pubkey(certificate.get(), key) == 1);
  add_extension(certificate.get(), signer, NID_basic_constraints,
                authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
  add_extension(certificate.get(), signer, NID_key_usage,
                authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  add_extension(certificate.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer != nullptr)
    add_extension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
  // Comes last, as the signature covers the fields and extensions set above. The result is the
  // signature's length, hence the comparison with zero.
  require(X509_sign(certificate.get(), issuer_key, streebog()) > 0);
  return certificate;
}

// `revoked` is the number of entries; with 0 the list is empty but still signed. The issuer must
// carry a subject key identifier, from which the CRL's authority key identifier is taken.
Crl crl_of(X509* issuer, EVP_PKEY* key, int revoked) {
  Crl crl{X509_CRL_new()};
  require(crl && X509_CRL_set_version(crl.get(), 1) == 1 &&
          X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuer)) == 1 &&
          X509_CRL_set1_lastUpdate(crl.get(), time_of("20240101000000Z").get()) == 1 &&
          X509_CRL_set1_nextUpdate(crl.get(), time_of("20340101000000Z").get()) == 1);
  const auto revocation_date = time_of("20230101000000Z");
  for (int entry = 0; entry < revoked; ++entry) {
    // A raw pointer, because X509_CRL_add0_revoked takes the entry over. The serial and the date
    // are copied into it, so one date serves all entries.
    X509_REVOKED* listed = X509_REVOKED_new();
    const Held<ASN1_INTEGER, ASN1_INTEGER_free> serial{ASN1_INTEGER_new()};
    // Serials from 0x10000 on, past those of the path.
    require(listed && serial && ASN1_INTEGER_set(serial.get(), 0x10000 + entry) == 1 &&
            X509_REVOKED_set_serialNumber(listed, serial.get()) == 1 &&
            X509_REVOKED_set_revocationDate(listed, revocation_date.get()) == 1 &&
            X509_CRL_add0_revoked(crl.get(), listed) == 1);
  }
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, nullptr, nullptr, crl.get(), 0);
  const Held<X509_EXTENSION, X509_EXTENSION_free> identifier{
      X509V3_EXT_conf_nid(nullptr, &context, NID_authority_key_identifier, "keyid:always")};
  require(identifier && X509_CRL_add_ext(crl.get(), identifier.get(), -1) == 1);
  require(X509_CRL_sign(crl.get(), key, streebog()) > 0);
  return crl;
}

// Given a null pointer, i2d allocates the buffer itself; the bytes are copied out and the buffer
// goes back through OPENSSL_free.
template <class T>
Encoded der_of(int (*i2d)(const T*, unsigned char**), const T* object) {
  unsigned char* bytes = nullptr;
  const int length = i2d(object, &bytes);
  require(length > 0);
  Encoded der(bytes, bytes + length);
  OPENSSL_free(bytes);
  return der;
}

template <class T>
T* read(T* (*d2i)(T**, const unsigned char**, long), const Encoded& der) {
  const unsigned char* in = der.data();
  T* object = d2i(nullptr, &in, static_cast<long>(der.size()));
  require(object != nullptr);
  return object;
}

/// The state that an operation of the peer works on, made once for each thread.
struct Verifier {
  Store store{X509_STORE_new()};
  Certificate authority;
  Held<STACK_OF(X509), free_certificates> untrusted{sk_X509_new_null()};
  // Reused by every verify(), which initializes it at the start and cleans it up at the end.
  Held<X509_STORE_CTX, X509_STORE_CTX_free> context{X509_STORE_CTX_new()};

  /// Reads the end certificate and verifies it; `crl` is given to this verification alone when not null.
  void verify(const Encoded& end, X509_CRL* crl = nullptr) {
    const Certificate target{read(d2i_X509, end)};
    // Goes before the CRLs, time and flags, since it resets them.
    require(X509_STORE_CTX_init(context.get(), store.get(), target.get(), untrusted.get()) == 1);
    // The context does not take the stack over, so it is declared outside the branch to outlive
    // the verification.
    Held<STACK_OF(X509_CRL), free_crls> crls{sk_X509_CRL_new_null()};
    if (crl != nullptr) {
      require(sk_X509_CRL_push(crls.get(), crl) > 0);
      X509_STORE_CTX_set0_crls(context.get(), crls.get());
    }
    // A fixed moment in place of the clock, so the outcome does not depend on the day of the run.
    X509_STORE_CTX_set_time(context.get(), 0, static_cast<time_t>(check_time));
    // CRL_CHECK alone covers the end certificate; with CRL_CHECK_ALL the authority is checked too,
    // so the CRLs of both issuers have to be found.
    X509_STORE_CTX_set_flags(context.get(), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
    require(X509_verify_cert(context.get()) == 1);
    // Drops the built chain while `target` and `crls`, which the context was given, are still
    // alive.
    X509_STORE_CTX_cleanup(context.get());
  }
};

// Without the authority's CRL in the store, verify() must be given it, or the revocation check of
// the end certificate fails.
std::shared_ptr<Verifier> verifier_of(const EnginePath& path, bool with_authority_crl) {
  gost_engine();
  auto verifier = std::make_shared<Verifier>();
  const Certificate root{read(d2i_X509, path.root)};
  verifier->authority.reset(read(d2i_X509, path.authority));
  const Crl root_crl{read(d2i_X509_CRL, path.root_crl)};
  // The store takes references of its own, so the local root and its CRL may be released on
  // return. The stack takes none, which is why the authority is a member.
  require(X509_STORE_add_cert(verifier->store.get(), root.get()) == 1 &&
          X509_STORE_add_crl(verifier->store.get(), root_crl.get()) == 1 &&
          sk_X509_push(verifier->untrusted.get(), verifier->authority.get()) > 0);
  if (with_authority_crl) {
    const Crl authority_crl{read(d2i_X509_CRL, path.authority_crl)};
    require(X509_STORE_add_crl(verifier->store.get(), authority_crl.get()) == 1);
  }
  return verifier;
}

}  // namespace

// Root, authority and end have serials 1, 2 and 3; the root signs itself and the authority, which
// signs the end. `revoked` lengthens the authority's CRL alone. All is handed out encoded, so that
// each thread can read objects of its own.
EnginePath engine_path(int revoked) {
  gost_engine();
  const Key root_key = new_key();
  const Key authority_key = new_key();
  const Key end_key = new_key();
  const Certificate root = issue("Tarnwell Bench Root", root_key.get(), nullptr, root_key.get(), 1, true);
  const Certificate authority =
      issue("Tarnwell Bench CA", authority_key.get(), root.get(), root_key.get(), 2, true);
  const Certificate end =
      issue("Tarnwell Bench End", end_key.get(), authority.get(), authority_key.get(), 3, false);
  // Empty, yet needed: the authority's own revocation check looks for a CRL from the root.
  const Crl root_crl = crl_of(root.get(), root_key.get(), 0);
  const Crl authority_crl = crl_of(authority.get(), authority_key.get(), revoked);
  const Held<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> end_info{EVP_PKEY2PKCS8(end_key.get())};
  require(end_info != nullptr);
  return {der_of(i2d_X509, root.get()),
          der_of(i2d_X509, authority.get()),
          der_of(i2d_X509, end.get()),
          der_of(i2d_X509_CRL, root_crl.get()),
          der_of(i2d_X509_CRL, authority_crl.get()),
          der_of(i2d_PKCS8_PRIV_KEY_INFO, end_info.get())};
}

// Both CRLs are read once, in the setup; a call reads the end certificate and verifies its path.
Peer engine_verification(const EnginePath& path) {
  return {"engine", [=] {
            const std::shared_ptr<Verifier> verifier = verifier_of(path, true);
            return [=] { verifier->verify(path.end); };
          }};
}

// The authority's CRL stays out of the store and is read in each call, so decoding it is part of
// what is timed.
Peer engine_crl_check(const EnginePath& path) {
  return {"engine", [=] {
            const std::shared_ptr<Verifier> verifier = verifier_of(path, false);
            return [=] {
              const Crl crl{read(d2i_X509_CRL, path.authority_crl)};
              verifier->verify(path.end, crl.get());
            };
          }};
}

}  // namespace tarnwell::bench
