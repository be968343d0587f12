/*
 * Compares the text of X509_print with that of `openssl x509 -text`, and with fixed text where the
 * two layouts differ. The functions theirs and ours render the same DER, and lines_from,
 * line_after and hex_lines_after cut matching pieces out of either text. The starts they look for
 * include the indentation, which tells apart lines that occur at two depths, such as "Signature
 * Algorithm". Certificates come from the published samples or are issued by openssl through the
 * fixture, with chosen serials, extensions and keys.
 */
#include "pki/print/certificate.h"

#include <gtest/gtest.h>

#include "frame/encoding/printout.h"
#include "pki/x509/x509_samples.h"
#include "support/errors.h"
#include "support/symset.h"

namespace tarnwell {
namespace {

/// `openssl x509 -text`, with names in our layout where they hold nothing to escape. Our registry calls
/// emailAddress "Email".
std::string theirs(const Bytes& der) {
  // The sname option gives short attribute names and sep_comma_plus_space the ", " between them,
  // which the replacement below relies on.
  std::string text = output_of(
      "openssl x509 -inform DER -noout -text -nameopt sep_comma_plus_space,sname,utf8", text_of(der));
  // The 15 is the length of ", emailAddress=". The search resumes at the replaced place, and as ",
  // Email=" does not contain the text searched for, the loop ends.
  for (size_t at = text.find(", emailAddress="); at != text.npos; at = text.find(", emailAddress=", at)) {
    text.replace(at, 15, ", Email=");
  }
  return text;
}

std::string ours(const Bytes& der) {
  const Owned<X509> certificate = decoded(d2i_X509, to_hex(der));
  EXPECT_TRUE(certificate);
  const Owned<BIO> stream = memory_stream();
  // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that returns a
  // value, so a null certificate is caught again here.
  if (!certificate || X509_print(stream.get(), certificate.get()) != 1) return "(failed)";
  return std::string{buffer_of(*stream)->text()};
}

/// The line that begins with `start`, and `more` lines after it.
std::string lines_from(const std::string& text, const std::string& start, int more = 0) {
  // The line break in front ties the match to the beginning of a line. The first line has none
  // before it and is tested on its own.
  size_t at = text.starts_with(start) ? 0 : text.find('\n' + start);
  if (at == text.npos) return "(none: " + start + ")";
  // A match by find begins at the line break before the wanted line, which is skipped.
  at += text[at] == '\n' ? 1 : 0;
  size_t end = at;
  // Each pass moves `end` to the next line break. For "a\nbc\nd" with start "a" and one more line,
  // it goes from 0 to 1 and then to 4, which gives "a\nbc". If the text ends sooner, `end` becomes
  // npos and the rest is taken.
  for (int line = 0; line <= more && end != text.npos; ++line) end = text.find('\n', end + 1);
  return text.substr(at, end - at);
}

/// The line after the one that begins with `start`.
std::string line_after(const std::string& text, const std::string& start) {
  const std::string both = lines_from(text, start, 1);
  // Without a line break, find gives npos, min turns that into the last index, and the substring
  // begins at the size, which is allowed and gives empty text. So a missing line and a missing
  // successor both come out empty.
  return both.substr(std::min(both.find('\n'), both.size() - 1) + 1);
}

/// The lines of hexadecimal pairs, indented by eight, that follow the line that begins with `start`.
std::string hex_lines_after(const std::string& text, const std::string& start) {
  const size_t found = text.find('\n' + start);
  if (found == text.npos) return "(none: " + start + ")";
  std::string lines;
  // If the found line is the last, find gives npos, and adding 1 wraps to 0. Zero thus means that
  // no line follows, here and where `at` is moved on below.
  for (size_t at = text.find('\n', found + 1) + 1; at != 0 && at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    // The first line that is indented by less than eight, or holds anything but pairs, colons and
    // blanks, ends the block.
    if (!line.starts_with("        ") || line.find_first_not_of(" 0123456789abcdef:") != line.npos) break;
    lines += line + '\n';
    at = end == text.npos ? 0 : end + 1;
  }
  return lines;
}

TEST(CertificatePrint, ShowsThePublishedSamplesAsOpensslDoes) {
  // Text is taken and shown as UTF-8 while this lives, to match the utf8 name option given to
  // openssl.
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UTF8};
  for (const char* section : {rfc4491_94, rfc4491_2001, rfc9215_d2}) {
    SCOPED_TRACE(section);
    const Bytes der = sample(section).bytes("certificate");
    const std::string mine = ours(der);
    const std::string peer = theirs(der);
    // The blank before the colon of "Not After :" is openssl's own layout and has to be
    // reproduced.
    for (const char* start : {"        Version: ", "        Issuer: ", "            Not Before: ",
                              "            Not After : ", "        Subject: "}) {
      EXPECT_EQ(lines_from(mine, start), lines_from(peer, start));
    }
    // A long serial leaves nothing after the colon and stands on the next line, so then two lines
    // are compared instead of one.
    const bool long_serial = lines_from(peer, "        Serial Number:") == "        Serial Number:";
    EXPECT_EQ(lines_from(mine, "        Serial Number:", long_serial ? 1 : 0),
              lines_from(peer, "        Serial Number:", long_serial ? 1 : 0));
    // Ours puts the signature bytes straight under the outer algorithm line, while openssl puts a
    // "Signature Value:" line between, hence the different starts.
    EXPECT_EQ(hex_lines_after(mine, "    Signature Algorithm: "),
              hex_lines_after(peer, "    Signature Value:"));
    // Two empty texts would also be equal, so this makes sure that bytes were shown at all.
    EXPECT_NE(hex_lines_after(mine, "    Signature Algorithm: "), "");
  }
}

// RFC 4491, 2.3.2 and RFC 9215: the key's OCTET STRING holds x and y little-endian, as the printer shows
// them.
TEST(CertificatePrint, NamesAlgorithmsAndShowsGostKeys) {
  const KnownAnswer d2 = sample(rfc9215_d2);
  const std::string mine = ours(d2.bytes("certificate"));
  EXPECT_EQ(lines_from(mine, "        Signature Algorithm: "),
            "        Signature Algorithm: id-tc26-signwithdigest-gost3410-12-256 (1.2.643.7.1.1.3.2)");
  const std::string key_start =
      "            Public Key Algorithm: id-tc26-gost3410-12-256 (1.2.643.7.1.1.1.1)\n"
      "            Public Key:\n                pub: \n                    ";
  ASSERT_NE(mine.find(key_start), mine.npos) << mine;
  std::string point;
  // The pub line and the five after it have to hold exactly the 64 bytes of x and y.
  const std::string pub = lines_from(mine, "                pub: ", 5);
  // Starts at the line break, because the "b" of "pub" is itself a hexadecimal digit and would be
  // collected.
  for (const char c : pub.substr(pub.find('\n'))) {
    if (std::isxdigit(c)) point += c;
  }
  // The sample gives x and y with the highest byte first. Each is reversed on its own, as
  // reversing the two together would put y before x.
  EXPECT_EQ(point, to_hex(reversed(from_hex(d2.text("public_x")))) +
                       to_hex(reversed(from_hex(d2.text("public_y")))));
  EXPECT_NE(mine.find("\n                Parameters OID: 1.2.643.7.1.2.1.1.1\n"), mine.npos);
  EXPECT_NE(mine.find("\n        X509v3 extensions:\n            basicConstraints: critical\n"), mine.npos);
  // Ours names the extension by its short name and openssl by its long one, so only the lines with
  // the value are compared.
  EXPECT_EQ(line_after(mine, "            basicConstraints: critical"),
            line_after(theirs(d2.bytes("certificate")), "            X509v3 Basic Constraints: critical"));
  EXPECT_EQ(lines_from(mine, "    Signature Algorithm: "),
            "    Signature Algorithm: id-tc26-signwithdigest-gost3410-12-256 (1.2.643.7.1.1.3.2)");

  const std::string r94 = ours(sample(rfc4491_94).bytes("certificate"));
  // This key is one large number and not a point, and it is shown with its size in bits.
  EXPECT_NE(r94.find("            Public Key:\n                pub:  (1023 bits)\n"), r94.npos) << r94;
  EXPECT_NE(r94.find("\n                Parameters OID: 1.2.643.2.2.32.2\n"), r94.npos);
  // The certificate stores its version less one, so version 1 is the 0 in brackets.
  EXPECT_EQ(lines_from(r94, "        Version: "), "        Version: 1 (0x0)");
}

// Issues certificates with openssl for one RSA key. The fixture is built anew for each test, so
// each test gets its own key and directory.
class OpensslCertificates : public testing::Test {
 protected:
  /// Issued by `openssl req -x509` for the one RSA key, with that serial and the other options.
  Bytes issued(const std::string& serial, const std::string& options = {}) const {
    // The serial and the options are pasted into the command line unquoted and are therefore read
    // by the shell.
    return bytes_of_text(output_of("openssl req -x509 -key " + key_ +
                                   " -subj /CN=T -days 1 -outform DER -set_serial " + serial + ' ' +
                                   options));
  }

