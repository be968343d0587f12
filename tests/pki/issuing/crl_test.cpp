/*
 * Builds CRLs with CRL_make and checks what comes out: the computed nextUpdate, the ASN.1 type of
 * the times, the order of the entries, the version, and the errors of a refused call. The fixture
 * first makes a key and a certificate over it, and the tests sign their lists with that pair.
 * Results are read back from the decomposed fields of the CRL, from the X509_CRL record under it,
 * or from its DER. The error queue is shared by all calls, so the tests that look at it drain it
 * with take_errors.
 */
#include "pki/issuing/crl.h"

#include <gtest/gtest.h>

#include "frame/time/calendar.h"
#include "gost/evp/names.h"
#include "pki/extensions/simple.h"
#include "pki/issuing/certificate.h"
#include "support/dates.h"
#include "support/ecgost.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/names.h"
#include "support/peer_keys.h"

namespace tarnwell {
namespace {

// Numbers are printed without padding and seconds are left out, so noon on 4 January 2024 reads
// "2024-1-4 12:0", and the expected strings must be written the same way. tm_mon counts from 0,
// hence the 1 added. A null time gives "none", which is how a CRL without nextUpdate shows up in
// the rows.
std::string text_of_time(const tm* time) {
  if (time == nullptr) return "none";
  return std::to_string(time->tm_year + tm_first_year) + '-' + std::to_string(time->tm_mon + 1) + '-' +
         std::to_string(time->tm_mday) + ' ' + std::to_string(time->tm_hour) + ':' +
         std::to_string(time->tm_min);
}

/// The first octet of the DER of a time: 17 for a UTCTime, 18 for a GeneralizedTime.
std::string tag_of(const ASN1_TIME* time) { return to_hex(der_of(::i2d_ASN1_TIME, time)).substr(0, 2); }

// Gives each test a fresh key and a certificate named "CRL issuer" with serial 01, made for 30
// days. The certificate and the key must stay a pair, since CRL_make refuses a key that does not
// belong to the issuer.
class CrlIssuing : public testing::Test {
 protected:
  void SetUp() override {
    key = peer_key(peer_kinds[1]);
    const Owned<BUFFER> serial = make_buffer(from_hex("01"));
    issuer.reset(PKEY_certify(name_of("CRL issuer").get(), key.key.get(), nullptr, nullptr, Nid::undef,
                              nullptr, nullptr, 30, serial.get(), nullptr, 1));
    // A fatal failure here makes gtest skip the test body, so the tests can use the issuer without
    // looking at it again.
    ASSERT_TRUE(issuer);
  }

