/*
 * Makes, reads and writes key pairs that live on a token, for a context whose `pse` path names
 * that token. Generating leaves a temporary pair without an id; writing gives it one, and also
 * renames a pair that already has one. The private key is the current object of the PKCS11_OBJECT,
 * which belongs to the key's record once bind_to_token has run. Locks are taken in one order: the
 * context, the token object, the key names.
 */
#include "keystore/token/key/context_method.h"

#include <array>
#include <mutex>

#include "frame/error/codes/pkcs11.h"
#include "keystore/token/key/mechanisms.h"
#include "keystore/token/key/public_key.h"
#include "keystore/token/key/replacement.h"
#include "keystore/token/login.h"
#include "keystore/token/path.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

/// Makes a key of the record, whose private half is the current object of `token`.
Owned<PKEY> bind_to_token(EVP_PKEY& record, Owned<PKCS11_OBJECT> token, const TokenAbilities& abilities) {
  // The callers drop their own hold on the record, yet pkcs11_private_key_write later finds
  // `token_object` through the key. The summary must therefore keep this very record alive, not a
  // copy of it.
  Owned<PKEY> summary{PKEY_split_light(&record)};
  summary->signs_only = !abilities.derives && !abilities.unwraps;
  record.token_method = abilities.key_method();
  record.token_object = token.release();
  return summary;
}

// Generating

bool destroy_temporary_keys(PKCS11_OBJECT& token) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::destroy_temporary_keys};
  const auto keys = find_temporary_keys(token);
  if (!keys || !destroy_objects(token, keys->private_keys) || !destroy_objects(token, keys->public_keys)) {
    return fail(Reason::internal_error);
  }
  return true;
}

/// The new private key becomes the current object.
Owned<EVP_PKEY> generate_on(PKCS11_OBJECT& token, CK_MECHANISM_TYPE type, const PKCS11_ATTRIBUTES& public_key,
                            const PKCS11_ATTRIBUTES& private_key) {
  const std::scoped_lock lock{token.lock};
  // While this is held, no other call that takes it can clear the new pair away as a temporary
  // one. Afterwards that can happen, which is why give_id compares public keys before it uses a
  // handle.
  const auto names = lock_key_names();
  CK_MECHANISM mechanism{type, nullptr, 0};
  // The order of the operands matters: if the old temporary keys cannot be destroyed, no new pair
  // is made.
  if (!destroy_temporary_keys(token) ||
      !succeeded(token.cryptoki().C_GenerateKeyPair(token.session, &mechanism, public_key.data(),
                                                    public_key.size(), private_key.data(), private_key.size(),
                                                    &token.generated_public_key, &token.current))) {
    return nullptr;
  }
  Owned<EVP_PKEY> record = read_public_key(token, token.generated_public_key);
  // Without its public key the pair is of no use to the caller, so both halves are removed and
  // null reports the failure.
  if (!record) destroy_objects(token, std::array{token.current, token.generated_public_key});
  return record;
}

Owned<PKEY> generate(const PKEY_CTX& ctx, Nid algorithm, Nid parameter_set) {
  Owned<PKCS11_OBJECT> token = open_token(token_path_of(ctx), ctx.user_data);
  const auto abilities = token ? abilities_of(*token, algorithm) : std::nullopt;
  if (!abilities || !abilities->is_supported) return nullptr;

  const Owned<PKCS11_ATTRIBUTES> public_key{
      PKCS11_ATTRIBUTES_public_key_template(algorithm, KeyTemplate::generation)};
  const Owned<PKCS11_ATTRIBUTES> private_key{
      PKCS11_ATTRIBUTES_private_key_template(algorithm, KeyTemplate::generation)};
  // With Nid::undef the public template stays as it was made.
  if (parameter_set != Nid::undef &&
      !PKCS11_ATTRIBUTES_set_ecgost_3410_params(public_key.get(), parameter_set)) {
    return nullptr;
  }
  abilities->permit(*private_key);

  // The login waits until the templates are ready, so an unsupported algorithm or a refused
  // parameter set fails without it.
  if (!PKCS11_OBJECT_login(token.get(), 0)) return nullptr;
  const auto record = generate_on(*token, token_algorithm(algorithm)->generate, *public_key, *private_key);
  return record ? bind_to_token(*record, std::move(token), *abilities) : nullptr;
}

// Reading

/// The public key of the pair with that id, whose private key becomes the current object.
Owned<EVP_PKEY> find_pair(PKCS11_OBJECT& token, const char* id) {
  const std::scoped_lock lock{token.lock};
  const auto names = lock_key_names();
  // The match becomes the current object, from which find_public_half starts.
  if (PKCS11_OBJECT_private_key_find(&token, id, nullptr) != Found::yes) return nullptr;
  const auto public_key = find_public_half(token);
  return public_key ? read_public_key(token, *public_key) : nullptr;
}

Owned<PKEY> read(const PKEY_CTX& ctx) {
  // Only the id is taken from the context's path. The token comes from `pse`, and one named in the
  // path is ignored.
  const Owned<char> id{pkcs11_get_obj_id(ctx.path->c_str(), nullptr)};
  Owned<PKCS11_OBJECT> token = id ? open_token(token_path_of(ctx), ctx.user_data) : nullptr;
  if (!token) return nullptr;

  // This branch neither logs in nor binds the key to the token, whose object is dropped on return.
  if (has(ctx.flags, KeyContextFlag::public_key_only)) {
    if (PKCS11_OBJECT_public_key_find(token.get(), id.get(), nullptr) != Found::yes) return nullptr;
    return Owned<PKEY>{PKEY_split_light(read_public_key(*token, token->current).get())};
  }

  if (!PKCS11_OBJECT_login(token.get(), has(ctx.flags, KeyContextFlag::fresh_login))) return nullptr;
  const Owned<EVP_PKEY> record = find_pair(*token, id.get());
  const auto abilities = record ? abilities_of(*token, record->type) : std::nullopt;
  if (!abilities) return nullptr;
  // Set before the token is handed over in the next statement.
  token->obj_id = id.get();
  return bind_to_token(*record, std::move(token), *abilities);
}