  static Bytes bytes_of_text(const std::string& text) { return Bytes{text.begin(), text.end()}; }

  // Has to stand before key_, whose initializer writes into this directory.
  ScratchDirectory scratch_;
  std::string key_ = scratch_.write("key.pem", output_of("openssl genrsa 1024 2>/dev/null"));
};

TEST_F(OpensslCertificates, ShowShortSerialsAsNumbersAndLongOnesAsPairs) {
  const std::string serial = "        Serial Number:";
  // `set` is the argument of -set_serial, and `shown` is the whole expected text, with the second
  // line if there is one.
  struct Case {
    std::string set;
    std::string shown;
    bool as_openssl;  // Which shows up to eight bytes as a number on 64 bits, and is odd for negatives.
  };
  // The limit lies between four and five bytes: 0x01020304 is shown as 16777216 + 131072 + 768 + 4
  // = 16909060, and 0x0102030405 as pairs. A minus sign goes before the number and the hexadecimal
  // value, or once before the first pair.
  const Case cases[] = {
      {"0x01020304", serial + " 16909060 (0x1020304)", true},
      {"0x7f", serial + " 127 (0x7f)", true},
      {"0x0102030405", serial + "\n            01:02:03:04:05", false},
      {"0x0102030405060708090a0b0c0d0e0f10",
       serial + "\n            01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10", true},
      {"-1", serial + " -1 (-0x1)", false},
      {"0x-0102030405", serial + "\n            -01:02:03:04:05", false},
  };
  for (const Case& c : cases) {
    const Bytes der = issued(c.set);
    const int more = c.shown.find('\n') == c.shown.npos ? 0 : 1;
    EXPECT_EQ(lines_from(ours(der), serial, more), c.shown) << c.set;
    if (c.as_openssl) {
      EXPECT_EQ(lines_from(theirs(der), serial, more), c.shown) << c.set;
    }
  }
  const std::string text = ours(issued("1"));
  EXPECT_NE(text.find("\n            Public Key Algorithm: rsaEncryption (1.2.840.113549.1.1.1)\n"
                      "            RSA Public Key: (1024 bit)\n"),
            text.npos)
      << text;
  EXPECT_EQ(lines_from(text, "        Version: "), "        Version: 3 (0x2)");
}

TEST_F(OpensslCertificates, ShowABadTimeAndCarryOnAsOpensslDoes) {
  Bytes der = issued("5");
  // The tag of a UTCTime and its length of 13, for YYMMDDHHMMSSZ. The first one in the DER is the
  // "not before", as it precedes the "not after".
  const Bytes utc_time = {0x17, 0x0d};
  const auto not_before = std::search(der.begin(), der.end(), utc_time.begin(), utc_time.end());
  ASSERT_NE(not_before, der.end());
  // Two bytes of header and two digits of the year come before the month. Two digits replace two,
  // so all lengths still hold and the certificate parses.
  not_before[4] = '1';  // Month 13.
  not_before[5] = '3';

  const std::string mine = ours(der);
  const std::string peer = theirs(der);
  // The bad time takes one line, and the next field follows at once.
  EXPECT_EQ(lines_from(mine, "            Not Before: ", 1),
            "            Not Before: Bad time value\n" + lines_from(peer, "            Not After : "));
  EXPECT_EQ(lines_from(mine, "            Not Before: ", 1), lines_from(peer, "            Not Before: ", 1));
  EXPECT_EQ(hex_lines_after(mine, "    Signature Algorithm: "),
            hex_lines_after(peer, "    Signature Value:"));
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(OpensslCertificates, ShowExtensionsByTheirMethodsOrRaw) {
  const Bytes der =
      issued("3", "-addext keyUsage=critical,digitalSignature,keyCertSign -addext 1.2.3.4=DER:0102");
  const std::string mine = ours(der);
  const std::string peer = theirs(der);
  EXPECT_EQ(line_after(mine, "            keyUsage: critical"),
            line_after(peer, "            X509v3 Key Usage: critical"));
  EXPECT_EQ(lines_from(mine, "            1.2.3.4: ", 1), lines_from(peer, "            1.2.3.4: ", 1));
  EXPECT_EQ(line_after(mine, "            1.2.3.4: "), "                ..");
}

TEST_F(OpensslCertificates, ShowKeysWithoutAPrinterOrThatCannotBeRead) {
  const std::string dh = scratch_.write(
      "dh.pem", output_of("openssl genpkey -algorithm DH -pkeyopt group:ffdhe2048 | openssl pkey -pubout"));
  // -force_pubkey puts the DH key into a certificate that the RSA key signs, as a DH key cannot
  // sign.
  const std::string with_dh = ours(bytes_of_text(output_of(
      "openssl x509 -new -subj /CN=DH -days 1 -outform DER -key " + key_ + " -force_pubkey " + dh)));
  EXPECT_NE(with_dh.find("\n            Public Key Algorithm: dhKeyAgreement (1.2.840.113549.1.3.1)\n"
                         "            Unable to load Public Key\n"),
            with_dh.npos)
      << with_dh;
  // A key that cannot be loaded is reported in the text alone and leaves no entry.
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CertificatePrintFailures, StopAtANameThatCannotBeShown) {
  // Read before the sets are changed, so that only the printing runs under them.
  const Owned<X509> certificate = decoded(d2i_X509, sample_hex(rfc9215_d2, "certificate"));
  const SymsetScope sets{SYMSET_UTF8, SYMSET_UNICODE};
  const Owned<BIO> stream = memory_stream();
  EXPECT_EQ(X509_print(stream.get(), certificate.get()), 0);
  // The version and the serial come before the names, yet nothing has reached the stream: a
  // failure hands over no partial text.
  EXPECT_EQ(buffer_of(*stream)->length, 0);
  EXPECT_EQ(X509_print(stream.get(), nullptr), 0);
  EXPECT_EQ(X509_print_fp(nullptr, certificate.get()), 0);
  // The entries of all three failing calls, taken together in the order they arose.
  EXPECT_EQ(take_errors(),
            (Errors{{11, 117, 12}, {11, 117, 12}, {11, 118, 11}, {11, 118, 35}, {11, 118, 7}}));
}

}  // namespace
}  // namespace tarnwell
