// Engines are deprecated, so this file goes past ossl/libcrypto.h, as gost_engine.cpp does.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "engine_cms.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>

#include "gost_engine.h"

namespace tarnwell::bench {
namespace {

using Certificate = Held<X509, X509_free>;
using Key = Held<EVP_PKEY, EVP_PKEY_free>;
using Message = Held<CMS_ContentInfo, CMS_ContentInfo_free>;
using Memory = Held<BIO, BIO_free_all>;

Certificate certificate_of(const Encoded& der) {
  const unsigned char* in = der.data();
  Certificate certificate{d2i_X509(nullptr, &in, static_cast<long>(der.size()))};
  require(certificate != nullptr);
  return certificate;
}

Key key_of(const Encoded& pkcs8) {
  const unsigned char* in = pkcs8.data();
  const Held<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> info{
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, static_cast<long>(pkcs8.size()))};
  require(info != nullptr);
  Key key{EVP_PKCS82PKEY(info.get())};
  require(key != nullptr);
  return key;
}

/// The keys and certificates one thread works with.
struct Party {
  explicit Party(const EnginePath& path)
      : root{certificate_of(path.root)},
        authority{certificate_of(path.authority)},
        end{certificate_of(path.end)},
        key{key_of(path.end_key)} {}

  Certificate root, authority, end;
  Key key;
};

Memory memory() {
  Memory bio{BIO_new(BIO_s_mem())};
  require(bio != nullptr);
  return bio;
}

/// Writes the content into the message's streaming BIO, which finishes the message on its flush, as
/// `i2d_CMS_bio_stream` does; the encoding goes into `out`.
void stream_into(CMS_ContentInfo* message, BIO* out, const Encoded& content) {
  BIO* head = BIO_new_CMS(out, message);
  require(head != nullptr);
  for (size_t at = 0; at < content.size(); at += message_piece) {
    const int length = static_cast<int>(std::min(message_piece, content.size() - at));
    require(BIO_write(head, content.data() + at, length) == length);
  }
  require(BIO_flush(head) == 1);
  while (head != out) {
    BIO* next = BIO_pop(head);
    BIO_free(head);
    head = next;
  }
}

/// Hashes the content through the message's chain into a null sink, and writes the message alone, as
/// `CMS_final` does with its content BIO.
void sign_detached(CMS_ContentInfo* message, BIO* out, const Encoded& content) {
  BIO* head = CMS_dataInit(message, BIO_new(BIO_s_null()));
  require(head != nullptr);
  for (size_t at = 0; at < content.size(); at += message_piece) {
    const int length = static_cast<int>(std::min(message_piece, content.size() - at));
    require(BIO_write(head, content.data() + at, length) == length);
  }
  require(CMS_dataFinal(message, head) == 1);
  BIO_free_all(head);
  require(i2d_CMS_bio(out, message) == 1);
}

/// The message as read from a BIO that it was written into in pieces, as the command reads a file.
Message read_message(const Encoded& der) {
  const Memory in = memory();
  for (size_t at = 0; at < der.size(); at += message_piece) {
    const int length = static_cast<int>(std::min(message_piece, der.size() - at));
    require(BIO_write(in.get(), der.data() + at, length) == length);
  }
  Message message{d2i_CMS_bio(in.get(), nullptr)};
  require(message != nullptr);
  return message;
}

long pending(BIO* bio) { return static_cast<long>(BIO_ctrl_pending(bio)); }

}  // namespace

Peer engine_signing(const EnginePath& path, const Content& content, bool detached) {
  return {"engine", [=] {
            gost_engine();
            const auto party = std::make_shared<Party>(path);
            return [=] {
              const unsigned flags = CMS_BINARY | CMS_STREAM | CMS_PARTIAL | (detached ? CMS_DETACHED : 0);
              const Message message{CMS_sign(party->end.get(), party->key.get(), nullptr, nullptr, flags)};
              require(message != nullptr);
              const Memory out = memory();
              if (detached) {
                sign_detached(message.get(), out.get(), *content);
              } else {
                stream_into(message.get(), out.get(), *content);
              }
              require((pending(out.get()) > static_cast<long>(content->size())) == !detached);
            };
          }};
}

Peer engine_verifying(const EnginePath& path, const Content& message, size_t content_size) {
  return {"engine", [=] {
            gost_engine();
            const auto party = std::make_shared<Party>(path);
            const std::shared_ptr<X509_STORE> store{X509_STORE_new(), X509_STORE_free};
            // The message carries the end certificate alone, and libcrypto builds the path from the message's
            // certificates and the store: the authority goes into the store, as ours has it.
            require(store && X509_STORE_add_cert(store.get(), party->root.get()) == 1 &&
                    X509_STORE_add_cert(store.get(), party->authority.get()) == 1);
            X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store.get()), static_cast<time_t>(check_time));
            return [=] {
              const Message read = read_message(*message);
              const Memory out = memory();
              require(CMS_verify(read.get(), nullptr, store.get(), nullptr, out.get(), CMS_BINARY) == 1);
              require(pending(out.get()) == static_cast<long>(content_size));
            };
          }};
}

Peer engine_enveloping(const EnginePath& path, const Content& content) {
  return {
      "engine", [=] {
        gost_engine();
        const auto party = std::make_shared<Party>(path);
        const EVP_CIPHER* cipher = EVP_get_cipherbyname("gost89");
        require(cipher != nullptr);
        return [=] {
          // As `openssl cms -encrypt` adds its recipients: CMS_KEY_PARAM leaves the engine's key
          // transport to be set up when the content key is encrypted.
          const unsigned flags = CMS_BINARY | CMS_STREAM | CMS_PARTIAL;
          const Message message{CMS_encrypt(nullptr, nullptr, cipher, flags)};
          require(message && CMS_add1_recipient_cert(message.get(), party->end.get(), flags | CMS_KEY_PARAM));
          const Memory out = memory();
          stream_into(message.get(), out.get(), *content);
          require(pending(out.get()) > static_cast<long>(content->size()));
        };
      }};
}

Peer engine_opening(const EnginePath& path, const Content& message, size_t content_size) {
  return {"engine", [=] {
            gost_engine();
            const auto party = std::make_shared<Party>(path);
            return [=] {
              const Message read = read_message(*message);
              const Memory out = memory();
              require(CMS_decrypt(read.get(), party->key.get(), party->end.get(), nullptr, out.get(),
                                  CMS_BINARY) == 1);
              require(pending(out.get()) == static_cast<long>(content_size));
            };
          }};
}

}  // namespace tarnwell::bench
