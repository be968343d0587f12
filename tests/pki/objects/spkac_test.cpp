/*
 * Reads, writes and checks SPKAC records made by openssl's GOST engine and by damaging such
 * records. A peer key signs a challenge through spkac_by_engine, read_spkac parses the base64 or
 * DER form, and written turns the record back into text to compare with the input. Errors gather
 * in a queue that take_errors empties, so entries have to be taken after one step before the next
 * can be judged.
 */
#include "pki/objects/spkac.h"

#include <gtest/gtest.h>

#include "pki/objects/samples.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peer_keys.h"

namespace tarnwell {
namespace {

// The length goes along with the pointer, so the text needs no terminator and may hold zero bytes,
// as DER does.
Owned<SPKAC> read_spkac(std::string_view text) {
  return Owned<SPKAC>{SPKAC_read(text.data(), std::ssize(text))};
}

Bytes decoded(const std::string& base64) {
  const std::string der = output_of("openssl base64 -d -A", base64);
  return {der.begin(), der.end()};
}

// The temporary owner frees the buffer only at the end of the return statement, after the result
// string has been built from it.
std::string written(const SPKAC* record, Format format) {
  return text_of_buffer(Owned<BUFFER>{SPKAC_get(record, format)}.get());
}

TEST(Spkac, ReadsAndVerifiesThoseOfTheEngineInBothForms) {
  const ScriptedRandom generator = ample_random();
  for (const PeerKind& kind : peer_kinds) {
    SCOPED_TRACE(kind.name);
    const PeerKey key = peer_key(kind);
    const std::string base64 = spkac_by_engine(kind, key, "Tarnwell challenge");
    const Bytes der = decoded(base64);
    // Both forms are views into base64 and der, which outlive the loop. The reader is not told
    // which one it gets.
    for (const std::string_view form : {std::string_view{base64}, text_of(der)}) {
      const Owned<SPKAC> record = read_spkac(form);
      ASSERT_TRUE(record);
      EXPECT_EQ(take_errors(), Errors{});
      // The status is set by the reading alone; no verify function has been called yet.
      EXPECT_EQ(record->signature_status, 1);
      EXPECT_EQ(record->challenge->text(), "Tarnwell challenge");
      // An RSA key's own type and the algorithm named in the record are different identifiers, so
      // RSA is mapped; the other kinds use the same one for both.
      EXPECT_EQ(record->key_algorithm, key.key->type == Nid::rsa ? Nid::rsa_encryption : key.key->type);
      EXPECT_EQ(record->key_bits, key.key->bits);
      EXPECT_EQ(SPKAC_verify_by_PKEY(record.get(), key.key.get()), 1);
      if (key.key->fingerprint) {
        EXPECT_EQ(BUFFER_cmp(record->key_fingerprint.get(), key.key->fingerprint.get()), 0);
      }
      EXPECT_EQ(written(record.get(), Format::base64), base64);
      EXPECT_EQ(to_hex(bytes_of(written(record.get(), Format::der))), to_hex(der));

      // What it writes reads back as the same.
      const Owned<SPKAC> again = read_spkac(written(record.get(), Format::base64));
      ASSERT_TRUE(again);
      EXPECT_EQ(again->signature_status, 1);
      EXPECT_EQ(BUFFER_cmp(again->challenge.get(), record->challenge.get()), 0);
      EXPECT_EQ(BUFFER_cmp(again->key_fingerprint.get(), record->key_fingerprint.get()), 0);
    }
  }
}

TEST(Spkac, WithABadSignatureOrAnEmptyChallengeStillReads) {
  const ScriptedRandom generator = ample_random();
  const PeerKey key = peer_key(peer_kinds[1]);
  // A second key of the same kind, so that it fails below for its value and not for its type.
  const PeerKey other = peer_key(peer_kinds[1]);

  Bytes der = decoded(spkac_by_engine(peer_kinds[1], key, "x"));
  // The signature comes last in the structure. Flipping one bit of its last byte leaves tags and
  // lengths intact, so the record still parses and only the check fails.
  der.back() ^= 0x01;
  const Owned<SPKAC> spoilt = read_spkac(text_of(der));
  ASSERT_TRUE(spoilt);
  EXPECT_EQ(spoilt->signature_status, 0);
  EXPECT_EQ(take_errors(), Errors{});  // The split clears what the check left.
  EXPECT_EQ(SPKAC_verify_by_PKEY(spoilt.get(), key.key.get()), 0);

  const Owned<SPKAC> empty = read_spkac(spkac_by_engine(peer_kinds[1], key, ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->challenge->length, 0);
  EXPECT_EQ(empty->signature_status, 1);
  EXPECT_EQ(SPKAC_verify_by_PKEY(empty.get(), other.key.get()), 0);
  take_errors();
  EXPECT_EQ(SPKAC_verify_by_PKEY(empty.get(), nullptr), 0);
  EXPECT_EQ(SPKAC_verify_by_CERT(empty.get(), nullptr), 0);
  EXPECT_EQ(SPKAC_verify_by_PKEY(nullptr, key.key.get()), 0);
}

TEST(Spkac, DamagedInputFailsWithAnEntry) {
  const ScriptedRandom generator = ample_random();
  const std::string base64 = spkac_by_engine(peer_kinds[4], peer_key(peer_kinds[4]), "hostile");
  const Bytes der = decoded(base64);
  // Damaged input may still parse, but then the record has to be writable; if it does not, the
  // last entry has to be the closing one. The ASSERT leaves only this lambda, so the loops go on.
  const auto check = [](std::string_view input, const std::string& trace) {
    const Owned<SPKAC> record = read_spkac(input);
    const Errors errors = take_errors();
    if (record) {
      EXPECT_TRUE(Owned<BUFFER>{SPKAC_get(record.get(), Format::base64)}) << trace;
    } else {
      ASSERT_FALSE(errors.empty()) << trace;
      EXPECT_EQ(errors.back(), (std::array{66, 162, 66})) << trace;
    }
  };
  for (const std::string_view form : {std::string_view{base64}, text_of(der)}) {
    for (size_t length = 0; length < form.size(); ++length)
      check(form.substr(0, length), "cut " + std::to_string(length));
  }
  for (size_t position = 0; position < der.size(); ++position) {
    Bytes spoilt = der;
    spoilt[position] ^= 0xFF;
    check(text_of(spoilt), "spoilt " + std::to_string(position));
  }

  // Why it failed: base64 that gives no structure, or text that is neither.
  for (const auto& [input, reason] : {std::pair{"AAAA", 114}, std::pair{"not base64!", 113}}) {
    // "AAAA" is good base64 for three zero bytes, so the decoding succeeds and the parsing fails.
    EXPECT_FALSE(read_spkac(input));
    const Errors errors = take_errors();
    ASSERT_GE(errors.size(), 2U) << input;
    EXPECT_EQ(errors[errors.size() - 2], (std::array{66, 162, reason})) << input;
    EXPECT_EQ(errors.back(), (std::array{66, 162, 66})) << input;
  }
  // Null text gives null without an entry, even with a length of 4, while writing a null record
  // leaves two.
  EXPECT_FALSE(Owned<SPKAC>{SPKAC_read(nullptr, 4)});
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_FALSE(Owned<BUFFER>{SPKAC_get(nullptr, Format::der)});
  EXPECT_EQ(take_errors(), (Errors{{66, 174, 12}, {66, 174, 66}}));
}

}  // namespace
}  // namespace tarnwell
