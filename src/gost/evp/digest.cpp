/*
 * Runs a digest by passing each step to the slots of the record that the context points to, while
 * the state variant holds what the hash needs between calls. Init has to come first: update and
 * final refuse a context that has no record or no state. A failed init or update drops the state
 * but keeps the record; final cleans the context whatever its outcome.
 */
#include "gost/evp/digest.h"

#include "frame/error/codes/evp.h"
#include "frame/error/failure.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

bool is_running(const EVP_MD_CTX* context) {
  return context != nullptr && context->digest != nullptr &&
         !std::holds_alternative<std::monostate>(context->state);
}

/// Passes on the outcome of a step. A failure drops the state, so that no digest of a part of the message
/// can be had from it.
int settle(EVP_MD_CTX& context, bool succeeded) {
  if (!succeeded) context.state = std::monostate{};
  return succeeded;
}

}  // namespace

LibcryptoDigest::LibcryptoDigest() : context{allocated(::EVP_MD_CTX_new())} {}

LibcryptoDigest::LibcryptoDigest(const LibcryptoDigest& other) : LibcryptoDigest{} {
  const LibcryptoErrorScope scope;
  completed(::EVP_MD_CTX_copy_ex(context.get(), other.context.get()));
}

// The duplicate is complete before the old context is replaced, so assigning an object to itself
// works.
LibcryptoDigest& LibcryptoDigest::operator=(const LibcryptoDigest& other) {
  context = LibcryptoDigest{other}.context;
  return *this;
}

int EVP_DigestInit(EVP_MD_CTX* context, const EVP_MD* digest) {
  EVP_MD_CTX_cleanup(context);
  if (context == nullptr || digest == nullptr) return 0;

  const bool started = digest->slots.init(context->state);
  context->digest = digest;
  return settle(*context, started);
}

int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, size_t length) {
  if (!is_running(context)) return 0;
  if (length == 0) return 1;
  return settle(*context,
                data != nullptr && context->digest->slots.update(context->state, bytes_at(data, length)));
}

int EVP_DigestFinal(EVP_MD_CTX* context, uint8_t* output, int* length) {
  // Size stays 0 for a context that is not running or a null output, which skips the slot and
  // reports failure. The cleanup below happens even then, so the message cannot be finished by a
  // second call.
  const int size = is_running(context) && output != nullptr ? context->digest->md_size : 0;
  const bool finished =
      size > 0 && context->digest->slots.final(context->state, mutable_bytes_at(output, size));
  if (length != nullptr) *length = finished ? size : 0;
  EVP_MD_CTX_cleanup(context);
  return finished;
}

// When init or update fails, final is not reached and `*length` keeps its old value; a failure in
// final sets it to 0.
int EVP_Digest(const void* data, size_t data_length, uint8_t* output, int* length, const EVP_MD* digest) {
  EVP_MD_CTX context;
  return EVP_DigestInit(&context, digest) && EVP_DigestUpdate(&context, data, data_length) &&
         EVP_DigestFinal(&context, output, length);
}

int EVP_MD_CTX_copy(EVP_MD_CTX* destination, const EVP_MD_CTX* source) {
  const Failure fail{Lib::evp, EvpFunction::EVP_MD_CTX_copy};
  if (destination == nullptr || source == nullptr || source->digest == nullptr) {
    return fail(EvpReason::input_not_initialized);
  }
  *destination = *source;
  return 1;
}

void EVP_MD_CTX_cleanup(EVP_MD_CTX* context) {
  if (context == nullptr) return;
  context->digest = nullptr;
  context->state = std::monostate{};
}

}  // namespace tarnwell
