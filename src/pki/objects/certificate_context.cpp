/*
 * Keeps one certificate with its origin and lets threads read, write and query it through one
 * handle. The usual order is a setter, then CERT_CTX_read, then the getters; a setter leaves the
 * certificate held so far in place, so bytes can be read, a path set and the certificate written
 * there. Reading and writing go through the method record, whose default functions take the lock
 * themselves and are therefore called without it. The getters go through with_certificate or
 * get_out, which hand their body the CERT and its X509 under the lock.
 */
#include "pki/objects/certificate_context.h"

#include <mutex>
#include <optional>
#include <string>

#include "frame/encoding/printout.h"
#include "frame/error/mark.h"
#include "frame/file/content.h"
#include "frame/file/path.h"
#include "frame/file/token.h"
#include "frame/time/print.h"
#include "pki/objects/certificate_token.h"
#include "pki/objects/locked_getter.h"
#include "pki/objects/reading.h"

namespace tarnwell {
namespace {

constexpr Failure fail_getting{Lib::cadb, CadbFunction::CERT_read};

/// The method that serves the path.
const CERT_CTX_METHOD* method_for(const char* path) {
  return is_pkcs11_token(path) ? CERT_CTX_pkcs11_method() : CERT_CTX_get_default_method();
}

/// The certificate that the getters read: one that was read, with its X509.
const CERT* held_certificate(const CERT_CTX& ctx) {
  // A CERT can exist without an X509, as CERT_new makes it; it counts as none here, so the getters
  // may dereference both.
  return ctx.certificate && ctx.certificate->certificate ? ctx.certificate.get() : nullptr;
}

template <class Result>
Result with_certificate(CERT_CTX* ctx, Result failed, auto&& body) {
  return get_locked<true>(ctx, fail_getting, failed, held_certificate,
                          [&](const CERT& cert) { return body(cert, *cert.certificate); });
}

int get_out(CERT_CTX* ctx, const int* length, auto&& body) {
  return get_out_locked<true>(ctx, length, fail_getting, held_certificate,
                              [&](const CERT& cert) { return body(cert, *cert.certificate); });
}

/// A text getter: the text, for the caller to free, or null.
char* get_text(CERT_CTX* ctx, auto&& text_of_certificate) {
  // The cast makes Result a char*; a bare nullptr would deduce std::nullptr_t.
  return with_certificate(ctx, static_cast<char*>(nullptr), [&](const CERT& cert, const X509& certificate) {
    return text_for_caller(text_of_certificate(cert, certificate));
  });
}

const X509_ALGOR* key_algorithm(const X509& certificate) { return X509_get_X509_PUBKEY(&certificate)->algor; }

// A certificate names this algorithm twice; this is the copy inside the signed part, not the outer
// one.
const X509_ALGOR* signature_algorithm(const X509& certificate) { return certificate.cert_info->signature; }

int certificate_read(CERT_CTX* ctx) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_read};
  const std::scoped_lock lock{ctx->lock};
  // A failed read gives null, so the certificate held before is freed in either case.
  ctx->certificate = read_source(ctx->source.get(), ctx->path.get(), CERT_read, fail);
  if (!ctx->certificate) return fail(Lib::cadb);
  return 1;
}

bool write_certificate(const CERT_CTX& ctx, Format format, const Failure& fail) {
  // A context filled from bytes has no path and so nowhere to write.
  if (!ctx.path) return fail(Reason::internal_error);
  const Owned<BUFFER> encoded{CERT_get(ctx.certificate.get(), format)};
  // With no certificate held, CERT_get gives null and the test stops there. A file written only in
  // part counts as a failure too.
  if (!encoded || BUFFER_write_file(ctx.path->c_str(), encoded.get()) != encoded->length) {
    return fail(Reason::internal_error);
  }
  return true;
}

int certificate_write(CERT_CTX* ctx, Format format) {
  const Failure fail{Lib::cadb, CadbFunction::certificate_write};
  bool written = false;
  {
    // Held over encoding and writing, so that path and certificate belong together while another
    // thread sets or reads.
    const std::scoped_lock lock{ctx->lock};
    written = write_certificate(*ctx, format, fail);
  }
  if (!written) return fail(Lib::cadb);
  return 1;
}

constexpr CERT_CTX_METHOD cert_ctx_default_meth{"CERT_CTX default method", certificate_read,
                                                certificate_write};

}  // namespace

