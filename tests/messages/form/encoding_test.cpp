/*
 * Checks how form data is turned into escaped text and back, alone and as the second layer over
 * base64, up to whole certificates. Four small helpers wrap the C-style calls, own the memory
 * these return and turn a null result into something a comparison can show. The expected results
 * come from tables, from a JVM asked about the same bytes, and from round trips, cuts and flipped
 * bits. Failed calls add entries to an error queue, which tests drain with `take_errors` and
 * compare in call order, so leftovers would show up in a later comparison.
 */
#include "messages/form/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "frame/asn1/item.h"
#include "frame/base/memory.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/hostile.h"
#include "support/known_answers.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

using namespace std::string_literals;

// A null result becomes "(null)", so a refused call shows as a wrong text instead of crashing the
// comparison. The returned string is a copy, made before `text` frees the original.
std::string escape_text(std::string_view bytes, bool keep_final_equals, const char* safe) {
  const Owned<char> text{escape(bytes.data(), std::ssize(bytes), keep_final_equals, safe)};
  return text ? text.get() : "(null)";
}

/// Through a copy of exactly `text.size()` bytes, so that the sanitizers see any read past the length.
std::optional<std::string> unescape_text(std::string_view text) {
  const std::vector<char> exact{text.begin(), text.end()};
  // The length goes both ways: the call reads the size of the input from it and leaves the size of
  // the result there.
  int length = std::ssize(exact);
  const std::unique_ptr<uint8_t, decltype(&CADB_free)> bytes{FORM_unescape_data(exact.data(), &length),
                                                             CADB_free};
  if (!bytes) return std::nullopt;
  // The result has a zero after its last byte that the length does not count, even when the result
  // is empty.
  EXPECT_EQ(bytes.get()[length], 0);
  return std::string{text_of(bytes_at(bytes.get(), length))};
}

// Works as `unescape_text` does, with the base64 layer below the escapes. A refusal gives nullopt
// and leaves its error entry for the caller to take.
std::optional<Bytes> decode_value(std::string_view text) {
  const std::vector<char> exact{text.begin(), text.end()};
  int length = std::ssize(exact);
  const std::unique_ptr<uint8_t, decltype(&CADB_free)> bytes{FORM_decode_value(exact.data(), &length),
                                                             CADB_free};
  if (!bytes) return std::nullopt;
  return Bytes{bytes.get(), bytes.get() + length};
}

std::string encode_value(ByteView bytes) {
  const Owned<char> text{FORM_encode_value(bytes.data(), std::ssize(bytes))};
  return text ? text.get() : "(null)";
}

/// Each byte value once, and some again in a different order.
Bytes every_byte() {
  // As 167 is odd, the first 256 products differ modulo 256: 0, 167, 78 and so on. The other 61
  // start that sequence again.
  Bytes bytes(256 + 61);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 167);
  return bytes;
}

