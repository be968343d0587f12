/*
 * Wraps the PEM functions for callers who hold text and data in memory. `der2pem` writes into a
 * memory stream and returns its contents, and the `_cb` functions put bytes into an OCTET STRING
 * and take them out again. The variants that take a password turn it into user data for
 * `CADB_userdata_passwd_cb` and call the `_cb` functions, so there is one path for both.
 */
#include "gost/pem/buffer.h"

#include "frame/error/codes/cadb.h"
#include "frame/object/registry.h"
#include "gost/evp/names.h"

namespace tarnwell {
namespace {

/// Runs `body` with the password as the user data of `CADB_userdata_passwd_cb`.
BUFFER* with_password(const void* password, int length, std::invocable<void*> auto&& body) {
  const Failure fail{Lib::cadb, CadbFunction::pem_with_password};
  if (password == nullptr) return fail(Reason::internal_error, Lib::cadb);

  // Lives on the stack for the duration of `body`, which is enough because the callback runs
  // within that call.
  BUFFER copy{bytes_or_text_at(password, length)};
  BUFFER* result = body(&copy);
  if (result == nullptr) return fail(Lib::cadb);
  return result;
}

}  // namespace

BUFFER* der2pem(ByteView der, const char* label, Nid cipher, const void* password, int password_length) {
  const Failure fail{Lib::cadb, CadbFunction::x2pem};
  const EVP_CIPHER* record = cipher == Nid::undef ? nullptr : EVP_get_cipherbyname(OBJ_nid2ln(cipher));
  // A null `record` is right for `Nid::undef` but an error for any other cipher; without this test
  // an unknown one would be written in the clear.
  if (cipher != Nid::undef && record == nullptr) return fail(Lib::cadb);

  const Owned<BIO> stream = memory_stream();
  if (!write_pem_block(stream.get(), label, der, record, password, password_length, nullptr, nullptr)) {
    return fail(Lib::cadb);
  }
  return buffer_of(*stream).release();
}

BUFFER* BUFFER_write_pem_cb(const void* data, int length, Nid cipher, pem_password_cb* callback,
                            void* user_data) {
  const Failure fail{Lib::cadb, CadbFunction::BUFFER_write_pem};
  if (data == nullptr) return fail(Lib::cadb);
  // Asked for whatever the cipher is, so a callback that fails makes the call fail even for
  // `Nid::undef`.
  const Owned<BUFFER> password = ask_password(callback, user_data, PasswordUse::writing);
  if (!password) return fail(Lib::cadb);

  // Maps 0 to -1 as well, since only a negative length makes the helper look for the zero byte.
  const Der der = der_element(tag::octet_string, bytes_or_text_at(data, length > 0 ? length : -1));
  BUFFER* text = der2pem(der, pem_label::encrypted_data, cipher, password->data, password->length);
  if (text == nullptr) return fail(Lib::cadb);
  return text;
}

BUFFER* BUFFER_read_pem_cb(const void* text, int length, pem_password_cb* callback, void* user_data) {
  const Failure fail{Lib::cadb, CadbFunction::BUFFER_read_pem};
  if (text == nullptr || length <= 0) return fail(Lib::cadb);

  const auto block =
      read_pem_block(stream_of(bytes_at(text, length)).get(), pem_label::encrypted_data, callback, user_data);
  // Reads from `block->body`, so `block` has to stay alive until the contents are in the new
  // buffer.
  const auto octets = block ? BerReader{block->body}.read(tag::octet_string) : std::nullopt;
  if (!octets) return fail(Lib::cadb);
  return make_buffer(octets->contents).release();
}

BUFFER* BUFFER_write_pem(const void* data, int length, Nid cipher, const void* password,
                         int password_length) {
  return with_password(password, password_length, [&](void* user_data) {
    return BUFFER_write_pem_cb(data, length, cipher, CADB_userdata_passwd_cb, user_data);
  });
}

BUFFER* BUFFER_read_pem(const void* text, int length, const void* password, int password_length) {
  return with_password(password, password_length, [&](void* user_data) {
    return BUFFER_read_pem_cb(text, length, CADB_userdata_passwd_cb, user_data);
  });
}

}  // namespace tarnwell
