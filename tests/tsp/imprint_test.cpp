/*
 * Runs MESSAGE_IMPRINT through hashing, ready-made hashes, encoding, decoding and comparison, and
 * holds the results against published answers, the openssl command and the library's own digest
 * records. An init picks the algorithm by dotted OID, updates and a final then fill in the hash,
 * or a set stores a finished one; the getters and the encoder read what is there. Refused calls
 * queue their errors in one shared queue, which take_errors hands over, so the expected lists
 * follow the order of the calls. A test that leaves entries behind would disturb the next
 * comparison of errors.
 */
#include "tsp/imprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/object/registry.h"
#include "gost/evp/gost_digests.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/known_answers.h"
#include "support/peers.h"
#include "support/scratch.h"
#include "tsp/support/getters.h"

namespace tarnwell {
namespace {

using Entry = std::array<int, 3>;

// The library number, first in each expected error entry; the function and the reason follow. So
// {tsp, 112, 101} is reason 101 from MESSAGE_IMPRINT_init.
constexpr int tsp = 80;

/// The dotted OID of our own GOST R 34.11-94 from the registry, whose arc the build chooses.
std::string private_arc_hash() { return dotted_oid(OBJ_nid2obj(Nid::rus_hash).get()); }

// Takes the length from the view and not from a terminator, so a '\0' appended to a std::string is
// kept: "1.3.14.3.2.26" has 13 characters and gives 14 bytes with it.
Bytes bytes_from(std::string_view text) { return {text.begin(), text.end()}; }

Owned<MESSAGE_IMPRINT> new_imprint() { return Owned<MESSAGE_IMPRINT>{MESSAGE_IMPRINT_new()}; }

/// The hash of `message` fed in two pieces.
Bytes hash_of(MESSAGE_IMPRINT* imprint, ByteView message) {
  // Three bytes go in as one and two, 32 as 10 and 22. Under three bytes the first piece is empty
  // but keeps the message's pointer, which matters because an update refuses a null pointer even
  // with length 0.
  const ByteView first = message.first(message.size() / 3);
  const ByteView rest = message.subspan(first.size());
  EXPECT_EQ(MESSAGE_IMPRINT_update(imprint, first.data(), static_cast<int>(first.size())), 1);
  EXPECT_EQ(MESSAGE_IMPRINT_update(imprint, rest.data(), static_cast<int>(rest.size())), 1);
  EXPECT_EQ(MESSAGE_IMPRINT_final(imprint), 1);
  // Read only after the final, which is what puts the finished hash into the imprint.
  return got(MESSAGE_IMPRINT_get_hashed_message, imprint);
}

// Without -binary the command would print the digest as hexadecimal text and not as its raw bytes.
Bytes openssl_digest(const std::string& name, ByteView message) {
  return bytes_from(output_of("openssl dgst -" + name + " -binary", text_of(message)));
}

/// The DER of a MessageImprint as `openssl asn1parse -genconf` makes it (RFC 3161, 2.4.1).
Bytes openssl_imprint(const std::string& oid, bool null_parameters, ByteView hash) {
  // The fields of a SEQUENCE come out in the order of the lines in its section, so the algorithm
  // must stand before the hash and the OID before the parameters. The names left of the '=' do not
  // reach the DER. Without null_parameters the AlgorithmIdentifier ends after its OID; with it, 05
  // 00 follows.
  const std::string configuration = "asn1 = SEQUENCE:imprint\n[imprint]\nalgorithm = SEQUENCE:algorithm\n"
                                    "hash = FORMAT:HEX,OCTETSTRING:" +
                                    to_hex(hash) + "\n[algorithm]\noid = OID:" + oid + "\n" +
                                    (null_parameters ? "parameters = NULL\n" : "");
  return ask_openssl_genconf(configuration);
}

struct Row {
  std::string oid;
  // Whether the expected encoding has NULL parameters or none at all: true in the GOST rows, false
  // in the SHA and MD5 ones.
  bool null_parameters;
  Bytes first;   ///< The hash of the first message.
  Bytes second;  ///< The hash of the second.
};

// The two texts behind a Row's hashes, fed one after the other to the same imprint.
struct Messages {
  Bytes first;
  Bytes second;
};

/// The two messages of RFC 5831, 7.3 and of RFC 6986, 10, with their hashes in the usual order; the SHA
/// family and MD5 of the first two from the openssl command. Nothing is published for our own S-box: the
/// digest record beneath gives its hash, which its own tests pin.
std::vector<std::pair<Messages, Row>> hash_rows() {
  const std::vector<KnownAnswer> gost94 = known_answers("hashes.txt", "gost94");
  std::vector<KnownAnswer> cryptopro;
  for (const KnownAnswer& answer : gost94) {
    // Only answers for this S-box fit the OID 1.2.643.2.2.9 below; another S-box gives other
    // hashes for the same messages.
    if (answer.text("sbox") == "hash-cryptopro") cryptopro.push_back(answer);
  }
  const std::vector<KnownAnswer> streebog = known_answers("hashes.txt", "streebog");
  // The order in the answers file decides which message is first and which is second. With fewer
  // than two answers at() throws, which fails the test instead of reading past the end.
  const Messages rfc5831{cryptopro.at(0).bytes("message"), cryptopro.at(1).bytes("message")};
  const Messages rfc6986{streebog.at(0).bytes("message"), streebog.at(1).bytes("message")};

  const auto own = [&](ByteView message) {
    // EVP_Digest is given no place to report a length, so the 32 here must match the record's
    // digest size.
    Bytes hash(32);
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), hash.data(), nullptr, EVP_rus_hash()), 1);
    return hash;
  };
  std::vector<std::pair<Messages, Row>> rows = {
      {rfc5831, {private_arc_hash(), true, own(rfc5831.first), own(rfc5831.second)}},
      {rfc5831, {"1.2.643.2.2.9", true, cryptopro.at(0).bytes("digest"), cryptopro.at(1).bytes("digest")}},
      {rfc6986,
       {"1.2.643.7.1.1.2.2", true, streebog.at(0).bytes("digest256"), streebog.at(1).bytes("digest256")}},
      {rfc6986,
       {"1.2.643.7.1.1.2.3", true, streebog.at(0).bytes("digest512"), streebog.at(1).bytes("digest512")}},
  };
  const std::pair<const char*, const char*> standard[] = {
      {"1.3.14.3.2.26", "sha1"},
      {"2.16.840.1.101.3.4.2.4", "sha224"},
      {"2.16.840.1.101.3.4.2.1", "sha256"},
      {"2.16.840.1.101.3.4.2.2", "sha384"},
      {"2.16.840.1.101.3.4.2.3", "sha512"},
      {"1.2.840.113549.2.5", "md5"},
  };
  for (const auto& [oid, name] : standard) {
    rows.push_back(
        {rfc5831, {oid, false, openssl_digest(name, rfc5831.first), openssl_digest(name, rfc5831.second)}});
  }
  return rows;
}

