/*
 * Checks how revocation lists are read, written, printed, verified and cleaned, and how a list of
 * revoked entries is built by hand. The input comes from the RFC 9215 samples, from DER that
 * rebuilt_d2_crl assembles with chosen fields, or from a list that the openssl command issues in a
 * scratch directory. A test reads its bytes into an owned record through read_crl, then compares
 * fields, output bytes or text with the source. Failures in the library collect in an error queue,
 * which take_errors returns and empties; a test that expects a failure must drain the queue, or
 * the entries spill into its next check.
 */
#include "pki/objects/crl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "frame/encoding/printout.h"
#include "frame/object/registry.h"
#include "frame/time/calendar.h"
#include "pki/objects/samples.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/hex.h"

namespace tarnwell {
namespace {

// The result is empty when CRL_read returns null, so a refused input shows as a false Owned. DER
// and PEM both go through this one call, which tells them apart by itself.
Owned<CRL> read_crl(ByteView bytes) { return Owned<CRL>{CRL_read(bytes.data(), std::ssize(bytes))}; }

std::string date_of(const tm& time) {
  // struct tm counts years from tm_first_year and months from 0, so tm_year 114 with tm_mon 0
  // gives "2014-01".
  return formatted("%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + tm_first_year, time.tm_mon + 1,
                   time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
}

std::string text_of_crl(const CRL& crl) {
  const Owned<BUFFER> text{CRL_get(&crl, Format::text)};
  // A failed printout becomes an empty string, so a search in it fails as an ordinary test failure
  // instead of dereferencing null.
  return text ? std::string{text->text()} : std::string{};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream{text};
  // getline drops the newline and yields no extra empty line for a trailing one, so texts that
  // differ only in a final newline give equal lists.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

/// The lines that our printer and libcrypto's write alike: all but the names, the algorithms, the serials
/// and the extensions, which ours writes with its own printers.
std::vector<std::string> common_lines(const std::string& text) {
  std::vector<std::string> kept;
  for (const std::string& line : lines_of(text)) {
    // A blank line has no first non-space character: indent is then npos, which is greater than 8,
    // so the line is dropped below. The substr start falls back to 0 because substr(npos) would
    // throw.
    const size_t indent = line.find_first_not_of(' ');
    const std::string_view content = std::string_view{line}.substr(indent == std::string::npos ? 0 : indent);
    // Fields such as Next Update stand at eight spaces and are kept. Deeper lines go, as do the
    // labelled ones at whatever depth.
    if (indent > 8 || content.starts_with("Issuer:") || content.starts_with("Signature Algorithm:") ||
        content.starts_with("Serial Number:")) {
      continue;
    }
    kept.push_back(line);
  }
  return kept;
}

/// The CRL of RFC 9215, D.2 rebuilt with other fields after thisUpdate; its signature no longer holds.
Bytes rebuilt_d2_crl(const std::string& after_this_update) {
  // The parts are hex text nested from the inside out, so each tlv finds its content complete when
  // it writes the length. Only the last step turns the whole into bytes.
  const std::string algorithm = sequence(tlv("06", "2a85030701010302"));
  const std::string name = sequence(tlv("31", sequence(tlv("06", "550403") + tlv("13", "4578616d706c65"))));
  const std::string this_update = tlv("17", to_hex(bytes_of("140101000000Z")));
  // A BIT STRING opens with its count of unused bits, here 00. The 128 hex digits after it make 64
  // bytes, the size of a signature by a 256-bit key.
  const std::string signature = tlv("03", "00" + std::string(128, '7'));
  // after_this_update lands inside the signed part, right behind thisUpdate, so it must hold
  // nextUpdate and the revoked list in that order; either may be left out. The algorithm stands
  // twice, as X.509 has it both inside and outside the signed part.
  return from_hex(sequence(sequence(tlv("02", "01") + algorithm + name + this_update + after_this_update) +
                           algorithm + signature));
}

const std::string next_update_d2 = tlv("17", to_hex(bytes_of("140102000000Z")));

TEST(CrlSamples, ReadAsDerAndPemGiveBackTheirBytes) {
  const struct {
    std::string_view section;
    const char* algorithm;
  } samples[] = {{sample::rfc9215_d1, "1.2.643.7.1.1.3.2"},
                 {sample::rfc9215_d2, "1.2.643.7.1.1.3.2"},
                 {sample::rfc9215_d3, "1.2.643.7.1.1.3.3"}};
  for (const auto& [section, algorithm] : samples) {
    SCOPED_TRACE(section);
    const Bytes der = sample_bytes(section, "crl");
    const std::string pem = pem_of(der, "X509 CRL");
    for (const ByteView form : {ByteView{der}, bytes_of(pem)}) {
      const Owned<CRL> crl = read_crl(form);
      ASSERT_TRUE(crl);
      EXPECT_EQ(take_errors(), Errors{});
      EXPECT_EQ(crl->version, 1);
      EXPECT_EQ(dotted_oid(OBJ_nid2obj(crl->signature_algorithm).get()), algorithm);
      EXPECT_EQ(date_of(*crl->this_update), "2014-01-01 00:00:00");
      ASSERT_TRUE(crl->next_update);
      EXPECT_EQ(date_of(*crl->next_update), "2014-01-02 00:00:00");
      EXPECT_EQ(crl->issuer_text->text(), "CN=Example");
      EXPECT_EQ(crl->issuer->nid, Nid::common_name);
      EXPECT_EQ(crl->revoked_count, 0);
      // A CRL without entries has a null list rather than an empty stack, so code that walks the
      // list must look at the pointer or the count first.
      EXPECT_FALSE(crl->revoked);
      EXPECT_FALSE(crl->extensions);
      // Reading does not check the signature: valid stays at -1, as in a new record, until
      // something sets it.
      EXPECT_EQ(crl->valid, -1);
      EXPECT_EQ(to_hex(Owned<BUFFER> { CRL_get(crl.get(), Format::der) } -> bytes()), to_hex(der));
      EXPECT_EQ(
          Owned<BUFFER> { CRL_get(crl.get(), Format::pem) } -> text(), pem);
      EXPECT_EQ(to_hex(Owned<BUFFER> { CRL_get(crl.get(), Format{6}) } -> bytes()), to_hex(der));
    }
  }
}

TEST(CrlSamples, VerifyUnderTheirIssuersKeyAlone) {
  const Owned<CERT> issuer{CERT_read(sample_bytes(sample::rfc9215_d2, "certificate").data(),
                                     std::ssize(sample_bytes(sample::rfc9215_d2, "certificate")))};
  ASSERT_TRUE(issuer);
  const Bytes d2 = sample_bytes(sample::rfc9215_d2, "crl");
  EXPECT_EQ(CRL_verify_by_CERT(read_crl(d2).get(), issuer.get()), 1);
  EXPECT_EQ(take_errors(), Errors{});

  // D.1's CRL has the same name and contents, signed with another key.
  EXPECT_EQ(CRL_verify_by_CERT(read_crl(sample_bytes(sample::rfc9215_d1, "crl")).get(), issuer.get()), 0);
  Bytes flipped = d2;
  // The signature is the last field of the DER, so flipping a bit of the last byte leaves the
  // structure readable and spoils the signature alone. The answer is 0, a failed check, and not
  // the -1 of a check that could not be made.
  flipped.back() ^= 0x01;
  EXPECT_EQ(CRL_verify_by_CERT(read_crl(flipped).get(), issuer.get()), 0);
  // A 512-bit signature does not fit a 256-bit key: it cannot be checked.
  EXPECT_EQ(CRL_verify_by_CERT(read_crl(sample_bytes(sample::rfc9215_d3, "crl")).get(), issuer.get()), -1);
  // Drops what the failed checks above may have queued, so that the last expectation speaks for
  // the null and empty arguments alone.
  take_errors();

  EXPECT_EQ(CRL_verify_by_CERT(nullptr, issuer.get()), 0);
  EXPECT_EQ(CRL_verify_by_CERT(read_crl(d2).get(), nullptr), 0);
  const Owned<CRL> empty{CRL_new()};
  EXPECT_EQ(CRL_verify_by_CERT(empty.get(), issuer.get()), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CrlSplit, TakesAbsentPartsAsAbsent) {
  // Without nextUpdate (RFC 5280, 5.1.2.5), and with an empty revokedCertificates, which makes no list.
  const Owned<CRL> without_next = read_crl(rebuilt_d2_crl(""));
  ASSERT_TRUE(without_next);
  EXPECT_FALSE(without_next->next_update);
  EXPECT_TRUE(text_of_crl(*without_next).find("        Next Update: NONE\n") != std::string::npos);

  const Owned<CRL> empty_list = read_crl(rebuilt_d2_crl(next_update_d2 + sequence("")));
  ASSERT_TRUE(empty_list);
  EXPECT_EQ(empty_list->revoked_count, 0);
  EXPECT_FALSE(empty_list->revoked);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CrlSplit, RefusesAnEntryWhoseDateIsNoTime) {
  // The month is 13. The entry is well-formed DER and gets through the parser, so the refusal
  // comes later, when its date is converted.
  const std::string entry = sequence(tlv("02", "05") + tlv("17", to_hex(bytes_of("141301000000Z"))));
  EXPECT_FALSE(read_crl(rebuilt_d2_crl(next_update_d2 + sequence(entry))));
  // The entries run from the innermost failure outwards and end with the one that closes a failed
  // read.
  EXPECT_EQ(take_errors(), (Errors{{66, 156, 111}, {66, 156, 66}, {66, 153, 66}}));
}

/// A CRL that `openssl ca` issues over RSA: serial 05 revoked plainly and 0123456789abcdef01 for key
/// compromise since 2020-01-01, with an authorityKeyIdentifier and crlNumber 4096; and its text.
struct IssuedCrl {
  std::string pem;
  std::string text;
};

IssuedCrl issued_crl() {
  // Must outlive the return statement below, which still reads list.crl from it.
  const ScratchDirectory directory;
  directory.write("index.txt", "");
  directory.write("crlnumber", "1000\n");
  directory.write("ca.cnf",
                  "[ca]\ndefault_ca=c\n[c]\ndatabase=index.txt\ncrlnumber=crlnumber\ndefault_md=sha256\n"
                  "default_crl_days=30\ncrl_extensions=ext\n[ext]\nauthorityKeyIdentifier=keyid\n");
  // The configuration names index.txt and crlnumber without a path, so every command has to run
  // inside the directory.
  const std::string in = "cd " + directory / "" + " && ";
  const std::string ca = "openssl ca -config ca.cnf -cert ca.pem -keyfile ca.key ";
  output_of(in + "openssl req -x509 -newkey rsa:1024 -nodes -keyout ca.key -out ca.pem -subj /CN=CA 2>&1");
  // The serial also names the certificate's file, prefix included, hence 0x0123456789abcdef01.pem
  // in the revocation below. e.key is overwritten on each pass, as no later step needs it.
  for (const char* serial : {"5", "0x0123456789abcdef01"}) {
    output_of(in +
              "openssl req -newkey rsa:1024 -nodes -keyout e.key -subj /CN=e 2>/dev/null | openssl x509 "
              "-req -CA ca.pem -CAkey ca.key -out " +
              std::string{serial} + ".pem -set_serial " + serial + " 2>&1");
  }
  // Revocations go into index.txt, from which -gencrl builds the list, so both must come before
  // it.
  output_of(in + ca + "-revoke 5.pem 2>&1");
  output_of(in + ca + "-revoke 0x0123456789abcdef01.pem -crl_compromise 20200101000000Z 2>&1");
  output_of(in + ca + "-gencrl -out list.crl 2>&1");
  return {content_of(directory / "list.crl"), output_of(in + "openssl crl -in list.crl -text -noout")};
}

/// "Dec 29 05:27:46 2026 GMT" as "2026-12-29 05:27:46".
std::string date_of_text(const std::string& text) {
  // Three letters a month: "Dec" is found at 33, and 33 / 3 + 1 is 12. A capital starts each name,
  // so a match can only begin at a multiple of three.
  static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int day = 0, hour = 0, minute = 0, second = 0, year = 0;
  char month[4] = {};
  // %d skips leading blanks, so a day padded to two columns reads as well. %3s leaves the fourth
  // byte of month for the terminator.
  std::sscanf(text.c_str(), "%3s %d %d:%d:%d %d", month, &day, &hour, &minute, &second, &year);
  return formatted("%04d-%02zu-%02d %02d:%02d:%02d", year, months.find(month) / 3 + 1, day, hour, minute,
                   second);
}

std::vector<std::string> revocation_dates(const std::string& text) {
  std::vector<std::string> dates;
  for (const std::string& line : lines_of(text)) {
    const size_t at = line.find("Revocation Date: ");
    // 17 is the length of "Revocation Date: ", so the date starts right behind it.
    if (at != std::string::npos) dates.push_back(date_of_text(line.substr(at + 17)));
  }
  return dates;
}

TEST(CrlEntries, SplitWithTheirSerialsDatesAndExtensions) {
  const IssuedCrl issued = issued_crl();
  const Owned<CRL> crl = read_crl(bytes_of(issued.pem));
  ASSERT_TRUE(crl);
  EXPECT_EQ(crl->version, 1);
  EXPECT_EQ(crl->issuer_text->text(), "CN=CA");
  ASSERT_EQ(crl->revoked_count, 2);
  // The count field and the stack are filled apart, and the lookups below need both entries to be
  // there.
  ASSERT_EQ(sk_REVOKED_num(crl->revoked.get()), 2);

  const REVOKED* plain = sk_REVOKED_value(crl->revoked.get(), 0);
  const REVOKED* compromised = sk_REVOKED_value(crl->revoked.get(), 1);
  EXPECT_EQ(to_hex(plain->serial->bytes()), "05");
  EXPECT_EQ(to_hex(compromised->serial->bytes()), "0123456789abcdef01");
  // The certificates are revoked while the test runs, so the expected dates can only come from
  // openssl's own printout of the same list.
  EXPECT_EQ(revocation_dates(issued.text),
            (std::vector{date_of(plain->revocation_date), date_of(compromised->revocation_date)}));
  EXPECT_FALSE(plain->extensions);
  EXPECT_FALSE(plain->extensions_to_add);

  ASSERT_EQ(sk_CADB_V3EXT_num(compromised->extensions.get()), 2);
  EXPECT_EQ(sk_V3EXT_num(compromised->extensions_to_add.get()), 2);
  const CADB_V3EXT* reason = CADB_V3EXT_ext_by_nid(compromised->extensions.get(), Nid::crl_reason);
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(std::get<int>(reason->value), 1);  // RFC 5280, 5.3.1: keyCompromise.
  const CADB_V3EXT* invalidity = CADB_V3EXT_ext_by_nid(compromised->extensions.get(), Nid::invalidity_date);
  ASSERT_NE(invalidity, nullptr);
  EXPECT_EQ(date_of(*std::get<OwnedTime>(invalidity->value)), "2020-01-01 00:00:00");

  const CADB_V3EXT* number = CADB_V3EXT_ext_by_nid(crl->extensions.get(), Nid::crl_number);
  ASSERT_NE(number, nullptr);
  // The bytes are 10 00, which is 4096: openssl reads the crlnumber file as hex.
  EXPECT_EQ(to_hex(std::get<Owned<BUFFER>>(number->value)->bytes()), "1000");
  // Any index from 0 up means that the extension is present; its place in the list is left open.
  EXPECT_GE(CADB_V3EXT_index_by_nid(crl->extensions.get(), Nid::authority_key_identifier), 0);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CrlText, IsLaidOutAsOpensslLaysItOut) {
  const IssuedCrl issued = issued_crl();
  const Bytes d2 = sample_bytes(sample::rfc9215_d2, "crl");
  const struct {
    Owned<CRL> crl;
    std::string theirs;
    // Pieces to find in our text, many of them from lines that common_lines leaves out of the
    // comparison. A leading newline pins a piece to the start of its line.
    std::vector<std::string> ours_only;
  } cases[] = {
      {read_crl(d2),
       output_of("openssl crl -inform DER -text -noout", text_of(d2)),
       {"        Issuer: CN=Example\n", " (1.2.643.7.1.1.3.2)\n        Issuer:",
        "\nNo Revoked Certificates.\n", "    Signature Algorithm: "}},
      {read_crl(bytes_of(issued.pem)),
       issued.text,
       {"        Issuer: CN=CA\n", " (1.2.840.113549.1.1.11)\n", "\nRevoked Certificates:\n",
        "\n    Serial Number: 05\n", "\n    Serial Number: 01:23:45:67:89:ab:cd:ef:01\n",
        "\n        CRL extensions:\n            ", "\n        CRL entry extensions:\n            "}},
  };
  for (const auto& [crl, theirs, ours_only] : cases) {
    ASSERT_TRUE(crl);
    const std::string ours = text_of_crl(*crl);
    SCOPED_TRACE(ours);
    EXPECT_EQ(common_lines(ours), common_lines(theirs));
    for (const std::string& piece : ours_only) EXPECT_NE(ours.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(take_errors(), Errors{});
}

TEST(CrlReading, DamagedInputLeavesOneEntry) {
  const Bytes der = sample_bytes(sample::rfc9215_d2, "crl");
  const std::string pem = pem_of(der, "X509 CRL");
  // Every proper prefix falls short of the length in the outer SEQUENCE. Exactly one entry may
  // remain, so nothing the parser queued on the way may show.
  for (size_t length = 0; length < der.size(); ++length) {
    EXPECT_FALSE(read_crl(ByteView{der}.first(length))) << length;
    EXPECT_EQ(take_errors(), (Errors{{66, 153, 66}})) << length;
  }
  for (size_t length = 0; length < pem.size(); ++length) {
    // A cut at the very end, such as a lost final newline, may still read; the record must then be
    // the whole CRL.
    if (const Owned<CRL> crl = read_crl(bytes_of(pem).first(length))) {
      EXPECT_EQ(to_hex(Owned<BUFFER> { CRL_get(crl.get(), Format::der) } -> bytes()), to_hex(der)) << length;
    } else {
      EXPECT_EQ(take_errors(), (Errors{{66, 153, 66}})) << length;
    }
  }
  for (size_t position = 0; position < der.size(); ++position) {
    Bytes spoilt = der;
    // XOR with 0xFF flips all eight bits, so the byte changes whatever its value was.
    spoilt[position] ^= 0xFF;
    if (const Owned<CRL> crl = read_crl(spoilt)) {
      EXPECT_TRUE(Owned<BUFFER>{CRL_get(crl.get(), Format::text)} || !take_errors().empty()) << position;
    } else {
      const Errors errors = take_errors();
      ASSERT_FALSE(errors.empty()) << position;
      EXPECT_EQ(errors.back(), (std::array{66, 153, 66})) << position;
    }
    // Clears what a successful read or printout may have left, so that the next position starts
    // with an empty queue.
    take_errors();
  }

  // A null pointer is refused silently, while an unreadable format and a null record in the calls
  // below do leave entries.
  EXPECT_FALSE(Owned<CRL>{CRL_read(nullptr, 10)});
  EXPECT_EQ(take_errors(), Errors{});
  EXPECT_FALSE(Owned<CRL>{CRL_read_buffer(Format::text, der.data(), std::ssize(der), 0)});
  EXPECT_EQ(take_errors(), (Errors{{66, 152, 102}, {66, 153, 66}}));
  EXPECT_FALSE(Owned<BUFFER>{CRL_get(nullptr, Format::der)});
  EXPECT_EQ(take_errors(), (Errors{{66, 115, 12}, {66, 115, 66}}));
}

TEST(CrlRecord, CleaningLeavesItNotVerified) {
  const Owned<CRL> crl = read_crl(sample_bytes(sample::rfc9215_d2, "crl"));
  ASSERT_TRUE(crl);
  // Set as if a check had succeeded, to show that cleaning resets it to 0 and not to the -1 of a
  // new record.
  crl->valid = 1;
  CRL_clean(crl.get());
  EXPECT_EQ(crl->valid, 0);
  EXPECT_FALSE(crl->crl);
  EXPECT_FALSE(crl->this_update);
  EXPECT_EQ(
      Owned<CRL> { CRL_new() } -> valid, -1);
}

TEST(RevokedList, AddTakesTheExtensionsAndDefaultsToNow) {
  const Owned<Stack<REVOKED>> list{REVOKED_list_new()};
  const uint8_t serial[] = {0x01, 0x0a};
  tm given{};
  given.tm_year = 2051 - tm_first_year;
  // The zeroed tm already means January, but day 0 is no date, so the day has to be set.
  given.tm_mday = 1;
  Owned<V3EXTS> extensions{V3EXTS_new()};
  // A successful add takes the extensions over and nulls the caller's pointer. The address is
  // noted first to show that the entry holds that very object, and release keeps Owned from
  // freeing it a second time.
  V3EXTS* handed = extensions.get();
  V3EXTS* pointer = extensions.release();
  EXPECT_EQ(REVOKED_list_add(list.get(), serial, 2, &given, &pointer), 1);
  EXPECT_EQ(pointer, nullptr);

  // The default date is the current time, so it is bracketed by two readings of the clock instead
  // of being compared with one.
  tm before{};
  get_gmtm(&before);
  EXPECT_EQ(REVOKED_list_add(list.get(), serial, 1, nullptr, nullptr), 1);
  tm after{};
  get_gmtm(&after);

  ASSERT_EQ(sk_REVOKED_num(list.get()), 2);
  const REVOKED* first = sk_REVOKED_value(list.get(), 0);
  EXPECT_EQ(to_hex(first->serial->bytes()), "010a");
  EXPECT_EQ(date_of(first->revocation_date), "2051-01-01 00:00:00");
  EXPECT_EQ(first->extensions_to_add.get(), handed);
  const REVOKED* second = sk_REVOKED_value(list.get(), 1);
  EXPECT_EQ(to_hex(second->serial->bytes()), "01");
  EXPECT_LE(tm_comp(&before, &second->revocation_date), 0);
  EXPECT_GE(tm_comp(&after, &second->revocation_date), 0);
  EXPECT_FALSE(second->extensions_to_add);

  // After a refused add the caller still owns the extensions: the pointer is unchanged, and kept
  // frees them.
  Owned<V3EXTS> kept{V3EXTS_new()};
  V3EXTS* still = kept.get();
  EXPECT_EQ(REVOKED_list_add(nullptr, serial, 2, nullptr, &still), 0);
  EXPECT_EQ(still, kept.get());
  EXPECT_EQ(REVOKED_list_add(list.get(), nullptr, 2, nullptr, nullptr), 0);
  EXPECT_EQ(take_errors(), (Errors{{66, 203, 12}, {66, 203, 66}, {66, 203, 12}, {66, 203, 66}}));
  EXPECT_EQ(sk_REVOKED_num(list.get()), 2);
}

}  // namespace
}  // namespace tarnwell
