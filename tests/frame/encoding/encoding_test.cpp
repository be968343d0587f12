/*
 * Covers the conversions between bytes and text and the readers built on streams. Base64 works in
 * place on a BUFFER, hexadecimal returns new buffers, passwords come through callbacks, and DER
 * elements and armoured blocks are taken from a stream one at a time. Failure tests compare the
 * error queue as well as the result.
 */
#include <gtest/gtest.h>

#include "frame/encoding/armour.h"
#include "frame/encoding/password.h"
#include "frame/encoding/rendering.h"
#include "frame/encoding/text.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

using namespace std::string_literals;

TEST(Base64, GivesTheExamplesOfRfc4648BothWays) {
  const std::pair<std::string, std::string> examples[] = {{"f", "Zg=="},
                                                          {"fo", "Zm8="},
                                                          {"foo", "Zm9v"},
                                                          {"fooba", "Zm9vYmE="},
                                                          {std::string(60, '\0'), std::string(80, 'A')}};
  for (const auto& [bytes, text] : examples) {
    // The conversion replaces the buffer's own content and returns the same pointer. Sixty zero
    // bytes become 80 letters without a line break.
    BUFFER buffer{bytes_of(bytes)};
    ASSERT_EQ(BUFFER_to_base64(&buffer), &buffer);
    EXPECT_STREQ(buffer.c_str(), text.c_str());

    BUFFER spaced{bytes_of(" \t" + text + " \r\n")};
    // Blanks and line ends are accepted around the text, though not inside it, as the next test
    // shows.
    ASSERT_EQ(BUFFER_from_base64(&spaced), &spaced);
    EXPECT_EQ(spaced.text(), bytes);
  }
}

TEST(Base64, RefusesWhatIsEmptyOrMalformedAndLeavesIt) {
  for (const std::string text :
       {"", " \n", "Zm9", "Zm9*", "Z===", "====", "Zg==Zm9v", "Zm=v", "Zm9v\nZm9", "Zm9v----"}) {
    // Since decoding works in place, a refusal must leave the text as it was. Padding in the
    // middle, a wrong count, a foreign character and empty input all give the same error.
    BUFFER buffer{bytes_of(text)};
    EXPECT_EQ(BUFFER_from_base64(&buffer), nullptr) << text;
    EXPECT_EQ(buffer.text(), text);
    EXPECT_EQ(take_errors(), (Errors{{66, 107, 66}}));
  }
  BUFFER empty;
  EXPECT_EQ(BUFFER_to_base64(&empty), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 107, 66}}));
}

TEST(Base64, LinesAreJoinedUpToTheFirstZero) {
  // The s suffix keeps the zero inside the literal. Line ends are removed before that zero;
  // everything from it on stays, including the newline after it.
  BUFFER buffer{bytes_of("Zm9v\r\nYmFy\n\0\nrest"s)};
  EXPECT_EQ(BUFFER_pem2oneline(&buffer)->text(), "Zm9vYmFy\0\nrest"s);
  BUFFER empty;
  EXPECT_EQ(BUFFER_pem2oneline(&empty)->data, nullptr);
}