// Writing

bool is_at(const PKCS11_OBJECT& token, const char* path) {
  const Owned<PKCS11_OBJECT> named = open_token(path);
  // Module and slot are compared, not the text of the paths, since two spellings may name the same
  // token.
  return named && named->module == token.module && named->slot_id == token.slot_id;
}

/// The public half of a private key without an id, which must be one that was generated here.
std::optional<CK_OBJECT_HANDLE> generated_public_half(PKCS11_OBJECT& token) {
  // An empty id does not prove that the key was generated here, so the label has to.
  const Owned<BUFFER> label = read_attribute(token, CKA_LABEL);
  if (!label || label->text() != temporary_private_key_label) return std::nullopt;
  return token.generated_public_key;
}

bool give_id(const EVP_PKEY& record, const std::string& id) {
  PKCS11_OBJECT& token = *record.token_object;
  const auto names = lock_key_names();
  const Owned<BUFFER> old_id = read_optional_attribute(token, CKA_ID);
  // Null is a failed read, and a pair that already has the wanted id is refused. A missing id
  // arrives as an empty buffer and goes on.
  if (!old_id || old_id->text() == id) return false;

  // A token may give the handles of a pair that has been destroyed to the next one.
  const bool is_temporary = old_id->length == 0;
  // A temporary pair has no id to search by, so its public half is the handle kept since the
  // generation.
  const auto public_key = is_temporary ? generated_public_half(token) : find_public_half(token);
  if (!public_key || !holds_public_key_of(token, *public_key, record)) return false;

  const CK_OBJECT_HANDLE private_key = token.current;
  // New labels go only to a temporary pair. They replace the label that generated_public_half
  // looks for, so the pair stops counting as temporary.
  const auto place = [&](KeyChanges& changes) {
    return changes.rename(private_key, id, is_temporary ? private_key_label : nullptr) &&
           changes.rename(*public_key, id, is_temporary ? public_key_label : nullptr);
  };
  if (!replace_key_pair(token, id, std::array{private_key, *public_key}, place)) return false;
  // From now on the pair is found by its id. The handle from the generation is forgotten, and the
  // next write takes the find_public_half branch.
  token.obj_id = id;
  token.generated_public_key = CK_INVALID_HANDLE;
  return true;
}

constexpr PKEY_CTX_METHOD pkey_ctx_pkcs11_meth{"PKEY_CTX pkcs11 method", pkcs11_generate_key_pair,
                                               pkcs11_private_key_read, pkcs11_private_key_write};

}  // namespace

const PKEY_CTX_METHOD* PKEY_CTX_pkcs11_method() { return &pkey_ctx_pkcs11_meth; }

const char* token_path_of(const PKEY_CTX& ctx) {
  // Null when the context has no `pse` or the `pse` has no path; the exported functions report
  // that as a missing parameter.
  return ctx.pse && ctx.pse->path ? ctx.pse->path->c_str() : nullptr;
}

bool is_ready_to_write(const PKEY_CTX& ctx) {
  return token_path_of(ctx) != nullptr && ctx.path && ctx.pkey && ctx.pkey->key;
}

int pkcs11_generate_key_pair(PKEY_CTX* ctx, Nid algorithm, Nid parameter_set) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_generate_key_pair};
  if (ctx == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{ctx->lock};
  if (token_path_of(*ctx) == nullptr) return fail(Reason::null_parameter);

  Owned<PKEY> made = generate(*ctx, algorithm, parameter_set);
  if (!made) return fail(Reason::internal_error);
  // Replaced only on success, so after a failure the context still holds its earlier key object.
  ctx->pkey = std::move(made);
  ERR_clear_error();
  return 1;
}

int pkcs11_private_key_read(PKEY_CTX* ctx) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_private_key_read};
  if (ctx == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{ctx->lock};
  if (token_path_of(*ctx) == nullptr || !ctx->path) return fail(Reason::null_parameter);

  // Unlike generating, reading drops the old key first, so a failure leaves the context without
  // one.
  ctx->pkey.reset();
  ctx->pkey = read(*ctx);
  if (!ctx->pkey) return fail(Reason::internal_error);
  ERR_clear_error();
  return 1;
}

int pkcs11_private_key_write(PKEY_CTX* ctx, Format /*format*/, KeyForm /*form*/) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_private_key_write};
  if (ctx == nullptr) return fail(Reason::null_parameter);
  const std::scoped_lock lock{ctx->lock};
  if (!is_ready_to_write(*ctx)) return fail(Reason::null_parameter);

  const EVP_PKEY& record = *ctx->pkey->key;
  // A record without a token object is not bound to a token, so its pair takes the path for
  // external keys. That call runs with the context's lock already held.
  if (record.token_object == nullptr)
    return pkcs11_external_key_pair_write(ctx) ? 1 : fail(Reason::internal_error);

  // A key never leaves its token, so it cannot be written to another.
  const std::scoped_lock key_lock{record.token_object->lock};
  const Owned<char> id{pkcs11_get_obj_id(ctx->path->c_str(), nullptr)};
  // The token is compared before give_id runs, so a write meant for another token changes no ids.
  if (!id || !is_at(*record.token_object, token_path_of(*ctx)) || !give_id(record, id.get())) {
    return fail(Reason::internal_error);
  }
  return 1;
}

}  // namespace tarnwell
