/*
 * Keeps message imprints: makes them from fed data or a ready hash, turns them into DER and back,
 * and compares them. One table ties each accepted OID to its digest and encoding rules. An init
 * finds its row by OID and starts the digest inside the imprint, updates feed it, and final closes
 * it, reads the OID back out of the imprint and hands the hash to set, which runs init again. A
 * decoded imprint joins that path only after an init, but can be encoded, read and compared at
 * once.
 */
#include "tsp/imprint.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/base/memory.h"
#include "frame/encoding/copy_out.h"
#include "frame/error/codes/tsp.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "gost/evp/gost_digests.h"
#include "gost/evp/standard_digests.h"

namespace tarnwell {
namespace {

/// A hash algorithm that an imprint may name.
struct HashAlgorithm {
  std::string_view oid;
  // A function, not the digest itself, so that the table can be constexpr; it is called only for
  // the row that init chose.
  const EVP_MD* (*digest)();
  Nid nid;
  bool null_parameters;  ///< The GOST identifiers carry an explicit NULL, the others none.
  bool reversed;         ///< CryptoPro writes GOST R 34.11-94 in the order opposite to its digest record's.
};

// The Nid's object must print as the same dotted text as `oid`: final goes from the stored object
// back to its row by that text, and finds none if the two differ.
constexpr HashAlgorithm hash_algorithms[] = {
    {TARNWELL_PRIVATE_ARC ".1.2.1", EVP_rus_hash, Nid::rus_hash, true, false},
    {"1.2.643.2.2.9", EVP_cp_r3411_94, Nid::gost3411_94, true, true},
    {"1.2.643.7.1.1.2.2", EVP_tc26_gost3411_2012_256, Nid::gost3411_2012_256, true, false},
    {"1.2.643.7.1.1.2.3", EVP_tc26_gost3411_2012_512, Nid::gost3411_2012_512, true, false},
    {"1.3.14.3.2.26", EVP_sha1, Nid::sha1, false, false},
    {"2.16.840.1.101.3.4.2.4", EVP_sha224, Nid::sha224, false, false},
    {"2.16.840.1.101.3.4.2.1", EVP_sha256, Nid::sha256, false, false},
    {"2.16.840.1.101.3.4.2.2", EVP_sha384, Nid::sha384, false, false},
    {"2.16.840.1.101.3.4.2.3", EVP_sha512, Nid::sha512, false, false},
    {"1.2.840.113549.2.5", EVP_md5, Nid::md5, false, false},
};

/// The room set aside for the dotted text of an algorithm, its terminating zero included.
constexpr size_t dotted_text_room = 256;

/// The whole text, exactly: no names, no blanks around it.
const HashAlgorithm* hash_algorithm_of(std::string_view oid) {
  // Whole texts are compared, so the prefix "1.2.643.7.1.1.2" matches neither of the rows that
  // begin with it.
  const auto* found = std::ranges::find(hash_algorithms, oid, &HashAlgorithm::oid);
  return found != std::end(hash_algorithms) ? found : nullptr;
}

/// Update and final need a digest that runs; a decoded imprint has an algorithm but none.
bool is_hashing(const MESSAGE_IMPRINT& imprint) {
  // Init clears the algorithm first and sets it last, so after a failed init this is false
  // whatever the digest holds.
  return imprint.hash_algorithm != nullptr && imprint.digest.digest != nullptr;
}

}  // namespace

// Null arguments are refused before anything changes; past that check the old algorithm and digest
// are gone even if the call fails. Until the next set or final, an earlier hash stands beside the
// new algorithm.
int MESSAGE_IMPRINT_init(MESSAGE_IMPRINT* imprint, const char* algorithm) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_init};
  if (imprint == nullptr || algorithm == nullptr) return fail(TspReason::missing_parameter);
  imprint->hash_algorithm.reset();
  EVP_MD_CTX_cleanup(&imprint->digest);

  // Held here until the digest runs: an early return frees it and leaves the imprint's own
  // algorithm null.
  Owned<X509_ALGOR> identifier{allocated(::X509_ALGOR_new())};
  const HashAlgorithm* chosen = hash_algorithm_of(algorithm);
  if (chosen == nullptr) return fail(TspReason::unknown_digest_algorithm);
  Owned<ASN1_OBJECT> object = OBJ_nid2obj(chosen->nid);
  if (object == nullptr) return fail(Reason::internal_error);
  {
    const LibcryptoErrorScope scope;
    // V_ASN1_UNDEF leaves the parameters out, V_ASN1_NULL writes them: a GOST OID is followed by
    // 05 00 in the DER, that of SHA-256 by nothing.
    const int parameters = chosen->null_parameters ? V_ASN1_NULL : V_ASN1_UNDEF;
    if (::X509_ALGOR_set0(identifier.get(), object.get(), parameters, nullptr) != 1) throw std::bad_alloc{};
    // The identifier owns the object once X509_ALGOR_set0 has succeeded; without the release it
    // would be freed twice.
    static_cast<void>(object.release());
  }
  if (!EVP_DigestInit(&imprint->digest, chosen->digest())) return fail(Lib::evp);
  imprint->hash_algorithm = std::move(identifier);
  return 1;
}