const CERT_CTX_METHOD* CERT_CTX_get_default_method() { return &cert_ctx_default_meth; }

CERT_CTX* CERT_CTX_new() { return new CERT_CTX; }

void CERT_CTX_free(CERT_CTX* ctx) {
  if (ctx == nullptr) return;
  {
    // The lock is a member of the context, so this block must end and release it before the
    // delete.
    const std::scoped_lock lock{ctx->lock};
    ctx->source.reset();
    ctx->path.reset();
    ctx->certificate.reset();
  }
  delete ctx;
}

int CERT_CTX_set_buffer(CERT_CTX* ctx, const void* bytes, int length) {
  if (ctx == nullptr || bytes == nullptr) return fail_getting(Reason::internal_error);
  const std::scoped_lock lock{ctx->lock};
  // Writing looks at the path alone, so one left here would send a later write to the old place.
  ctx->path.reset();
  ctx->source.reset(BUFFER_fill(bytes, length));
  return 1;
}

int CERT_CTX_set_path(CERT_CTX* ctx, const char* path) {
  if (ctx == nullptr || path == nullptr) return fail_getting(Reason::internal_error);
  const CERT_CTX_METHOD* method = method_for(path);
  const std::scoped_lock lock{ctx->lock};
  ctx->source.reset();
  ctx->path.reset(BUFFER_fill(path, -1));
  ctx->method = method;
  return 1;
}

int CERT_CTX_set_category(CERT_CTX* ctx, int category) {
  if (ctx == nullptr) return Failure{Lib::cadb, CadbFunction::CERT_CTX_set_category}(Reason::internal_error);
  const std::scoped_lock lock{ctx->lock};
  ctx->category = category;
  return 1;
}

int CERT_CTX_read(CERT_CTX* ctx) {
  const Failure fail{Lib::cadb, CadbFunction::CERT_CTX_read};
  if (ctx == nullptr) return fail(Reason::internal_error);

  // The token may have to be asked for, which can take the user's time: not under the lock.
  std::unique_lock lock{ctx->lock};
  // Copied while locked, as CERT_CTX_set_path may change the member once the lock is gone.
  const CERT_CTX_METHOD* method = ctx->method;
  if (method->read == nullptr) return 1;
  // The text is copied because another thread may replace the buffer during the wait. With a
  // source set there is no path here, and so no wait.
  const std::optional<std::string> path =
      !ctx->source && ctx->path ? std::optional{std::string{ctx->path->text()}} : std::nullopt;
  lock.unlock();
  // A failure here comes before the method runs, so a certificate read earlier stays in the
  // context.
  if (path && !CADB_device_present(path->c_str(), nullptr, nullptr)) return fail(Reason::internal_error);

  if (method->read(ctx)) return 1;
  lock.lock();
  // A method need not clear the certificate itself when it fails, as it is done here for whichever
  // one ran.
  ctx->certificate.reset();
  return 0;
}

int CERT_CTX_write(CERT_CTX* ctx, Format format) {
  if (ctx == nullptr) return Failure{Lib::cadb, CadbFunction::CERT_CTX_write}(Reason::internal_error);
  std::unique_lock lock{ctx->lock};
  const CERT_CTX_METHOD* method = ctx->method;
  lock.unlock();
  return method->write == nullptr ? 1 : method->write(ctx, format);
}

CERT* CERT_CTX_get_cert(CERT_CTX* ctx) {
  if (ctx == nullptr) return nullptr;
  const std::scoped_lock lock{ctx->lock};
  // The lock covers only fetching the pointer; while the caller uses it, no other thread may read
  // into the context or free it.
  return ctx->certificate.get();
}

int CERT_CTX_get_version(CERT_CTX* ctx) {
  // Failure is -1 because 0 is a real answer, version 1.
  return with_certificate(ctx, -1, [](const CERT& cert, const X509&) { return cert.version; });
}

int CERT_CTX_get_key_strength(CERT_CTX* ctx) {
  return with_certificate(ctx, -1, [](const CERT& cert, const X509&) { return cert.key_bits; });
}

char* CERT_CTX_get_subject(CERT_CTX* ctx, int mode) {
  return get_text(ctx, [&](const CERT&, const X509& certificate) {
    return name_line(X509_get_subject_name(&certificate), mode);
  });
}

char* CERT_CTX_get_issuer(CERT_CTX* ctx, int mode) {
  return get_text(ctx, [&](const CERT&, const X509& certificate) {
    return name_line(X509_get_issuer_name(&certificate), mode);
  });
}

