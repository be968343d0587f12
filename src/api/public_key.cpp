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
  // Type and size are copied out of the key while `record` still holds it. The move comes last,
  // because `record` is empty afterwards.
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
    // Both sources are copied under the lock, which is then dropped. The certificate calls thus
    // run without it, and on bytes that another thread cannot replace.
    const std::scoped_lock lock{key.lock};
    if (key.buffer) source = make_buffer(key.buffer->bytes());
    if (key.path) path = make_buffer(key.path->bytes());
  }
  if (!source && !path) return fail(Reason::illegal_state);
  // With both sources set, the encoded bytes win and the path is not looked at.
  const int set = source ? CERT_CTX_set_buffer(&certificate, source->data, source->length)
                         : CERT_CTX_set_path(&certificate, path->c_str());
  if (set == 0) return fail(Reason::internal_error);
  return true;
}

// Goes from the source to a certificate context, from that to the parsed certificate and on to its
// public key. The first step that fails ends the chain with a null result and an entry.
Owned<PKEY> certificate_key(PKEY_CTX& key, const Failure& fail) {
  const Owned<CERT_CTX> certificate{CERT_CTX_new()};
  if (!set_certificate_source(key, *certificate, fail)) return nullptr;
  if (CERT_CTX_read(certificate.get()) == 0) return fail(Reason::internal_error);
  // The pointer belongs to `certificate` and is good only while that lives. The key taken from it
  // below is a reference of its own and outlasts it.
  const CERT* read = CERT_CTX_get_cert(certificate.get());
  Shared<EVP_PKEY> record{read == nullptr ? nullptr : X509_get_pubkey(read->certificate.get())};
  if (!record) return fail(Reason::internal_error);
  // Only the key types held in ECGOST are accepted from a certificate: one with an RSA key ends
  // here. decoded_key makes no such limit.
  if (!is_held_in<ECGOST>(record->type)) return fail(Reason::unknown_algorithm);
  return summary_of(std::move(record));
}

/// A SubjectPublicKeyInfo in DER. An elliptic-curve point must lie on its curve, as in a raw key.
Owned<PKEY> decoded_key(const BUFFER& der, const Failure& fail) {
  // The decoder moves the pointer it is given past what it has read, so it gets a copy and
  // der.data still points to the start of the buffer.
  const uint8_t* in = der.data;
  const Owned<X509_PUBKEY> info{d2i_X509_PUBKEY(nullptr, &in, der.length)};
  if (!info) return fail(Reason::internal_error);
  Shared<EVP_PKEY> record{X509_PUBKEY_get(info.get())};
  if (!record) return fail(Reason::internal_error);
  // Other key types have no curve point and skip the test. Comparing with 1 makes a negative error
  // result count as invalid too.
  if (is_held_in<ECGOST>(record->type) && EVP_PKEY_is_pubkey_valid(record.get(), 0) != 1) {
    return fail(Reason::internal_error);
  }
  return summary_of(std::move(record));
}

}  // namespace

PKEY_CTX* TARN_PublicKeyNew() { return new_key_object(TarnFunction::TARN_PublicKeyFree); }

int TARN_PublicKeyFree(PKEY_CTX* key) { return free_key_object(key, TarnFunction::TARN_PublicKeyFree); }

int TARN_PublicKeySetPath(PKEY_CTX* key, const char* path) {
  return set_key_path(key, path, TarnFunction::TARN_PublicKeySetPath);
}

int TARN_PublicKeySetEncoded(PKEY_CTX* key, const void* bytes, int length) {
  return set_key_encoded(key, bytes, length, TarnFunction::TARN_PublicKeySetEncoded);
}

int TARN_PublicKeyReadCertificate(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyReadCertificate);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&] {
    // The present key is dropped before the certificate is read, so a failed read leaves the
    // object with no key. The other two readers replace the key only after success.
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
    // A public value is not wrapped, so null stands where TARN_PrivateKeyReadRaw passes its PSE.
    Owned<PKEY> pkey = read_raw_source(*key, nullptr, algorithm, parameter_set, RawKind::public_key, fail);
    if (!pkey) return 0;
    replace_key(*key, std::move(pkey));
    return 1;
  });
}

int TARN_PublicKeyRead(PKEY_CTX* key) {
  const Failure fail = tarn_failure(TarnFunction::TARN_PublicKeyRead);
  if (!is_handle(key, TypeTag::pkey_ctx, fail)) return 0;
  return guarded(fail, 0, [&]() -> int {
    const std::optional<Owned<BUFFER>> source = source_of(*key, fail);
    // Three outcomes are told apart: no optional means that no source was set, which is reported
    // here; a null buffer inside it means a failure, which ends with 0 and no further entry;
    // otherwise the bytes are decoded.
    if (!source) return fail(Reason::illegal_state);
    if (!*source) return 0;
    Owned<PKEY> pkey = decoded_key(**source, fail);
    if (!pkey) return 0;
    // Reached only with a complete key, so bytes that do not decode leave the object's earlier key
    // in use.
    replace_key(*key, std::move(pkey));
    return 1;
  });
}

int TARN_PublicKeyGetEncoded(PKEY_CTX* key, uint8_t* destination, int* length, int encoding) {
  return get_encoded_key(key, destination, length, encoding, TarnFunction::TARN_PublicKeyGetEncoded);
}

// Differs from TARN_PublicKeyWrite only in the encoding: the bare point here, the
// SubjectPublicKeyInfo there.
int TARN_PublicKeyWriteRaw(PKEY_CTX* key) {
  return write_key(key, TARN_ENCODING_RAW_PUBLIC_KEY, TarnFunction::TARN_PublicKeyWriteRaw);
}

int TARN_PublicKeyWrite(PKEY_CTX* key) {
  return write_key(key, TARN_ENCODING_PUBLIC_KEY_INFO, TarnFunction::TARN_PublicKeyWrite);
}

int TARN_PublicKeyGetAlgorithm(PKEY_CTX* key) {
  return key_algorithm(key, TarnFunction::TARN_PublicKeyGetAlgorithm);
}

int TARN_PublicKeyGetParameters(PKEY_CTX* key) {
  return key_parameters(key, TarnFunction::TARN_PublicKeyGetParameters);
}

}  // namespace tarnwell
