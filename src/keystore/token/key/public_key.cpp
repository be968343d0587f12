#include "keystore/token/key/public_key.h"

#include <mutex>

#include "frame/asn1/values.h"
#include "frame/error/codes/pkcs11.h"
#include "gost/encoding/named_curves.h"
#include "gost/key/validation.h"
#include "keystore/token/key/mechanisms.h"
#include "keystore/token/search.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

/// The oldest algorithm with the key type of the current object.
const TokenAlgorithm* read_key_type(PKCS11_OBJECT& token) {
  const auto key_type = number_in(read_attribute(token, CKA_KEY_TYPE).get());
  if (key_type == CKK_GOSTR3410) return token_algorithm(Nid::gost3410_2001);
  return key_type == CKK_GOSTR3410_512 ? token_algorithm(Nid::gost3410_2012_512) : nullptr;
}

/// A set that is absent stays `Nid::undef`.
bool read_parameter_set(PKCS11_OBJECT& token, CK_ATTRIBUTE_TYPE type, Nid& set) {
  const Owned<BUFFER> der = read_optional_attribute(token, type);
  if (!der) return false;
  BerReader reader{der->bytes()};
  const std::optional<Nid> nid = reader.at_end() ? Nid::undef : read_oid(reader);
  if (nid) set = *nid;
  return nid.has_value();
}

bool decode_point(ECGOST& key, int coordinate_size) {
  const BUFFER& value = *key.encoded_point;
  if (key.curve()->field_size() != coordinate_size || value.length != 2 * coordinate_size) return false;
  const Owned<ECPOINT> point{CP_ECPOINT_bin2point(nullptr, value.data, value.length, key.curve())};
  return point && key.set_Q(point.get());
}

Owned<ECGOST> read_key(PKCS11_OBJECT& token, int coordinate_size) {
  Owned<ECGOST> key{ECGOST_new_null()};
  key->encoded_point = read_attribute(token, CKA_VALUE);
  const bool is_whole = key->encoded_point &&
                        read_parameter_set(token, CKA_GOSTR3410_PARAMS, key->param_nid) &&
                        CP_ECGOST_nid2params(key.get(), key->param_nid) &&
                        read_parameter_set(token, CKA_GOSTR3411_PARAMS, key->hash_param_nid) &&
                        read_parameter_set(token, CKA_GOST28147_PARAMS, key->cipher_param_nid) &&
                        decode_point(*key, coordinate_size);
  return is_whole ? std::move(key) : nullptr;
}

Owned<EVP_PKEY> read_key_attributes(PKCS11_OBJECT& token) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::read_key_attributes};
  const TokenAlgorithm* algorithm = read_key_type(token);
  Owned<ECGOST> key = algorithm == nullptr ? nullptr : read_key(token, algorithm->size);
  if (!key) return fail(Reason::internal_error);

  if (algorithm->nid == Nid::gost3410_2001 && key->hash_param_nid != algorithm->digest_set) {
    const Found later_edition = pkcs11_key_algorithm_supported(&token, Nid::gost3410_2012_256);
    if (later_edition == Found::error) return fail(Reason::internal_error);
    if (later_edition == Found::yes) algorithm = token_algorithm(Nid::gost3410_2012_256);
  }
  if (key->hash_param_nid == Nid::undef) key->hash_param_nid = algorithm->digest_set;
  if (algorithm->nid != Nid::gost3410_2001 || key->cipher_param_nid == Nid::gost28147_cryptopro_a) {
    key->cipher_param_nid = Nid::undef;
  }
  return make_key_record(algorithm->nid, std::move(key));
}

}  // namespace

EVP_PKEY* EVP_PKEY_pkcs11_read(PKCS11_OBJECT* token) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::EVP_PKEY_pkcs11_read};
  if (token == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{token->lock};
  Owned<EVP_PKEY> record = read_key_attributes(*token);
  if (!record) return fail(Reason::internal_error);
  return record.release();
}

Owned<EVP_PKEY> read_public_key(PKCS11_OBJECT& token, CK_OBJECT_HANDLE handle) {
  const CurrentObject current{token, handle};
  return Owned<EVP_PKEY>{EVP_PKEY_pkcs11_read(&token)};
}

bool holds_public_key_of(PKCS11_OBJECT& token, CK_OBJECT_HANDLE handle, const EVP_PKEY& record) {
  return EVP_PKEY_cmp(read_public_key(token, handle).get(), &record) == 1;
}

std::optional<CK_OBJECT_HANDLE> find_public_half(PKCS11_OBJECT& token) {
  const Owned<BUFFER> id = read_attribute(token, CKA_ID);
  const Owned<PKCS11_ATTRIBUTES> public_keys{PKCS11_ATTRIBUTES_public_key()};
  const auto matches = id ? find_all_with_id(token, *public_keys, id->text()) : std::nullopt;
  if (!matches || matches->empty()) return std::nullopt;
  return matches->front();
}

}  // namespace tarnwell
