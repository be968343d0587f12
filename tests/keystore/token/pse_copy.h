// Moving the parts of a PSE about, as an application that copies one does.
#pragma once

#include "keystore/pse/context.h"
#include "support/pse_directory.h"

namespace tarnwell {

inline constexpr PseFlag raw_copy = PseFlag::leave_generator | PseFlag::raw | PseFlag::stored_random;

/// A context ready to write the parts at `path`: as they are with `raw_copy`, else after opening them.
inline Owned<PSE_CTX> writer_of(const Files& parts, const std::string& path, PseFlag flags) {
  const std::pair<const char*, decltype(&PSE_CTX_set_kek)> setters[] = {{"mk.db3", PSE_CTX_set_mkey},
                                                                        {"masks.db3", PSE_CTX_set_masks},
                                                                        {"kek.opq", PSE_CTX_set_kek},
                                                                        {"rand.opq", PSE_CTX_set_rand}};
  Owned<PSE_CTX> ctx{PSE_CTX_new()};
  ctx->flags = flags;
  for (const auto& [name, set] : setters) {
    if (parts.contains(name)) set(ctx.get(), parts.at(name).data(), static_cast<int>(parts.at(name).size()));
  }
  PSE_CTX_read(ctx.get());
  PSE_CTX_set_path(ctx.get(), path.c_str(), 0);
  return ctx;
}

/// The context after a read, which has no PSE if that failed.
inline Owned<PSE_CTX> read_at(const std::string& path, PseFlag flags) {
  Owned<PSE_CTX> ctx = context_at(path);
  ctx->flags = flags;
  PSE_CTX_read(ctx.get());
  return ctx;
}

inline Files parts_of(const PSE_CTX& ctx) {
  Files parts;
  for (const PsePart* part : {&ctx.master_key, &ctx.masks, &ctx.kek, &ctx.random_state}) {
    if (part->content) parts.emplace(*path_in("", part->file), part->content->text());
  }
  return parts;
}

}  // namespace tarnwell