TEST(MessageImprint, HashesEachAlgorithmAndEncodesItsIdentifier) {
  for (const auto& [messages, row] : hash_rows()) {
    SCOPED_TRACE(row.oid);
    const Owned<MESSAGE_IMPRINT> imprint = new_imprint();
    ASSERT_EQ(MESSAGE_IMPRINT_init(imprint.get(), row.oid.c_str()), 1);
    EXPECT_EQ(to_hex(hash_of(imprint.get(), messages.first)), to_hex(row.first));
    // Encoding between the two messages also shows that it leaves the imprint able to hash the
    // next one.
    EXPECT_EQ(to_hex(got(MESSAGE_IMPRINT_encode, imprint.get())),
              to_hex(openssl_imprint(row.oid, row.null_parameters, row.first)));

    // A final starts the next message with the same algorithm.
    EXPECT_EQ(to_hex(hash_of(imprint.get(), messages.second)), to_hex(row.second));
    const Bytes oid = got(MESSAGE_IMPRINT_get_hash_algorithm, imprint.get());
    // The OID is given out as a C string whose length counts the terminating zero.
    EXPECT_EQ(oid, bytes_from(row.oid + '\0'));
  }
  // A single check after the loop suffices: an error queued by any row would still be here.
  EXPECT_EQ(take_errors(), Errors{});
}

