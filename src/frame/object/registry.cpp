/*
 * Translates between NIDs, names, dotted text and encoded OIDs. A single table, built on first
 * use, takes the lower numbers from libcrypto, adds the objects defined here and then renames some
 * of the former. Every look-up goes through that table: by number directly, by OID through a hash
 * index, and by name in a linear search. Objects are recognised by their encoded bytes, not by any
 * number that libcrypto stored in them.
 */
#include "frame/object/registry.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "frame/base/flags.h"

namespace tarnwell {
namespace {

struct Definition {
  Nid nid;
  const char* short_name;
  const char* long_name;
  const char* dotted_oid;
};

#define TARNWELL_DEFINITION(number, enumerator, ...) {Nid::enumerator, __VA_ARGS__},
constexpr Definition own_objects[] = {TARNWELL_OBJECTS(TARNWELL_DEFINITION)};
#undef TARNWELL_DEFINITION

// The object list must start with its lowest number and end with its highest, for the table is
// sized from these two. If they were 2000 and 2099, libcrypto would be asked for 0 to 1999 and the
// table would have 2100 entries.
constexpr int borrowed_count = number_of(own_objects[0].nid);
constexpr int nid_count = number_of(std::end(own_objects)[-1].nid) + 1;

struct Renaming {
  Nid nid;
  const char* short_name;
  const char* long_name;
};

/// The objects of libcrypto's that go by other names here.
constexpr Renaming renamings[] = {
    {Nid::state_or_province_name, "SP", LN_stateOrProvinceName},
    {Nid::email_address, "Email", LN_pkcs9_emailAddress},
    {Nid::authority_key_identifier, SN_authority_key_identifier, "Authority Key Identifier"},
    {Nid::given_name, LN_givenName, LN_givenName},
    {Nid::title, "T", LN_title},
    {Nid::pbe_sha1_rc4_128, LN_pbe_WithSHA1And128BitRC4, LN_pbe_WithSHA1And128BitRC4},
    {Nid::pbe_sha1_rc4_40, LN_pbe_WithSHA1And40BitRC4, LN_pbe_WithSHA1And40BitRC4},
    {Nid::pbe_sha1_des_ede3, LN_pbe_WithSHA1And3_Key_TripleDES_CBC, LN_pbe_WithSHA1And3_Key_TripleDES_CBC},
    {Nid::pbe_sha1_des_ede, LN_pbe_WithSHA1And2_Key_TripleDES_CBC, LN_pbe_WithSHA1And2_Key_TripleDES_CBC},
    {Nid::pbe_sha1_rc2_128, LN_pbe_WithSHA1And128BitRC2_CBC, LN_pbe_WithSHA1And128BitRC2_CBC},
    {Nid::pbe_sha1_rc2_40, LN_pbe_WithSHA1And40BitRC2_CBC, LN_pbe_WithSHA1And40BitRC2_CBC},
};

constexpr size_t max_oid_size = 24;

// An octet of an OID takes at least two characters of its dotted form, and we add three arcs.
static_assert(sizeof TARNWELL_PRIVATE_ARC / 2 + 3 <= max_oid_size, "the private arc is too long");

// The bytes lie in the entry itself, so entries need no destructor. A view from `oid()` lasts only
// as long as the entry it came from.
struct Entry {
  bool exists = false;
  const char* short_name = nullptr;
  const char* long_name = nullptr;
  std::array<uint8_t, max_oid_size> oid_bytes{};
  uint8_t oid_size = 0;