  // Held as a member so that it lives through SetUp and the body, where keys are made and lists
  // are signed. Being declared first, it is also destroyed last.
  const ScriptedRandom generator = ample_random();
  PeerKey key;
  Owned<CERT> issuer;
};

// Days, hours and minutes are added up into one period and carried through the calendar. In the
// row of 1 day, 25 hours and 61 minutes, 28 February 12:00 becomes 29 February 12:00, then 1 March
// 13:00, then 1 March 14:01, since 2024 is a leap year.
TEST_F(CrlIssuing, ComputesNextUpdateFromTheWholePeriod) {
  const tm leap_eve = utc(2024, 2, 28, 12);
  const tm new_year_eve = utc(2023, 12, 28, 12);
  const tm earlier = utc(2024, 2, 27, 12);
  const tm later = utc(2024, 3, 10, 8, 30);
  const struct {
    const tm* this_update;
    const tm* next_update;
    int days, hours, minutes;
    const char* expected;
  } cases[] = {
      {&new_year_eve, nullptr, 7, 0, 0, "2024-1-4 12:0"},  // month and year carry
      {&leap_eve, nullptr, 0, 24, 0, "2024-2-29 12:0"},    // a day of hours is a day
      {&leap_eve, nullptr, 0, 0, 90, "2024-2-28 13:30"},   // and an hour of minutes an hour
      {&leap_eve, nullptr, 1, 25, 61, "2024-3-1 14:1"},
      {&leap_eve, nullptr, -1, 0, 0, "2024-2-27 12:0"},
      {&leap_eve, &later, 1, 0, 0, "2024-3-10 8:30"},   // a given time after thisUpdate is taken
      {&leap_eve, &earlier, 2, 0, 0, "2024-3-1 12:0"},  // one before it gives way to the period
      {&leap_eve, &leap_eve, 0, 0, 0, "none"},          // and with no period there is none
      {&leap_eve, nullptr, 0, 0, 0, "none"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.expected);
    const Owned<CRL> crl{CRL_make(nullptr, issuer.get(), key.key.get(), Nid::undef, row.this_update,
                                  row.next_update, row.days, row.hours, row.minutes, nullptr)};
    ASSERT_TRUE(crl);
    EXPECT_EQ(text_of_time(crl->this_update.get()), text_of_time(row.this_update));
    EXPECT_EQ(text_of_time(crl->next_update.get()), row.expected);
    EXPECT_EQ(CRL_verify_by_CERT(crl.get(), issuer.get()), 1);
  }
  // Checked once after the rows, so that a nextUpdate which is passed over, or left out
  // altogether, must not leave an error behind either.
  EXPECT_EQ(take_errors(), Errors{});
}

// UTCTime has a two-digit year that stands for 1950 to 2049, so other years need GeneralizedTime.
// The rows sit on both edges of that range, and the type must be chosen for each time by itself,
// not once for the list.
TEST_F(CrlIssuing, WritesUtcTimeFrom1950To2049AndGeneralizedTimeOtherwise) {
  const tm last_utc = utc(2049, 12, 31, 23, 59);
  const tm first_generalized = utc(2050, 1, 1, 0, 0);
  const tm last_before_utc = utc(1949, 12, 31, 23, 59);
  for (const auto& [this_update, this_tag, next_tag] :
       {std::tuple{&last_utc, "17", "18"}, std::tuple{&first_generalized, "18", "18"},
        std::tuple{&last_before_utc, "18", "17"}}) {
    const Owned<Stack<REVOKED>> revoked{REVOKED_list_new()};
    ASSERT_EQ(REVOKED_list_add(revoked.get(), "\x01", 1, this_update, nullptr), 1);
    // A period of one minute carries nextUpdate over the edge: 23:59 on 31 December 2049 gives
    // 00:00 on 1 January 2050, so tag 17 is followed by 18. From the end of 1949 it is the other
    // way round.
    const Owned<CRL> crl{CRL_make(revoked.get(), issuer.get(), key.key.get(), Nid::undef, this_update,
                                  nullptr, 0, 0, 1, nullptr)};
    ASSERT_TRUE(crl);
    const X509_CRL* list = crl->crl.get();
    EXPECT_EQ(tag_of(X509_CRL_get0_lastUpdate(list)), this_tag);
    EXPECT_EQ(tag_of(X509_CRL_get0_nextUpdate(list)), next_tag);
    // The entry was revoked at thisUpdate, so its date must have the same type as thisUpdate.
    EXPECT_EQ(tag_of(sk_X509_REVOKED_value(X509_CRL_get_REVOKED(list), 0)->revocationDate), this_tag);
  }
}

TEST_F(CrlIssuing, ListsTheEntriesBySerialAndIsVersion2OnlyWithExtensions) {
  const tm when = utc(2024, 5, 1, 12);
  // Adds serials 5, 2 and 9, out of order on purpose. With extensions asked for, serial 2 alone
  // gets one, a reason code; the other two then pass the address of a null list, while without
  // extensions the address itself is null.
  const auto entries = [&](bool with_extension) {
    Owned<Stack<REVOKED>> revoked{REVOKED_list_new()};
    for (const char* serial : {"\x05", "\x02", "\x09"}) {
      V3EXTS* extensions = nullptr;
      if (with_extension && serial[0] == 0x02) {
        extensions = V3EXTS_new();
        ASN1_ENUMERATED* reason = REASON_CODE_new();
        EXPECT_EQ(REASON_CODE_set(reason, 1), 1);
        EXPECT_EQ(V3EXT_REASON_CODE_push(extensions, 0, &reason), 1);
      }
      EXPECT_EQ(REVOKED_list_add(revoked.get(), serial, 1, &when, with_extension ? &extensions : nullptr), 1);
    }
    return revoked;
  };
  const Owned<V3EXTS> crl_extensions{V3EXTS_new()};
  ASN1_INTEGER* number = CRL_NUMBER_new();
  ASSERT_EQ(CRL_NUMBER_set_word(number, 1), 1);
  ASSERT_EQ(V3EXT_CRL_NUMBER_push(crl_extensions.get(), 0, &number), 1);

  // The version is the encoded number, so 0 means version 1 and 1 means version 2. One extension
  // anywhere, on an entry or on the list, is enough for version 2.
  const struct {
    const char* name;
    Owned<Stack<REVOKED>> revoked;
    const V3EXTS* extensions;
    int version;
  } cases[] = {
      {"no extension anywhere", entries(false), nullptr, 0},
      {"one entry extension", entries(true), nullptr, 1},
      {"a CRL extension", entries(false), crl_extensions.get(), 1},
      {"nothing at all", nullptr, nullptr, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const Owned<CRL> crl{CRL_make(row.revoked.get(), issuer.get(), key.key.get(), Nid::undef, &when, nullptr,
                                  1, 0, 0, row.extensions)};
    ASSERT_TRUE(crl);
    EXPECT_EQ(crl->version, row.version);
    // TBSCertList: a version 1 list begins with its signature algorithm, a version 2 one with INTEGER 1.
    const std::string signed_part = to_hex(der_of(i2d_X509_CRL_INFO, crl->crl->crl));
    // Finds where the content of the outer SEQUENCE begins, in hex digits. Tag and length take 4
    // digits when the length is short. A length octet such as 82 announces two more octets, so
    // 3082xxxx gives 4 + 2 * 2 = 8.
    const size_t header = signed_part[2] == '8' ? 4 + 2 * (signed_part[3] - '0') : 4;
    EXPECT_EQ(signed_part.substr(header, 6) == "020101", row.version == 1) << signed_part;
    std::string serials;
    for (int index = 0; index < sk_REVOKED_num(crl->revoked.get()); ++index) {
      const REVOKED* entry = sk_REVOKED_value(crl->revoked.get(), index);
      serials += to_hex(entry->serial->bytes());
      EXPECT_EQ(tm_comp(&entry->revocation_date, &when), 0);
    }
    // The serials 05, 02, 09 went in, and 020509 must come out. A null stack of entries must give
    // a list with none.
    EXPECT_EQ(serials, row.revoked ? "020509" : "");
  }
  // The caller's entries are as they were, in their order.
  const Owned<Stack<REVOKED>> given = entries(true);
  const Owned<CRL> crl{
      CRL_make(given.get(), issuer.get(), key.key.get(), Nid::undef, &when, nullptr, 1, 0, 0, nullptr)};
  ASSERT_TRUE(crl);
  EXPECT_EQ(to_hex(sk_REVOKED_value(given.get(), 0)->serial->bytes()), "05");
  // Index 1 is serial 02, the second one added and the one with the reason code. Its extension is
  // still waiting in extensions_to_add, so issuing has neither sorted the caller's stack nor used
  // up its extensions.
  EXPECT_EQ(sk_V3EXT_num(sk_REVOKED_value(given.get(), 1)->extensions_to_add.get()), 1);
  EXPECT_EQ(take_errors(), Errors{});
}

TEST_F(CrlIssuing, RefusesAKeyOfAnotherAndAnIssuerWithoutAName) {
  // Of the same kind as the fixture's key, so that the refusal rests on the key itself and not on
  // its algorithm.
  const PeerKey other = peer_key(peer_kinds[1]);
  // A certificate without a subject, which CERT_make would not issue, made by the records themselves.
  const Owned<X509> unnamed{X509_new()};
  const Owned<X509_NAME> empty{::X509_NAME_new()};
  const Owned<ASN1_INTEGER> one{::ASN1_INTEGER_new()};
  ASSERT_EQ(::ASN1_INTEGER_set(one.get(), 1), 1);
  ASSERT_EQ(X509_set_serialNumber(unnamed.get(), one.get()), 1);
  ASSERT_EQ(X509_set_subject_name(unnamed.get(), empty.get()), 1);
  ASSERT_EQ(X509_set_issuer_name(unnamed.get(), empty.get()), 1);
  ASSERT_EQ(X509_set1_notBefore(unnamed.get(), X509_get0_notBefore(issuer->certificate.get())), 1);
  ASSERT_EQ(X509_set1_notAfter(unnamed.get(), X509_get0_notAfter(issuer->certificate.get())), 1);
  // The fixture's own key, so that in the row without a name the key does match and the missing
  // name is what is left to refuse.
  ASSERT_EQ(X509_set_pubkey(unnamed.get(), key.key->key.get()), 1);
  // Signing comes after all the setters because the signature covers what they set. X509_sign
  // returns the size of the signature, hence the comparison with 0 and not with 1.
  ASSERT_GT(X509_sign(unnamed.get(), key.key->key.get(), EVP_get_digestbynid(Nid::gost3411_2012_256)), 0);
  const Der der = der_of(i2d_X509, unnamed.get());
  const Owned<CERT> nameless{CERT_read(der.data(), std::ssize(der))};
  ASSERT_TRUE(nameless);

  const struct {
    const char* name;
    const CERT* issuer;
    const PKEY* key;
    // What the queue must end with. The last entry is the same in all rows and the one before it
    // gives the cause; a null issuer and a null key share theirs.
    Errors errors;
  } cases[] = {
      {"a key of another", issuer.get(), other.key.get(), {{66, 157, 125}, {66, 157, 66}}},
      {"an issuer without a name", nameless.get(), key.key.get(), {{66, 157, 110}, {66, 157, 66}}},
      {"no issuer", nullptr, key.key.get(), {{66, 157, 12}, {66, 157, 66}}},
      {"no key", issuer.get(), nullptr, {{66, 157, 12}, {66, 157, 66}}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    take_errors();
    EXPECT_FALSE(
        Owned<CRL>{CRL_make(nullptr, row.issuer, row.key, Nid::undef, nullptr, nullptr, 1, 0, 0, nullptr)});
    const Errors errors = take_errors();
    // Entries from lower layers may stand before the expected ones, so the tail alone is compared.
    // Without this check a shorter queue would move the iterator below to a place before begin().
    ASSERT_GE(errors.size(), row.errors.size());
    EXPECT_EQ(Errors(errors.end() - std::ssize(row.errors), errors.end()), row.errors);
  }
}

}  // namespace
}  // namespace tarnwell