int CERT_CTX_get_subject_ex(CERT_CTX* ctx, void* destination, int* length, int form) {
  // The name comes from the X509 and not from the split texts, so form 2 can give its DER.
  return get_out(ctx, length, [&](const CERT&, const X509& certificate) {
    return X509_NAME_print_ex(X509_get_subject_name(&certificate), destination, length, form);
  });
}

int CERT_CTX_get_issuer_ex(CERT_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const CERT&, const X509& certificate) {
    return X509_NAME_print_ex(X509_get_issuer_name(&certificate), destination, length, form);
  });
}

char* CERT_CTX_get_serial_number(CERT_CTX* ctx, int mode) {
  if (mode != 0 && mode != 1) return nullptr;
  // An empty serial is no failure, and so a null without an entry.
  const ErrorMark mark;
  // Set only inside the body, so it stays false when there is no certificate and that failure
  // keeps its entry.
  bool empty = false;
  char* text = get_text(ctx, [&](const CERT& cert, const X509&) -> std::optional<std::string> {
    const ByteView serial = cert.serial ? cert.serial->bytes() : ByteView{};
    empty = serial.empty();
    std::string pairs;
    for (const uint8_t byte : serial) {
      // The separator goes before each pair but the first: bytes 05 c3 7e give 05:c3:7e in mode 0
      // and 05C37E in mode 1.
      if (mode == 0 && !pairs.empty()) pairs += ':';
      pairs += formatted(mode == 0 ? "%02x" : "%02X", byte);
    }
    return empty ? std::nullopt : std::optional{pairs};
  });
  if (empty) mark.restore();
  return text;
}

int CERT_CTX_get_serial_number_ex(CERT_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const CERT&, const X509& certificate) {
    return ASN1_INTEGER_print_ex(X509_get_serialNumber(&certificate), destination, length, form);
  });
}

char* CERT_CTX_get_pubkey_algorithm(CERT_CTX* ctx, int mode) {
  return get_text(ctx, [&](const CERT&, const X509& certificate) {
    return algorithm_name(key_algorithm(certificate), mode);
  });
}

char* CERT_CTX_get_signature_algorithm(CERT_CTX* ctx, int mode) {
  return get_text(ctx, [&](const CERT&, const X509& certificate) {
    return algorithm_name(signature_algorithm(certificate), mode);
  });
}

int CERT_CTX_get_pubkey_algorithm_ex(CERT_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const CERT&, const X509& certificate) {
    return X509_ALGOR_print_ex(key_algorithm(certificate), destination, length, form);
  });
}

int CERT_CTX_get_signature_algorithm_ex(CERT_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const CERT&, const X509& certificate) {
    return X509_ALGOR_print_ex(signature_algorithm(certificate), destination, length, form);
  });
}

char* CERT_CTX_get_not_before(CERT_CTX* ctx) {
  // The text is made from the encoded time, not from the tm fields of the CERT.
  return get_text(
      ctx, [](const CERT&, const X509& certificate) { return time_text(X509_get0_notBefore(&certificate)); });
}

char* CERT_CTX_get_not_after(CERT_CTX* ctx) {
  return get_text(
      ctx, [](const CERT&, const X509& certificate) { return time_text(X509_get0_notAfter(&certificate)); });
}

int CERT_CTX_get_not_before_ex(CERT_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const CERT&, const X509& certificate) {
    return ASN1_TIME_print_ex(X509_get0_notBefore(&certificate), destination, length, form);
  });
}

int CERT_CTX_get_not_after_ex(CERT_CTX* ctx, void* destination, int* length, int form) {
  return get_out(ctx, length, [&](const CERT&, const X509& certificate) {
    return ASN1_TIME_print_ex(X509_get0_notAfter(&certificate), destination, length, form);
  });
}

int CERT_CTX_get_encoded_ex(CERT_CTX* ctx, void* destination, int* length, Format format) {
  return get_out(ctx, length, [&](const CERT& cert, const X509&) {
    // Encoded anew for each call and freed after copy_out is done with it; a failed encoding gives
    // 0.
    const Owned<BUFFER> encoded{CERT_get(&cert, format)};
    return encoded ? copy_out(encoded->bytes(), destination, length, CadbFunction::CERT_read) : 0;
  });
}

}  // namespace tarnwell
