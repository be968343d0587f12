// The PublicKey family of the TARN interface: public keys from a certificate, a SubjectPublicKeyInfo or a raw
// point, in a key object.
#include <mutex>

#include "api/handle.h"
#include "api/key_object.h"
#include "gost/key/public_key_info.h"
#include "gost/key/validation.h"
#include "pki/objects/certificate_context.h"

namespace tarnwell {
namespace {

/// A summary of a key that a decoder has made.
Owned<PKEY> summary_of(Shared<EVP_PKEY> record) {
  Owned<PKEY> summary{PKEY_new()};
  summary->type = record->type;
  summary->bits = EVP_PKEY_bits(record.get());
  summary->key = std::move(record);
  return summary;
}

/// Where the certificate comes from: the encoded source, else the path, which may name a token's object.
bool set_certificate_source(PKEY_CTX& key, CERT_CTX& certificate, const Failure& fail) {
  Owned<BUFFER> source;
  Owned<BUFFER> path;
  {
    const std::scoped_lock lock{key.lock};
    if (key.buffer) source = make_buffer(key.buffer->bytes());
    if (key.path) path = make_buffer(key.path->bytes());
  }
  if (!source && !path) return fail(Reason::illegal_state);
  const int set = source ? CERT_CTX_set_buffer(&certificate, source->data, source->length)
                         : CERT_CTX_set_path(&certificate, path->c_str());
  if (set == 0) return fail(Reason::internal_error);
  return true;
}

Owned<PKEY> certificate_key(PKEY_CTX& key, const Failure& fail) {
  const Owned<CERT_CTX> certificate{CERT_CTX_new()};
  if (!set_certificate_source(key, *certificate, fail)) return nullptr;
  if (CERT_CTX_read(certificate.get()) == 0) return fail(Reason::internal_error);
  const CERT* read = CERT_CTX_get_cert(certificate.get());
  Shared<EVP_PKEY> record{read == nullptr ? nullptr : X509_get_pubkey(read->certificate.get())};
  if (!record) return fail(Reason::internal_error);
  if (!is_held_in<ECGOST>(record->type)) return fail(Reason::unknown_algorithm);
  return summary_of(std::move(record));
}

/// A SubjectPublicKeyInfo in DER. An elliptic-curve point must lie on its curve, as in a raw key.
Owned<PKEY> decoded_key(const BUFFER& der, const Failure& fail) {
  const uint8_t* in = der.data;
  const Owned<X509_PUBKEY> info{d2i_X509_PUBKEY(nullptr, &in, der.length)};
  if (!info) return fail(Reason::internal_error);
  Shared<EVP_PKEY> record{X509_PUBKEY_get(info.get())};
  if (!record) return fail(Reason::internal_error);
  if (is_held_in<ECGOST>(record->type) && EVP_PKEY_is_pubkey_valid(record.get(), 0) != 1) {
    return fail(Reason::internal_error);
  }
  return summary_of(std::move(record));
}

/// The body of the two writers.
int write_key(PKEY_CTX* key, int encoding, TarnFunction function) {
  const Failure fail = tarn_failure(function);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&] { return write_encoding(*key, encoding, fail); });
}

}  // namespace

PKEY_CTX* TARN_PublicKeyNew() {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyFree);
  return guarded(fail, static_cast<PKEY_CTX*>(nullptr), [] { return PKEY_CTX_new(); });
}

int TARN_PublicKeyFree(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyFree);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  PKEY_CTX_free(key);
  return 1;
}

int TARN_PublicKeySetPath(PKEY_CTX* key, const char* path) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeySetPath);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&] { return PKEY_CTX_set_path(key, path); });
}

int TARN_PublicKeySetEncoded(PKEY_CTX* key, const void* bytes, int length) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeySetEncoded);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  // Encodings are binary: a length must be given.
  if (length < 0) return fail(Reason::invalid_parameter).with(LastError::bad_argument);
  return guarded(fail, 0, [&] { return PKEY_CTX_set_buffer(key, bytes, length); });
}

int TARN_PublicKeyReadCertificate(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyReadCertificate);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&] {
    replace_key(*key, nullptr);
    Owned<PKEY> pkey = certificate_key(*key, fail);
    if (!pkey) return 0;
    replace_key(*key, std::move(pkey));
    return 1;
  });
}

int TARN_PublicKeyReadRaw(PKEY_CTX* key, int algorithm, int parameter_set) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyReadRaw);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&]() -> int {
    const std::optional<Owned<BUFFER>> source = source_of(*key, fail);
    if (source && !*source) return 0;
    if (algorithm < TARN_SIGN_GOSTR3410_2001 || algorithm > TARN_SIGN_GOSTR3410_2012_512) {
      return fail(Reason::unknown_algorithm).with(LastError::unsupported);
    }
    Owned<PKEY> pkey{ECGOST_read_raw(source ? source->get() : nullptr, nullptr, algorithm, parameter_set,
                                     static_cast<int>(RawKind::public_key))};
    if (!pkey) return fail(Reason::internal_error);
    replace_key(*key, std::move(pkey));
    return 1;
  });
}

int TARN_PublicKeyRead(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyRead);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&]() -> int {
    const std::optional<Owned<BUFFER>> source = source_of(*key, fail);
    if (!source) return fail(Reason::illegal_state);
    if (!*source) return 0;
    Owned<PKEY> pkey = decoded_key(**source, fail);
    if (!pkey) return 0;
    replace_key(*key, std::move(pkey));
    return 1;
  });
}

int TARN_PublicKeyGetEncoded(PKEY_CTX* key, uint8_t* destination, int* length, int encoding) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyGetEncoded);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  if (length == nullptr) return fail(Reason::invalid_parameter);
  const Owned<BUFFER> encoded{PKEY_CTX_get_encoded(key, encoding)};
  if (!encoded) return fail(Reason::internal_error);
  return copy_out_encoding(encoded->bytes(), destination, length, fail);
}

int TARN_PublicKeyWriteRaw(PKEY_CTX* key) {
  return write_key(key, TARN_ENCODING_RAW_PUBLIC_KEY, TarnFunction::TARN_PublicKeyWriteRaw);
}

int TARN_PublicKeyWrite(PKEY_CTX* key) {
  return write_key(key, TARN_ENCODING_PUBLIC_KEY_INFO, TarnFunction::TARN_PublicKeyWrite);
}

int TARN_PublicKeyGetAlgorithm(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyGetAlgorithm);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return -1;
  const Shared<PKEY> pkey = key_in_use(key, elliptic_key_types, KeyPart::none, fail);
  return pkey ? TARN_nid2alg(pkey->type) : -1;
}

int TARN_PublicKeyGetParameters(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyGetParameters);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return -1;
  const Shared<PKEY> pkey = key_in_use(key, elliptic_key_types, KeyPart::none, fail);
  return pkey ? TARN_nid2params(pkey->key.get()) : -1;
}

}  // namespace tarnwell
