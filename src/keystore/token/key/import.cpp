// Copying a key pair from memory to a token.

#include <algorithm>
#include <mutex>

#include "frame/asn1/values.h"
#include "frame/error/codes/pkcs11.h"
#include "keystore/token/key/context_method.h"
#include "keystore/token/key/mechanisms.h"
#include "keystore/token/key/replacement.h"
#include "keystore/token/login.h"
#include "keystore/token/path.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

constexpr Failure fail_private_key{Lib::pkcs11, Pkcs11Function::import_private_key};
constexpr Failure fail_public_key{Lib::pkcs11, Pkcs11Function::import_public_key};

/// A key as it crosses to the token.
class ImportedKey {
 public:
  // Only references are kept, so the key and the algorithm have to outlive this object;
  // `import_pair` gives it the record's own key and an entry of the static table.
  ImportedKey(const ECGOST& key, const TokenAlgorithm& algorithm) : key_{key}, algorithm_{algorithm} {}

  /// Null without a clear private value.
  Owned<PKCS11_ATTRIBUTES> private_key(std::string_view id) const {
    const Owned<MaskedNumber> d = key_.usable_d();
    SecretBytes value(key_.curve()->order_size());
    if (!d || !d->unmask_into(value)) return nullptr;
    // PKCS #11 keeps the private value of a GOST key little-endian.
    std::ranges::reverse(value);
    return object(PKCS11_ATTRIBUTES_private_key_template, id, value);
  }

  Owned<PKCS11_ATTRIBUTES> public_key(std::string_view id) const {
    const Owned<BUFFER> point{CP_ECPOINT_point2bin(key_.Q())};
    return point ? object(PKCS11_ATTRIBUTES_public_key_template, id, point->bytes()) : nullptr;
  }

 private:
  Owned<PKCS11_ATTRIBUTES> object(PKCS11_ATTRIBUTES* (*kind)(Nid, KeyTemplate), std::string_view id,
                                  ByteView value) const {
    // A key that names no digest or cipher set gets the default, while its curve parameters are
    // written as they are.
    const auto named = [](Nid set, Nid otherwise) { return der_oid(set == Nid::undef ? otherwise : set); };
    Owned<PKCS11_ATTRIBUTES> list{kind(algorithm_.nid, KeyTemplate::object)};
    list->set_text(CKA_ID, id)
        .set(CKA_GOSTR3410_PARAMS, der_oid(key_.param_nid))
        .set(CKA_GOSTR3411_PARAMS, named(key_.hash_param_nid, algorithm_.digest_set));
    if (algorithm_.nid == Nid::gost3410_2001) {
      list->set(CKA_GOST28147_PARAMS, named(key_.cipher_param_nid, Nid::gost28147_cryptopro_a));
    }
    list->set(CKA_VALUE, value);
    return list;
  }

  const ECGOST& key_;
  const TokenAlgorithm& algorithm_;
};

// Reads the id of the public key and looks for private keys with the same one. An empty id links
// the key to nothing, so it counts as unpaired.
Found has_private_half(PKCS11_OBJECT& token, CK_OBJECT_HANDLE public_key) {
  const CurrentObject current{token, public_key};
  const Owned<BUFFER> id = read_optional_attribute(token, CKA_ID);
  if (!id) return Found::error;
  if (id->length == 0) return Found::no;
  const auto matches =
      find_all_with_id(token, *Owned<PKCS11_ATTRIBUTES>{PKCS11_ATTRIBUTES_private_key()}, id->text());
  if (!matches) return Found::error;
  return matches->empty() ? Found::no : Found::yes;
}

/// A copy of `wanted` that belongs to no pair, if the token has one.
std::optional<ObjectHandles> find_public_key(PKCS11_OBJECT& token, const PKCS11_ATTRIBUTES& wanted) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::find_public_key};
  const Owned<PKCS11_ATTRIBUTES> list{PKCS11_ATTRIBUTES_public_key()};
  // The id and the label are left out of the search, as the same point may lie on the token under
  // another name. `wanted` must hold all four types, because what `find` returns is dereferenced.
  for (const CK_ATTRIBUTE_TYPE type : {CKA_KEY_TYPE, CKA_GOSTR3410_PARAMS, CKA_GOSTR3411_PARAMS, CKA_VALUE}) {
    list->set(type, value_of(*wanted.find(type)));
  }
  const auto copies = find_all(token, *list);
  if (!copies) return fail(Reason::internal_error);

  // Say the token has this point with the id `a`, beside a private key `a`: that copy is taken,
  // and without another one the empty list tells `import_pair` to create its own.
  for (const CK_OBJECT_HANDLE copy : *copies) {
    const Found taken = has_private_half(token, copy);
    if (taken == Found::error) return fail(Reason::internal_error);
    if (taken == Found::no) return ObjectHandles{copy};
  }
  return ObjectHandles{};
}

bool import_pair(PKCS11_OBJECT& token, const EVP_PKEY& record, const std::string& id) {
  const auto abilities = abilities_of(token, record.type);
  // For an algorithm outside the table `abilities_of` gives no abilities, so this return also
  // keeps a null `token_algorithm` from being dereferenced below. Generation is not asked for,
  // since the pair exists already.
  if (!abilities || !abilities->signs) return false;

  const ImportedKey key{*key_in<ECGOST>(&record), *token_algorithm(record.type)};
  // Both templates are complete before anything on the token changes, so a key without a clear
  // private value fails here and leaves the token as it was.
  const Owned<PKCS11_ATTRIBUTES> private_key = key.private_key(id);
  if (!private_key) return fail_private_key(Reason::internal_error);
  abilities->permit(*private_key);
  const Owned<PKCS11_ATTRIBUTES> public_key = key.public_key(id);
  if (!public_key) return fail_public_key(Reason::internal_error);

  // The search and the replacement run under one hold of both locks, so that no other holder can
  // pair up the copy in between.
  const std::scoped_lock lock{token.lock};
  const auto names = lock_key_names();
  const auto reused = find_public_key(token, *public_key);
  if (!reused) return false;

  const auto place = [&](KeyChanges& changes) -> bool {
    if (!changes.create(*private_key)) return fail_private_key(Reason::internal_error);
    const bool placed =
        reused->empty() ? changes.create(*public_key) : changes.rename(reused->front(), id, public_key_label);
    return placed ? true : fail_public_key(Reason::internal_error);
  };
  return replace_key_pair(token, id, *reused, place);
}

}  // namespace

int pkcs11_external_key_pair_write(PKEY_CTX* ctx) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_external_key_pair_write};
  if (ctx == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{ctx->lock};
  if (!is_ready_to_write(*ctx)) return fail(Reason::null_parameter);

  // The id comes from the context's own path, the token from the PSE's. Each step relies on the
  // one before: without an id no token is opened, and the import starts only after the login.
  const Owned<char> id{pkcs11_get_obj_id(ctx->path->c_str(), nullptr)};
  const Owned<PKCS11_OBJECT> token = id ? open_token(token_path_of(*ctx), ctx->user_data) : nullptr;
  if (!token || !PKCS11_OBJECT_login(token.get(), 0) || !import_pair(*token, *ctx->pkey->key, id.get())) {
    return fail(Reason::internal_error);
  }
  return 1;
}

}  // namespace tarnwell