  ByteView oid() const { return {oid_bytes.data(), oid_size}; }
};

ByteView contents_of(const ASN1_OBJECT* object) {
  return bytes_at(::OBJ_get0_data(object), ::OBJ_length(object));
}

Entry borrowed_entry(int number) {
  const ASN1_OBJECT* object = ::OBJ_nid2obj(number);
  // Libcrypto's numbering has gaps; their entries stay marked as not existing.
  if (object == nullptr) return {};

  Entry entry{true, ::OBJ_nid2sn(number), ::OBJ_nid2ln(number)};
  const ByteView oid = contents_of(object);
  entry.oid_size = std::min(oid.size(), max_oid_size);
  std::copy_n(oid.begin(), entry.oid_size, entry.oid_bytes.begin());
  return entry;
}

Entry own_entry(const Definition& definition) {
  Entry entry{true, definition.short_name, definition.long_name};
  if (definition.dotted_oid != nullptr) {
    // The -1 means that the text ends at its zero byte. A failed conversion gives size 0, just as
    // an object without an OID has, and such an entry is left out of the OID index.
    entry.oid_size = ::a2d_ASN1_OBJECT(entry.oid_bytes.data(), max_oid_size, definition.dotted_oid, -1);
  }
  return entry;
}

class Registry {
 public:
  // The order matters. Renaming follows the copying, which would overwrite the new names, and
  // indexing comes last, because `slot_of` compares against the bytes in the entries.
  Registry() {
    const LibcryptoErrorScope scope;
    for (int number = 0; number < borrowed_count; ++number) entries_[number] = borrowed_entry(number);
    for (const Definition& definition : own_objects) {
      entries_[number_of(definition.nid)] = own_entry(definition);
    }
    for (const Renaming& renaming : renamings) {
      entries_[number_of(renaming.nid)].short_name = renaming.short_name;
      entries_[number_of(renaming.nid)].long_name = renaming.long_name;
    }
    for (int number = 0; number < nid_count; ++number) {
      // Where two entries have the same OID, the higher number takes over the slot, so an object
      // defined here wins over libcrypto's.
      if (const ByteView oid = entries_[number].oid(); !oid.empty()) by_oid_[slot_of(oid)] = Nid{number};
    }
  }

  const Entry& operator[](Nid nid) const {
    static constexpr Entry absent;
    // A negative or too large number gives an entry with null names and no OID, so callers need
    // not check the range.
    return number_of(nid) >= 0 && number_of(nid) < nid_count ? entries_[number_of(nid)] : absent;
  }

  // An unknown or empty OID ends at a free slot, which holds `Nid::undef`, and that is the answer.
  Nid find(ByteView oid) const { return by_oid_[slot_of(oid)]; }

  /// Of two objects with one name, the later is found.
  Nid find(const char* Entry::*kind, std::string_view name) const {
    for (int number = nid_count - 1; number > 0; --number) {
      const char* candidate = entries_[number].*kind;
      if (candidate != nullptr && candidate == name) return Nid{number};
    }
    return Nid::undef;
  }

 private:
  /// The slot that holds `oid`, or the free one where it belongs: open addressing under FNV-1a.
  size_t slot_of(ByteView oid) const {
    uint32_t hash = 2166136261;
    for (const uint8_t octet : oid) hash = (hash ^ octet) * 16777619;

    // Adding 1 to the hash moves on to the next slot. The table size is a power of two, so the
    // probe wraps evenly: with 8192 slots, hash 8191 is followed by 8192, which is slot 0. The
    // loop ends because free slots always remain.
    for (;; ++hash) {
      const size_t slot = hash % by_oid_.size();
      if (by_oid_[slot] == Nid::undef || std::ranges::equal((*this)[by_oid_[slot]].oid(), oid)) return slot;
    }
  }

