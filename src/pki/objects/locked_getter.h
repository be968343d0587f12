// The pattern of the contexts' getters: the value is made from what the context holds, under its lock, and
// handed out as a caller's copy of the text or through `copy_out`; and the texts that several give.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "frame/base/memory.h"
#include "frame/encoding/copy_out.h"
#include "frame/error/failure.h"
#include "frame/text/name_print.h"

namespace tarnwell {

/// The entries of a refused argument: (`fail`, 12), and (`fail`, 66) after it when `closes_all`.
template <bool closes_all>
auto refuse(const Failure& fail) {
  if constexpr (closes_all) {
    return fail(Reason::internal_error, Lib::cadb);
  } else {
    return fail(Reason::internal_error);
  }
}

/// `body(held)` under the context's lock, where `held` is what `held_of` finds in the context. A context
/// that holds nothing gives `failed` with (`fail`, 12) and (`fail`, 66), and a `body` that gives `failed` is
/// closed with (`fail`, 66). A null context gives (`fail`, 12) alone, or closed too when `closes_all`.
template <bool closes_all = false, class Result, class Context, class Held>
Result get_locked(Context* ctx, const Failure& fail, Result failed, const Held* (*held_of)(const Context&),
                  auto&& body) {
  if (ctx == nullptr) return refuse<closes_all>(fail).returning(failed);
  Result result = failed;
  {
    const std::scoped_lock lock{ctx->lock};
    const Held* held = held_of(*ctx);
    if (held == nullptr) return fail(Reason::internal_error, Lib::cadb).returning(failed);
    result = body(*held);
  }
  if (result == failed) fail(Lib::cadb);
  return result;
}

/// The same for a copy-out getter, which needs the length too; a null one fails as a null context does.
template <bool closes_all = false, class Context, class Held>
int get_out_locked(Context* ctx, const int* length, const Failure& fail,
                   const Held* (*held_of)(const Context&), auto&& body) {
  if (length == nullptr) return refuse<closes_all>(fail).returning(0);
  return get_locked<closes_all>(ctx, fail, 0, held_of, body);
}

/// A caller's copy of the text, to be freed with `CADB_free`; null for none.
inline char* text_for_caller(const std::optional<std::string>& text) {
  return text ? allocate_text(*text) : nullptr;
}

/// All the text that a copy-out getter, called as (destination, length), gives.
std::optional<std::string> copied_out(auto&& getter) {
  int length = 0;
  if (!getter(nullptr, &length)) return std::nullopt;
  std::string text(length, '\0');
  if (!getter(text.data(), &length)) return std::nullopt;
  return text;
}

/// The name as `X509_NAME_buffer_print_ex` writes it in `mode`.
inline std::optional<std::string> name_line(const X509_NAME* name, int mode) {
  const Owned<BUFFER> text{X509_NAME_buffer_print_ex(name, mode)};
  if (!text) return std::nullopt;
  return std::string{text->text()};
}

/// Mode 1 the long name, or "Unknown"; any other mode the dotted OID.
inline std::optional<std::string> algorithm_name(const X509_ALGOR* algorithm, int mode) {
  return copied_out([&](void* destination, int* length) {
    return X509_ALGOR_print_ex(algorithm, destination, length, mode == 1 ? 1 : 0);
  });
}

}  // namespace tarnwell