// The CryptoPro hash leaves the imprint in the reverse byte order of its digest record: a record's
// 01 02 ... 20 reads 20 ... 02 01 here. That is the order in which the published answers match
// above. The other three GOST hashes pass through unchanged, so a reversal that is dropped, or
// applied to all, fails here.
TEST(MessageImprint, ReversesTheCryptoProHashAlone) {
  const Bytes message = from_hex("616263");
  const auto record_hash = [&](const EVP_MD* digest) {
    // Sized from the record, since the rows mix digests of 32 and 64 bytes.
    Bytes hash(static_cast<size_t>(digest->md_size));
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), hash.data(), nullptr, digest), 1);
    return hash;
  };
  const struct {
    std::string oid;
    Bytes expected;
  } rows[] = {
      {private_arc_hash(), record_hash(EVP_rus_hash())},
      {"1.2.643.2.2.9", reversed(record_hash(EVP_cp_r3411_94()))},
      {"1.2.643.7.1.1.2.2", record_hash(EVP_tc26_gost3411_2012_256())},
      {"1.2.643.7.1.1.2.3", record_hash(EVP_tc26_gost3411_2012_512())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.oid);
    const Owned<MESSAGE_IMPRINT> imprint = new_imprint();
    ASSERT_EQ(MESSAGE_IMPRINT_init(imprint.get(), row.oid.c_str()), 1);
    EXPECT_EQ(to_hex(hash_of(imprint.get(), message)), to_hex(row.expected));
  }
}

TEST(MessageImprint, SetsReadyHashesOfTheAlgorithmsLength) {
  const Bytes hash32(32, 0x5A);
  const Owned<MESSAGE_IMPRINT> imprint = new_imprint();
  // One byte short of this algorithm's 32, so it is refused for its length.
  EXPECT_EQ(MESSAGE_IMPRINT_set(imprint.get(), "1.2.643.7.1.1.2.2", hash32.data(), 31), 0);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 113, 103}}));
  ASSERT_EQ(MESSAGE_IMPRINT_set(imprint.get(), "1.2.643.7.1.1.2.2", hash32.data(), 32), 1);
  EXPECT_EQ(got(MESSAGE_IMPRINT_get_hashed_message, imprint.get()), hash32);

  // A new algorithm keeps the hash; a text given with blanks or as a name leaves no algorithm.
  ASSERT_EQ(MESSAGE_IMPRINT_init(imprint.get(), "2.16.840.1.101.3.4.2.1"), 1);
  // A null area asks for the size alone: 22 characters of the OID and the terminating zero make
  // 23.
  int length = 0;
  EXPECT_EQ(MESSAGE_IMPRINT_get_hash_algorithm(imprint.get(), nullptr, &length), 1);
  EXPECT_EQ(length, 23);
  EXPECT_EQ(got(MESSAGE_IMPRINT_get_hashed_message, imprint.get()), hash32);
  // The last text is a well-formed OID, but only the arc above the two digests of 2012, so it
  // names no algorithm.
  for (const char* text : {"1.2.643.2.2.9 ", " 1.2.643.2.2.9", "SHA256", "sha256", "1.2.643.7.1.1.2"}) {
    SCOPED_TRACE(text);
    // Needed in each round, since the refused text before has taken the algorithm away. It also
    // proves that the refusal below is what clears it.
    ASSERT_EQ(MESSAGE_IMPRINT_init(imprint.get(), "1.2.643.2.2.9"), 1);
    EXPECT_EQ(MESSAGE_IMPRINT_init(imprint.get(), text), 0);
    EXPECT_EQ(take_errors(), (Errors{{tsp, 112, 101}}));
    EXPECT_EQ(got(MESSAGE_IMPRINT_get_hash_algorithm, imprint.get()), Bytes{});
    // A null OID means the algorithm already chosen; there is none now, so even a hash of fitting
    // length is refused.
    EXPECT_EQ(MESSAGE_IMPRINT_set(imprint.get(), nullptr, hash32.data(), 32), 0);
    EXPECT_EQ(take_errors(), (Errors{{tsp, 113, 102}}));
  }
  // Given an OID, set chooses the algorithm as init does, so a bad text queues two errors: init's
  // first, then set's own.
  EXPECT_EQ(MESSAGE_IMPRINT_set(imprint.get(), "1.2.643.2.2.9 ", hash32.data(), 32), 0);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 112, 101}, {tsp, 113, 80}}));
}