  std::array<Entry, nid_count> entries_;
  // At least four slots for each number: 1300 numbers would ask for 5200 and get 8192. The zeroed
  // slots count as free, which relies on `Nid::undef` being zero.
  std::array<Nid, std::bit_ceil(4U * nid_count)> by_oid_{};
};

const Registry& registry() {
  static_assert(std::is_trivially_destructible_v<Registry>);
  // Initialisation of a local static is thread-safe, and the table is constant afterwards, so
  // look-ups need no lock. Being trivially destructible, it also stays readable while the process
  // exits, and so do the names and OID views handed out.
  static const Registry instance;
  return instance;
}

/// The name of the kind, or null for what is not registered.
const char* registered_name(const char* Entry::*kind, const ASN1_OBJECT* object) {
  const Nid nid = OBJ_obj2nid(object);
  return nid == Nid::undef ? nullptr : registry()[nid].*kind;
}

std::string name_or_oid(const char* Entry::*kind, const ASN1_OBJECT* object) {
  const char* name = registered_name(kind, object);
  // The dotted form also serves a registered object that lacks a name of this kind.
  return name != nullptr ? name : dotted_oid(object);
}

}  // namespace

const char* OBJ_nid2sn(Nid nid) { return registry()[nid].short_name; }

const char* OBJ_nid2ln(Nid nid) { return registry()[nid].long_name; }

ByteView oid_of(Nid nid) { return registry()[nid].oid(); }

Owned<ASN1_OBJECT> OBJ_nid2obj(Nid nid) {
  Entry entry = registry()[nid];  // A copy, for libcrypto asks for bytes that it may write.
  if (!entry.exists) return nullptr;
  // The new object has its own copy of the bytes, and carries neither a libcrypto number nor
  // names. `OBJ_obj2nid` finds its NID again from the bytes.
  return Owned<ASN1_OBJECT>{
      allocated(::ASN1_OBJECT_create(NID_undef, entry.oid_bytes.data(), entry.oid_size, nullptr, nullptr))};
}

Nid nid_of(ByteView oid) { return registry().find(oid); }

Nid OBJ_obj2nid(const ASN1_OBJECT* object) { return nid_of(contents_of(object)); }

Nid OBJ_sn2nid(const char* short_name) {
  // A string view must not be made from a null pointer, so null is turned away before the search.
  if (short_name == nullptr) return Nid::undef;
  const Nid nid = registry().find(&Entry::short_name, short_name);
  // Each 2012 key algorithm shares its short name with its signature. For 256 bits the name means the key.
  return nid == Nid::gost3410_2012_256_with_digest ? Nid::gost3410_2012_256 : nid;
}

Nid OBJ_ln2nid(const char* long_name) {
  return long_name == nullptr ? Nid::undef : registry().find(&Entry::long_name, long_name);
}

Owned<ASN1_OBJECT> OBJ_txt2obj(const char* text) {
  if (text == nullptr) return nullptr;
  // A short name is preferred to a long one. A name whose object has no OID is passed over and
  // falls through to the dotted form.
  for (const Nid nid : {OBJ_sn2nid(text), OBJ_ln2nid(text)}) {
    if (!oid_of(nid).empty()) return OBJ_nid2obj(nid);
  }
  const LibcryptoErrorScope scope;
  // With `no_name` set, libcrypto accepts only dotted numbers, so names that are known to it but
  // not to this table give null.
  return Owned<ASN1_OBJECT>{::OBJ_txt2obj(text, /*no_name=*/1)};
}

std::string dotted_oid(const ASN1_OBJECT* object) {
  const LibcryptoErrorScope scope;
  // The first call only measures, without the zero byte: "1.2.643" gives 7, and the second call is
  // then offered 8. A negative result becomes an empty text.
  std::string text(std::max(::OBJ_obj2txt(nullptr, 0, object, /*no_name=*/1), 0), '\0');
  if (!text.empty()) ::OBJ_obj2txt(text.data(), text.size() + 1, object, /*no_name=*/1);
  return text;
}

std::string short_name_or_oid(const ASN1_OBJECT* object) { return name_or_oid(&Entry::short_name, object); }

std::string long_name_or_oid(const ASN1_OBJECT* object) { return name_or_oid(&Entry::long_name, object); }

std::string long_name_or(const ASN1_OBJECT* object, const char* fallback) {
  const char* name = registered_name(&Entry::long_name, object);
  return name != nullptr ? name : fallback;
}

std::string algorithm_text(const X509_ALGOR* algorithm, const char* fallback) {
  const ASN1_OBJECT* object = nullptr;
  if (algorithm != nullptr) ::X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
  // A null algorithm leaves `object` null, which has neither a name nor an OID: the fallback
  // "unknown" gives "unknown ()".
  return long_name_or(object, fallback) + " (" + dotted_oid(object) + ")";
}

}  // namespace tarnwell
