/*
 * Builds and opens PKCS #12 files by moving objects between the library's CERT, CRL and PKEY types
 * and a P12_CTX inside the PFX. Writing goes from settings to added objects to PFX_get; the
 * localKeyId digest, and the password that PFX_add_PKEY uses, are read at the time of adding, so
 * they must be set first. Reading lets the P12_CTX parse the bytes and then converts its items one
 * by one into PFX_OBJ records. A failed parse frees the new PFX, while an item that does not
 * convert is just skipped.
 */
#include "messages/pkcs12/pfx.h"

#include "frame/encoding/stream.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/names.h"
#include "keystore/pse/key_record.h"

namespace tarnwell {
namespace {

/// Keeps a key opaque under a PSE while it lives, and makes it clear again at the latest when it goes, so
/// that no path leaves the caller's key changed.
class OpaqueWhile {
 public:
  OpaqueWhile(EVP_PKEY& key, PSE* pse) : key_{key}, pse_{pse} {}
  ~OpaqueWhile() { restore(); }
  OpaqueWhile(const OpaqueWhile&) = delete;
  OpaqueWhile& operator=(const OpaqueWhile&) = delete;

  // Without a PSE this succeeds and changes nothing. When encryption fails, `pse_` stays set, so
  // the destructor still makes the decrypting call.
  bool make_opaque() { return pse_ == nullptr || EVP_PKEY_encrypt_opaque(&key_, pse_) == 1; }

  // Taking `pse_` out with the exchange makes the decryption run once at most: PFX_add_PKEY_ex
  // calls this to learn the result, and the destructor's later call finds null and does nothing.
  bool restore() noexcept {
    PSE* pse = std::exchange(pse_, nullptr);
    return pse == nullptr || EVP_PKEY_decrypt_opaque(&key_, pse) == 1;
  }