TEST(MessageImprint, GettersFollowTheCopyOutRule) {
  const Owned<MESSAGE_IMPRINT> imprint = new_imprint();
  ASSERT_EQ(MESSAGE_IMPRINT_init(imprint.get(), "2.16.840.1.101.3.4.2.1"), 1);
  // A final with no update before it gives the hash of the empty message.
  ASSERT_EQ(MESSAGE_IMPRINT_final(imprint.get()), 1);
  const Bytes empty_sha256 = openssl_digest("sha256", {});

  const struct {
    int (*getter)(const MESSAGE_IMPRINT*, void*, int*);
    Bytes value;
  } rows[] = {
      {MESSAGE_IMPRINT_get_hash_algorithm, bytes_from(std::string{"2.16.840.1.101.3.4.2.1"} + '\0')},
      {MESSAGE_IMPRINT_get_hashed_message, empty_sha256},
      {MESSAGE_IMPRINT_encode, openssl_imprint("2.16.840.1.101.3.4.2.1", false, empty_sha256)},
  };
  for (const auto& row : rows) {
    // The filler shows whether a refused call wrote anything into the area.
    Bytes area(row.value.size(), 0xEE);
    // One byte too few. The refusal puts the needed size into length, and the second call succeeds
    // with just that: for the hash, 31 is refused, length becomes 32, and 32 is enough.
    int length = static_cast<int>(area.size()) - 1;
    EXPECT_EQ(row.getter(imprint.get(), area.data(), &length), 0);
    EXPECT_EQ(length, std::ssize(row.value));
    EXPECT_EQ(area, Bytes(row.value.size(), 0xEE));
    EXPECT_EQ(row.getter(imprint.get(), area.data(), &length), 1);
    EXPECT_EQ(area, row.value);
    EXPECT_EQ(row.getter(imprint.get(), area.data(), nullptr), 0);
    EXPECT_EQ(row.getter(nullptr, area.data(), &length), 0);
  }
  // Two entries for each getter, from the null length and the null imprint. The area that was too
  // short queued nothing: it is answered by the return value and the length alone.
  EXPECT_EQ(take_errors(), (Errors{{tsp, 118, 100},
                                   {tsp, 118, 100},
                                   {tsp, 119, 100},
                                   {tsp, 119, 100},
                                   {tsp, 116, 100},
                                   {tsp, 116, 100}}));

  // Without algorithm and hash there is nothing to give.
  const Owned<MESSAGE_IMPRINT> blank = new_imprint();
  EXPECT_EQ(got(MESSAGE_IMPRINT_get_hash_algorithm, blank.get()), Bytes{});
  EXPECT_EQ(got(MESSAGE_IMPRINT_get_hashed_message, blank.get()), Bytes{});
}

