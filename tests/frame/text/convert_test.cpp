/*
 * Checks the converters between CP1251, KOI8-R, CP866, big-endian UCS-2 and UTF-8, with iconv as
 * the independent peer for Cyrillic letters. Some converters name both sets, while others take one
 * from the process-wide input or output set, which the tests switch with `SymsetScope`. Bytes
 * outside the alphabet, lengths of 0 and -1, and refused inputs are pinned down one by one.
 */
#include "frame/text/convert.h"

#include <gtest/gtest.h>

#include <map>

#include "support/errors.h"
#include "support/scratch.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

using namespace std::string_view_literals;

// Frees the result and gives "(null)" for a refusal, which keeps it apart from an empty text.
std::string through(Converter& convert, std::string_view text) {
  const Owned<BUFFER> result{convert(text.data(), text.size())};
  return result ? std::string{result->text()} : "(null)";
}

TEST(CharacterSets, AgreeWithIconvOnEveryCyrillicLetter) {
  const std::string letters = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя Az09~";
  const auto peer = [&](const std::string& set) { return output_of("iconv -f UTF-8 -t " + set, letters); };
  const std::string ansi = peer("CP1251");
  const std::string unicode = peer("UCS-2BE");
  const std::map<Symset, std::string> forms{{SYMSET_ANSI, ansi},
                                            {SYMSET_KOI8, peer("KOI8-R")},
                                            {SYMSET_OEM, peer("CP866")},
                                            {SYMSET_UNICODE, unicode},
                                            {SYMSET_UTF8, letters}};

  for (const auto& [set, form] : forms) {
    SCOPED_TRACE(number_of(set));
    // With no output set chosen, the converter that needs one returns null. The inner scope below
    // turns this round for the input set. Neither case leaves an error.
    const SymsetScope input_only{set, Symset{}};
    EXPECT_EQ(through(convert_to_ansi, form), ansi);
    EXPECT_EQ(through(convert_to_internal, form), ansi);
    EXPECT_EQ(through(convert_to_utf8, form), letters);
    EXPECT_EQ(through(convert_to_unicode, form), unicode);
    EXPECT_EQ(through(ansi2insymset, ansi), form);
    EXPECT_EQ(through(convert_from_ansi, ansi), "(null)");

    const SymsetScope output_only{Symset{6}, set};
    EXPECT_EQ(through(convert_from_ansi, ansi), form);
    EXPECT_EQ(through(convert_to_external, ansi), form);
    EXPECT_EQ(through(convert_from_utf8, letters), form);
    EXPECT_EQ(through(convert_from_unicode, unicode), form);
    EXPECT_EQ(through(outsymset2utf8, form), letters);
    EXPECT_EQ(through(convert_to_ansi, form), "(null)");
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CharacterSets, MoveTheNumeroSignAndCopyOtherBytes) {
  // BF and B9 both become B9, so this direction loses information; the way back always gives BF.
  EXPECT_EQ(through(koi82ansi, "\xBF\x80\xB9"), "\xB9\x80\xB9");
  EXPECT_EQ(through(ansi2koi8, "\xB9\xAB"), "\xBF\xAB");
  EXPECT_EQ(through(oem2ansi, "\xFC\xB0\xFF"), "\xB9\xB0\xFF");
  EXPECT_EQ(through(ansi2oem, "\xB9\xAB"), "\xFC\xAB");
  // The same KOI8 byte gives different characters on the two paths: the numero sign in UTF-8, 00A9
  // in UCS-2.
  EXPECT_EQ(through(koi82utf8, "\xBF"), "№");
  EXPECT_EQ(through(koi82unicode, "\xBF"), "\x00\xA9"sv);
}

TEST(CharacterSets, BeginAsKoi8AndFindTheEndOfAText) {
  EXPECT_EQ(X509_NAME_get_insymset(), SYMSET_KOI8);
  EXPECT_EQ(X509_NAME_get_outsymset(), SYMSET_KOI8);
  // What a length of 0 means depends on the function: here and in `ansi2ansi` it is up to the
  // terminating zero, in `convert_to_ansi` an empty text.
  EXPECT_EQ(Owned<BUFFER>(convert_to_internal("\xE1\xC2", 0))->text(), "\xC0\xE1");
  EXPECT_EQ(Owned<BUFFER>(convert_to_ansi("\xE1\xC2", 0))->text(), "");
  EXPECT_EQ(Owned<BUFFER>(convert_to_utf8("\xE1\xC2", -1))->text(), "Аб");
  EXPECT_EQ(Owned<BUFFER>(ansi2ansi("abc", 0))->text(), "abc");
  EXPECT_EQ(through(ansi2utf8, ""), "");
  EXPECT_EQ(convert_to_external(nullptr, 1), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CharacterSets, RefuseWhatIsMalformedOrHasNoForm) {
  // In turn: half a character, no KOI8 form, beyond 16 bits, an odd number of bytes, and a byte
  // CP1251 leaves unassigned. The last two pass a null pointer, which is refused although an empty
  // text is not.
  const std::pair<Converter*, std::string_view> cases[] = {
      {utf82ansi, "\xD0"}, {utf82koi8, "中"}, {utf82unicode, "😀"}, {unicode2ansi, "\x04\x10\x04"},
      {ansi2utf8, "\x98"}, {ansi2utf8, {}},   {oem2ansi, {}}};
  for (const auto& [convert, text] : cases) {
    EXPECT_EQ(through(*convert, text), "(null)");
    EXPECT_EQ(take_errors(), (Errors{{11, 137, 12}}));
  }
  EXPECT_EQ(convert_encoding("a", 1, "no such set", "UTF-8"), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{11, 137, 12}}));
}

}  // namespace
}  // namespace tarnwell
