/*
 * Checks the chains of streams through which a record's content is read or written while digest
 * filters hash it. PKCS7_dataDecode opens a finished record, PKCS7_dataInit starts a chain for
 * one, and PKCS7_dataFinal closes it; a hash is complete once all the content has passed. Records
 * are parsed from hexadecimal text, drained or written, and the filter's hash compared with a
 * published value or with that of the openssl tool.
 */
#include "messages/pkcs7/streams.h"

#include <gtest/gtest.h>

#include "frame/asn1/string.h"
#include "frame/object/registry.h"
#include "gost/evp/names.h"
#include "support/codecs.h"
#include "support/errors.h"
#include "support/peers.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

const std::string data_type = "06092a864886f70d010701";
const std::string signed_type = "06092a864886f70d010702";
const std::string digested_type = "06092a864886f70d010705";
// Without parameters, unlike an identifier that ends in 0500.
const std::string sha1 = sequence("06052b0e03021a");
// FIPS 180-4, A.1: SHA-1 of "abc".
const std::string sha1_of_abc = "a9993e364706816aba3e25717850c26c9cd0d89d";

// Library and function numbers of the expected error triples; the reason follows in the test.
constexpr int pkcs7 = 33;
constexpr int data_init = 105;
constexpr int data_final = 106;
constexpr int data_decode = 112;

std::string content_info(const std::string& type, const std::string& content) {
  return sequence(type + tlv("a0", content));
}

/// RFC 5652, 7: a DigestedData of version 0 with SHA-1.
std::string digested(const std::string& inner, const std::string& digest) {
  return content_info(digested_type, sequence("020100" + sha1 + inner + tlv("04", digest)));
}

/// RFC 5652, 5.1: a SignedData of version 1 with SHA-1 and no signers.
std::string signed_data(const std::string& inner) {
  return content_info(signed_type, sequence("020101" + tlv("31", sha1) + inner + "3100"));
}

Owned<PKCS7> read(ByteView der) {
  // d2i_PKCS7 moves this pointer on, so it is a local one.
  const uint8_t* in = der.data();
  Owned<PKCS7> record{d2i_PKCS7(nullptr, &in, std::ssize(der))};
  EXPECT_TRUE(record);
  return record;
}

Owned<PKCS7> read(const std::string& hex) { return read(from_hex(hex)); }

/// All the chain yields, read in pieces of an odd size.
Bytes read_all(Stream& chain) {
  Bytes all;
  uint8_t piece[7];
  // Seven bytes at a time, so longer content crosses several reads. The loop ends at 0 as well as
  // at a negative count, so a failing read shows as output that is too short.
  for (long count; (count = chain.read(piece)) > 0;) all.insert(all.end(), piece, piece + count);
  return all;
}

/// The hash in the first digest filter of the chain that runs the digest of that name.
std::string filter_hash(Stream* chain, const char* digest) {
  const DigestFilter* filter = find_digest_filter(chain, EVP_get_digestbyname(digest));
  if (filter == nullptr) return "no filter";
  // The hash is finished on a copy, which leaves the filter's own state open for more data or a
  // second look.
  EVP_MD_CTX copy;
  uint8_t value[max_digest_size];
  int length = 0;
  EXPECT_TRUE(EVP_MD_CTX_copy(&copy, &filter->context()));
  EXPECT_TRUE(EVP_DigestFinal(&copy, value, &length));
  return to_hex(ByteView{value, static_cast<size_t>(length)});
}

/// The SHA-1 that `openssl dgst` gives.
std::string peer_sha1(ByteView data) {
  // With -r the tool prints the hash first and the name after it; 40 hexadecimal digits are the 20
  // bytes of a SHA-1.
  return output_of("openssl dgst -sha1 -r", text_of(data)).substr(0, 40);
}

