/*
 * Keeps one name table for ciphers and one for digests, and answers lookups from them.
 * EVP_add_all_algorithms builds both on its first call and publishes them through one atomic
 * pointer, which EVP_cleanup sets back to null. Lookups by number or object become lookups by
 * short name, and all of them give null while the pointer is null.
 */
#include "gost/evp/names.h"

#include <atomic>
#include <initializer_list>
#include <string_view>

#include "frame/object/registry.h"
#include "frame/upcalls.h"
#include "gost/evp/gost_ciphers.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_ciphers.h"
#include "gost/evp/standard_digests.h"

namespace tarnwell {
namespace {

using Aliases = std::initializer_list<const char*>;

// An array that is searched from the front. It stores views of the names, not copies, so the
// strings given to add must outlive the table.
template <class Record>
class NameTable {
 public:
  /// Replaces an earlier entry of that name.
  void add(const char* name, const Record* record) {
    const size_t position = position_of(name);
    // The position is that of the equal name or, for a new one, the first free entry, so one write
    // serves both cases. A 129th name makes at() throw.
    entries_.at(position) = {name, record};
    if (position == count_) ++count_;
  }

  void add(Nid nid, const Record* record) {
    // `Nid::undef` has names too, and every identifier that we do not know would find the record under them.
    if (nid == Nid::undef) return;
    add(OBJ_nid2sn(nid), record);
    add(OBJ_nid2ln(nid), record);
  }

  const Record* find(std::string_view name) const {
    const size_t position = position_of(name);
    return position < count_ ? entries_[position].record : nullptr;
  }

 private:
  struct Entry {
    std::string_view name;
    const Record* record = nullptr;
  };

  size_t position_of(std::string_view name) const {
    size_t position = 0;
    while (position < count_ && entries_[position].name != name) ++position;
    return position;
  }

  std::array<Entry, 128> entries_;
  size_t count_ = 0;
};

class Algorithms {
 public:
  Algorithms() {
    add_all_ciphers();
    add_all_digests();
  }

  NameTable<EVP_CIPHER> ciphers;
  NameTable<EVP_MD> digests;

 private:
  void EVP_add_cipher(const EVP_CIPHER* cipher, Aliases aliases = {}) {
    ciphers.add(cipher->nid, cipher);
    for (const char* alias : aliases) ciphers.add(alias, cipher);
  }

  void EVP_add_digest(const EVP_MD* digest, Aliases aliases = {}) {
    // Where two records share a name, the one added later gets it, since add replaces the entry.
    digests.add(digest->type, digest);
    digests.add(digest->pkey_type, digest);
    for (const char* alias : aliases) digests.add(alias, digest);
  }

  void add_all_ciphers() {
    for (const EVP_CIPHER& cipher : standard_ciphers()) EVP_add_cipher(&cipher);
    // The loop has already added this record under its own names. Adding it again puts the same
    // record there, and only the aliases are new.
    EVP_add_cipher(EVP_des_cbc(), {"DES", "des"});
    EVP_add_cipher(EVP_des_ede3_cbc(), {"DES3", "des3", "3DES-WRAP"});
    EVP_add_cipher(EVP_rc2_cbc(), {"RC2", "rc2"});

    EVP_add_cipher(EVP_rus_ecb(), {"rus-ecb", "rus-simple"});
    EVP_add_cipher(EVP_rus_gamma());
    EVP_add_cipher(EVP_rus_gfb(), {"rus-gfb", "rus-gamma-fb", "rus-gamma-r"});
    EVP_add_cipher(EVP_cp_gost28147_89_cfb(), {"rus-cfb"});
    EVP_add_cipher(EVP_tc26_gost28147_89_cfb());
  }

  void add_all_digests() {
    EVP_add_digest(EVP_md5());
    EVP_add_digest(EVP_sha1(), {SN_sha1WithRSA});
    // The type of this record is that of the DSA key, so adding it does not take the SHA-1 names
    // away from EVP_sha1.
    EVP_add_digest(EVP_dss1(), {SN_dsaWithSHA1_2, "DSS1", "dss1"});
    EVP_add_digest(EVP_ripemd160(), {"ripemd", "rmd160"});
    for (const EVP_MD* sha2 : {EVP_sha224(), EVP_sha256(), EVP_sha384(), EVP_sha512()}) EVP_add_digest(sha2);

    // The order counts: some of these share names.
    EVP_add_digest(EVP_rus_hash(), {"r3411", "rush"});
    EVP_add_digest(EVP_ecgost());
    EVP_add_digest(EVP_cp_r3411_94());
    EVP_add_digest(EVP_cp_r3410_94());
    EVP_add_digest(EVP_cp_r3410_2001());
    EVP_add_digest(EVP_cp_gost28147_mac());
    EVP_add_digest(EVP_tc26_gost3411_2012_256_invert());
    EVP_add_digest(EVP_tc26_gost3411_2012_512_invert());
    EVP_add_digest(EVP_tc26_gost3410_2012_256());
    EVP_add_digest(EVP_tc26_gost3410_2012_512());
  }
};

// The tables are built once and never change; start and stop only show and hide them.
constinit std::atomic<const Algorithms*> registered = nullptr;

template <class Record>
const Record* find(NameTable<Record> Algorithms::*table, const char* name) {
  // The pointer is read once into a local, so an EVP_cleanup on another thread cannot turn it null
  // between the test and the use.
  const Algorithms* algorithms = registered;
  return algorithms != nullptr && name != nullptr ? (algorithms->*table).find(name) : nullptr;
}

}  // namespace

void EVP_add_all_algorithms() {
  // With no destructor to run at exit, the tables stay readable while other static objects are
  // being destroyed.
  static_assert(std::is_trivially_destructible_v<Algorithms>);
  static const Algorithms algorithms;
  registered = &algorithms;
}

void EVP_cleanup() { registered = nullptr; }

const EVP_MD* EVP_get_digestbyname(const char* name) { return find(&Algorithms::digests, name); }

const EVP_MD* EVP_get_digestbynid(Nid nid) { return EVP_get_digestbyname(OBJ_nid2sn(nid)); }

const EVP_MD* EVP_get_digestbyobj(const ASN1_OBJECT* object) {
  return EVP_get_digestbynid(OBJ_obj2nid(object));
}

const EVP_CIPHER* EVP_get_cipherbyname(const char* name) { return find(&Algorithms::ciphers, name); }

const EVP_CIPHER* EVP_get_cipherbynid(Nid nid) { return EVP_get_cipherbyname(OBJ_nid2sn(nid)); }

const EVP_CIPHER* EVP_get_cipherbyobj(const ASN1_OBJECT* object) {
  return EVP_get_cipherbynid(OBJ_obj2nid(object));
}

}  // namespace tarnwell