TEST(Hexadecimal, IsReadInEitherCaseAndWrittenWithColons) {
  // Colons are skipped wherever they stand, even inside a pair: 0A:fF1:0 reads as 0A fF 10. A
  // length of 0 means the whole text here.
  const Owned<BUFFER> bytes{BUFFER_hex2bin("0A:fF1:0", 0)};
  EXPECT_EQ(to_hex(bytes->bytes()), "0aff10");
  EXPECT_EQ(
      Owned<BUFFER> { BUFFER_bin2hex(bytes.get()) } -> text(), "0a:ff:10");
  // Only the first two characters count, so the zz behind them does no harm.
  EXPECT_EQ(
      Owned<BUFFER> { BUFFER_hex2bin("41zz", 2) } -> text(), "A");

  // No digits, an odd number of them, or any other character is refused, including a sign and
  // spaces.
  for (const char* text : {"", "::", "abc", "zz", "0g", "+1", "0a ff "}) {
    EXPECT_EQ(BUFFER_hex2bin(text, -1), nullptr) << text;
    EXPECT_EQ(take_errors(), (Errors{{66, 107, 12}}));
  }
  // Null gives null without an error, unlike bad text.
  EXPECT_EQ(BUFFER_hex2bin(nullptr, 2), nullptr);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(Passwords, ABufferIsCutToTheRoomOrBlankedAfterItsZero) {
  BUFFER password{bytes_of("ab\0cd"s)};
  // The length comes from the buffer, so the zero does not end the password. A room of 4 keeps the
  // first four bytes.
  EXPECT_EQ(ask_password(CADB_userdata_passwd_cb, &password, PasswordUse::reading)->text(), "ab\0cd"s);
  EXPECT_EQ(ask_password(CADB_userdata_passwd_cb, &password, PasswordUse::reading, 4)->text(), "ab\0c"s);
  // This callback still reports all five bytes but blanks those after the zero, so "cd" is lost.
  EXPECT_EQ(ask_password(CADB_userdata_passwd_cb_buggy, &password, PasswordUse::reading)->text(),
            "ab\0\0\0"s);
}

TEST(Passwords, AnAnswerOutsideTheRoomIsNoPassword) {
  // Returns a chosen number as the password length and leaves the room alone.
  const auto answering = [](char*, int, int, void* answer) { return *static_cast<int*>(answer); };
  // 0 is an empty password and not a failure; 1024 fills the room exactly, and 1025 is past it.
  for (int answer : {-1, 0, 1024, 1025}) {
    EXPECT_EQ(ask_password(answering, &answer, PasswordUse::reading) != nullptr,
              answer == 0 || answer == 1024);
  }
}

TEST(DerStreams, GiveOneElementAtATimeInEitherLengthForm) {
  // The second element nests two indefinite lengths around an octet string holding 00 00, which
  // must be skipped by its length and not taken for an end marker. The third is 0x8000 bytes long.
  const std::string elements[] = {"0500", "308030800402000000000201010000",
                                  "04828000" + std::string(0x10000, 'a')};
  std::string all;
  for (const std::string& element : elements) all += element;
  const Bytes input = from_hex(all);
  // All elements share one stream, so reading a byte too many would spoil the next one.
  const Owned<BIO> stream = stream_of(input);
  for (const std::string& element : elements) EXPECT_EQ(to_hex(read_der(stream.get())), element);

  // An empty stream, missing length, short contents, an unfinished indefinite form, a huge length
  // with almost nothing behind it, and unusable length bytes all end the same way.
  for (const char* cut : {"", "30", "300302", "30800500", "30847fffff0000", "3085ffffffffff", "30ff"}) {
    EXPECT_TRUE(read_der(stream_of(from_hex(cut)).get()).empty()) << cut;
    EXPECT_EQ(take_errors(), (Errors{{13, 107, 135}}));
  }
}

TEST(Renderings, AreTheEncodersOrPrintersOutputOrAFailure) {
  const Owned<ASN1_STRING> number{::ASN1_INTEGER_new()};
  ::ASN1_INTEGER_set(number.get(), 0x1234);
  EXPECT_EQ(to_hex(Owned<BUFFER> { x2der(number.get(), ::i2d_ASN1_INTEGER) } -> bytes()), "02021234");
  EXPECT_EQ(
      Owned<BUFFER> { x2text(number.get(), ::i2a_ASN1_INTEGER) } -> text(), "1234");

  EXPECT_EQ(x2der(nullptr, ::i2d_ASN1_INTEGER), nullptr);
  // A printer reports failure by returning 0, and then no buffer is handed out.
  EXPECT_EQ(x2text(number.get(), [](BIO*, ASN1_STRING*) { return 0; }), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 107, 66}, {66, 105, 66}}));
}

TEST(Armour, FindsTheWantedLabelOrItsSynonymAndSkipsTheRest) {
  std::string text = "Some words first\n";
  for (const std::string label : {"ANY PRIVATE KEY", "EC PRIVATE KEY", "CERTIFICATE PAIR",
                                  "NEW CERTIFICATE REQUEST", "X509 CERTIFICATE", "R3410 PRIVATE KEY"}) {
    text += "-----BEGIN " + label + "-----\r\nBQA=\r\n-----END " + label + "-----\r\n";
  }
  // Each search starts on a fresh stream, so the results do not depend on one another.
  const auto found = [&](const char* wanted) {
    const auto block = read_armour(stream_of(bytes_of(text)).get(), wanted);
    return block ? block->label + ' ' + to_hex(block->body) : "none";
  };
  // The block literally labelled ANY PRIVATE KEY comes first but is passed over, as is the EC one.
  EXPECT_EQ(found("ANY PRIVATE KEY"), "R3410 PRIVATE KEY 0500");
  // CERTIFICATE PAIR stands earlier and begins with the wanted label, but only the whole label or
  // a synonym counts.
  EXPECT_EQ(found("CERTIFICATE"), "X509 CERTIFICATE 0500");
  EXPECT_EQ(found("CERTIFICATE REQUEST"), "NEW CERTIFICATE REQUEST 0500");
  EXPECT_EQ(found("PRIVATE KEY"), "none");
  // One error for the one failed search: blocks skipped on the way to a match leave nothing in the
  // queue.
  EXPECT_EQ(take_errors(), (Errors{{9, 109, 108}}));
  EXPECT_EQ(::ERR_peek_error(), 0U);
}

}  // namespace
}  // namespace tarnwell
