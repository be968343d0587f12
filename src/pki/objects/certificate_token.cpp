/*
 * Reads and writes certificates as objects on a PKCS #11 token, behind a method table for
 * certificate contexts. The context's path is split into a token path and an object id; reading
 * then opens the token, while writing logs in to it. Both entry points hold the context's lock for
 * the whole operation, and the helpers rely on that. The import works through contexts instead:
 * one carries the certificate from the file to the token, and a second reads it back.
 */
#include "pki/objects/certificate_token.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "frame/error/codes/cadb.h"
#include "frame/error/codes/pkcs11.h"
#include "frame/error/mark.h"
#include "frame/file/path.h"
#include "keystore/token/login.h"
#include "keystore/token/path.h"
#include "keystore/token/search.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

constexpr CERT_CTX_METHOD cert_ctx_pkcs11_meth{"certificate pkcs11 method", pkcs11_certificate_read,
                                               pkcs11_certificate_write};

constexpr Failure read_failure{Lib::pkcs11, Pkcs11Function::pkcs11_certificate_read};
constexpr Failure write_failure{Lib::pkcs11, Pkcs11Function::pkcs11_certificate_write};

/// The object that a token path names.
struct Place {
  Owned<char> id;     ///< In UTF-8.
  std::string token;  ///< The path of its token.
};

std::optional<Place> place_of(const BUFFER& path) {
  Place place;
  place.id.reset(pkcs11_get_obj_id(path.c_str(), &place.token));
  if (!place.id) return std::nullopt;
  return place;
}

// Reading

/// The category of the current object; nothing when it has none, which a token may also show as 0, or when
/// it cannot be read.
std::optional<int> category_of(PKCS11_OBJECT& token) {
  // A missing category is no error for the caller, so the entries of a failed read are taken back.
  const ErrorMark mark;
  const Owned<BUFFER> value = read_optional_attribute(token, CKA_CERTIFICATE_CATEGORY);
  if (!value) mark.restore();
  const std::optional<CK_ULONG> category = number_in(value.get());
  // The context keeps the category as an int, while CK_ULONG may be wider: a value above INT_MAX
  // counts as none instead of being cut to another number.
  if (!category || *category == 0 || *category > INT_MAX) return std::nullopt;
  return static_cast<int>(*category);
}

bool read_certificate(CERT_CTX& ctx) {
  // Dropped before the first check, so that whichever step fails, the context is not left with the
  // certificate of an earlier read.
  ctx.certificate.reset();
  if (!ctx.path) return read_failure(Reason::null_parameter);
  const auto place = place_of(*ctx.path);
  if (!place) return read_failure(Reason::internal_error);
  const auto token = open_token(place->token.c_str());
  if (!token) return read_failure(Reason::internal_error);
  // The search has to come first: the attribute reads below work on the object it makes current.
  if (PKCS11_OBJECT_certificate_find(token.get(), place->id.get(), nullptr) != Found::yes) {
    return read_failure(Reason::internal_error);
  }

  const std::optional<int> category = category_of(*token);
  const Owned<BUFFER> value = read_attribute(*token, CKA_VALUE);
  if (!value) return read_failure(Reason::internal_error);
  ctx.certificate.reset(CERT_read(value->data, value->length));
  if (!ctx.certificate) return Failure{Lib::cadb, CadbFunction::token_certificate}(Reason::internal_error);
  // Stored only once the certificate has decoded, though read earlier, so that a failure leaves
  // the old category in place.
  if (category) ctx.category = *category;
  return true;
}

// Writing

/// The certificate object of PKCS #11 v2.40, 4.6.3, with the value in the format.
Owned<PKCS11_ATTRIBUTES> certificate_object(const CERT_CTX& ctx, const char* id, Format format) {
  const Owned<BUFFER> value{CERT_get(ctx.certificate.get(), format)};
  if (!value) return write_failure(Reason::out_of_memory);
  // The subject is DER whatever `format` says; the format applies to CKA_VALUE alone.
  const Der subject = der_of(::i2d_X509_NAME, X509_get_subject_name(ctx.certificate->certificate.get()));
  if (subject.empty()) return write_failure(Reason::internal_error);

  Owned<PKCS11_ATTRIBUTES> list{PKCS11_ATTRIBUTES_certificate()};
  list->set_text(CKA_LABEL, certificate_label);
  // Zero stands for no category, so the attribute is left out, which `category_of` reads back as
  // nothing.
  if (ctx.category != 0) list->set_number(CKA_CERTIFICATE_CATEGORY, static_cast<CK_ULONG>(ctx.category));
  list->set_text(CKA_ID, id).set(CKA_VALUE, value->bytes()).set(CKA_SUBJECT, subject);
  return list;
}

