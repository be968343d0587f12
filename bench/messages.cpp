// Secure messages: signing, verifying, enveloping and opening a content of 256 MiB and of 64 MiB given in
// pieces of 64 KiB, with GOST R 34.10-2012 keys of 256 bits and GOST 28147-89 content (RFC 4490). The peer is
// libcrypto's CMS with the gost engine, in this process. Linear time shows as the same rate at both sizes.
// Each row also measures the memory one operation of ours holds at its peak: detached signing must stay
// flat, and attached verifying and opening must hold at most about three copies of the content.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "bench.h"
#include "engine_cms.h"
#include "gost/key/pkcs8.h"
#include "keystore/key/summary.h"
#include "messages/cms/cms.h"
#include "messages/cms/envelope.h"
#include "messages/cms/verify.h"
#include "pki/store/methods.h"

namespace tarnwell::bench {
namespace {

constexpr size_t mebibyte = 1024 * 1024;

/// The figure of /proc/self/status under `name`, in bytes.
long status_bytes(const std::string& name) {
  std::ifstream status{"/proc/self/status"};
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1)) * 1024;
  }
  require(false);
  return 0;
}

/// The resident memory that one operation adds at its peak, in a child process where nothing else runs.
/// The heap's free pages are given back first and the peak is reset (proc(5), clear_refs), so that the
/// growth is what the operation touched, wherever it allocated it.
long peak_growth(const Setup& setup) {
  int ends[2];
  require(::pipe(ends) == 0);
  const pid_t child = ::fork();
  require(child >= 0);
  if (child == 0) {
    const Operation operation = setup();
    ::malloc_trim(0);
    std::ofstream{"/proc/self/clear_refs"} << "5";
    const long before = status_bytes("VmRSS");
    operation();
    const long growth = status_bytes("VmHWM") - before;
    const bool written = ::write(ends[1], &growth, sizeof growth) == sizeof growth;
    ::_exit(written ? 0 : 1);
  }
  ::close(ends[1]);
  long growth = -1;
  const bool read = ::read(ends[0], &growth, sizeof growth) == sizeof growth;
  ::close(ends[0]);
  int status = 0;
  require(::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && read);
  return growth;
}

tm check_tm() {
  tm time{};
  time.tm_year = 2025 - 1900;
  time.tm_mday = 1;
  return time;
}

Owned<CERT> cert_of(const Encoded& der) {
  Owned<CERT> cert{CERT_read(der.data(), static_cast<int>(der.size()))};
  require(cert != nullptr);
  return cert;
}

/// The engine's PKCS #8 of a 256-bit GOST key, whose private value is its 32 bytes little-endian, with the
/// value as an INTEGER instead: the form that our reader takes and the engine reads too.
Encoded as_integer_value(const Encoded& bare) {
  const size_t value_at = bare.size() - 34;
  require(bare.size() < 128 && bare[0] == 0x30 && bare[value_at] == 0x04 && bare[value_at + 1] == 32);
  Encoded number{bare.rbegin(), bare.rbegin() + 32};
  while (number.size() > 1 && number.front() == 0 && number[1] < 0x80) number.erase(number.begin());
  if (number.front() >= 0x80) number.insert(number.begin(), 0);
  Encoded wrapped{bare.begin() + 2, bare.begin() + static_cast<long>(value_at)};
  for (const size_t octet : {size_t{0x04}, number.size() + 2, size_t{0x02}, number.size()})
    wrapped.push_back(static_cast<uint8_t>(octet));
  wrapped.insert(wrapped.end(), number.begin(), number.end());
  wrapped.insert(wrapped.begin(), {0x30, static_cast<uint8_t>(wrapped.size())});
  return wrapped;
}

