#include "keystore/token/pse_method.h"

#include <algorithm>
#include <array>

#include "frame/error/codes/pkcs11.h"
#include "frame/error/mark.h"
#include "keystore/pse/file_method.h"
#include "keystore/random/gamma.h"
#include "keystore/random/pse_rand.h"
#include "keystore/token/login.h"
#include "keystore/token/pse_parts.h"

namespace tarnwell {
namespace {

constexpr PSE_CTX_METHOD pse_ctx_pkcs11_meth{"PSE_CTX pkcs11 method", pkcs11_pse_generate, pkcs11_pse_read,
                                             pkcs11_pse_write, pkcs11_pse_erase};

constexpr Failure read_failure{Lib::pkcs11, Pkcs11Function::pkcs11_pse_read};
constexpr Failure renewal_failure{Lib::pkcs11, Pkcs11Function::renew_random_state};
constexpr Failure write_failure{Lib::pkcs11, Pkcs11Function::pkcs11_pse_write};
constexpr Failure erase_failure{Lib::pkcs11, Pkcs11Function::pkcs11_pse_erase};

struct Part {
  PsePart PSE_CTX::*member;
  int (*get)(PSE_CTX* ctx, uint8_t* out, int* length);
};

constexpr std::array<Part, 4> parts{{{&PSE_CTX::master_key, PSE_CTX_get_mkey},
                                     {&PSE_CTX::masks, PSE_CTX_get_masks},
                                     {&PSE_CTX::kek, PSE_CTX_get_kek},
                                     {&PSE_CTX::random_state, PSE_CTX_get_rand}}};

/// Calls `get(out, &length)` for the length and then for the bytes.
Owned<BUFFER> fetch(const auto& get) {
  int length = opaque_size;  // `PSE_CTX_get_rand` wants this much room even to tell the length.
  if (!get(nullptr, &length)) return nullptr;
  Owned<BUFFER> value = make_buffer(length);
  if (!get(value->data, &length)) return nullptr;
  value->resize(length);
  return value;
}

bool has_path(const PSE_CTX* ctx, const Failure& fail) {
  if (ctx == nullptr || !ctx->path) return fail(Reason::null_parameter).with(LastError::bad_argument);
  return true;
}

bool is_gost_capable(PKCS11_OBJECT& token) {
  return PKCS11_OBJECT_find_mechanism(&token, CKM_GOSTR3410) == Found::yes;
}

/// A failure that is tolerated must not be reported in place of a later one.
void clear_token_error() { ERR_set_last_token_error(CKR_OK, TokenErrorSource::pkcs11); }

/// Ends a write or an erase in which a part failed. The entries stay whatever the result.
int fail_part(const PSE_CTX& ctx, PKCS11_OBJECT& token, const Failure& fail) {
  fail(Reason::internal_error);
  if (has(ctx.flags, PseFlag::every_part) || !is_gost_capable(token)) return 0;
  clear_token_error();
  return 1;
}

// Reading

/// A token without a generator of its own is no error: the PSE has a random state.
bool start_generator_from(PKCS11_OBJECT& token) {
  const ErrorMark mark;
  SecretArray<gamma_seed_size> seed;
  if (PKCS11_OBJECT_generate_random(&token, seed.data(), gamma_seed_size) && start_gamma_generator(seed)) {
    return true;
  }
  mark.restore();
  return false;
}

/// The context gets all the parts or none, so that it never holds a mixture of two PSEs.
bool load_parts(PSE_CTX& ctx, PKCS11_OBJECT& token) {
  std::array<Owned<BUFFER>, parts.size()> values;
  for (size_t i = 0; i < parts.size(); ++i) {
    const PseFile file = (ctx.*parts[i].member).file;
    if (file == PseFile::random_state) {
      const Found found = pkcs11_pse_object_exists(&token, file);
      if (found == Found::error) return false;
      if (found == Found::no) continue;
    }
    values[i] =
        fetch([&](uint8_t* out, int* size) { return pkcs11_pse_object_read(&token, file, out, size); });
    if (!values[i]) return false;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    PsePart& part = ctx.*parts[i].member;
    if (values[i] || !part.given) hold_as_loaded(ctx, part, std::move(values[i]));
  }
  return true;
}

bool renew_state(const PSE_CTX& ctx, PKCS11_OBJECT& token, PSE* pse) {
  SecretArray<opaque_size> state;
  if (!PSE31_rand_save_state(pse, state.data())) return renewal_failure(Reason::out_of_memory);
  const StoredStateLock lock{ctx};
  return store_random_state(token, state) ? true : renewal_failure(Reason::out_of_memory);
}

/// `pse` is replaced as soon as the parts have opened, whatever fails later.
bool open_parts(PSE_CTX& ctx, PKCS11_OBJECT& token, Owned<PSE>& pse) {
  if (!load_parts(ctx, token)) return read_failure(Reason::out_of_memory);
  if (has(ctx.flags, PseFlag::leave_generator)) return true;

  // Held throughout: no other thread draws from a generator that may yet be removed, or loses its own.
  const GlobalLock lock{Lock::rand};
  const bool ran_before = generator_runs();
  Owned<PSE> opened{pse31_read(&ctx)};
  if (!opened) return read_failure(Reason::internal_error);
  pse = std::move(opened);

  if (ran_before && !has(ctx.flags, PseFlag::always_read_parts)) return true;
  if (renew_state(ctx, token, pse.get())) return true;
  if (!ran_before) PSE_rand_close();
  return read_failure(Reason::internal_error);
}

// Writing

bool write_part(PSE_CTX& ctx, PKCS11_OBJECT& token, const Part& part) {
  const PsePart& held = ctx.*part.member;
  if (!held.content) return true;
  const auto value = fetch([&](uint8_t* out, int* length) { return part.get(&ctx, out, length); });
  return value && pkcs11_pse_object_write(&token, held.file, value->data, value->length);
}

}  // namespace

const PSE_CTX_METHOD* PSE_CTX_pkcs11_method() { return &pse_ctx_pkcs11_meth; }

int pkcs11_pse_generate(PSE_CTX* ctx) { return pse31_generate(ctx); }

PSE* pkcs11_pse_read(PSE_CTX* ctx) {
  if (!has_path(ctx, read_failure)) return nullptr;
  Owned<PSE> pse{PSE_new()};
  pse->path = ctx->path;
  const bool wants_parts = has(ctx->flags, PseFlag::leave_generator | PseFlag::always_read_parts);
  if (!wants_parts && generator_runs()) return pse.release();

  const auto token = open_token(ctx->path->c_str(), ctx->user_data);
  if (!token) return read_failure(Reason::internal_error);
  if (!wants_parts && start_generator_from(*token)) return pse.release();
  if (!PKCS11_OBJECT_login(token.get(), 0)) return read_failure(Reason::internal_error);

  if (!open_parts(*ctx, *token, pse)) {
    if (has(ctx->flags, PseFlag::every_part) || !is_gost_capable(*token)) return nullptr;
    ERR_clear_error();
    clear_token_error();
  }
  return pse.release();
}

int pkcs11_pse_write(PSE_CTX* ctx) {
  if (!has_path(ctx, write_failure)) return 0;
  if (!ctx->pse) return write_failure(Reason::internal_error);
  ctx->pse->path = ctx->path;
  const auto token = log_in_to(ctx->path->c_str(), ctx->user_data);
  if (!token) return write_failure(Reason::internal_error);

  const auto write = [&](const Part& part) { return write_part(*ctx, *token, part); };
  return std::ranges::all_of(parts, write) ? 1 : fail_part(*ctx, *token, write_failure);
}

int pkcs11_pse_erase(PSE_CTX* ctx) {
  if (!has_path(ctx, erase_failure)) return 0;
  const auto token = log_in_to(ctx->path->c_str(), ctx->user_data);
  if (!token) return erase_failure(Reason::internal_error);

  // A part that resists keeps none of the others on the token, as on disk.
  bool all_gone = true;
  for (const Part& part : parts) {
    if (!pkcs11_pse_object_erase(token.get(), (ctx->*part.member).file)) all_gone = false;
  }
  return all_gone ? 1 : fail_part(*ctx, *token, erase_failure);
}

}  // namespace tarnwell
