#include "pki/verify/verify.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "frame/asn1/string.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "pki/store/methods.h"
#include "pki/verify/chain.h"

namespace tarnwell {
namespace {

/// keyCertSign, bit 5 of keyUsage (RFC 5280, 4.2.1.3).
constexpr int key_cert_sign = 0x20;

/// What one verification knows besides its store context, which holds it as application data.
struct VerificationRecord {
  /// One CERT for each certificate of the chain, at its place there, made when the first problem or the
  /// pass of that certificate is heard. Empty for a CRL's verification.
  std::vector<Owned<CERT>> path;
  bool has_path = false;
  X509_STORE* crl_store = nullptr;  ///< Searched for CRLs after the main store, or null.
  const tm* check_time = nullptr;   ///< Null for now.
  int ignore_mask = 0;
  CRL* crl = nullptr;               ///< The CRL under verification, or null.
  X509_CRL* current_crl = nullptr;  ///< The CRL shown for the certificate being checked.
  CERT_EXTENSION_CHECKS checks;
};

VerificationRecord* record_of(const X509_STORE_CTX* context) {
  return static_cast<VerificationRecord*>(X509_STORE_CTX_get_app_data(context));
}

tm time_or_now(const tm* time) {
  tm chosen{};
  if (time != nullptr) return *time;
  get_gmtm(&chosen);
  return chosen;
}

/// The sign of `time` - `check_time`; none for a time that is absent or does not convert.
std::optional<int> compared(const ASN1_TIME* time, const tm& check_time) {
  tm converted{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &converted) == nullptr) return std::nullopt;
  return tm_comp(&converted, &check_time);
}

/// The codes of the problems with a validity period: a start that does not convert or lies after the time,
/// an end that does not convert or lies before it.
struct PeriodCodes {
  VerifyCode bad_start;
  VerifyCode not_yet_valid;
  VerifyCode bad_end;
  VerifyCode expired;
};

/// notBefore and notAfter (RFC 5280, 4.1.2.5).
constexpr PeriodCodes certificate_period{
    VerifyCode::error_in_cert_not_before_field, VerifyCode::cert_not_yet_valid,
    VerifyCode::error_in_cert_not_after_field, VerifyCode::cert_has_expired};
/// thisUpdate and nextUpdate (RFC 5280, 5.1.2.4 and 5.1.2.5).
constexpr PeriodCodes crl_period{VerifyCode::error_in_crl_last_update_field, VerifyCode::crl_not_yet_valid,
                                 VerifyCode::error_in_crl_next_update_field, VerifyCode::crl_has_expired};

/// Compares the period with the time, reporting each problem through `problem`, which says whether to go
/// on. An absent end is none: a CRL may omit nextUpdate.
template <class Problem>
bool check_period(const ASN1_TIME* start, const ASN1_TIME* end, const tm& time, const PeriodCodes& codes,
                  const Problem& problem) {
  const std::optional<int> started = compared(start, time);
  if (!started && !problem(codes.bad_start)) return false;
  if (started && *started > 0 && !problem(codes.not_yet_valid)) return false;
  if (end == nullptr) return true;
  const std::optional<int> ended = compared(end, time);
  if (!ended && !problem(codes.bad_end)) return false;
  return !(ended && *ended < 0) || problem(codes.expired);
}

/// The subject's key, or null; a key that does not decode is a problem of the path, and leaves no entry.
Owned<EVP_PKEY> public_key(const X509& certificate) {
  const ErrorMark mark;
  Owned<EVP_PKEY> key{X509_get_pubkey(&certificate)};
  mark.restore();
  return key;
}

/// Whether the signature is good under the key, through the record's cache; only a result of exactly 1
/// counts. A bad signature leaves no entry.
template <class T>
bool signed_by(T* record, EVP_PKEY* key, int (*verify_cached)(T*, EVP_PKEY*)) {
  if (key == nullptr) return false;
  const ErrorMark mark;
  const bool good = verify_cached(record, key) == 1;
  mark.restore();
  return good;
}

/// Whether the CRL lists the serial. INTEGERs are compared with their signs, so that -1 and 255 differ
/// (both have the content octet FF); the entries are not sorted, so all are read.
bool lists(const X509_CRL& crl, const ASN1_INTEGER* serial) {
  const Stack<X509_REVOKED>* entries = X509_CRL_get_REVOKED(&crl);
  if (entries == nullptr || serial == nullptr) return false;
  return std::ranges::any_of(*entries, [&](const X509_REVOKED* entry) {
    return entry != nullptr && ::ASN1_INTEGER_cmp(entry->serialNumber, serial) == 0;
  });
}

/// The CRLs of one issuer that cover the same certificates: complete or delta, and the same
/// issuingDistributionPoint (RFC 5280, 5.2.4 and 5.2.5). Each such scope needs its own freshest CRL, or a
/// fresher partial or delta CRL would hide the one that revokes.
struct CrlScope {
  bool delta = false;
  Bytes distribution_point;  ///< The extension's value, empty without one.
  Stack<X509_CRL> crls;      ///< Not owned.
};

CrlScope scope_of(const X509_CRL& crl) {
  CrlScope scope;
  const STACK_OF(X509_EXTENSION)* extensions = X509_CRL_get0_extensions(&crl);
  for (int index = 0; index < sk_X509_EXTENSION_num(extensions); ++index) {
    X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions, index);
    const Nid nid = OBJ_obj2nid(::X509_EXTENSION_get_object(extension));
    if (nid == Nid::delta_crl) scope.delta = true;
    if (nid == Nid::issuing_distribution_point) {
      const ByteView value = bytes_of(*::X509_EXTENSION_get_data(extension));
      scope.distribution_point.assign(value.begin(), value.end());
    }
  }
  return scope;
}

