/*
 * Turns encoded CMC bodies into CMP objects of plain values and checks what is kept, dropped or
 * refused. Input comes from DER spelt out in hexadecimal, from bodies that CMP_get writes, and
 * from those bodies cut short or with single bits flipped. CMP_read decodes and splits in one
 * step, while some tests call CMP_split on a body made by hand to watch its reference count. The
 * last test has Bouncy Castle read what this library writes, so that a mistake shared by reader
 * and writer would still show.
 */
#include <gtest/gtest.h>

#include "frame/encoding/stream.h"
#include "frame/object/registry.h"
#include "messages/cmc/cmc_samples.h"
#include "messages/cmc/object.h"
#include "support/errors.h"
#include "support/hex.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// The result is null when the read fails, and the entries stay in the queue for the caller to
// check.
Owned<CMP> read_body(const Bytes& der, Nid kind) {
  return Owned<CMP>{CMP_read(der.data(), std::ssize(der), kind)};
}

Owned<CMP> read_body(const std::string& hex, Nid kind) { return read_body(from_hex(hex), kind); }

// A failed write gives an empty string, so a comparison with expected DER fails without touching a
// null buffer.
std::string written(CMP* object, Nid kind) {
  const Owned<BUFFER> der{CMP_get(object, kind)};
  return der ? to_hex(der->bytes()) : "";
}

Owned<BUFFER> octets(const std::string& hex) { return make_buffer(from_hex(hex)); }

// A PKIData is four SEQUENCEs: controls, requests, and two more that stay empty here. Without
// arguments the result is 30083000300030003000.
std::string pki_data(const std::string& controls, const std::string& requests = "") {
  return sequence(sequence(controls) + sequence(requests) +
                  "3000"
                  "3000");
}

/// The last `count` entries of the queue, which is emptied.
Errors last_errors(size_t count) {
  const Errors errors = take_errors();
  // A shorter queue is returned whole, which keeps the iterator inside the vector and shows the
  // actual entries in the failed comparison.
  return errors.size() < count ? errors
                               : Errors{errors.end() - static_cast<std::ptrdiff_t>(count), errors.end()};
}

// Entries run from the innermost call outwards. CMP_split called by itself leaves entries with
// 257, and CMP_read adds those with 256 when the split inside it fails.
const Errors split_failed = {{66, 257, 66}, {66, 257, 66}, {66, 256, 66}, {66, 256, 66}};

/// A PKCS #10 request that openssl signs with RSA.
Owned<PKCS10> openssl_pkcs10() {
  // The static runs openssl once for the whole program. Its key is new on every run, so no test
  // can compare this DER with a constant.
  static const std::string der = output_of("openssl req -new -newkey rsa:1024 -nodes -keyout /dev/null -subj "
                                           "/CN=Tarnwell -outform DER 2>/dev/null");
  return Owned<PKCS10>{PKCS10_read(der.data(), std::ssize(der))};
}

/// Without a template: Bouncy Castle reads its names EXPLICIT, which this library writes IMPLICIT.
Owned<CRMF> crmf_with_id() {
  Owned<CRMF> record{CRMF_new()};
  EXPECT_EQ(CRMF_set_id(record.get(), 7), 1);
  EXPECT_EQ(CRMF_set_pop_ra_verified(record.get()), 1);
  return record;
}

/// A request with a PKCS #10 and a CRMF request, a transaction id and registration information.
Owned<CMP> request_object() {
  // The order of these calls is the order of the controls and requests in the body, which the
  // Bouncy Castle test spells out.
  Owned<CMP> object{CMP_new()};
  EXPECT_EQ(CMP_set_trans_id(object.get(), 1, octets("0102").get()), 1);
  EXPECT_EQ(CMP_add_reg_info(object.get(), 2, octets(text("reg")).get()), 1);
  // The push takes a raw pointer by address and becomes its owner on success, hence the release.
  PKCS10* request = openssl_pkcs10().release();
  EXPECT_EQ(CMP_push_PKCS10(object.get(), max_body_part_id, &request), 1);
  CRMF* message = crmf_with_id().release();
  EXPECT_EQ(CMP_push_CRMF(object.get(), &message), 1);
  return object;
}