TEST(MessageImprint, EncodesWhatItHas) {
  const Owned<MESSAGE_IMPRINT> imprint = new_imprint();
  // An empty SEQUENCE, tag 30 and length 00. The encoder writes it without complaint although the
  // decoder refuses the same two bytes.
  EXPECT_EQ(to_hex(got(MESSAGE_IMPRINT_encode, imprint.get())), "3000");
  // SEQUENCE { AlgorithmIdentifier { id-sha256 } } (RFC 5754, 2), then with the hash, then the hash alone
  // once a refused algorithm has taken the old one away.
  ASSERT_EQ(MESSAGE_IMPRINT_init(imprint.get(), "2.16.840.1.101.3.4.2.1"), 1);
  // The outer 0d is 13 bytes: 30 0b and the 11 bytes of the AlgorithmIdentifier, which are 06 09
  // and the nine octets of the OID.
  EXPECT_EQ(to_hex(got(MESSAGE_IMPRINT_encode, imprint.get())), "300d300b0609608648016503040201");
  const Bytes hash(32, 0x5A);
  ASSERT_EQ(MESSAGE_IMPRINT_set(imprint.get(), nullptr, hash.data(), 32), 1);
  EXPECT_EQ(to_hex(got(MESSAGE_IMPRINT_encode, imprint.get())),
            to_hex(openssl_imprint("2.16.840.1.101.3.4.2.1", false, hash)));
  EXPECT_EQ(MESSAGE_IMPRINT_init(imprint.get(), "SHA256"), 0);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 112, 101}}));
  // 22 is 34 bytes: 04 20, the tag and length of the OCTET STRING, and the 32 bytes of the hash.
  EXPECT_EQ(to_hex(got(MESSAGE_IMPRINT_encode, imprint.get())), "30220420" + to_hex(hash));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(MessageImprint, DecodedHasNoRunningDigest) {
  const Bytes hash = openssl_digest("sha1", bytes_of("abc"));
  // With NULL parameters, which our own encoding of SHA-1 leaves out; the decoder must take them
  // too.
  const Bytes der = openssl_imprint("1.3.14.3.2.26", true, hash);
  const Owned<MESSAGE_IMPRINT> decoded{MESSAGE_IMPRINT_decode(der.data(), static_cast<int>(der.size()))};
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(got(MESSAGE_IMPRINT_get_hashed_message, decoded.get()), hash);
  EXPECT_EQ(got(MESSAGE_IMPRINT_get_hash_algorithm, decoded.get()),
            bytes_from(std::string{"1.3.14.3.2.26"} + '\0'));

  // The algorithm can be read from a decoded imprint but not used: update, final and a set without
  // OID are all refused with the reason they give when no algorithm was chosen.
  EXPECT_EQ(MESSAGE_IMPRINT_update(decoded.get(), "abc", 3), 0);
  EXPECT_EQ(MESSAGE_IMPRINT_final(decoded.get()), 0);
  EXPECT_EQ(MESSAGE_IMPRINT_set(decoded.get(), nullptr, hash.data(), 20), 0);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 114, 102}, {tsp, 115, 102}, {tsp, 113, 102}}));

  // An init makes it hash again.
  ASSERT_EQ(MESSAGE_IMPRINT_init(decoded.get(), "1.3.14.3.2.26"), 1);
  EXPECT_EQ(hash_of(decoded.get(), bytes_of("abc")), hash);

  // A tag without a length, a SEQUENCE with nothing in it, and a good encoding short of its last
  // byte.
  for (const Bytes& bad : {from_hex("30"), from_hex("3000"), Bytes(der.begin(), der.end() - 1)}) {
    EXPECT_EQ(MESSAGE_IMPRINT_decode(bad.data(), static_cast<int>(bad.size())), nullptr);
    const Errors errors = take_errors();
    ASSERT_FALSE(errors.empty());
    // Only the newest entry is compared, as the number and kind of errors beneath it may differ
    // with the way the bytes are broken.
    EXPECT_EQ(errors.back(), (Entry{tsp, 117, 80}));
  }
  // Bad arguments are told apart from bad bytes: each gives one error, with reason 100 instead of
  // 80.
  EXPECT_EQ(MESSAGE_IMPRINT_decode(der.data(), -1), nullptr);
  EXPECT_EQ(MESSAGE_IMPRINT_decode(nullptr, 0), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{tsp, 117, 100}, {tsp, 117, 100}}));
}