std::vector<CrlScope> scopes_of(const Stack<X509_CRL>* crls) {
  std::vector<CrlScope> scopes;
  if (crls == nullptr) return scopes;
  for (X509_CRL* crl : *crls) {
    CrlScope scope = scope_of(*crl);
    const auto same = std::ranges::find_if(scopes, [&](const CrlScope& held) {
      return held.delta == scope.delta && held.distribution_point == scope.distribution_point;
    });
    CrlScope& into = same != scopes.end() ? *same : scopes.emplace_back(std::move(scope));
    into.crls.items.push_back(crl);
  }
  return scopes;
}

/// The checks of a built chain, from the top down (RFC 5280, 6.1.3): each problem is reported through the
/// context's callback, and each certificate that has been checked is announced to it.
class ChainChecks {
 public:
  ChainChecks(X509_STORE_CTX& context, const tm& time, X509_STORE* crl_store, VerificationRecord* record)
      : context_{context}, time_{time}, crl_store_{crl_store}, record_{record} {}
  ChainChecks(const ChainChecks&) = delete;
  ChainChecks& operator=(const ChainChecks&) = delete;
  /// The CRL shown goes with the candidates that hold it.
  ~ChainChecks() {
    if (record_ != nullptr) record_->current_crl = nullptr;
  }

  int run() {
    const std::vector<X509*>& chain = context_.chain->items;
    const int top = static_cast<int>(chain.size()) - 1;
    int depth = top;
    // A top that is not self-issued has no issuer here to check it with; its building reported why.
    if (!is_self_issued(*chain[top])) {
      if (top == 0) return report(VerifyCode::unable_to_verify_leaf_signature, chain[0], 0) ? 1 : 0;
      depth = top - 1;
    }
    for (; depth >= 0; --depth) {
      const int issuer_depth = depth == top ? top : depth + 1;
      if (!check(chain[depth], depth, chain[issuer_depth], issuer_depth)) return 0;
    }
    return 1;
  }

 private:
  bool report(VerifyCode code, X509* certificate, int depth) {
    return report_problem(context_, code, certificate, depth);
  }

  bool report_crl(VerifyCode code, X509* certificate, int depth, X509_CRL* crl) {
    context_.current_crl = crl;
    const bool go_on = report(code, certificate, depth);
    context_.current_crl = nullptr;
    return go_on;
  }

