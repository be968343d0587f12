/*
 * Checks the BER reader on valid and malformed input, the headers that the writer makes, and the
 * emit function that copies an encoding out. The reader accepts more than the writer produces,
 * such as indefinite and padded lengths.
 */
#include "frame/asn1/ber.h"

#include <gtest/gtest.h>

#include "support/hex.h"

namespace tarnwell {
namespace {

TEST(Ber, ReadsDefiniteAndIndefiniteLengths) {
  // The zeros inside the OCTET STRING must not pass for an end of contents.
  const Bytes input = from_hex("3080a08004020000000005000000"
                               "5f8100820001ff");
  BerReader reader{input};
  // A tag that does not match must leave the reader where it was, or the next read would miss the
  // sequence.
  EXPECT_FALSE(reader.read(tag::null));

  const auto first = reader.read(tag::sequence);
  ASSERT_TRUE(first);
  EXPECT_EQ(to_hex(first->contents), "a0800402000000000500");
  // 2 bytes of header, 10 of contents and 2 of end marker.
  EXPECT_EQ(first->encoding.size(), 14U);

  // The tag number is 1 * 128 + 0, and the length 820001 is a padded 1.
  const auto second = reader.read({128, false, TagClass::application});
  ASSERT_TRUE(second);
  EXPECT_EQ(to_hex(second->contents), "ff");
  EXPECT_TRUE(reader.at_end());
}

TEST(Ber, RefusesWhatIsCutOverlongOrTooDeep) {
  for (const char* hex :
       {"", "04", "0402ff", "0482ff", "04ff", "04800000", "3080", "308000", "308004050000", "308030800000",
        "1f81", "1fffffffff7f00", "04847fffffff", "0485010000000100", "30800484ffffffff0000"}) {
    EXPECT_FALSE(BerReader{from_hex(hex)}.read()) << hex;
  }

  std::string nested;
  // The deepest level allowed must still be read, and one more refused.
  for (int depth = 1; depth <= BerReader::max_depth + 1; ++depth) {
    nested = "3080" + nested + "0000";
    EXPECT_EQ(BerReader{from_hex(nested)}.read().has_value(), depth <= BerReader::max_depth);
  }
}

TEST(Ber, WritesTheShortestHeaders) {
  // Number 30 still fits the first byte, while 31 needs a second one.
  const std::tuple<Tag, size_t, std::string_view> cases[] = {
      {tag::null, 0, "0500"},
      {tag::sequence, 127, "307f"},
      {tag::octet_string, 128, "048180"},
      {{30, true, TagClass::context}, 256, "be820100"},
      {{31}, 65536, "1f1f83010000"},
      {{128, false, TagClass::application}, 255, "5f810081ff"},
  };
  for (const auto& [tag, length, header] : cases) {
    EXPECT_EQ(to_hex(BerWriter{}.write(tag, Bytes(length)).bytes()),
              std::string{header} + std::string(2 * length, '0'));
  }
}

// libcrypto's i2d convention allocates for a null *out; ours refuses it rather than write through null.
TEST(Ber, EmitsIntoTheCallersRoomOnly) {
  const Bytes der = from_hex("020101");
  EXPECT_EQ(emit(der, nullptr), 3);
  uint8_t* none = nullptr;
  EXPECT_EQ(emit(der, &none), 0);
  EXPECT_EQ(none, nullptr);
  // One byte more than needed: it must stay zero.
  Bytes room(4);
  uint8_t* cursor = room.data();
  EXPECT_EQ(emit(der, &cursor), 3);
  EXPECT_EQ(cursor, room.data() + 3);
  EXPECT_EQ(to_hex(room), "02010100");
}

}  // namespace
}  // namespace tarnwell