TEST(MessageImprint, ComparesIdentifiersWithoutParametersAndHashes) {
  const Bytes hash = openssl_digest("sha256", bytes_of("abc"));
  const auto decoded = [](const Bytes& der) {
    return Owned<MESSAGE_IMPRINT>{MESSAGE_IMPRINT_decode(der.data(), static_cast<int>(der.size()))};
  };
  const auto made = [](const char* oid, const Bytes& value) {
    Owned<MESSAGE_IMPRINT> imprint = new_imprint();
    EXPECT_EQ(MESSAGE_IMPRINT_set(imprint.get(), oid, value.data(), static_cast<int>(value.size())), 1);
    return imprint;
  };
  const Owned<MESSAGE_IMPRINT> ours = made("2.16.840.1.101.3.4.2.1", hash);
  const Owned<MESSAGE_IMPRINT> with_null = decoded(openssl_imprint("2.16.840.1.101.3.4.2.1", true, hash));
  Bytes other_hash = hash;
  // Changes the last bit of the last byte, so a comparison that stops early would call the two
  // hashes equal.
  other_hash.back() ^= 1;
  const Owned<MESSAGE_IMPRINT> altered = made("2.16.840.1.101.3.4.2.1", other_hash);
  const Owned<MESSAGE_IMPRINT> sha1 = made("1.3.14.3.2.26", Bytes(20, 7));
  // The same 20 bytes as in sha1, so only the OIDs differ. It is built by decoding because a set
  // would refuse 20 bytes for MD5, whose hashes have 16.
  const Owned<MESSAGE_IMPRINT> md5_of_same =
      decoded(openssl_imprint("1.2.840.113549.2.5", false, Bytes(20, 7)));
  const Owned<MESSAGE_IMPRINT> without_hash = new_imprint();
  ASSERT_EQ(MESSAGE_IMPRINT_init(without_hash.get(), "2.16.840.1.101.3.4.2.1"), 1);

  // The rows borrow their pointers from the owners above. A result of -1 covers both different and
  // incomparable imprints, and only the queued reason tells which.
  const struct {
    const MESSAGE_IMPRINT* first;
    const MESSAGE_IMPRINT* second;
    int result;
    Errors errors;
  } rows[] = {
      {ours.get(), with_null.get(), 0, {}},
      {with_null.get(), ours.get(), 0, {}},
      {ours.get(), altered.get(), -1, {{tsp, 187, 80}}},
      {sha1.get(), md5_of_same.get(), -1, {{tsp, 187, 80}}},
      {ours.get(), without_hash.get(), -1, {{tsp, 187, 102}}},
      {without_hash.get(), ours.get(), -1, {{tsp, 187, 102}}},
      {ours.get(), nullptr, -1, {{tsp, 187, 100}}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MESSAGE_IMPRINT_cmp(row.first, row.second), row.result);
    // Emptied after each row, so that an error counts for its own comparison.
    EXPECT_EQ(take_errors(), row.errors);
  }
}

TEST(MessageImprint, RefusesMissingArguments) {
  const Owned<MESSAGE_IMPRINT> imprint = new_imprint();
  const uint8_t byte = 0;
  EXPECT_EQ(MESSAGE_IMPRINT_init(nullptr, "1.2.643.2.2.9"), 0);
  EXPECT_EQ(MESSAGE_IMPRINT_init(imprint.get(), nullptr), 0);
  EXPECT_EQ(MESSAGE_IMPRINT_set(imprint.get(), "1.2.643.2.2.9", nullptr, 32), 0);
  // Refused for want of an algorithm, although the set before named a valid one: its null hash was
  // refused before the algorithm was chosen.
  EXPECT_EQ(MESSAGE_IMPRINT_update(imprint.get(), &byte, 1), 0);
  // With an algorithm in place, the refusals that follow can come only from their arguments.
  ASSERT_EQ(MESSAGE_IMPRINT_init(imprint.get(), "1.2.643.2.2.9"), 1);
  // A negative length is no digest's length, and is told as such.
  EXPECT_EQ(MESSAGE_IMPRINT_set(imprint.get(), "1.2.643.2.2.9", &byte, -1), 0);
  // Null is refused even with length 0, so an empty piece needs a real pointer.
  EXPECT_EQ(MESSAGE_IMPRINT_update(imprint.get(), nullptr, 0), 0);
  EXPECT_EQ(MESSAGE_IMPRINT_update(imprint.get(), &byte, -1), 0);
  EXPECT_EQ(MESSAGE_IMPRINT_final(nullptr), 0);
  // One entry for each of the eight refused calls, oldest first.
  EXPECT_EQ(take_errors(), (Errors{{tsp, 112, 100},
                                   {tsp, 112, 100},
                                   {tsp, 113, 100},
                                   {tsp, 114, 102},
                                   {tsp, 113, 103},
                                   {tsp, 114, 100},
                                   {tsp, 114, 100},
                                   {tsp, 115, 100}}));
}

}  // namespace
}  // namespace tarnwell