  bool check(X509* certificate, int depth, X509* issuer, int issuer_depth) {
    context_.current_crl = nullptr;
    if (record_ != nullptr) record_->current_crl = nullptr;
    candidates_.reset();

    const Owned<EVP_PKEY> key = public_key(*issuer);
    if (!key && !report(VerifyCode::unable_to_decode_issuer_public_key, issuer, issuer_depth)) return false;
    // Without the issuer's key the signature is unchecked, which a callback that lets 6 pass must still see.
    if ((!key || !signed_by(certificate, key.get(), X509_verify_cached)) &&
        !report(VerifyCode::cert_signature_failure, certificate, depth)) {
      return false;
    }

    if (!check_period(X509_get0_notBefore(certificate), X509_get0_notAfter(certificate), time_,
                      certificate_period,
                      [&](VerifyCode code) { return report(code, certificate, depth); })) {
      return false;
    }
    if (!check_crls(certificate, depth, key.get())) return false;

    context_.error = 0;
    context_.error_depth = depth;
    context_.current_cert = certificate;
    return context_.verify_cb == nullptr || context_.verify_cb(1, &context_) != 0;
  }

  /// The CRLs of the issuer: the freshest of each scope is read, and a certificate without a complete CRL
  /// has none (RFC 5280, 5.2.4: a delta CRL only updates one).
  bool check_crls(X509* certificate, int depth, EVP_PKEY* key) {
    candidates_.reset(X509_STORE_crl_by_issuer_keyid(&context_, certificate, nullptr, &time_));
    if (crl_store_ != nullptr) {
      X509_STORE_CTX other;
      X509_STORE_CTX_init(&other, crl_store_, nullptr, nullptr);
      candidates_.reset(X509_STORE_crl_by_issuer_keyid(&other, certificate, candidates_.release(), &time_));
    }

    std::vector<X509_CRL*> chosen;
    Stack<X509_CRL> complete;  // Not owned.
    for (CrlScope& scope : scopes_of(candidates_.get())) {
      X509_CRL* freshest = X509_CRL_get_freshest(&scope.crls, &time_);
      if (freshest == nullptr) continue;
      chosen.push_back(freshest);
      if (!scope.delta) complete.items.push_back(freshest);
    }
    if (record_ != nullptr) record_->current_crl = X509_CRL_get_freshest(&complete, &time_);
    if (complete.items.empty() && !report(VerifyCode::unable_to_get_crl, certificate, depth)) return false;
    return std::ranges::all_of(chosen,
                               [&](X509_CRL* crl) { return check_crl(certificate, depth, crl, key); });
  }

  bool check_crl(X509* certificate, int depth, X509_CRL* crl, EVP_PKEY* key) {
    const auto problem = [&](VerifyCode code) { return report_crl(code, certificate, depth, crl); };
    if (!signed_by(crl, key, X509_CRL_verify_cached) && !problem(VerifyCode::crl_signature_failure)) {
      return false;
    }
    if (!check_period(X509_CRL_get0_lastUpdate(crl), X509_CRL_get0_nextUpdate(crl), time_, crl_period,
                      problem)) {
      return false;
    }
    // Whatever the entry's reason or date, removeFromCRL too: an entry is a revocation.
    return !lists(*crl, X509_get_serialNumber(certificate)) || problem(VerifyCode::cert_revoked);
  }

  X509_STORE_CTX& context_;
  const tm time_;
  X509_STORE* crl_store_;
  VerificationRecord* record_;
  /// The CRLs of the certificate being checked: a directory's are read afresh, and this holds them until
  /// the callback has taken the one shown.
  Owned<Stack<X509_CRL>> candidates_;
};

/// The CERT at the certificate's place in the path, made by splitting it the first time; null when it does
/// not split.
CERT* entry_at(VerificationRecord& record, size_t position, X509* certificate) {
  if (record.path.size() <= position) record.path.resize(position + 1);
  Owned<CERT>& entry = record.path[position];
  if (!entry) entry.reset(CERT_split(certificate, -1));
  return entry.get();
}

