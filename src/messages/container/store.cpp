#include "messages/container/store.h"

#include <algorithm>
#include <mutex>

#include "frame/encoding/copy_out.h"
#include "frame/error/codes/kvcp.h"
#include "frame/error/failure.h"
#include "frame/error/mark.h"
#include "frame/file/content.h"
#include "frame/text/convert.h"
#include "frame/text/symset.h"
#include "keystore/key/encoding.h"
#include "keystore/random/pse_rand.h"
#include "pki/objects/certificate.h"

namespace tarnwell {
namespace {

// The file layer's flags for a PSE opened by the store: its own mark of a PIN given (1) and 4.
constexpr FileFlag store_file_flags{0x05};

Failed refuse_argument(const Failure& fail) {
  return fail(Reason::internal_error).with(LastError::bad_argument);
}

/// Runs `body` under the lock of a store, behind the guard of the outer entry points.
int with_store(KVCP_STORE* store, KvcpFunction function, auto body) {
  const Failure fail{Lib::kvcp, function};
  return guarded(fail, 0, [&]() -> int {
    if (store == nullptr) return refuse_argument(fail);
    const std::scoped_lock lock{store->lock};
    return body(fail);
  });
}

/// Forgets what was read, so that the next getter reads the file again.
void store_clean(KVCP_STORE& store) {
  store.names.reset();
  store.pse_context.reset();
  store.file.reset();
}

ByteView text_at(const void* text, int length) { return bytes_or_text_at(text, length > 0 ? length : -1); }

/// The reader gives friendly names in the output character set; the store holds them in the internal one.
Owned<BUFFER> internal_form(const BUFFER& name) {
  Converter* convert = nullptr;
  switch (X509_NAME_get_outsymset()) {
    case SYMSET_ANSI: convert = ansi2ansi; break;
    case SYMSET_KOI8: convert = koi82ansi; break;
    case SYMSET_OEM: convert = oem2ansi; break;
    case SYMSET_UNICODE: convert = unicode2ansi; break;
    case SYMSET_UTF8: convert = utf82ansi; break;
  }
  if (convert == nullptr) return nullptr;
  // A name without an internal form can be neither listed nor asked for: it is passed over quietly.
  const ErrorMark mark;
  Owned<BUFFER> converted{name.length == 0 ? BUFFER_new() : convert(name.data, name.length)};
  if (!converted) mark.restore();
  return converted;
}

/// The password as text; an empty one has no data, yet is a password.
const char* text_of_password(const BUFFER* password) {
  if (password == nullptr) return nullptr;
  return password->data != nullptr ? password->c_str() : "";
}

bool same_bytes(const Owned<BUFFER>& a, const Owned<BUFFER>& b) {
  return a && b && std::ranges::equal(a->bytes(), b->bytes());
}

/// The first item of the kind whose friendly name, in the internal set, is `name`.
const PFX_OBJ* find_item(const PFX& file, PfxObjKind kind, const BUFFER& name) {
  for (const PFX_OBJ* item : *file.items) {
    if (item->kind != kind || !item->friendly_name) continue;
    const Owned<BUFFER> internal = internal_form(*item->friendly_name);
    if (internal && std::ranges::equal(internal->bytes(), name.bytes())) return item;
  }
  return nullptr;
}

/// The first certificate whose friendly name has the same bytes.
const PFX_OBJ* pfx_get_cert_by_name(const PFX& file, const BUFFER& name) {
  for (const PFX_OBJ* item : *file.items) {
    if (item->kind == PfxObjKind::certificate && item->friendly_name &&
        std::ranges::equal(item->friendly_name->bytes(), name.bytes())) {
      return item;
    }
  }
  return nullptr;
}

/// Opens the directory's PSE, whose random state starts the generator.
bool open_pse(KVCP_STORE& store) {
  store.pse_context.reset();
  Owned<PSE_CTX> context{PSE_CTX_new()};
  const char* password = text_of_password(store.password.get());
  const int password_length = store.password->length;
  const bool opened = context && PSE_CTX_set_path(context.get(), store.path->c_str(), store.path->length) &&
                      PSE_CTX_set_passwd(context.get(), password, password_length) &&
                      PSE_CTX_set_etoken(context.get(), password, password_length, store_file_flags) &&
                      PSE_CTX_read(context.get());
  if (opened) store.pse_context = std::move(context);
  return opened;
}

/// The containers of the file, in its order, or nothing when a key and its certificate disagree.
std::optional<Owned<Stack<BUFFER>>> container_names(const KVCP_STORE& store) {
  Owned<Stack<BUFFER>> names{sk_BUFFER_new_null()};
  for (const PFX_OBJ* item : *store.file->items) {
    if (item->kind != PfxObjKind::key && item->kind != PfxObjKind::encrypted_key) continue;
    if (!item->friendly_name) continue;
    if (!has(store.flags, KvcpFlag::every_key)) {
      const PFX_OBJ* certificate = pfx_get_cert_by_name(*store.file, *item->friendly_name);
      if (certificate == nullptr || !certificate->local_key_id || !item->local_key_id) continue;
      if (!same_bytes(certificate->local_key_id, item->local_key_id)) return std::nullopt;
    }
    if (Owned<BUFFER> name = internal_form(*item->friendly_name)) names->adopt(std::move(name));
  }
  return names;
}

bool read_store(KVCP_STORE& store) {
  const Failure fail{Lib::kvcp, KvcpFunction::KVCP_StoreRead};
  store.file.reset();
  if (!store.path) return fail(Reason::internal_error);

  if (store.password && !generator_runs() && !open_pse(store)) {
    return fail(Reason::internal_error, Reason::internal_error);
  }

  const auto file_name = path_in(store.path->c_str(), PseFile::store);
  const Owned<BUFFER> content{file_name ? BUFFER_read_file(file_name->c_str()) : nullptr};
  if (!content) return fail(Reason::internal_error);

  const BUFFER* password = store.password.get();
  PSE* pse = store.pse_context ? PSE_CTX_get_pse(store.pse_context.get()) : nullptr;
  const PfxReadFlag flags =
      password != nullptr ? PfxReadFlag::raw_keys
                          : PfxReadFlag::no_mac_check | PfxReadFlag::raw_keys | PfxReadFlag::encrypted_keys;
  // An empty password is given as "", which a length of 0 reads up to its zero byte.
  store.file.reset(PFX_read_ex(content->data, content->length, text_of_password(password),
                               password != nullptr ? password->length : 0, pse, flags));
  if (!store.file) return fail(Reason::internal_error);

  auto names = container_names(store);
  if (!names) {
    store.file.reset();
    return fail(Reason::internal_error);
  }
  store.names = std::move(*names);
  store.current = 0;
  return true;
}

/// The file, read when the store holds none; else the entry of the calling function.
const PFX* held_file(KVCP_STORE& store, const Failure& fail) {
  if (!store.file && !read_store(store)) return fail(Reason::internal_error);
  return store.file.get();
}

/// The item of the kind that the caller names, or the entry and `missing`.
const PFX_OBJ* named_item(KVCP_STORE& store, const Failure& fail, PfxObjKind kind, const char* name,
                          int name_length, LastError missing) {
  const PFX* file = held_file(store, fail);
  if (file == nullptr) return nullptr;
  const Owned<BUFFER> internal{name != nullptr ? convert_to_internal(name, name_length) : nullptr};
  const PFX_OBJ* item = internal ? find_item(*file, kind, *internal) : nullptr;
  if (item == nullptr) return fail(Reason::internal_error).with(missing);
  return item;
}

}  // namespace

KVCP_STORE* KVCP_StoreNew() {
  const Failure fail{Lib::kvcp, KvcpFunction::KVCP_StoreNew};
  return guarded(fail, static_cast<KVCP_STORE*>(nullptr), [] { return new KVCP_STORE; });
}

void KVCP_StoreFree(KVCP_STORE* store) { delete store; }

int KVCP_StoreSetPath(KVCP_STORE* store, const char* directory) {
  return with_store(store, KvcpFunction::KVCP_StoreSetPath, [&](const Failure&) {
    store_clean(*store);
    store->path = directory != nullptr ? make_buffer(bytes_of(directory)) : nullptr;
    return 1;
  });
}

int KVCP_StoreSetPasswd(KVCP_STORE* store, const char* password, int length) {
  return with_store(store, KvcpFunction::KVCP_StoreSetPasswd, [&](const Failure&) {
    store_clean(*store);
    store->password = password != nullptr ? make_buffer(text_at(password, length)) : nullptr;
    return 1;
  });
}

int KVCP_StoreSetFlags(KVCP_STORE* store, KvcpFlag flags) {
  return with_store(store, KvcpFunction::KVCP_StoreSetFlags, [&](const Failure&) {
    store->flags = flags;
    return 1;
  });
}

int KVCP_StoreRead(KVCP_STORE* store) {
  return with_store(store, KvcpFunction::KVCP_StoreRead,
                    [&](const Failure&) { return read_store(*store) ? 1 : 0; });
}

int KVCP_StoreContainerNameFirst(KVCP_STORE* store) {
  return with_store(store, KvcpFunction::KVCP_StoreContainerNameFirst, [&](const Failure& fail) -> int {
    if (held_file(*store, fail) == nullptr) return 0;
    store->current = 0;
    return 1;
  });
}

int KVCP_StoreContainerNameNext(KVCP_STORE* store, void* destination, int* length) {
  return with_store(store, KvcpFunction::KVCP_StoreContainerNameNext, [&](const Failure& fail) -> int {
    if (length == nullptr) return refuse_argument(fail);
    if (held_file(*store, fail) == nullptr) return 0;
    const BUFFER* name = sk_BUFFER_value(store->names.get(), store->current);
    if (name == nullptr) {
      *length = 0;
      return 1;
    }

    const Owned<BUFFER> external{name->length == 0 ? BUFFER_new()
                                                   : convert_to_external(name->data, name->length)};
    if (!external) return fail(Reason::internal_error);
    const bool copied =
        copy_out_quietly(external->bytes(), destination, length) == 1 && destination != nullptr;
    if (copied) ++store->current;
    return destination == nullptr || copied ? 1 : 0;
  });
}

int KVCP_StoreGetContainerCert(KVCP_STORE* store, const char* name, int name_length, void* destination,
                               int* length) {
  return with_store(store, KvcpFunction::KVCP_StoreGetContainerCert, [&](const Failure& fail) -> int {
    if (length == nullptr) return refuse_argument(fail);
    const PFX_OBJ* item = named_item(*store, fail, PfxObjKind::certificate, name, name_length,
                                     LastError::container_certificate_missing);
    if (item == nullptr) return 0;

    const Owned<BUFFER> der{CERT_get(std::get<Owned<CERT>>(item->object).get(), Format::der)};
    if (!der) return fail(Reason::internal_error);
    return copy_out_quietly(der->bytes(), destination, length);
  });
}

int KVCP_StoreGetContainerKey(KVCP_STORE* store, const char* name, int name_length, void* destination,
                              int* length) {
  return with_store(store, KvcpFunction::KVCP_StoreGetContainerKey, [&](const Failure& fail) -> int {
    if (length == nullptr) return refuse_argument(fail);
    const PFX_OBJ* item =
        named_item(*store, fail, PfxObjKind::key, name, name_length, LastError::container_key_missing);
    if (item == nullptr) return 0;

    // Standard PKCS #8 whatever PSE the store opened: a key in the PSE's own form would be readable only
    // beside that PSE, and the form would depend on whether a generator already ran.
    const BUFFER* password = store->password.get();
    const Owned<BUFFER> der{PKEY_get(std::get<Owned<PKEY>>(item->object).get(), Format::der, KeyForm::pkcs8,
                                     nullptr, text_of_password(password),
                                     password != nullptr ? password->length : 0)};
    if (!der) return fail(Reason::internal_error);
    return copy_out_quietly(der->bytes(), destination, length);
  });
}

}  // namespace tarnwell
