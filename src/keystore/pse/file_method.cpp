/*
 * Generates, reads, writes and erases a PSE kept as separate files, behind a table of functions.
 * The context's parts are the shared state: generating and loading fill them through `hold`,
 * writing takes their contents to files, and a part's origin tells a later read whether the
 * content still fits the path. Reading has a fixed order: load the parts, decrypt the masks, find
 * the S-box by trial, load the KEK, and only then start the generator, which is given the opened
 * PSE. The inner functions answer with a bool or null, and the `pse31_` functions turn a failure
 * into an error entry. Generating sets the context's PSE, which writing requires, while reading
 * hands its PSE to the caller.
 */
#include "keystore/pse/file_method.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/file/content.h"
#include "frame/file/path.h"
#include "frame/file/replacement.h"
#include "frame/file/status.h"
#include "keystore/random/pse_rand.h"

namespace tarnwell {
namespace {

constexpr PSE_CTX_METHOD pse_ctx_default_meth{"PSE_CTX default method", pse31_generate, pse31_read,
                                              pse31_write, pse31_erase};

constexpr Failure generate_failure{Lib::cadb, CadbFunction::PSE_CTX_generate};
constexpr Failure read_failure{Lib::cadb, CadbFunction::PSE_CTX_read};
constexpr Failure write_failure{Lib::cadb, CadbFunction::PSE_CTX_write};
constexpr Failure erase_failure{Lib::cadb, CadbFunction::PSE_CTX_erase};

/// All that `PSE_CTX_set_sbox` accepts, the likeliest first.
constexpr SboxId sboxes_to_try[] = {SboxId::cipher_default, SboxId::cryptopro_a, SboxId::tc26_b,
                                    SboxId::cryptopro_b,    SboxId::cryptopro_c, SboxId::cryptopro_d,
                                    SboxId::tc26_a,         SboxId::tc26_c,      SboxId::tc26_d,
                                    SboxId::tc26_e,         SboxId::tc26_f,      SboxId::test};

/// The parts without which there is no PSE.
std::array<PsePart*, 3> key_parts(PSE_CTX& ctx) { return {&ctx.master_key, &ctx.masks, &ctx.kek}; }

// A path of the part's own wins over the context's directory. Null has two meanings: no path is
// set at all, or `path_in` could not form one from the directory. `load_parts` and `find_state`
// tell the two apart by looking at the paths themselves.
std::optional<std::string> file_of(const PSE_CTX& ctx, const PsePart& part) {
  if (part.path) return part.path;
  return ctx.path ? path_in(ctx.path->c_str(), part.file) : std::nullopt;
}

void* pin_of(const PSE_CTX& ctx) { return ctx.file_pin ? ctx.file_pin->data : nullptr; }

Owned<BUFFER> read_file(const PSE_CTX& ctx, const std::string& path) {
  return Owned<BUFFER>{BUFFER_read_file_ex(path.c_str(), ctx.file_flags, pin_of(ctx))};
}

// Content, origin and the given flag change together. A null origin marks content that came from
// no file, and `load_parts` then keeps it whatever the path is.
void hold(PsePart& part, Owned<BUFFER> content, std::optional<std::string> origin) {
  part.content = std::move(content);
  part.origin = std::move(origin);
  part.given = false;
}

// Generating

bool ensure_generator(const KeyPressPrompt& prompt) {
  // Held over the check and the start, so that two threads cannot both find no generator and both
  // start one.
  const GlobalLock lock{Lock::rand};
  return RAND_get_rand_method() != nullptr ||
         PSE_pseudo_rand_init(nullptr, nullptr, nullptr, prompt.callback, prompt.user_data);
}

// Works in locals until every step that can fail is done, and only then moves the results into the
// context.
bool generate(PSE_CTX& ctx) {
  if (!ensure_generator(ctx.prompt)) return false;
  const uint8_t* sbox = GOSTE_nid2sbox(ctx.sbox_id);
  if (sbox == nullptr) return fail_with(LastError::internal);
  SecretArray<goste_key_size> key;
  if (RAND_bytes(key.data(), goste_key_size) != goste_key_size) return false;

  SecretBytes block(share_block_size(ctx.shares));
  int length = 0;
  if (!PSE_mkey_split(key.data(), ctx.shares, block.data(), &length, sbox)) {
    return fail_with(LastError::internal);
  }
  // With 5 shares, this buffer gets the header and shares 1 to 4, and the next one gets share 5.
  // `open_parts` joins them again in the same order.
  Owned<BUFFER> shares = make_buffer(ByteView{block}.first(length - share_size));
  Owned<BUFFER> masks = make_buffer(ByteView{block}.last(share_size));

  Owned<PSE> pse = make_pse(sbox);
  Owned<BUFFER> kek = make_buffer(opaque_size);
  // The order counts: the KEK is made under the master key, so that key must be in the PSE first.
  if (!GOSTE_KEY_init(&pse->master_key, key.data()) || !PSE_generate_kek(pse.get(), kek->data)) return false;

  // Without an origin the new parts survive a read at any path, until `write` stores them and
  // notes their files.
  hold(ctx.master_key, std::move(shares), std::nullopt);
  hold(ctx.masks, std::move(masks), std::nullopt);
  hold(ctx.kek, std::move(kek), std::nullopt);
  ctx.pse = std::move(pse);
  return true;
}

// Reading

bool load_parts(PSE_CTX& ctx) {
  // All are dropped before any is loaded, so that a failure leaves no mixture of two PSEs.
  for (PsePart* part : {&ctx.master_key, &ctx.masks, &ctx.kek, &ctx.random_state}) {
    const auto file = file_of(ctx, *part);
    // A null `file` alone would not do as a test: with no path set the loaded content stays, but
    // with a path that cannot be formed it must go. Content from "a/mk.db3" is dropped once the
    // context's path is "b", since `file` is then "b/mk.db3".
    const bool has_place = part->path || ctx.path;
    if (part->origin && has_place && part->origin != file) hold(*part, nullptr, std::nullopt);
  }
  for (PsePart* part : key_parts(ctx)) {
    // Content that is already held takes precedence over the file, which is then not even opened.
    if (part->content) continue;
    const auto file = file_of(ctx, *part);
    if (file) hold(*part, read_file(ctx, *file), file);
    if (!part->content) return false;
  }
  // `PSE_load_kek` gets a bare pointer without a length, so the size has to be right before
  // `open_parts` runs.
  return ctx.kek.content->length == opaque_size;
}

// Puts the share block together and tries one S-box after another. The check value in the block
// depends on the S-box, so a merge succeeds only under one that reproduces it. Each try has a PSE
// of its own, because the PSE carries the S-box.
Owned<PSE> open_parts(const PSE_CTX& ctx) {
  BUFFER block{ctx.master_key.content->bytes()};
  block.append(ctx.masks.content->bytes());
  for (const SboxId id : sboxes_to_try) {
    Owned<PSE> pse = make_pse(GOSTE_nid2sbox(id));
    if (PSE_mkey_merge(&pse->master_key, block.data, block.length, pse->sbox.data())) {
      // The matching check value has settled the S-box, so a KEK that does not load ends the
      // search: another S-box would not help.
      return PSE_load_kek(pse.get(), ctx.kek.content->data) ? std::move(pse) : nullptr;
    }
    // A mismatch is expected here, and its error entries must not outlast a later success.
    ERR_clear_error();
  }
  return nullptr;
}

/// What a generator is started from.
struct StoredState {
  Owned<BUFFER> content;            ///< Null when there is none, and entropy must be gathered.
  std::optional<std::string> file;  ///< Gets the next state.
};

// Null means failure. A state without content means a start from fresh entropy, and a state
// without a file means that nothing is stored afterwards, as with content the context already
// holds.
std::optional<StoredState> find_state(const PSE_CTX& ctx) {
  const PsePart& part = ctx.random_state;
  if (part.content) return StoredState{make_buffer(part.content->bytes())};
  // A token's path names no directory, so no file name may be built from it. Unless the state has
  // a path of its own, the generator then starts from entropy.
  const bool has_directory = ctx.path && !is_pkcs11_token(ctx.path->c_str());
  if (!part.path && !has_directory) return StoredState{};
  const auto file = file_of(ctx, part);
  if (!file) return std::nullopt;

  const StoredStateLock lock{ctx};
  // A missing file is no error: the generator gathers entropy, and the file is created with its
  // first state. A file that exists but cannot be read is a failure, and entropy does not quietly
  // take its place.
  if (!CADB_file_exists_ex(file->c_str(), ctx.file_flags, pin_of(ctx))) return StoredState{nullptr, file};
  Owned<BUFFER> content = read_file(ctx, *file);
  if (!content) return std::nullopt;
  return StoredState{std::move(content), file};
}

// Replaces the seed just used, so that the next start does not begin from the same state.
// `find_state` has released its bracket by now, so the lock callback sees two pairs of events, one
// after the other and not nested.
bool renew_state(const PSE_CTX& ctx, PSE* pse, const std::string& path) {
  SecretArray<opaque_size> state;
  if (!PSE31_rand_save_state(pse, state.data())) return false;
  const StoredStateLock lock{ctx};
  FileReplacement file;
  return file.prepare(path.c_str(), state, LastResort::overwrite) && file.commit();
}

bool start_generator(const PSE_CTX& ctx, PSE* pse) {
  // Held throughout: no other thread draws from a generator that may yet be removed, or loses its own.
  const GlobalLock lock{Lock::rand};
  // A running generator is kept, and the stored state is then neither read nor renewed.
  if (generator_runs()) return true;
  const auto state = find_state(ctx);
  // The seed is passed on without its length, so content of another size is refused here.
  if (!state || (state->content && state->content->length != opaque_size)) {
    return fail_with(LastError::no_generator);
  }

  uint8_t* seed = state->content ? state->content->data : nullptr;
  if (PSE31_rand_init(pse, seed, ctx.prompt.callback, ctx.prompt.user_data) &&
      (!state->file || renew_state(ctx, pse, *state->file))) {
    return true;
  }
  // Reached also when the generator started but its next state could not be stored. Left running,
  // it would leave the used seed in the file for another start.
  PSE_rand_close();
  return fail_with(LastError::generator_failed);
}

Owned<PSE> read(PSE_CTX& ctx) {
  if (!load_parts(ctx)) return nullptr;
  // With the raw flag the parts are only loaded: the masks stay as stored, no S-box is tried, and
  // the result is a new PSE without keys from them.
  if (!has(ctx.flags, PseFlag::raw) && !PSE_CTX_decrypt_masks(ctx.masks.content.get(), &ctx)) return nullptr;
  Owned<PSE> pse = has(ctx.flags, PseFlag::raw) ? Owned<PSE>{PSE_new()} : open_parts(ctx);
  if (!pse) return nullptr;
  pse->path = ctx.path;
  if (!has(ctx.flags, PseFlag::leave_generator) && !start_generator(ctx, pse.get())) return nullptr;
  return pse;
}

// Writing

/// Two PSEs written into one directory at once would both succeed, and leave some files of each.
constinit std::mutex one_writer;

/// Holds null when the file is to be left alone.
std::optional<Owned<BUFFER>> state_to_write(const PSE_CTX& ctx) {
  if (has(ctx.flags, PseFlag::stored_random)) {
    return ctx.random_state.content ? make_buffer(ctx.random_state.content->bytes()) : nullptr;
  }
  const GlobalLock lock{Lock::rand};
  // No generator is started just for writing. The write goes on without a state, and a stored one
  // stays as it is.
  if (!generator_runs()) return Owned<BUFFER>{};
  Owned<BUFFER> state = make_buffer(opaque_size);
  if (!PSE_rand_save_state(ctx.pse.get(), state->data)) return std::nullopt;
  return state;
}

// All checks and all contents come before the first file is touched. The raw flag lifts the demand
// for all key parts, and a part without content is then skipped.
bool write(PSE_CTX& ctx) {
  const auto is_held = [](const PsePart* part) { return part->content != nullptr; };
  const bool enough = has(ctx.flags, PseFlag::raw) || std::ranges::all_of(key_parts(ctx), is_held);
  if (!ctx.pse || !enough) return fail_with(LastError::bad_argument);
  const Owned<BUFFER> masks = stored_masks(ctx);
  // Null from `stored_masks` is an error only when there were masks to store.
  if (ctx.masks.content && !masks) return false;
  if (ctx.kek.content && ctx.kek.content->length != opaque_size) return false;
  const auto state = state_to_write(ctx);
  if (!state) return false;

  // This order puts the master key last, which is what gives a new directory its "mk.db3" after
  // the other files.
  const std::pair<const PsePart*, const BUFFER*> contents[] = {
      {&ctx.random_state, state->get()},
      {&ctx.kek, ctx.kek.content.get()},
      {&ctx.masks, masks.get()},
      {&ctx.master_key, ctx.master_key.content.get()}};
  std::vector<NewFile> files;
  for (const auto& [part, content] : contents) {
    if (content == nullptr) continue;
    const auto path = file_of(ctx, *part);
    if (!path) return false;
    // Only the random state may fall back to overwriting. A running generator can supply another
    // state, but the key parts cannot be made again.
    files.push_back(
        {*path, content->bytes(), part == &ctx.random_state ? LastResort::overwrite : LastResort::none});
  }
  const std::scoped_lock lock{one_writer};
  if (!replace_together(files)) return false;

  // What was written now counts as loaded from its file, so a read at the same path keeps it and
  // one at another path drops it. Parts marked as given keep the origin they had.
  for (PsePart* part : key_parts(ctx)) {
    if (!part->given) part->origin = file_of(ctx, *part);
  }
  return true;
}

// Erasing

bool erase(const PSE_CTX& ctx) {
  // One file that cannot be erased does not stop the others from being tried; the failure is
  // remembered for the result.
  bool all_gone = true;
  for (const PsePart* part : {&ctx.master_key, &ctx.masks, &ctx.kek, &ctx.random_state}) {
    const auto file = file_of(ctx, *part);
    if (!file) return false;
    if (!CADB_erase_file_ex(file->c_str(), ctx.file_flags, pin_of(ctx))) all_gone = false;
  }
  return all_gone;
}

}  // namespace

const PSE_CTX_METHOD* PSE_CTX_get_default_method() { return &pse_ctx_default_meth; }

// The origin comes from the same `file_of` that `load_parts` compares it with, so the content is
// kept for as long as the path stays the same.
void hold_as_loaded(const PSE_CTX& ctx, PsePart& part, Owned<BUFFER> content) {
  hold(part, std::move(content), file_of(ctx, part));
}

int pse31_generate(PSE_CTX* ctx) {
  return generate(*ctx) ? 1 : generate_failure(Reason::internal_error, Lib::cadb);
}

PSE* pse31_read(PSE_CTX* ctx) {
  if (Owned<PSE> pse = read(*ctx)) return pse.release();
  ERR_set_last_error_soft(LastError::pse_file_io);
  return read_failure(Reason::internal_error, Lib::cadb);
}

int pse31_write(PSE_CTX* ctx) {
  if (write(*ctx)) return 1;
  ERR_set_last_error_soft(LastError::pse_file_io);
  return write_failure(Reason::internal_error);
}

int pse31_erase(PSE_CTX* ctx) {
  if (erase(*ctx)) return 1;
  ERR_set_last_error_soft(LastError::pse_file_io);
  return erase_failure(Reason::internal_error, Lib::cadb);
}

}  // namespace tarnwell