// A null algorithm leaves the running digest and the data fed to it alone. Naming one, even the
// current one, restarts the digest, and this happens before the length is checked.
int MESSAGE_IMPRINT_set(MESSAGE_IMPRINT* imprint, const char* algorithm, const void* hash, int length) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_set};
  if (imprint == nullptr || hash == nullptr) return fail(TspReason::missing_parameter);
  if (algorithm != nullptr && !MESSAGE_IMPRINT_init(imprint, algorithm)) return fail(Lib::tsp);
  // The length is the running digest's: without one, as after a decode, there is nothing to hold it to.
  if (!is_hashing(*imprint)) return fail(TspReason::illegal_state);
  // 1.2.643.7.1.1.2.2 takes exactly 32 bytes, 1.2.643.7.1.1.2.3 exactly 64. Negative lengths end
  // here too, before a view is made of them.
  if (length != imprint->digest.digest->md_size) return fail(TspReason::invalid_digest_length);

  if (imprint->hashed_message == nullptr) imprint->hashed_message.reset(allocated(::ASN1_OCTET_STRING_new()));
  set_asn1_string(*imprint->hashed_message, V_ASN1_OCTET_STRING, bytes_at(hash, length));
  return 1;
}

int MESSAGE_IMPRINT_update(MESSAGE_IMPRINT* imprint, const void* data, int length) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_update};
  if (imprint == nullptr || data == nullptr || length < 0) return fail(TspReason::missing_parameter);
  if (!is_hashing(*imprint)) return fail(TspReason::illegal_state);
  if (!EVP_DigestUpdate(&imprint->digest, data, static_cast<size_t>(length))) return fail(Lib::evp);
  return 1;
}

int MESSAGE_IMPRINT_final(MESSAGE_IMPRINT* imprint) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_final};
  if (imprint == nullptr) return fail(TspReason::missing_parameter);
  if (!is_hashing(*imprint)) return fail(TspReason::illegal_state);

  std::array<char, dotted_text_room> oid{};
  // Goes in as the room and comes back as the count of bytes written.
  int oid_length = static_cast<int>(oid.size());
  if (!MESSAGE_IMPRINT_get_hash_algorithm(imprint, oid.data(), &oid_length)) {
    return fail(Reason::internal_error);
  }
  const HashAlgorithm* chosen = hash_algorithm_of(oid.data());
  std::array<uint8_t, max_digest_size> hash{};
  int size = 0;
  // The row is tested first, so an OID outside the table leaves the digest unfinished.
  if (chosen == nullptr || !EVP_DigestFinal(&imprint->digest, hash.data(), &size)) return fail(Lib::evp);
  // Bytes 01 02 ... 1F 20 become 20 1F ... 02 01. Only final does this: a ready hash given to
  // MESSAGE_IMPRINT_set must already be in the reversed order.
  if (chosen->reversed) TARNLIB_invert(hash.data(), size);
  // Choosing the algorithm again starts the next message.
  if (!MESSAGE_IMPRINT_set(imprint, oid.data(), hash.data(), size)) return fail(Lib::tsp);
  return 1;
}

int MESSAGE_IMPRINT_encode(const MESSAGE_IMPRINT* imprint, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_encode};
  if (imprint == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  const Der der = der_of(i2d_MESSAGE_IMPRINT, imprint);
  // Even an empty SEQUENCE takes two octets, 30 00, so no octets at all means that the encoding
  // failed.
  if (der.empty()) return fail(Lib::tsp);
  return copy_out_quietly(der, destination, length);
}

MESSAGE_IMPRINT* MESSAGE_IMPRINT_decode(const void* der, int length) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_decode};
  if (der == nullptr || length < 0) return fail(TspReason::missing_parameter);
  // d2i moves the pointer it is given past what it has read, hence a local one.
  const auto* in = static_cast<const uint8_t*>(der);
  MESSAGE_IMPRINT* imprint = d2i_MESSAGE_IMPRINT(nullptr, &in, length);
  return imprint != nullptr ? imprint : fail(Lib::tsp);
}

int MESSAGE_IMPRINT_get_hash_algorithm(const MESSAGE_IMPRINT* imprint, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_get_hash_algorithm};
  if (imprint == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (imprint->hash_algorithm == nullptr) {
    *length = 0;
    return 1;
  }
  // The table is not asked: a decoded imprint may name an algorithm that init would refuse, and
  // its OID is still given.
  const std::string oid = dotted_oid(imprint->hash_algorithm->algorithm);
  // At most 255 characters pass, so that the text and its zero fit the area that final provides.
  if (oid.empty() || oid.size() >= dotted_text_room) return fail(Lib::tsp);
  // "1.3.14.3.2.26" has 13 characters and gives length 14.
  return copy_out_quietly(bytes_at(oid.c_str(), oid.size() + 1), destination, length);
}

int MESSAGE_IMPRINT_get_hashed_message(const MESSAGE_IMPRINT* imprint, void* destination, int* length) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_get_hashed_message};
  if (imprint == nullptr || length == nullptr) return fail(TspReason::missing_parameter);
  if (imprint->hashed_message == nullptr) {
    *length = 0;
    return 1;
  }
  return copy_out_quietly(bytes_of(*imprint->hashed_message), destination, length);
}

int MESSAGE_IMPRINT_cmp(const MESSAGE_IMPRINT* first, const MESSAGE_IMPRINT* second) {
  const Failure fail{Lib::tsp, TspFunction::MESSAGE_IMPRINT_cmp};
  // A plain failure would return 0, which here means equal.
  if (first == nullptr || second == nullptr) return fail(TspReason::missing_parameter).returning(-1);
  if (first->hash_algorithm == nullptr || first->hashed_message == nullptr ||
      second->hash_algorithm == nullptr || second->hashed_message == nullptr) {
    return fail(TspReason::illegal_state).returning(-1);
  }
  // RFC 3161, 2.4.2: the hashes must match; the parameters, NULL or absent, say nothing of them.
  const bool same = ::OBJ_cmp(first->hash_algorithm->algorithm, second->hash_algorithm->algorithm) == 0 &&
                    std::ranges::equal(bytes_of(*first->hashed_message), bytes_of(*second->hashed_message));
  return same ? 0 : fail(Lib::tsp).returning(-1);
}

}  // namespace tarnwell
