#include "pki/verify/chain.h"

#include <algorithm>
#include <vector>

#include "pki/verify/verify.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

/// Where a certificate of the chain came from: above one of the store, the store alone gives issuers, and a
/// missing one is its own failure (error 2).
enum class Origin { target, untrusted, store };

/// How the building ended, short of a self-issued top.
enum class End { self_issued, issuer_missing, too_long };

/// The first untrusted certificate whose subject is the name; none when the context has no such list.
X509* untrusted_issuer(const X509_STORE_CTX& context, const X509_NAME* name) {
  if (context.untrusted == nullptr) return nullptr;
  const auto named = std::ranges::find_if(*context.untrusted, [&](const X509* candidate) {
    return candidate != nullptr && ::X509_NAME_cmp(X509_get_subject_name(candidate), name) == 0;
  });
  return named == context.untrusted->end() ? nullptr : *named;
}

/// Extends the chain up to the first self-issued certificate, without backtracking (RFC 5280, 6.1 leaves
/// the building open); `origins` gets where each came from.
End build(X509_STORE_CTX& context, std::vector<Origin>& origins) {
  Stack<X509>& chain = *context.chain;
  for (;;) {
    const X509& top = *chain.items.back();
    if (is_self_issued(top)) return End::self_issued;
    if (std::ssize(chain.items) - 1 >= context.depth) return End::too_long;

    // The untrusted certificates serve first; from the first certificate of the store up, the store alone.
    X509* listed =
        origins.back() == Origin::store ? nullptr : untrusted_issuer(context, X509_get_issuer_name(&top));
    Owned<X509> issuer{listed == nullptr ? nullptr : add_reference(listed)};
    if (!issuer)
      issuer = first_store_candidate(context, X509_get_issuer_name(&top), X509_get0_extensions(&top));
    if (!issuer) return End::issuer_missing;
    // The path ends here without an anchor.
    if (is_on_path(chain.items, issuer.get())) return End::too_long;
    chain.adopt(std::move(issuer));
    origins.push_back(listed == nullptr ? Origin::store : Origin::untrusted);
  }
}

/// The problems of the path as a whole, all on its top.
bool report_end(X509_STORE_CTX& context, End end, Origin top_origin) {
  X509* top = context.chain->items.back();
  const int depth = std::ssize(context.chain->items) - 1;
  switch (end) {
    case End::issuer_missing:
      return report_problem(context,
                            top_origin == Origin::store ? VerifyCode::unable_to_get_issuer_cert
                                                        : VerifyCode::unable_to_get_issuer_cert_locally,
                            top, depth);
    case End::too_long: return report_problem(context, VerifyCode::cert_chain_too_long, top, depth);
    case End::self_issued: break;
  }
  if (depth == 0 && !report_problem(context, VerifyCode::depth_zero_self_signed_cert, top, depth)) {
    return false;
  }
  if (is_trust_anchor(context.store, *top)) return true;
  if (depth > 0 && !report_problem(context, VerifyCode::self_signed_cert_in_chain, top, depth)) return false;
  return report_problem(context, VerifyCode::cert_untrusted, top, depth);
}

}  // namespace

bool is_trust_anchor(X509_STORE* store, const X509& certificate) {
  return is_self_issued(certificate) && X509_STORE_holds_trusted(store, &certificate) == 1;
}

Owned<X509> first_store_candidate(X509_STORE_CTX& context, const X509_NAME* issuer,
                                  const STACK_OF(X509_EXTENSION) * extensions) {
  const Owned<Stack<X509>> candidates{
      X509_STORE_cert_by_subject_keyid(&context, issuer, extensions, nullptr)};
  X509* first = sk_X509_value(candidates.get(), 0);
  return Owned<X509>{first == nullptr ? nullptr : add_reference(first)};
}

bool is_on_path(std::span<X509* const> path, const X509* certificate) {
  return std::ranges::any_of(
      path, [&](const X509* held) { return held == certificate || X509_compare(held, certificate) == 0; });
}

int position_in_chain(const X509_STORE_CTX& context, const X509* certificate) {
  if (!context.chain || certificate == nullptr) return -1;
  const auto& items = context.chain->items;
  const auto found = std::ranges::find(items, certificate);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

bool report_problem(X509_STORE_CTX& context, VerifyCode code, X509* certificate, int depth) {
  context.error = static_cast<int>(code);
  context.error_depth = depth;
  context.current_cert = certificate;
  return context.verify_cb != nullptr && context.verify_cb(0, &context) != 0;
}

int X509_verify_cert(X509_STORE_CTX* context) {
  if (context == nullptr || context->cert == nullptr) return 0;
  context->chain.reset(sk_X509_new_null());
  context->chain->adopt(share(context->cert));

  std::vector<Origin> origins{Origin::target};
  const End end = build(*context, origins);
  if (!report_end(*context, end, origins.back())) return 0;

  context->error = 0;
  context->current_cert = nullptr;
  const X509_STORE_VERIFY verify = context->verify != nullptr ? context->verify : SSL_verify;
  return verify(context);
}

}  // namespace tarnwell