TEST(FormEscaping, CopiesAsciiLettersDigitsAndTheSafeSetAndEscapesTheRest) {
  const struct {
    // A std::string and not a C string, because one row holds a zero byte.
    std::string bytes;
    // Spares an '=' only as the very last byte, so that a whole "name=" piece can be escaped in
    // one call.
    bool keep_final_equals;
    const char* safe;
    std::string text;
  } cases[] = {
      {"a b/c", false, nullptr, "a+b%2Fc"},
      {"x y=", true, nullptr, "x+y="},
      {"x y=", false, nullptr, "x+y%3D"},
      {"a==", true, nullptr, "a%3D="},  // Only the final one stays.
      {"=a", true, nullptr, "%3Da"},
      {"AZaz09", false, "", "AZaz09"},
      {"@*_-.~", false, "*_-.", "%40*_-.%7E"},
      {"@*_-.", false, "@*_-.", "@*_-."},
      {"a b", false, " ", "a b"},    // The safe set is asked before a space turns into '+'.
      {"\0"s, false, "_-.", "%00"},  // The zero that ends the set is not in it.
      {"\x7f\x80\xc1\xe4\xff", false, nullptr, "%7F%80%C1%E4%FF"},
      {"%+&\n\r", false, nullptr, "%25%2B%26%0A%0D"},
      {"", true, nullptr, ""},
  };
  // The failing row is named in hex, since its bytes need not be printable.
  for (const auto& [bytes, keep_final_equals, safe, text] : cases) {
    EXPECT_EQ(escape_text(bytes, keep_final_equals, safe), text) << to_hex(bytes_of(bytes));
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(FormEscaping, AgreesWithTheJvmsUrlEncoderOnEveryByte) {
  const Bytes bytes = every_byte();
  const std::vector<Bytes> answers = ask_bouncy_castle({{"Forms.escape", to_hex(bytes)}});
  // "*_-." are the marks that Java's URLEncoder leaves alone; with another set the two texts would
  // differ.
  EXPECT_EQ(escape_text(text_of(bytes), false, "*_-."), text_of(answers.at(0)));
}

TEST(FormEscaping, RefusesANegativeLengthAndNullBytesWithALength) {
  EXPECT_EQ(escape("a", -1, false, nullptr), nullptr);
  EXPECT_EQ(escape(nullptr, 1, false, nullptr), nullptr);
  // The entries stand in call order: reason 13 for the negative length, then 35 for the null
  // pointer.
  EXPECT_EQ(take_errors(), (Errors{{71, 106, 13}, {71, 106, 35}}));
  // Null is accepted when the length is 0, and gives an allocated empty string, not null.
  const Owned<char> empty{escape(nullptr, 0, false, nullptr)};
  EXPECT_STREQ(empty.get(), "");
}

// A '%' without two hex digits after it stays as it is, and the scan goes on with the next
// character: in "%%41" the first '%' is kept and "%41" becomes 'A'. Decoded bytes are not looked
// at again, so "%2B" and "%26" give a real '+' and '&'.
TEST(FormUnescaping, TurnsEscapesAndPlusIntoBytesAndDropsAmpersands) {
  const std::pair<std::string, std::string> cases[] = {
      {"a%2fb+c&d", "a/b cd"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%4g%g4", "%4g%g4"},
      {"%%41", "%A"},
      {"%E4%e4%C1%ff", "\xe4\xe4\xc1\xff"},
      {"%00", "\0"s},
      {"%2B+%26&", "+ &"},
      {"&&", ""},
      {"", ""},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(unescape_text(text), bytes) << text;
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(FormUnescaping, TakesEscapesOnlyWhenBothDigitsLieInsideTheLength) {
  const std::string text = "x%41%42";
  // Indexed by the length given. At 3 the text is "x%4" and stays whole, although a '1' follows in
  // `text`; at 4 the escape is complete and gives "xA".
  const std::string expected[] = {"", "x", "x%", "x%4", "xA", "xA%", "xA%4", "xAB"};
  for (size_t length = 0; length <= text.size(); ++length) {
    EXPECT_EQ(unescape_text(std::string_view{text}.substr(0, length)), expected[length]) << length;
  }
}

TEST(FormUnescaping, UndoesTheJvmsUrlEncoder) {
  const Bytes bytes = every_byte();
  const std::vector<Bytes> answers = ask_bouncy_castle({{"Forms.escape", to_hex(bytes)}});
  // The '&' and '+' among the bytes survive because the encoder wrote them as "%26" and "%2B".
  EXPECT_EQ(unescape_text(text_of(answers.at(0))), text_of(bytes));
}

TEST(FormUnescaping, RefusesANegativeLengthAndNullText) {
  int length = -1;
  EXPECT_EQ(FORM_unescape_data("a", &length), nullptr);
  // A valid length again, so that the null text is the only thing wrong with the next call.
  length = 1;
  EXPECT_EQ(FORM_unescape_data(nullptr, &length), nullptr);
  EXPECT_EQ(FORM_unescape_data("a", nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{71, 108, 13}, {71, 108, 35}, {71, 108, 35}}));
}

// The arguments run past both ends of a byte, since callers may pass a negative char. Cut to eight
// bits, -208 would be 48, the digit '0', and must still be refused. The expected value therefore
// tests the range before it casts.
TEST(FormHexDigits, AreTheAsciiOnesInEitherCase) {
  const std::string_view digits = "0123456789abcdefABCDEF";
  for (int character = -300; character < 300; ++character) {
    const bool digit =
        0 < character && character < 128 && digits.find(static_cast<char>(character)) != digits.npos;
    EXPECT_EQ(ishex(character), digit) << character;
  }
}

/// A JVM sets the user's locale, as `setlocale(LC_ALL, "")` does. In a single-byte one, such as the KOI8-R
/// locale made here, the C library takes bytes above 0x7F for letters.
TEST(FormEscaping, KeepsToAsciiInALocaleWithLettersAbove127) {
  const ScratchDirectory scratch;
  // The slash in the name makes localedef write the compiled locale to that directory, where
  // LOCPATH then lets `setlocale` find it.
  output_of("localedef -i ru_RU -f KOI8-R " + scratch / "ru_RU.KOI8-R");
  ASSERT_EQ(::setenv("LOCPATH", (scratch / "").c_str(), 1), 0);
  ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.KOI8-R"), nullptr);
  EXPECT_TRUE(std::isalpha(0xC1));  // KOI8-R's small A: the test means something.

  const std::string koi8 = "\xc1\xe4 \xff";
  EXPECT_EQ(escape_text(koi8, false, nullptr), "%C1%E4+%FF");
  EXPECT_EQ(unescape_text("%C1%e4+%FF"), koi8);
  EXPECT_FALSE(ishex(0xC1));
  // Base64 takes the raw bytes: c1 e4 20 gives "weQg" and ff gives "/w==", then the line end. '/',
  // '=' and the line end are escaped after that.
  EXPECT_EQ(encode_value(bytes_of(koi8)), "weQg%2Fw%3D%3D%0A");

  // The locale belongs to the whole process, so later tests would otherwise run in this one.
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
}

// Each line of base64 holds up to 48 bytes as 64 characters and ends with a line feed, escaped as
// "%0A". The 49th byte starts a second line, while no bytes at all give no line.
TEST(FormValues, AreTheExamplesOfRfc4648InEscapedLines) {
  const std::pair<std::string, std::string> examples[] = {
      {"", ""},
      {"f", "Zg%3D%3D%0A"},
      {"fo", "Zm8%3D%0A"},
      {"foo", "Zm9v%0A"},
      {"foob", "Zm9vYg%3D%3D%0A"},
      {"fooba", "Zm9vYmE%3D%0A"},
      {"foobar", "Zm9vYmFy%0A"},
      {"\xfb\xff", "%2B%2F8%3D%0A"},
      {std::string(48, '\0'), std::string(64, 'A') + "%0A"},
      {std::string(49, '\0'), std::string(64, 'A') + "%0AAA%3D%3D%0A"},
  };
  for (const auto& [bytes, text] : examples) {
    EXPECT_EQ(encode_value(bytes_of(bytes)), text);
    EXPECT_EQ(decode_value(text), Bytes(bytes.begin(), bytes.end())) << text;
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(FormValues, AgreeWithTheJvmsBase64AndUrlEncoder) {
  std::vector<Bytes> values;
  std::vector<Question> questions;
  // Sizes on both sides of the 48-byte line and of two such lines, then one of many lines.
  for (const size_t size : {1, 47, 48, 95, 96, 97, 4000}) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + size);
    questions.push_back({"Forms.value", to_hex(bytes)});
    // Moved only after the question has taken its hex copy.
    values.push_back(std::move(bytes));
  }
  const std::vector<Bytes> answers = ask_bouncy_castle(questions);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(encode_value(values[i]), text_of(answers[i])) << values[i].size();
    EXPECT_EQ(decode_value(text_of(answers[i])), values[i]) << values[i].size();
  }
}

TEST(FormValues, AreReadPastWhiteSpaceButNotPastMalformedBase64) {
  // Nullopt marks the texts that must be refused: a group of fewer than four characters, a foreign
  // character, or padding in the wrong place or amount. Padding may come unescaped.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Zm9vYmFy", "foobar"},
      {"Zm9v%0D%0AYmFy%0d%0a", "foobar"},
      {"Zm9v+YmFy", "foobar"},  // '+' unescapes to a space, which base64 passes over.
      {"Zm9vYg==", "foob"},
      {"Zm9v-YmFy", "foo"},  // libcrypto's decoder ends at '-', as at a PEM end line.
      {"Zm9", std::nullopt},
      {"Zm9v%0", std::nullopt},  // The cut escape stays '%', which is no base64.
      {"Zm9v%2", std::nullopt},
      {"Zm9*", std::nullopt},
      {"Zg%3D%3DZg%3D%3D", std::nullopt},
      {"Z%3D%3D%3D", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) {
    const auto decoded = decode_value(text);
    EXPECT_EQ(decoded.has_value(), bytes.has_value()) << text;
    if (decoded && bytes) {
      EXPECT_EQ(text_of(*decoded), *bytes) << text;
    }
    // Taken in every round, so that an entry of one row cannot be counted for the next. A refusal
    // leaves exactly one.
    EXPECT_EQ(take_errors(), (bytes ? Errors{} : Errors{{71, 114, 13}})) << text;
  }
  int length = -1;
  EXPECT_EQ(FORM_decode_value("Zm9v", &length), nullptr);
  EXPECT_EQ(FORM_encode_value("a", -1), nullptr);
  EXPECT_EQ(FORM_encode_value(nullptr, 1), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{71, 114, 13}, {71, 113, 13}, {71, 113, 35}}));
}

TEST(FormValues, SurviveEveryCutAndFlippedBitOfAValue) {
  Bytes bytes(200);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 29);
  const std::string text = encode_value(bytes);
  for_each_cut(bytes_of(text), [&bytes](ByteView part) {
    const auto decoded = decode_value(text_of(part));
    if (decoded) {  // What a cut leaves is read up to where it ends, and not otherwise.
      // Must hold before `first` below, which is undefined for a count beyond the size.
      ASSERT_LE(decoded->size(), bytes.size());
      EXPECT_TRUE(std::ranges::equal(*decoded, ByteView{bytes}.first(decoded->size())));
    }
  });
  // Many flips turn one base64 letter into another, as 'A' into 'C', and still decode. So the test
  // asks only for some refusals, and otherwise that no call reads out of bounds.
  int refused = 0;
  for_each_flipped_bit(bytes_of(text),
                       [&refused](ByteView damaged) { refused += !decode_value(text_of(damaged)); });
  EXPECT_GT(refused, 0);
  take_errors();
}

