/*
 * Compares diagnostic output byte for byte: dumps to a memory stream and to standard output, the
 * sign tool's name, and files written by the disk mirror.
 */
#include <gtest/gtest.h>

#include "frame/base/lock.h"
#include "frame/diagnostics/disk_mirror.h"
#include "frame/diagnostics/dump.h"
#include "frame/diagnostics/version.h"
#include "frame/text/symset.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// Holds both ends of the printable range: 20 and 7e appear as themselves, 1f, 7f and 80 as dots.
constexpr char sample[] = "0123456789abcde\x7F\x1F ~\x80";

std::string dumped(int length, int width, int indent) {
  const Owned<BIO> stream{::BIO_new(::BIO_s_mem())};
  // The returned count sizes the string, and the next check compares it with what was really
  // written.
  std::string text(BIO_dump_ex(stream.get(), sample, length, width, indent), '?');
  EXPECT_EQ(BIO_pending(stream.get()), std::ssize(text));
  ::BIO_read(stream.get(), text.data(), text.size());
  return text;
}

TEST(Dump, LaysOutLinesOfAnyWidth) {
  EXPECT_EQ(dumped(20, 16, 0), "0000 - 30 31 32 33 34 35 36 37-38 39 61 62 63 64 65 7f   0123456789abcde.\n"
                               "0010 - 1f 20 7e 80                                       . ~.\n");
  // With an indent of 1 the offset is absent, and the short last row is padded to keep the text
  // column in place.
  EXPECT_EQ(dumped(3, 2, 1), " 30 31   01\n 32      2\n");
  // That is the offset, 200 columns of three, the gap, one character and the newline: 611.
  EXPECT_EQ(dumped(1, 200, 0).size(), 7U + 3 * 200 + 2 + 1 + 1);
  EXPECT_EQ(dumped(3, 0, 0), "");
  EXPECT_EQ(dumped(3, -1, 0), "");
}

TEST(Dump, PrintsEachFormToStandardOutput) {
  testing::internal::CaptureStdout();
  TARNLIB_display("line", sample, 2);
  // Nine bytes show the break after every eighth. The empty array that follows prints nothing.
  TARNLIB_display_c("k", sample, 9);
  TARNLIB_display_c("none", sample, 0);
  TARNLIB_display_byte("j", sample, 1);
  TARNLIB_dump("dump", sample, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::to_string(static_cast<long>(CRYPTO_thread_id())) +
                ": line (2): 3031\n"
                "unsigned char k[9] = {\n\t0x30,0x31,0x32,0x33,0x34,0x35,0x36,0x37,\n\t0x38,\n};\n"
                "byte[] j= {\n\t(byte)0x30,\n};\n"
                "dump (2):\n" +
                dumped(2, 16, 0));
}

TEST(Version, NamesTheSignToolInTheInputCharacterSet) {
  const std::string expected = "СКЗИ \"Тарнвелл 3.3\"";
  // The input character set is process-wide, so it is saved here and put back at the end for other
  // tests.
  const Symset before = X509_NAME_get_insymset();
  X509_NAME_set_insymset(Symset::SYMSET_UTF8);

  int length = 0;
  EXPECT_EQ(TARNLIB_get_subjectSignTool(nullptr, &length), 1);
  // The string gets the full size, terminator included, while length drops to one too few. The
  // refused call writes the needed size back, which is why the next one succeeds.
  std::string text(length--, '?');
  EXPECT_EQ(TARNLIB_get_subjectSignTool(text.data(), &length), 0);
  EXPECT_EQ(TARNLIB_get_subjectSignTool(text.data(), &length), 1);
  EXPECT_EQ(text, expected + '\0');
  X509_NAME_set_insymset(before);
}

TEST(DiskMirror, KeepsAnItemInAReadOnlyFileNamedByItsHash) {
  const ScratchDirectory directory;
  const DiskMirror mirror{.prefix = directory / "item-"};
  // The hash becomes eight lower-case digits padded with zeros. A null item fails and leaves no
  // file.
  EXPECT_EQ(flh_insert(&mirror, "text", 0xABC), 1);
  EXPECT_EQ(content_of(directory / "item-00000abc"), "text");
  EXPECT_EQ(std::filesystem::status(directory / "item-00000abc").permissions(),
            std::filesystem::perms::owner_read);

  EXPECT_EQ(flh_insert(&mirror, nullptr, 0xDEF), 0);
  EXPECT_FALSE(std::filesystem::exists(directory / "item-00000def"));
}

}  // namespace
}  // namespace tarnwell