/// What a certificate's extensions allow it (RFC 5280, 4.2.1.3, 4.2.1.9 and 4.2): every failure is recorded,
/// so that an ignored code hides no other. Criticality changes nothing for keyUsage and basicConstraints.
void check_extensions(X509_STORE_CTX& context, VerificationRecord& record, CERT& entry, int depth) {
  const Stack<CADB_V3EXT>* extensions = entry.extensions.get();
  const auto problem = [&](VerifyCode code) {
    add_verify_error(entry.errors, static_cast<int>(code), record.ignore_mask);
  };
  if (extensions != nullptr) {
    for (const CADB_V3EXT* extension : *extensions) {
      if (extension->critical != 0 && extension->decoded == 0)
        problem(VerifyCode::unknown_critical_extension);
    }
  }

  if (const CADB_V3EXT* usage = CADB_V3EXT_ext_by_nid(extensions, Nid::key_usage)) {
    const int* bits = std::get_if<int>(&usage->value);
    const int required = depth > 0 ? key_cert_sign : record.checks.required_key_usage;
    if (((bits == nullptr ? 0 : *bits) & required) != required) problem(VerifyCode::inappropriate_key_usage);
  }

  if (depth == 0) return;
  const CADB_V3EXT* constraints = CADB_V3EXT_ext_by_nid(extensions, Nid::basic_constraints);
  if (constraints == nullptr) {
    // Version 1 roots carry no extensions: the anchor alone may lack basicConstraints.
    const bool anchor =
        depth == std::ssize(context.chain->items) - 1 && is_trust_anchor(context.store, *entry.certificate);
    if (!anchor) problem(VerifyCode::not_ca_certificate);
    return;
  }
  const auto* value = std::get_if<Owned<CADB_BASIC_CONSTRAINTS>>(&constraints->value);
  if (value == nullptr || !*value || (*value)->ca == 0) problem(VerifyCode::not_ca_certificate);
}

/// Hangs the CERTs of the path on the caller's, each issuer on its child, and gives each its validity; false
/// when a place of the path has no CERT, which no complete run leaves.
bool link_path(CERT& cert, VerificationRecord& record) {
  if (record.path.empty() ||
      std::ranges::any_of(record.path, [](const Owned<CERT>& entry) { return !entry; })) {
    return false;
  }
  cert.errors = std::move(record.path[0]->errors);
  cert.issuer_crl = std::move(record.path[0]->issuer_crl);
  cert.depth = 0;
  CERT_is_valid(&cert);
  CERT* child = &cert;
  for (size_t position = 1; position < record.path.size(); ++position) {
    CERT_is_valid(record.path[position].get());
    child->issuer_certificate = std::move(record.path[position]);
    child = child->issuer_certificate.get();
  }
  CERT_set_valid(&cert);
  return true;
}

/// The errors that the target got before a run stopped short of it, with no issuers: the validity is 0.
void keep_target_errors(CERT& cert, VerificationRecord& record) {
  if (!record.path.empty() && record.path[0]) cert.errors = std::move(record.path[0]->errors);
  cert.validity = 0;
}

/// A store of the given CRLs alone, in one untrusted list.
Owned<X509_STORE> crl_store_of(const Stack<CRL>& crls) {
  Owned<X509_STORE> store{X509_STORE_new()};
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "cms", 0);
  if (lookup == nullptr) return nullptr;
  for (const CRL* crl : crls) {
    if (crl != nullptr && crl->crl && X509_LOOKUP_add_crl(lookup, crl->crl.get()) != 1) return nullptr;
  }
  return store;
}

/// The X509 of each CERT, with a reference of its own.
Owned<Stack<X509>> certificates_of(const Stack<CERT>& certs) {
  Owned<Stack<X509>> certificates{sk_X509_new_null()};
  for (const CERT* cert : certs) {
    if (cert != nullptr && cert->certificate) certificates->adopt(share(cert->certificate.get()));
  }
  return certificates;
}

}  // namespace

int CERT_verify(CERT* cert, X509_STORE* store, int ignore_mask, const tm* check_time) {
  return _CERT_verify(cert, store, nullptr, nullptr, ignore_mask, check_time);
}