// A sender nonce has no plain form, so its control is skipped without failing the read. The
// transaction id after it is still kept, which leaves one control of two.
TEST(CmcReading, LeavesOutControlsWithoutAPlainValue) {
  const Owned<CMP> read = read_body(pki_data(tagged_attribute("020101", sender_nonce_type, "040101") +
                                             tagged_attribute("020102", transaction_id_type, "020105")),
                                    Nid::pki_data);
  ASSERT_TRUE(read);
  ASSERT_EQ(sk_CMP_TATTR_num(read->controls.get()), 1);
  const CMP_TATTR* control = sk_CMP_TATTR_value(read->controls.get(), 0);
  EXPECT_EQ(control->nid, Nid::cmc_transaction_id);
  // The value holds the content octets of the INTEGER, without its tag and length.
  EXPECT_EQ(to_hex(std::get<Owned<BUFFER>>(control->value)->bytes()), "05");
  EXPECT_EQ(sk_CMP_TREQ_num(read->requests.get()), 0);
}

// A CMP_STATUS has no place for the pendInfo, so the token and the time are dropped while the
// status itself is read.
TEST(CmcReading, ReadsAPendingStatusWithoutFailInfo) {
  const std::string pending =
      sequence("020103" + sequence("020101") + sequence("020105" + generalized("20250101000000Z")));
  const Owned<CMP> read =
      read_body(sequence(sequence(tagged_attribute("020101", status_info_type, pending)) + "3000"
                                                                                           "3000"),
                Nid::response_body);
  ASSERT_TRUE(read);
  const CMP_STATUS& status = *std::get<Owned<CMP_STATUS>>(sk_CMP_TATTR_value(read->controls.get(), 0)->value);
  EXPECT_EQ(status.status, 3);
  EXPECT_EQ(status.bodyList, 1);
  EXPECT_FALSE(status.statusString);
  // Zero is a possible failInfo, so -1 marks its absence.
  EXPECT_EQ(status.failInfo, -1);
  // A ResponseBody carries no requests, so the list is null.
  EXPECT_FALSE(read->requests);
}

TEST(CmcReading, RefusesControlsThatDoNotSplit) {
  // Each control has a sound tag and length structure, but its value does not fit the plain form.
  // The octets 0100000000 are 4294967296, one above the largest BodyPartID; ff as an INTEGER is
  // -1; and a lone octet ff never occurs in UTF-8.
  const std::pair<const char*, std::string> cases[] = {
      {"empty bodyList", tagged_attribute("020101", status_info_type,
                                          sequence("020100"
                                                   "3000"))},
      {"two transaction ids", tagged_attribute("020101", transaction_id_type,
                                               "020101"
                                               "020102")},
      {"no regInfo value", tagged_attribute("020101", reg_info_type, "")},
      {"BodyPartID of 2^32", tagged_attribute("02050100000000", reg_info_type, "0400")},
      {"negative BodyPartID", tagged_attribute("0201ff", reg_info_type, "0400")},
      {"bodyList of 2^32",
       tagged_attribute("020101", status_info_type, sequence("020100" + sequence("02050100000000")))},
      {"failInfo beyond an int",
       tagged_attribute("020101", status_info_type,
                        sequence("020102" + sequence("020101") + "02050100000000"))},
      {"text that CP1251 lacks",
       tagged_attribute("020101", status_info_type,
                        sequence("020102" + sequence("020101") + tlv("0c", "e4b8ad")))},
      {"comment that is no UTF-8", tagged_attribute("020101", revoke_request_type,
                                                    sequence(name_der("Tarnwell CA") +
                                                             "02010f"
                                                             "0a0101" +
                                                             tlv("0c", "ff")))},
  };
  for (const auto& [name, control] : cases) {
    EXPECT_FALSE(read_body(pki_data(control), Nid::pki_data)) << name;
    // Deeper entries may differ with the cause, so only the outer four are compared.
    EXPECT_EQ(last_errors(4), split_failed) << name;
  }
}

