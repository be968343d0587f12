#include "pki/objects/spkac.h"

#include "frame/asn1/item.h"
#include "frame/encoding/rendering.h"
#include "frame/encoding/text.h"
#include "frame/error/mark.h"
#include "frame/object/registry.h"
#include "gost/key/public_key_info.h"

namespace tarnwell {
namespace {

int verify_with(const SPKAC* record, const EVP_PKEY* key) {
  if (record == nullptr || !record->structure || key == nullptr) return 0;
  return NETSCAPE_SPKI_verify(record->structure.get(), key);
}

/// The structure in the base64 of its DER, and whether that gave any bytes.
Owned<NETSCAPE_SPKI> from_base64(ByteView text, bool& decoded) {
  const ErrorMark mark;
  const Owned<BUFFER> der = make_buffer(text);
  decoded = BUFFER_from_base64(der.get()) != nullptr && der->length > 0;
  mark.restore();
  return decoded ? decode_whole(der->bytes(), d2i_NETSCAPE_SPKI) : nullptr;
}

}  // namespace

SPKAC* SPKAC_new() { return new SPKAC; }

void SPKAC_clean(SPKAC* record) {
  if (record == nullptr) return;
  *record = SPKAC{};
  record->signature_status = 0;
}

void SPKAC_free(SPKAC* record) { delete record; }

SPKAC* SPKAC_split(const NETSCAPE_SPKI* structure, int /*unused*/) {
  const Failure fail{Lib::cadb, CadbFunction::SPKAC_split};
  if (structure == nullptr || structure->spkac == nullptr) return nullptr;

  Owned<SPKAC> record{SPKAC_new()};
  // The copy keeps the signed part as it was read: the signature is checked over those bytes.
  record->structure.reset(NETSCAPE_SPKI_dup(structure));
  if (!record->structure) return fail(Reason::internal_error, Lib::cadb);
  const NETSCAPE_SPKAC& signed_part = *record->structure->spkac;
  record->key_algorithm = OBJ_obj2nid(signed_part.pubkey->algor->algorithm);
  record->signature_algorithm = NETSCAPE_SPKI_get_signature_nid(record->structure.get());
  record->challenge = make_buffer(bytes_of(*signed_part.challenge));

  const Owned<EVP_PKEY> key{NETSCAPE_SPKI_get_pubkey(record->structure.get())};
  if (!key) return fail(CadbReason::unable_to_get_public_key, Lib::cadb);
  record->key_bits = EVP_PKEY_bits(key.get());
  record->key_fingerprint.reset(EVP_PKEY_get_finger_print(key.get()));
  if (!record->key_fingerprint) return fail(Lib::cadb);

  record->signature_status = NETSCAPE_SPKI_verify(record->structure.get(), key.get());
  ERR_clear_error();
  return record.release();
}

BUFFER* SPKAC_get(const SPKAC* record, Format format) {
  const Failure fail{Lib::cadb, CadbFunction::SPKAC_get};
  if (record == nullptr || !record->structure) return fail(Reason::internal_error, Lib::cadb);
  Owned<BUFFER> encoded{x2der(record->structure.get(), i2d_NETSCAPE_SPKI)};
  if (encoded && format == Format::base64 && BUFFER_to_base64(encoded.get()) == nullptr) encoded.reset();
  if (!encoded) return fail(Lib::cadb);
  return encoded.release();
}

int SPKAC_verify_by_CERT(const SPKAC* record, const CERT* cert) {
  if (cert == nullptr || !cert->certificate) return 0;
  const Owned<EVP_PKEY> key{X509_get_pubkey(cert->certificate.get())};
  return verify_with(record, key.get());
}

int SPKAC_verify_by_PKEY(const SPKAC* record, const PKEY* key) {
  return key == nullptr ? 0 : verify_with(record, key->key.get());
}

SPKAC* SPKAC_read_buffer(Format /*unused*/, const void* bytes, int length, int split_argument) {
  const Failure fail{Lib::cadb, CadbFunction::SPKAC_read_buffer};
  if (bytes == nullptr) return nullptr;
  if (length < 0) return fail(Reason::internal_error, Lib::cadb);
  const ByteView input = bytes_at(bytes, length);

  bool decoded = false;
  Owned<NETSCAPE_SPKI> structure = from_base64(input, decoded);
  if (!structure) {
    ERR_clear_error();
    structure = decode_whole(input, d2i_NETSCAPE_SPKI);
  }
  if (!structure) {
    return fail(decoded ? CadbReason::spki_decode_error : CadbReason::base64_decode_error, Lib::cadb);
  }
  SPKAC* record = SPKAC_split(structure.get(), split_argument);
  if (record == nullptr) return fail(Lib::cadb);
  return record;
}

SPKAC* SPKAC_read(const void* bytes, int length) {
  return SPKAC_read_buffer(Format::detect, bytes, length, -1);
}

}  // namespace tarnwell