/// Our end certificate and its key, and a store of the root, trusted, and of the authority, with their CRLs.
struct OurParty {
  explicit OurParty(const EnginePath& path) : end{cert_of(path.end)} {
    const Encoded pkcs8 = as_integer_value(path.end_key);
    const uint8_t* in = pkcs8.data();
    const Owned<PKCS8_PRIV_KEY_INFO> info{d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, std::ssize(pkcs8))};
    const Owned<EVP_PKEY> record{info ? EVP_PKCS82PKEY(info.get()) : nullptr};
    require(record != nullptr);
    key.reset(PKEY_split(record.get(), nullptr));
    require(key != nullptr);
    X509_LOOKUP* trusted = X509_STORE_add_lookup(store.get(), X509_LOOKUP_trusted(), "trusted", 1);
    X509_LOOKUP* untrusted = X509_STORE_add_lookup(store.get(), X509_LOOKUP_local(), "untrusted", 0);
    const Owned<CRL> root_crl{CRL_read(path.root_crl.data(), static_cast<int>(path.root_crl.size()))};
    const Owned<CRL> authority_crl{
        CRL_read(path.authority_crl.data(), static_cast<int>(path.authority_crl.size()))};
    require(root_crl && authority_crl &&
            X509_LOOKUP_add_cert(trusted, cert_of(path.root)->certificate.get()) == 1 &&
            X509_LOOKUP_add_crl(trusted, root_crl->crl.get()) == 1 &&
            X509_LOOKUP_add_cert(untrusted, cert_of(path.authority)->certificate.get()) == 1 &&
            X509_LOOKUP_add_crl(untrusted, authority_crl->crl.get()) == 1);
  }

  Owned<CERT> end;
  Owned<PKEY> key;
  Owned<X509_STORE> store{X509_STORE_new()};
};

void feed(CMS& cms, const Encoded& bytes) {
  for (size_t at = 0; at < bytes.size(); at += message_piece) {
    const int length = static_cast<int>(std::min(message_piece, bytes.size() - at));
    require(CMS_update(&cms, bytes.data() + at, length) == 1);
  }
}

Owned<BUFFER> signed_by_us(OurParty& party, const Encoded& content, bool detached) {
  Owned<CMS> cms{CMS_new()};
  require(cms && CMS_set_type(cms.get(), Nid::pkcs7_signed, detached ? CmsFlag::detached : CmsFlag::none) &&
          CMS_add_CERT(cms.get(), party.end.get()) &&
          CMS_add_signature(cms.get(), party.end.get(), party.key.get(), Nid::undef));
  feed(*cms, content);
  require(CMS_final(cms.get()) == 1);
  Owned<BUFFER> message{CMS_get(cms.get(), Format::der)};
  require(message != nullptr && (message->length > static_cast<int>(content.size())) == !detached);
  return message;
}

Owned<BUFFER> enveloped_by_us(OurParty& party, const Encoded& content) {
  Owned<CMS> cms{CMS_new()};
  require(cms && CMS_set_type(cms.get(), Nid::pkcs7_enveloped, CmsFlag::none) &&
          CMS_add_recipient(cms.get(), party.end.get()));
  feed(*cms, content);
  require(CMS_final(cms.get()) == 1);
  Owned<BUFFER> message{CMS_get(cms.get(), Format::der)};
  require(message != nullptr && message->length > static_cast<int>(content.size()));
  return message;
}

/// The content of one size and our messages of it, made on first use, so that a run of other rows does not
/// wait for them.
struct Samples {
  Content content, signed_message, enveloped_message;
};

const EnginePath& path() {
  static const EnginePath made = engine_path(0);
  return made;
}

Content held(const BUFFER& buffer) {
  const ByteView bytes = buffer.bytes();
  return std::make_shared<const Encoded>(bytes.begin(), bytes.end());
}

const Samples& samples(size_t size) {
  static std::map<size_t, Samples> made;
  auto [at, fresh] = made.try_emplace(size);
  if (fresh) {
    OurParty party{path()};
    at->second.content = std::make_shared<const Encoded>(sample_bytes(size));
    at->second.signed_message = held(*signed_by_us(party, *at->second.content, false));
    at->second.enveloped_message = held(*enveloped_by_us(party, *at->second.content));
  }
  return at->second;
}

/// Our operation on a party of its own, made once for each thread.
template <class Work>
Setup ours(Work work) {
  return [=] {
    const auto party = std::make_shared<OurParty>(path());
    return [=] { work(*party); };
  };
}

