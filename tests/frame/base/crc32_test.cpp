/*
 * Checks that the one-call, the incremental and the SecretCrc32 versions agree with published
 * CRC-32 values, complemented, since they leave out the final inversion.
 */
#include "frame/base/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tarnwell {
namespace {

uint32_t secret_crc(std::string_view text) {
  SecretCrc32 crc;
  for (const char byte : text) crc.add(byte);
  return crc.value();
}

TEST(Crc32, IsThePublishedChecksumWithoutItsComplementInAnySplit) {
  const std::pair<std::string_view, uint32_t> published[] = {
      {"", 0},
      {"abc", 0x352441C2},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const auto& [text, checksum] : published) {
    const int length = text.size();
    EXPECT_EQ(CRC32(text.data(), length), ~checksum) << text;
    EXPECT_EQ(secret_crc(text), ~checksum) << text;
    // Splits at 0 and at the full length include empty updates, which must not disturb the state.
    for (int split = 0; split <= length; ++split) {
      uint32_t crc = 0;
      CRC32_init(&crc);
      EXPECT_EQ(CRC32_update(&crc, text.data(), split), split);
      CRC32_update(&crc, text.data() + split, length - split);
      EXPECT_EQ(CRC32_final(&crc), ~checksum) << text << " at " << split;
    }
  }
}

TEST(Crc32, IsNeverZero) {
  // These four bytes cancel the all-ones starting value and leave 0, for which both versions
  // return 0xFFFFFFFF.
  EXPECT_EQ(CRC32("\xFF\xFF\xFF\xFF", 4), 0xFFFFFFFF);
  EXPECT_EQ(secret_crc("\xFF\xFF\xFF\xFF"), 0xFFFFFFFF);
}

}  // namespace
}  // namespace tarnwell
