/*
 * Callers give a CRL_CTX a source, have it read into a CRL, then ask for that CRL's fields. A
 * setter leaves at most one source, `CRL_CTX_read` hands it to `read_source`, and the field
 * getters pass a small body through `with_crl`, `get_text` or `get_out`, which run it under the
 * context's lock on the X509_CRL that `held_crl` finds. A field getter called before a successful
 * read fails, and a new source changes no answer until the next read. The LDAP_CTX functions keep
 * a host and port under a lock in the same manner.
 */
#include "pki/objects/crl_context.h"

#include "frame/encoding/copy_out.h"
#include "frame/error/mark.h"
#include "frame/time/print.h"
#include "pki/objects/locked_getter.h"
#include "pki/objects/reading.h"

namespace tarnwell {
namespace {

// The CRL_CTX setters, the read and the field getters all report under this one function, so an
// entry alone does not tell which of them failed.
constexpr Failure fail_crl{Lib::cadb, CadbFunction::CRL_read};

/// The X509_CRL of the CRL that was read.
const X509_CRL* held_crl(const CRL_CTX& ctx) { return ctx.crl ? ctx.crl->crl.get() : nullptr; }

template <class Result>
Result with_crl(CRL_CTX* ctx, Result failed, auto&& body) {
  // `failed` is compared with what the body gives: an equal result counts as a failure and adds an
  // entry, so it must be a value that no good answer has.
  return get_locked(ctx, fail_crl, failed, held_crl, body);
}

int get_out(CRL_CTX* ctx, const int* length, auto&& body) {
  return get_out_locked(ctx, length, fail_crl, held_crl, body);
}

char* get_text(CRL_CTX* ctx, auto&& text_of_crl) {
  return with_crl(ctx, static_cast<char*>(nullptr),
                  [&](const X509_CRL& list) { return text_for_caller(text_of_crl(list)); });
}

/// A copy of the source, or none for null.
Owned<BUFFER> copy_of(const void* bytes, int length) {
  return Owned<BUFFER>{bytes == nullptr ? nullptr : BUFFER_fill(bytes, length)};
}

}  // namespace

CRL_CTX* CRL_CTX_new() { return new CRL_CTX; }

void CRL_CTX_free(CRL_CTX* ctx) {
  if (ctx == nullptr) return;
  {
    // The block ends before `delete`: the guard unlocks a mutex that is a member of the context,
    // so it must be gone while the context still exists.
    const std::scoped_lock lock{ctx->lock};
    ctx->buffer.reset();
    ctx->path.reset();
    ctx->crl.reset();
  }
  delete ctx;
}

int CRL_CTX_set_buffer(CRL_CTX* ctx, const void* bytes, int length) {
  if (ctx == nullptr) return fail_crl(Reason::internal_error);
  const std::scoped_lock lock{ctx->lock};
  ctx->path.reset();
  ctx->buffer = copy_of(bytes, length);
  return 1;
}

int CRL_CTX_set_path(CRL_CTX* ctx, const char* path) {
  if (ctx == nullptr) return fail_crl(Reason::internal_error);
  const std::scoped_lock lock{ctx->lock};
  // `read_source` takes the buffer whenever there is one, so a buffer left here would hide the new
  // path.
  ctx->buffer.reset();
  ctx->path = copy_of(path, -1);
  return 1;
}

int CRL_CTX_read(CRL_CTX* ctx) {
  if (ctx == nullptr) return fail_crl(Reason::internal_error);
  const std::scoped_lock lock{ctx->lock};
  // The CRL held goes before the next is read: either may be large.
  ctx->crl.reset();
  ctx->crl = read_source(ctx->buffer.get(), ctx->path.get(), CRL_read, fail_crl);
  if (!ctx->crl) return fail_crl(Lib::cadb);
  return 1;
}

CRL* CRL_CTX_get_crl(CRL_CTX* ctx) { return ctx == nullptr ? nullptr : ctx->crl.get(); }

int CRL_CTX_get_version(CRL_CTX* ctx) {
  // The record's version, which is the same in every build.
  return with_crl(ctx, -1, [&](const X509_CRL&) { return ctx->crl->version; });
}

char* CRL_CTX_get_issuer(CRL_CTX* ctx, int mode) {
  return get_text(ctx, [&](const X509_CRL& list) { return name_line(X509_CRL_get_issuer(&list), mode); });
}

int CRL_CTX_get_issuer_ex(CRL_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const X509_CRL& list) {
    return X509_NAME_print_ex(X509_CRL_get_issuer(&list), destination, length, form);
  });
}

char* CRL_CTX_get_this_update(CRL_CTX* ctx) {
  return get_text(ctx, [](const X509_CRL& list) { return time_text(X509_CRL_get0_lastUpdate(&list)); });
}

char* CRL_CTX_get_next_update(CRL_CTX* ctx) {
  // A CRL may have no nextUpdate (RFC 5280, 5.1.2.5): that is no failure.
  const ErrorMark mark;
  // Stays false unless a CRL is held and lacks the field. A null context or one without a CRL thus
  // keeps its entries, while the entry that `get_locked` adds for the null text of an absent field
  // is taken back below.
  bool absent = false;
  char* text = get_text(ctx, [&](const X509_CRL& list) {
    const ASN1_TIME* next_update = X509_CRL_get0_nextUpdate(&list);
    absent = next_update == nullptr;
    return absent ? std::nullopt : time_text(next_update);
  });
  if (absent) mark.restore();
  return text;
}

int CRL_CTX_get_this_update_ex(CRL_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const X509_CRL& list) {
    return ASN1_TIME_print_ex(X509_CRL_get0_lastUpdate(&list), destination, length, form);
  });
}

int CRL_CTX_get_next_update_ex(CRL_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const X509_CRL& list) {
    return ASN1_TIME_print_ex(X509_CRL_get0_nextUpdate(&list), destination, length, form);
  });
}

char* CRL_CTX_get_signature_algorithm(CRL_CTX* ctx, int mode) {
  return get_text(ctx, [&](const X509_CRL& list) { return algorithm_name(list.crl->sig_alg, mode); });
}

int CRL_CTX_get_signature_algorithm_ex(CRL_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const X509_CRL& list) {
    return X509_ALGOR_print_ex(list.crl->sig_alg, destination, length, form);
  });
}

LDAP_CTX* LDAP_CTX_new() { return new LDAP_CTX; }

void LDAP_CTX_free(LDAP_CTX* ctx) {
  if (ctx == nullptr) return;
  {
    const std::scoped_lock lock{ctx->lock};
    ctx->host.reset();
  }
  delete ctx;
}

int LDAP_CTX_set_host(LDAP_CTX* ctx, const char* host, int port) {
  if (ctx == nullptr) return Failure{Lib::cadb, CadbFunction::LDAP_CTX_set_host}(Reason::internal_error);
  const std::scoped_lock lock{ctx->lock};
  ctx->host = copy_of(host, -1);
  // A host set with port 389 and then another with port 0 leaves 389 in place; a null host, by
  // contrast, drops the one held.
  if (port != 0) ctx->port = port;
  return 1;
}

}  // namespace tarnwell