Setup our_signing(size_t size, bool detached) {
  return ours([=](OurParty& party) { signed_by_us(party, *samples(size).content, detached); });
}

Setup our_verifying(size_t size) {
  return ours([=](OurParty& party) {
    const Owned<CMS> cms{CMS_new()};
    require(cms != nullptr);
    feed(*cms, *samples(size).signed_message);
    const tm at = check_tm();
    require(CMS_get_type(cms.get()) == Nid::pkcs7_signed &&
            CMS_verify(cms.get(), party.store.get(), 0, &at) == 1);
    // CMS_verify succeeds whatever the signatures say: both statuses are the verdict.
    const CMS_SIGNATURE* signature = sk_CMS_SIGNATURE_value(cms->signatures.get(), 0);
    require(sk_CMS_SIGNATURE_num(cms->signatures.get()) == 1 && signature->signature_status == 1 &&
            signature->certificate_status == 1);
    require(cms->saved_content && cms->saved_content->length == static_cast<int>(size));
  });
}

Setup our_enveloping(size_t size) {
  return ours([=](OurParty& party) { enveloped_by_us(party, *samples(size).content); });
}

Setup our_opening(size_t size) {
  return ours([=](OurParty& party) {
    const Owned<CMS> cms{CMS_new()};
    require(cms != nullptr);
    feed(*cms, *samples(size).enveloped_message);
    require(CMS_get_type(cms.get()) == Nid::pkcs7_enveloped &&
            CMS_decrypt(cms.get(), party.end.get(), party.key.get()) == 1);
    const Owned<BUFFER> content{CMS_get_content(cms.get())};
    require(content && content->length == static_cast<int>(size));
  });
}

/// The peak memory of one operation in copies of the content. The samples are made before, outside it.
std::function<double()> copies_of(const Setup& setup, size_t size) {
  return [=] {
    samples(size);
    return static_cast<double>(peak_growth(setup)) / static_cast<double>(size);
  };
}

/// At most this many copies is flat: what stays of the pieces, keys and records at 64 MiB.
constexpr double flat = 0.05;
/// The input, the content saved, and the copy given out (RFC 5652 content is held whole when attached).
constexpr double three_copies = 3.5;

Rows rows_of(size_t size) {
  const std::string of = " " + std::to_string(size / mebibyte) + " MiB in 64 KiB pieces, GOST 2012-256";
  const int bytes = static_cast<int>(size);
  const auto content = [=] { return samples(size).content; };
  const Peer signing_attached{"engine", [=] { return engine_signing(path(), content(), false).setup(); }};
  const Peer signing_detached{"engine", [=] { return engine_signing(path(), content(), true).setup(); }};
  const Peer verifying{"engine",
                       [=] { return engine_verifying(path(), samples(size).signed_message, size).setup(); }};
  const Peer enveloping{"engine", [=] { return engine_enveloping(path(), content()).setup(); }};
  const Peer opening{"engine",
                     [=] { return engine_opening(path(), samples(size).enveloped_message, size).setup(); }};
  return {
      {"CMS sign attached," + of, bytes, our_signing(size, false), {signing_attached}, 1.0},
      {"CMS sign detached," + of,
       bytes,
       our_signing(size, true),
       {signing_detached},
       1.0,
       1,
       copies_of(our_signing(size, true), size),
       flat},
      {"CMS verify attached," + of,
       bytes,
       our_verifying(size),
       {verifying},
       1.0,
       1,
       copies_of(our_verifying(size), size),
       three_copies},
      {"CMS envelope, GOST 28147-89," + of, bytes, our_enveloping(size), {enveloping}, 1.0},
      {"CMS open, GOST 28147-89," + of,
       bytes,
       our_opening(size),
       {opening},
       1.0,
       1,
       copies_of(our_opening(size), size),
       three_copies},
  };
}

const Topic messages{[] {
  Rows rows = rows_of(256 * mebibyte);
  for (Row& row : rows_of(64 * mebibyte)) rows.push_back(std::move(row));
  return rows;
}};

}  // namespace
}  // namespace tarnwell::bench