int _CERT_verify(CERT* cert, X509_STORE* store, const Stack<CERT>* untrusted, const Stack<CRL>* crls,
                 int ignore_mask, const tm* check_time) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_verify};
  if (cert == nullptr || store == nullptr || !cert->certificate) return fail(Reason::internal_error);
  cert->validity = 0;
  cert->errors.reset();
  cert->issuer_certificate.reset();
  cert->issuer_crl.reset();

  const Owned<Stack<X509>> certificates = untrusted == nullptr ? nullptr : certificates_of(*untrusted);
  Owned<X509_STORE> crl_store;
  if (crls != nullptr) {
    crl_store = crl_store_of(*crls);
    if (!crl_store) return fail(Lib::x509, Lib::cadb);
  }

  VerificationRecord record;
  record.has_path = true;
  record.crl_store = crl_store.get();
  record.check_time = check_time;
  record.ignore_mask = ignore_mask;
  if (cert->extension_checks != nullptr) record.checks = *cert->extension_checks;

  X509_STORE_CTX context;
  X509_STORE_CTX_init(&context, store, cert->certificate.get(), certificates.get());
  // In the context, not the store: verifications of certificates and of CRLs may share a store.
  context.verify = CADB_verify;
  context.verify_cb = CERT_verify_callback;
  X509_STORE_CTX_set_app_data(&context, &record);

  int ran = X509_verify_cert(&context);
  if (ran == 1 && (record.path.empty() || !record.path[0])) {
    ran = report_problem(context, VerifyCode::out_of_mem, cert->certificate.get(), 0) ? 1 : 0;
  }
  X509_STORE_CTX_cleanup(&context);

  // A run that stopped short of the target says nothing of it: it must not look checked.
  if (ran != 1 || !link_path(*cert, record)) {
    keep_target_errors(*cert, record);
    return fail(Lib::cadb);
  }
  return cert->validity;
}

int CRL_verify(CRL* crl, X509_STORE* store, int ignore_mask, const tm* check_time) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_verify};
  if (crl == nullptr || store == nullptr || !crl->crl) return fail(Reason::internal_error);
  crl->valid = 0;
  crl->errors.reset();
  crl->issuer_certificate.reset();

  const tm time = time_or_now(check_time);
  VerificationRecord record;
  record.check_time = &time;
  record.ignore_mask = ignore_mask;
  record.crl = crl;

  X509_STORE_CTX context;
  X509_STORE_CTX_init(&context, store, nullptr, nullptr);
  context.verify = CADB_verify;
  context.verify_cb = CRL_verify_callback;
  X509_STORE_CTX_set_app_data(&context, &record);
  // Each problem is recorded on the CRL, and the checks go on.
  const auto problem = [&](VerifyCode code) {
    context.error = static_cast<int>(code);
    context.current_crl = crl->crl.get();
    context.verify_cb(0, &context);
    return true;
  };

  X509_CRL* list = crl->crl.get();
  const Owned<X509> issuer =
      first_store_candidate(context, X509_CRL_get_issuer(list), X509_CRL_get0_extensions(list));
  if (!issuer) {
    problem(VerifyCode::unable_to_get_issuer_cert_locally);
    return fail(Reason::internal_error);
  }
  Owned<CERT> issuer_cert{CERT_split(issuer.get(), -1)};
  if (!issuer_cert) {
    problem(VerifyCode::out_of_mem);
    return fail(Reason::internal_error);
  }
  const Owned<EVP_PKEY> key = public_key(*issuer);
  if (!key) {
    problem(VerifyCode::unable_to_decode_issuer_public_key);
    return fail(Reason::internal_error);
  }

  // The issuer is often the root itself, whose being self-signed says nothing against the CRL.
  constexpr int self_signed_bit = ignore_bit(VerifyCode::depth_zero_self_signed_cert);
  // The issuer's answer is its validity, which decides the CRL's below: a run that could not reach the
  // issuer leaves it 0, and its entry is no failure of the CRL's verification, which goes on.
  const ErrorMark mark;
  CERT_verify(issuer_cert.get(), store, ignore_mask | self_signed_bit, &time);
  mark.restore();
  crl->issuer_certificate = std::move(issuer_cert);

  check_period(X509_CRL_get0_lastUpdate(list), X509_CRL_get0_nextUpdate(list), time, crl_period, problem);
  const bool signed_well = signed_by(list, key.get(), X509_CRL_verify_cached);
  if (!signed_well) problem(VerifyCode::crl_signature_failure);

  const bool all_ignored =
      crl->errors == nullptr ||
      std::ranges::all_of(*crl->errors, [](const X509_VERIFY_ERROR* error) { return error->ignored != 0; });
  crl->valid = signed_well && crl->issuer_certificate->validity == 1 && all_ignored ? 1 : 0;
  X509_STORE_CTX_cleanup(&context);
  return crl->valid;
}