TEST(Pkcs7Streams, DigestedDataOpensOnlyWhenItsDigestIsThatOfItsContent) {
  const std::string abc = content_info(data_type, tlv("04", "616263"));
  const Owned<PKCS7> good = read(digested(abc, sha1_of_abc));
  const std::unique_ptr<Stream> chain =
      PKCS7_dataDecode(good.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(chain);
  EXPECT_EQ(text_of(read_all(*chain)), "abc");
  EXPECT_EQ(filter_hash(chain.get(), "SHA1"), sha1_of_abc);
  EXPECT_TRUE(take_errors().empty());

  std::string flipped = sha1_of_abc;
  flipped.back() = '0';
  // In turn: a last digit changed from d to 0, a digest one byte short, other content under the
  // right digest, and a missing content. The final digest is the SHA-1 of no bytes at all, so even
  // a match with empty input does not open a record without content.
  const std::string cases[] = {
      digested(abc, flipped),
      digested(abc, sha1_of_abc.substr(2)),
      digested(content_info(data_type, tlv("04", "616264")), sha1_of_abc),
      // Without content there is nothing that the digest could vouch for.
      digested(sequence(data_type), sha1_of_abc),
      digested(sequence(data_type), "da39a3ee5e6b4b0d3255bfef95601890afd80709"),
  };
  for (const std::string& der : cases) {
    const Owned<PKCS7> bad = read(der);
    EXPECT_FALSE(PKCS7_dataDecode(bad.get(), nullptr, nullptr, nullptr, nullptr, nullptr)) << der;
    EXPECT_EQ(take_errors(), (Errors{{pkcs7, data_decode, 132}})) << der;
  }
}

TEST(Pkcs7Streams, NestedContentIsStreamedAndHashedAsItsEncoding) {
  const Owned<PKCS7> inner = read(digested(content_info(data_type, tlv("04", "616263")), sha1_of_abc));
  // The inner record is written out again first, because its indefinite form differs from the text
  // it was parsed from, and the streamed bytes and the outer digest have to be those of this
  // encoding.
  Bytes inner_der(i2d_PKCS7(inner.get(), nullptr));
  uint8_t* out = inner_der.data();
  i2d_PKCS7(inner.get(), &out);
  const std::string inner_hex = to_hex(inner_der);

  const Owned<PKCS7> outer_digested = read(digested(inner_hex, peer_sha1(inner_der)));
  const Owned<PKCS7> outer_signed = read(signed_data(inner_hex));
  for (PKCS7* record : {outer_digested.get(), outer_signed.get()}) {
    const std::unique_ptr<Stream> decoded =
        PKCS7_dataDecode(record, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(to_hex(read_all(*decoded)), inner_hex);
    EXPECT_EQ(filter_hash(decoded.get(), "SHA1"), peer_sha1(inner_der));
  }
  // PKCS7_dataInit on a record that already has content gives a chain to read it from.
  const std::unique_ptr<Stream> initialised = PKCS7_dataInit(outer_signed.get(), nullptr);
  ASSERT_TRUE(initialised);
  EXPECT_EQ(to_hex(read_all(*initialised)), inner_hex);
  EXPECT_TRUE(take_errors().empty());
}

TEST(Pkcs7Streams, DetachedContentComesFromTheCallersStreamAlone) {
  const Owned<PKCS7> detached = read(signed_data(sequence(data_type)));
  ASSERT_EQ(detached->detached, 1);
  const std::unique_ptr<Stream> without =
      PKCS7_dataDecode(detached.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(without);
  // With no stream from the caller the chain still opens, but yields nothing.
  EXPECT_TRUE(read_all(*without).empty());

  MemoryStream content{bytes_of(std::string_view{"abc"})};
  {
    // The inner block ends the chain's life before the stream's, which shows whether the chain
    // wrongly took ownership.
    const std::unique_ptr<Stream> with =
        PKCS7_dataDecode(detached.get(), nullptr, nullptr, nullptr, nullptr, &content);
    ASSERT_TRUE(with);
    EXPECT_EQ(text_of(read_all(*with)), "abc");
    EXPECT_EQ(filter_hash(with.get(), "SHA1"), sha1_of_abc);
  }
  // The chain is gone, and the caller's stream with its content is still there.
  EXPECT_EQ(content.size(), 3U);

  // Written into, the chain of a detached record drops the content once hashed.
  const std::unique_ptr<Stream> sink = PKCS7_dataInit(detached.get(), nullptr);
  ASSERT_TRUE(sink);
  EXPECT_TRUE(sink->write(bytes_of(std::string_view{"abc"})));
  EXPECT_EQ(filter_hash(sink.get(), "SHA1"), sha1_of_abc);
  // No MemoryStream in the chain means that nothing collects the bytes; the hash alone is left of
  // them.
  EXPECT_EQ(find_in_chain<MemoryStream>(sink.get()), nullptr);
}

TEST(Pkcs7Streams, TheSinkLendsWhatItHoldsAndWritesLaterIntoACopy) {
  MemoryStream sink;
  ASSERT_TRUE(sink.write(bytes_of(std::string_view{"abc"})));
  // The shared buffer is still held when 2 MiB, 1 << 21 bytes, are written next. Growing it in
  // place would change what `lent` shows, so the stream has to go on in a copy.
  const std::shared_ptr<const BUFFER> lent = sink.written_buffer();
  const std::string more(1 << 21, 'x');
  ASSERT_TRUE(sink.write(bytes_of(more)));
  EXPECT_EQ(lent->text(), "abc");
  EXPECT_EQ(text_of(sink.written()), "abc" + more);
}

TEST(Pkcs7Streams, ChainsAreMadeOnlyForTheTypesThatCarryAContentStream) {
  // Certificates only: no digest algorithm, and the content source alone is the chain.
  const Owned<PKCS7> no_digests =
      read(content_info(signed_type, sequence("020101"
                                              "3100" +
                                              content_info(data_type, tlv("04", "616263")) + "3100")));
  const std::unique_ptr<Stream> source = PKCS7_dataInit(no_digests.get(), nullptr);
  // The cast shows that the head of the chain is the content source itself, with no filter in
  // front of it.
  ASSERT_NE(dynamic_cast<MemoryStream*>(source.get()), nullptr);
  EXPECT_EQ(text_of(read_all(*source)), "abc");

  const Owned<PKCS7> unknown =
      read(content_info(signed_type, sequence("020101" + tlv("31", sequence("06032a0304")) +
                                              content_info(data_type, tlv("04", "")) + "3100")));
  EXPECT_FALSE(PKCS7_dataInit(unknown.get(), nullptr));
  EXPECT_FALSE(PKCS7_dataDecode(unknown.get(), nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(take_errors(), (Errors{{pkcs7, data_init, 109}, {pkcs7, data_decode, 109}}));

  const Owned<PKCS7> data = read(content_info(data_type, tlv("04", "616263")));
  // Plain data has no digest or signature to compute and gets no chain, although its content is
  // present: reason 112, apart from the 104 of an unsupported type below.
  EXPECT_FALSE(PKCS7_dataInit(data.get(), nullptr));
  EXPECT_FALSE(PKCS7_dataDecode(data.get(), nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(take_errors(), (Errors{{pkcs7, data_init, 112}, {pkcs7, data_decode, 112}}));

  // RFC 3274's compressedData is not supported.
  const Owned<PKCS7> compressed{PKCS7_new()};
  ASSERT_TRUE(PKCS7_set_type(compressed.get(), Nid::compressed_data));
  EXPECT_FALSE(PKCS7_dataInit(compressed.get(), nullptr));
  EXPECT_FALSE(PKCS7_dataDecode(compressed.get(), nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(take_errors(), (Errors{{pkcs7, data_init, 104}, {pkcs7, data_decode, 104}}));
}

TEST(Pkcs7Streams, FinalRefusesContentOfTheWrongKindForItsType) {
  // A CMC type takes its body bare (RFC 5272, 3.2.1), data an OCTET STRING: neither is read as the other.
  const struct {
    const char* change;
    void (*alter)(PKCS7& inner);
  } cases[] = {
      {"pkiData over an OCTET STRING", [](PKCS7& inner) { inner.type = OBJ_nid2obj(Nid::pki_data); }},
      {"data over a nested digestedData",
       [](PKCS7& inner) { inner.content = Owned<PKCS7_DIGEST>{PKCS7_DIGEST_new()}; }},
  };
  for (const auto& [change, alter] : cases) {
    SCOPED_TRACE(change);
    const Owned<PKCS7> record = read(signed_data(content_info(data_type, tlv("04", "616263"))));
    const std::unique_ptr<Stream> chain = PKCS7_dataInit(record.get(), nullptr);
    ASSERT_TRUE(chain);
    // Altered after the chain is built, so PKCS7_dataInit has accepted the record and it falls to
    // PKCS7_dataFinal to compare type and content again.
    alter(*PKCS7_get0_signed(record.get())->contents);
    EXPECT_EQ(PKCS7_dataFinal(record.get(), chain.get()), 0);
    EXPECT_EQ(take_errors(), (Errors{{pkcs7, data_final, 12}}));
  }
}

}  // namespace
}  // namespace tarnwell