 private:
  EVP_PKEY& key_;
  PSE* pse_;
};

const EVP_MD* digest_by_short_name(Nid digest) {
  const char* name = OBJ_nid2sn(digest);
  return name == nullptr ? nullptr : EVP_get_digestbyname(name);
}

/// The library's object for an item read, or null after its entries.
std::optional<PFX_OBJ> converted(P12_INFO& info, PSE* pse, PfxReadFlag flags) {
  // The alternative held in `info.object` picks the conversion, not `info.type`, which is merely
  // copied as the kind.
  PFX_OBJ item;
  item.kind = info.type;
  if (auto* certificate = std::get_if<Shared<X509>>(&info.object)) {
    item.object = Owned<CERT>{CERT_split(certificate->get(), 0)};
  } else if (auto* list = std::get_if<Shared<X509_CRL>>(&info.object)) {
    item.object = Owned<CRL>{CRL_split(list->get())};
  } else if (auto* key = std::get_if<Shared<EVP_PKEY>>(&info.object)) {
    item.object = Owned<PKEY>{has(flags, PfxReadFlag::raw_keys) ? PKEY_split_light(key->get())
                                                                : PKEY_split(key->get(), pse)};
  } else if (auto* bytes = std::get_if<Owned<BUFFER>>(&info.object)) {
    item.object = make_buffer((*bytes)->bytes());
  }
  // std::monostate has no get(), so an item that matched no branch counts as not made, just like
  // an owner left null by a failed split.
  const bool made = std::visit(
      [](const auto& held) {
        if constexpr (requires { held.get(); }) return held != nullptr;
        return false;
      },
      item.object);
  if (!made) return std::nullopt;
  item.friendly_name = std::move(info.friendly_name);
  item.local_key_id = std::move(info.local_key_id);
  return item;
}

}  // namespace

PFX_OBJ* PFX_OBJ_new() { return new PFX_OBJ; }

void PFX_OBJ_free(PFX_OBJ* item) { delete item; }

PFX* PFX_new() {
  auto* pfx = new PFX{.items = nullptr, .context = Owned<P12_CTX>{P12_CTX_new()}};
  // The pushes of certificates and keys are handed this digest from the context at the time of
  // adding, so a PFX has one from the start.
  P12_CTX_set_default_keyid_md(pfx->context.get(), EVP_rus_hash());
  return pfx;
}

void PFX_free(PFX* pfx) { delete pfx; }

int PFX_set_password(PFX* pfx, const char* password, int length) {
  return pfx != nullptr && P12_CTX_set_default_password(pfx->context.get(), password, length);
}

int PFX_set_pbe_algs(PFX* pfx, Nid certificate_scheme, Nid key_scheme) {
  if (pfx == nullptr) return 0;
  P12_CTX_set_nid_cert(pfx->context.get(), certificate_scheme);
  P12_CTX_set_default_nid_key(pfx->context.get(), key_scheme);
  return 1;
}

int PFX_set_mac_alg(PFX* pfx, Nid digest) {
  if (pfx == nullptr) return 0;
  // The lookup comes before the setter, so an unknown digest leaves the earlier choice in place;
  // null reaches the setter for Nid::undef alone.
  const EVP_MD* found = digest == Nid::undef ? nullptr : digest_by_short_name(digest);
  if (digest != Nid::undef && found == nullptr) return 0;
  P12_CTX_set_mac_md(pfx->context.get(), found);
  return 1;
}

int PFX_set_keyid_alg(PFX* pfx, Nid digest) {
  const EVP_MD* found = digest_by_short_name(digest);
  if (pfx == nullptr || found == nullptr) return 0;
  P12_CTX_set_default_keyid_md(pfx->context.get(), found);
  return 1;
}

int PFX_add_CERT(PFX* pfx, const CERT* cert, const char* friendly_name, int with_key_id) {
  const Failure fail{Lib::cadb, CadbFunction::PFX_add_CERT};
  if (pfx == nullptr || cert == nullptr || !cert->certificate) return fail(Reason::internal_error, Lib::cadb);
  P12_CTX* context = pfx->context.get();
  X509* certificate = cert->certificate.get();
  // A certificate is matched to its key by localKeyId, and both pushes use `keyid_digest`;
  // changing it between the two additions would give ids that differ. The branch for zero passes
  // no digest.
  const int added = with_key_id != 0
                        ? P12_CTX_push_X509(context, certificate, friendly_name, context->keyid_digest)
                        : P12_CTX_push_X509_ca(context, certificate, friendly_name);
  return added ? 1 : fail(Reason::internal_error, Lib::cadb);
}

int PFX_add_CRL(PFX* pfx, const CRL* crl, const char* friendly_name) {
  const Failure fail{Lib::cadb, CadbFunction::PFX_add_CRL};
  if (pfx == nullptr || crl == nullptr || !crl->crl) return fail(Reason::internal_error, Lib::cadb);
  if (!P12_CTX_push_X509_CRL(pfx->context.get(), crl->crl.get(), friendly_name)) {
    return fail(Reason::internal_error, Lib::cadb);
  }
  return 1;
}

int PFX_add_PKEY_ex(PFX* pfx, PKEY* key, PSE* pse, const char* friendly_name, const char* password,
                    int length) {
  const Failure fail{Lib::cadb, CadbFunction::PFX_add_PKEY};
  if (pfx == nullptr || key == nullptr || !key->key) return fail(Reason::internal_error, Lib::cadb);

  OpaqueWhile opaque{*key->key, pse};
  if (!opaque.make_opaque()) return fail(Reason::internal_error, Lib::cadb);
  P12_CTX* context = pfx->context.get();
  const int pushed = P12_CTX_push_EVP_PKEY(context, key->key.get(), friendly_name, context->keyid_digest,
                                           Nid::undef, password, length, 0);
  // restore() stands first so that it runs even when the push failed. If it fails itself, the
  // result is 0 although the bag may already be in the context.
  if (!opaque.restore() || !pushed) return fail(Reason::internal_error, Lib::cadb);
  return 1;
}

int PFX_add_PKEY(PFX* pfx, PKEY* key, PSE* pse, const char* friendly_name) {
  const P12_CTX* context = pfx == nullptr ? nullptr : pfx->context.get();
  if (context == nullptr || !context->password)
    return PFX_add_PKEY_ex(pfx, key, pse, friendly_name, nullptr, 0);
  // The length keeps a zero byte inside the password; the empty one is ended by the zero of "".
  const SecretBytes& password = *context->password;
  // data() of an empty vector may be null, which would mean no password and give a plain keyBag;
  // "" keeps an empty password distinct from an unset one.
  const char* text = password.empty() ? "" : reinterpret_cast<const char*>(password.data());
  return PFX_add_PKEY_ex(pfx, key, pse, friendly_name, text, static_cast<int>(password.size()));
}

BUFFER* PFX_get(PFX* pfx) {
  const Failure fail{Lib::cadb, CadbFunction::PFX_get};
  if (pfx == nullptr) return fail(Reason::internal_error, Lib::cadb);
  const Owned<BIO> memory = memory_stream();
  if (!P12_CTX_write_bio(memory.get(), pfx->context.get())) return fail(Reason::internal_error, Lib::cadb);
  return buffer_of(*memory).release();
}

PFX* PFX_read_ex(const void* bytes, int length, const char* password, int password_length, PSE* pse,
                 PfxReadFlag flags) {
  const Failure fail{Lib::cadb, CadbFunction::PFX_read};
  if (bytes == nullptr || length <= 0) return fail(Reason::internal_error, Lib::cadb);

  const Owned<BIO> stream = stream_of(bytes_at(bytes, length));
  Owned<PFX> pfx{PFX_new()};
  if (password != nullptr) PFX_set_password(pfx.get(), password, password_length);
  // raw_keys is acted on in converted(), so its bit is cleared before the cast: raw_keys |
  // encrypted_keys is 0xA and goes on as 0x8.
  const auto read_flags = static_cast<P12ReadFlag>(number_of(flags) & ~number_of(PfxReadFlag::raw_keys));
  if (!P12_CTX_read_bio(stream.get(), pfx->context.get(), read_flags))
    return fail(Reason::internal_error, Lib::cadb);

  // Set even when nothing converts, so after a successful read `items` is an empty list rather
  // than null.
  pfx->items.reset(new Stack<PFX_OBJ>);
  Stack<P12_INFO>* infos = pfx->context->items.get();
  for (int i = 0; i < sk_P12_INFO_num(infos); ++i) {
    std::optional<PFX_OBJ> item = converted(*sk_P12_INFO_value(infos, i), pse, flags);
    if (item) pfx->items->adopt(Owned<PFX_OBJ>{new PFX_OBJ{std::move(*item)}});
  }
  return pfx.release();
}

PFX* PFX_read(const void* bytes, int length, const char* password, int password_length, PSE* pse) {
  return PFX_read_ex(bytes, length, password, password_length, pse, PfxReadFlag::none);
}

}  // namespace tarnwell