TEST(CmcReading, NeedsTheKindThatWasSent) {
  // Three SEQUENCEs make a ResponseBody and four a PKIData, so each body is one short or one over
  // for the other kind.
  EXPECT_FALSE(read_body("3006300030003000", Nid::pki_data));
  EXPECT_EQ(last_errors(3), (Errors{{66, 258, 13}, {66, 256, 66}, {66, 256, 66}}));
  EXPECT_FALSE(read_body("30083000300030003000", Nid::response_body));
  EXPECT_EQ(last_errors(3), (Errors{{66, 258, 13}, {66, 256, 66}, {66, 256, 66}}));
  EXPECT_FALSE(read_body("30083000300030003000", Nid::cmc_reg_info));
  // The whole queue is two entries: a kind that is no body is refused with no entry from decoding
  // or splitting.
  EXPECT_EQ(take_errors(), (Errors{{66, 256, 12}, {66, 256, 66}}));
  // Null data gives a null result and, unlike the other refusals, no entry at all.
  EXPECT_EQ(CMP_read(nullptr, 10, Nid::pki_data), nullptr);
  EXPECT_EQ(take_errors(), Errors{});

  const Owned<CMP_PKI_DATA> body{CMP_PKI_DATA_new()};
  EXPECT_EQ(CMP_split(body.get(), Nid::response_body), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 257, 12}, {66, 257, 66}}));
  {
    const Owned<CMP> split{CMP_split(body.get(), Nid::pki_data)};
    ASSERT_TRUE(split);
    // The split object shares the body instead of copying it: one reference is this test's and one
    // the object's, which ends with the block.
    EXPECT_EQ(body->references.value(), 2);
  }

  // A status control built by hand with a generic value is not taken for a CMCStatusInfo.
  Owned<CMP_TAGGED_ATTRIBUTE> control{CMP_TAGGED_ATTRIBUTE_new()};
  control->attrType = OBJ_nid2obj(Nid::cmc_status_info);
  control->nid = Nid::cmc_status_info;
  // The value is an ASN.1 NULL held as a generic type, although the nid promises a CMCStatusInfo.
  // The split has to look at the type actually held.
  control->attrValues.items.push_back(read_hex(::d2i_ASN1_TYPE, "0500"));
  body->controlSequence->adopt(std::move(control));
  EXPECT_EQ(CMP_split(body.get(), Nid::pki_data), nullptr);
  EXPECT_EQ(take_errors(), (Errors{{66, 257, 12}, {66, 257, 66}}));
  // The failed split gave its reference back, and so did the earlier one when its block ended.
  EXPECT_EQ(body->references.value(), 1);
}

TEST(CmcReading, ReadsBodiesOffStreams) {
  const Owned<CMP> object = request_object();
  const Bytes der = from_hex(written(object.get(), Nid::pki_data));
  const Owned<BIO> stream = stream_of(der);
  const Owned<CMP_PKI_DATA> body{CMP_PKI_DATA_read_bio(stream.get())};
  ASSERT_TRUE(body);
  EXPECT_EQ(encoded(i2d_CMP_PKI_DATA, body.get()), to_hex(der));
  // The same octets are a sound PKIData, so what fails here is the kind and not the stream.
  EXPECT_EQ(CMP_RESPONSE_BODY_read_bio(stream_of(der).get()), nullptr);
  EXPECT_EQ(last_errors(1), (Errors{{66, 258, 13}}));
}