/// PKCS #11 has no transactions: the new object comes first, so that no failure leaves the id without one.
bool replace_certificates(PKCS11_OBJECT& token, const PKCS11_ATTRIBUTES& object, const char* id) {
  // Creating makes the new object current, and its handle is what the clean-up must spare. For
  // example, with objects 5 and 6 under the id and 9 newly created, the clean-up removes 5 and 6
  // and keeps 9. If it fails, 9 is destroyed again.
  if (!PKCS11_OBJECT_create(&token, &object)) return false;
  const CK_OBJECT_HANDLE created = token.current;
  if (PKCS11_OBJECT_certificate_destroy(&token, id, {&created, 1})) return true;
  // Of two certificates under one id, a reader would take either.
  destroy_objects(token, {&created, 1});
  return false;
}

bool write_certificate(const CERT_CTX& ctx, Format format) {
  if (!ctx.path || !ctx.certificate || !ctx.certificate->certificate) {
    return write_failure(Reason::null_parameter);
  }
  const auto place = place_of(*ctx.path);
  if (!place) return write_failure(Reason::internal_error);
  // Built before the login, so that a certificate that cannot be encoded fails without the token
  // being touched. The entry is already pushed there, hence the plain false.
  const auto object = certificate_object(ctx, place->id.get(), format);
  if (!object) return false;

  const auto token = log_in_to(place->token.c_str());
  if (!token || !replace_certificates(*token, *object, place->id.get())) {
    return write_failure(Reason::internal_error);
  }
  return true;
}

// Importing

/// The token path that the import writes to; nothing when the names do not make one that fits.
std::optional<std::string> target_path(const char* token, const char* target) {
  if (is_pkcs11_token(target)) return target;
  if (std::strchr(target, ':') != nullptr || token == nullptr || *token == '\0') return std::nullopt;

  std::string path = token;
  // One trailing separator is dropped so that the join does not double it: both `a` and `a/` with
  // the target `b` give `a\b`.
  if (path.ends_with('\\') || path.ends_with('/')) path.pop_back();
  path.append(1, '\\').append(target);
  if (path.size() > max_path_length) return std::nullopt;
  return path;
}

}  // namespace

const CERT_CTX_METHOD* CERT_CTX_pkcs11_method() { return &cert_ctx_pkcs11_meth; }

int pkcs11_certificate_read(CERT_CTX* ctx) {
  if (ctx == nullptr) return read_failure(Reason::null_parameter);
  const std::scoped_lock lock{ctx->lock};
  return read_certificate(*ctx);
}

int pkcs11_certificate_write(CERT_CTX* ctx, Format format) {
  if (ctx == nullptr) return write_failure(Reason::null_parameter);
  const std::scoped_lock lock{ctx->lock};
  return write_certificate(*ctx, format);
}

int pkcs11_import_certificate(const char* file, const char* token, const char* target, int category) {
  if (file == nullptr || target == nullptr) return 0;
  const auto path = target_path(token, target);
  if (!path) return 0;

  const Owned<CERT_CTX> writer{CERT_CTX_new()};
  // The order matters: the same context is first pointed at the file, read, and only then pointed
  // at the token. The category is set after the read, so that the caller's value is stored
  // whatever the read left there.
  if (!CERT_CTX_set_path(writer.get(), file) || !CERT_CTX_read(writer.get()) ||
      !CERT_CTX_set_path(writer.get(), path->c_str()) || !CERT_CTX_set_category(writer.get(), category) ||
      !CERT_CTX_write(writer.get(), Format::der)) {
    return 0;
  }
  // A fresh context holds no certificate yet, so success here means that one was read from the
  // token path and not left over from the writer.
  const Owned<CERT_CTX> reader{CERT_CTX_new()};
  return CERT_CTX_set_path(reader.get(), path->c_str()) && CERT_CTX_read(reader.get());
}

}  // namespace tarnwell