TEST(FormCertificates, TravelAsTheValueOfTheirDer) {
  const Bytes der =
      known_answers("gost-certificates.txt", "rfc4491-4.1-gost-r-34.10-94").front().bytes("certificate");
  const Owned<X509> certificate{decode_whole(der, d2i_X509)};
  ASSERT_TRUE(certificate);
  const Owned<char> text{FORM_X509_encode(certificate.get())};
  ASSERT_TRUE(text);
  EXPECT_EQ(text.get(), text_of(ask_bouncy_castle({{"Forms.value", to_hex(der)}}).at(0)));

  const Owned<X509> read{FORM_X509_decode(text.get())};
  ASSERT_TRUE(read);
  // The first call only measures. The second writes through `out` and moves it past the end, which
  // is why it is not given the buffer's own pointer.
  Bytes again(i2d_X509(read.get(), nullptr));
  uint8_t* out = again.data();
  i2d_X509(read.get(), &out);
  EXPECT_EQ(again, der);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(FormCertificates, AreRefusedWithAnythingMoreOrLess) {
  const Bytes der =
      known_answers("gost-certificates.txt", "rfc4491-4.1-gost-r-34.10-94").front().bytes("certificate");
  // The certificate itself is complete here, so the refusal comes from the one byte left over
  // after it.
  Bytes longer = der;
  longer.push_back(0);
  EXPECT_EQ(FORM_X509_decode(encoded_value(longer).c_str()), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{71, 114, 8}}));

  EXPECT_EQ(FORM_X509_decode(encoded_value(ByteView{der}.first(der.size() - 1)).c_str()), nullptr);
  const Errors errors = take_errors();
  ASSERT_FALSE(errors.empty());
  // The ASN.1 decoder fails first and leaves its own entries, library 13; the form code adds its
  // entry on top.
  EXPECT_EQ(errors.front()[0], 13);
  EXPECT_EQ(errors.back(), (std::array{71, 114, 13}));

  EXPECT_EQ(FORM_X509_decode("%%%"), nullptr);
  EXPECT_EQ(FORM_X509_decode(nullptr), nullptr);
  EXPECT_EQ(FORM_X509_encode(nullptr), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{71, 114, 13}, {71, 114, 35}, {71, 111, 35}}));
}

}  // namespace
}  // namespace tarnwell