int CADB_verify(X509_STORE_CTX* context) {
  if (context == nullptr || sk_X509_num(context->chain.get()) == 0) return 0;
  VerificationRecord* record = record_of(context);
  const tm time = time_or_now(record == nullptr ? nullptr : record->check_time);
  return ChainChecks{*context, time, record == nullptr ? nullptr : record->crl_store, record}.run();
}

int SSL_verify(X509_STORE_CTX* context) {
  if (context == nullptr || sk_X509_num(context->chain.get()) == 0) return 0;
  return ChainChecks{*context, time_or_now(nullptr), nullptr, nullptr}.run();
}

int CERT_verify_callback(int ok, X509_STORE_CTX* context) {
  VerificationRecord* record = record_of(context);
  if (record == nullptr || !record->has_path) return 0;

  // By the certificate's place in the chain, not the depth of the problem: the issuer's key (error 6) is
  // reported while its child is checked.
  X509* certificate = context->current_cert != nullptr ? context->current_cert : context->cert;
  const int position = std::max(position_in_chain(*context, certificate), 0);
  CERT* entry = entry_at(*record, position, certificate);
  if (entry == nullptr) return 0;
  entry->depth = position;
  if (!entry->issuer_crl && record->current_crl != nullptr) {
    entry->issuer_crl.reset(CRL_split(record->current_crl));
    if (!entry->issuer_crl) return 0;
  }

  if (ok == 0) {
    add_verify_error(entry->errors, context->error, record->ignore_mask);
  } else if (record->checks.enabled != 0) {
    check_extensions(*context, *record, *entry, position);
  }
  context->error = 0;
  return 1;
}

int CRL_verify_callback(int ok, X509_STORE_CTX* context) {
  VerificationRecord* record = record_of(context);
  if (record == nullptr || record->crl == nullptr) return 0;
  if (ok == 0) add_verify_error(record->crl->errors, context->error, record->ignore_mask);
  context->error = 0;
  return 1;
}

int CERT_is_valid(CERT* cert) {
  if (cert == nullptr) return 0;
  const bool clean =
      cert->errors == nullptr ||
      std::ranges::all_of(*cert->errors, [](const X509_VERIFY_ERROR* error) { return error->ignored != 0; });
  cert->validity = clean ? 1 : 0;
  return cert->validity;
}

int CERT_set_valid(CERT* cert) {
  if (cert == nullptr) return 0;
  // A loop, not a recursion: a path may be long.
  std::vector<CERT*> chain;
  for (CERT* link = cert; link != nullptr; link = link->issuer_certificate.get()) chain.push_back(link);
  std::ranges::reverse(chain);
  bool issuers_valid = true;
  for (CERT* link : chain) {
    if (!issuers_valid && link->validity == 1) link->validity = 0;
    issuers_valid = issuers_valid && link->validity == 1;
  }
  return cert->validity;
}

X509_CRL* X509_CRL_get_freshest(const Stack<X509_CRL>* crls, const tm* time) {
  if (crls == nullptr) return nullptr;
  const tm limit = time_or_now(time);
  X509_CRL* freshest = nullptr;
  tm freshest_update{};
  for (X509_CRL* crl : *crls) {
    tm update{};
    if (crl == nullptr || ASN1_TIME_to_tm(X509_CRL_get0_lastUpdate(crl), &update) == nullptr ||
        tm_comp(&update, &limit) > 0) {
      continue;
    }
    if (freshest == nullptr || tm_comp(&update, &freshest_update) > 0) {
      freshest = crl;
      freshest_update = update;
    }
  }
  return freshest;
}

}  // namespace tarnwell