TEST(CmcReading, SurvivesEveryCutAndFlippedBit) {
  const Owned<CMP> object = request_object();
  ASSERT_EQ(CMP_add_status_info(object.get(), 3, 2, 1, "refused", 2), 1);
  const Bytes der = from_hex(written(object.get(), Nid::pki_data));
  ASSERT_FALSE(der.empty());
  // Empties the queue so that the first cut is judged by its own entries.
  take_errors();

  // Every proper prefix is tried, the empty one included. The outer length then promises more
  // octets than there are, so none may be read.
  for (size_t cut = 0; cut < der.size(); ++cut) {
    EXPECT_FALSE(CMP_read(der.data(), static_cast<int>(cut), Nid::pki_data)) << cut;
    const Errors errors = take_errors();
    // An assertion rather than an expectation, because back() on an empty vector is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), (std::array<int, 3>{66, 256, 66})) << cut;
  }
  int read = 0;
  for (size_t at = 0; at < der.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      // Each flip starts from a fresh copy, so exactly one bit differs from the sound body.
      Bytes damaged = der;
      damaged[at] ^= 1 << bit;
      const Owned<CMP> split = read_body(damaged, Nid::pki_data);
      if (split) {
        ++read;
        // What was read is written again, or refused with entries.
        const Owned<BUFFER> again{CMP_get(split.get(), Nid::pki_data)};
        if (!again) {
          EXPECT_FALSE(take_errors().empty());
        }
      }
      // Entries of this flip must not satisfy the check for entries of a later one.
      take_errors();
    }
  }
  EXPECT_GT(read, 0);  // Flips inside the numbers and texts still make bodies.
}

TEST(CmcReading, BouncyCastleReadsWhatWeWrite) {
  const Owned<CMP> request = request_object();
  const std::string data = written(request.get(), Nid::pki_data);

  const Owned<CMP> response{CMP_new()};
  ASSERT_EQ(CMP_add_status_info(response.get(), 7, 2, 1, "\xcf\xf0\xe8", 2), 1);  // "При" in CP1251.
  tm date{};
  // Years count from 1900, so 125 is 2025. The zeroed month is January, but days count from 1 and
  // have to be set.
  date.tm_year = 125;
  date.tm_mday = 1;
  ASSERT_EQ(CMP_add_rev_request(response.get(), 8, name_of("Tarnwell CA").get(), octets("0f").get(), 1, &date,
                                "secret", "lost"),
            1);
  // The serial 8000 has its top bit set and needs a leading zero octet when written; without it
  // Bouncy Castle would print -32768 and not 32768. The null arguments leave out all three
  // optional members, printed as dashes.
  ASSERT_EQ(CMP_add_rev_request(response.get(), 9, name_of("Tarnwell CA").get(), octets("8000").get(), 0,
                                nullptr, nullptr, nullptr),
            1);
  ASSERT_EQ(CMP_add_response_info(response.get(), 10, octets(text("answer")).get()), 1);
  const std::string answer = written(response.get(), Nid::response_body);

  const std::vector<Bytes> read = ask_bouncy_castle({{"Cmc.pkiData", data}, {"Cmc.pkiResponse", answer}});
  // The transaction id 0102 is printed as 258, and the registration information as the octets of
  // its text.
  EXPECT_EQ(text_of(read.at(0)), "control 1 1.3.6.1.5.5.7.7.5 [258]\n"
                                 "control 2 1.3.6.1.5.5.7.7.18 [726567]\n"
                                 "tcr 4294967295 CN=Tarnwell signed\n"
                                 "crm 7\n");
  EXPECT_EQ(
      text_of(read.at(1)),
      "control 7 1.3.6.1.5.5.7.7.1 [status 2 part 1 \"При\" fail 2]\n"
      "control 8 1.3.6.1.5.5.7.7.17 [revoke CN=Tarnwell CA 15 1 20250101000000Z 736563726574 \"lost\"]\n"
      "control 9 1.3.6.1.5.5.7.7.17 [revoke CN=Tarnwell CA 32768 0 - - -]\n"
      "control 10 1.3.6.1.5.5.7.7.19 [616e73776572]\n");
  EXPECT_EQ(take_errors(), Errors{});
}

}  // namespace
}  // namespace tarnwell
