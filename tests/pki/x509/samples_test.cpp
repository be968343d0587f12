// The published samples: each reads as DER and as PEM, is written back as it came, and its signature holds
// over exactly those bytes.
#include <gtest/gtest.h>

#include "frame/error/codes/pem.h"
#include "pki/x509/x509_samples.h"
#include "support/errors.h"

namespace tarnwell {
namespace {

/// The operations of one record type, so that one table covers the four.
template <class T>
struct Codec {
  // The pointer types fix the shape of the four functions; a codec whose functions belong to
  // different record types does not compile.
  T* (*d2i)(T**, const uint8_t**, long);
  int (*i2d)(const T*, uint8_t**);
  T* (*pem_read)(BIO*, T**);
  int (*pem_write)(BIO*, const T*);
  const char* label;
};

constexpr Codec<X509> certificate_codec{d2i_X509, i2d_X509, PEM_read_bio_X509, PEM_write_bio_X509,
                                        "CERTIFICATE"};
constexpr Codec<X509_CRL> crl_codec{d2i_X509_CRL, i2d_X509_CRL, PEM_read_bio_X509_CRL, PEM_write_bio_X509_CRL,
                                    "X509 CRL"};
constexpr Codec<X509_REQ> request_codec{d2i_X509_REQ, i2d_X509_REQ, PEM_read_bio_X509_REQ,
                                        PEM_write_bio_X509_REQ, "CERTIFICATE REQUEST"};

// An ASSERT in here leaves only this function, so the caller's loop goes on with its next sample.
template <class T>
void expect_read_back(const Codec<T>& codec, const std::string& hex) {
  const Owned<T> from_der = decoded(codec.d2i, hex);
  ASSERT_TRUE(from_der);
  EXPECT_EQ(encoded(codec.i2d, from_der.get()), hex);

  const std::string pem = pem_of(codec.label, hex);
  const Owned<T> from_pem = read_pem(codec.pem_read, pem);
  ASSERT_TRUE(from_pem);
  EXPECT_EQ(encoded(codec.i2d, from_pem.get()), hex);
  // The expected text comes from the openssl tool, so the line breaks and labels are compared with
  // another implementation, not just read back by our own reader.
  EXPECT_EQ(written_pem(codec.pem_write, from_der.get()), pem);
}

TEST(X509Samples, ReadAsDerAndPemAndWriteBackTheSameBytes) {
  for (const char* section : {rfc4491_94, rfc4491_2001, rfc9215_d1, rfc9215_d2, rfc9215_d3}) {
    SCOPED_TRACE(section);
    expect_read_back(certificate_codec, sample_hex(section, "certificate"));
  }
  // Only the RFC 9215 sections are used for a CRL and a request; the RFC 4491 ones are read above
  // for their certificates alone.
  for (const char* section : {rfc9215_d1, rfc9215_d2, rfc9215_d3}) {
    SCOPED_TRACE(section);
    expect_read_back(crl_codec, sample_hex(section, "crl"));
    expect_read_back(request_codec, sample_hex(section, "request"));
  }
}

TEST(X509Samples, AreSignedByTheirOwnKey) {
  // D.1 and D.3 are left out because their curves give no key, as the next test shows.
  for (const char* section : {rfc4491_94, rfc4491_2001, rfc9215_d2}) {
    SCOPED_TRACE(section);
    const Owned<X509> certificate = decoded(d2i_X509, sample_hex(section, "certificate"));
    const Owned<EVP_PKEY> key{X509_get_pubkey(certificate.get())};
    ASSERT_TRUE(key);
    EXPECT_EQ(X509_verify(certificate.get(), key.get()), 1);
    // A signature that holds must leave the error queue empty.
    EXPECT_EQ(take_errors(), Errors{});
  }

  const Owned<X509> root = decoded(d2i_X509, sample_hex(rfc9215_d2, "certificate"));
  const Owned<EVP_PKEY> key{X509_get_pubkey(root.get())};
  const Owned<X509_CRL> list = decoded(d2i_X509_CRL, sample_hex(rfc9215_d2, "crl"));
  EXPECT_EQ(X509_CRL_verify(list.get(), key.get()), 1);
  const Owned<X509_REQ> request = decoded(d2i_X509_REQ, sample_hex(rfc9215_d2, "request"));
  const Owned<EVP_PKEY> requested{X509_REQ_get_pubkey(request.get())};
  EXPECT_EQ(X509_REQ_verify(request.get(), requested.get()), 1);
  EXPECT_EQ(X509_REQ_verify(request.get(), key.get()), 1);  // The same key.
}

// The test curves of RFC 7091 and RFC 9215 are no parameter sets that a key may name.
TEST(X509Samples, OnTestCurvesGiveNoKey) {
  for (const char* section : {rfc9215_d1, rfc9215_d3}) {
    SCOPED_TRACE(section);
    const Owned<X509> certificate = decoded(d2i_X509, sample_hex(section, "certificate"));
    ASSERT_TRUE(certificate);
    // Reading the record succeeds, since the key is only interpreted when it is asked for. That is
    // where the unknown curve shows, as a null key and an entry in the error queue.
    EXPECT_EQ(X509_get_pubkey(certificate.get()), nullptr);
    EXPECT_NE(take_errors(), Errors{});
    const Owned<X509_REQ> request = decoded(d2i_X509_REQ, sample_hex(section, "request"));
    ASSERT_TRUE(request);
    EXPECT_EQ(X509_REQ_get_pubkey(request.get()), nullptr);
  }
}

TEST(X509Samples, FailWithAnyBitFlipped) {
  const std::string hex = sample_hex(rfc9215_d2, "certificate");
  const Owned<X509> original = decoded(d2i_X509, hex);
  const Owned<EVP_PKEY> key{X509_get_pubkey(original.get())};
  // Two hexadecimal digits make one byte.
  const size_t size = hex.size() / 2;
  int read = 0;
  for (size_t byte = 0; byte < size; ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      const Bytes der = from_hex(flipped(hex, byte, bit));
      // The reader moves this pointer forward, so each attempt needs a new one at the start of its
      // own buffer.
      const uint8_t* in = der.data();
      const Owned<X509> damaged{d2i_X509(nullptr, &in, std::ssize(der))};
      // Damage that already stops the reader counts as refused.
      if (!damaged) continue;
      ++read;
      // Both 0 and -1 are refusals, and which of them comes depends on where the bit lies. Only 1
      // would be wrong.
      EXPECT_NE(X509_verify(damaged.get(), key.get()), 1) << byte << ':' << bit;
    }
  }
  // There are eight flips per byte, so this asks that more than one in eight still reads. Without
  // it the loop would also pass if nothing were readable and no signature were ever checked.
  EXPECT_GT(read, static_cast<int>(size));  // Most flips leave something readable to reject.
  CADB_clear_error();
}

TEST(X509Samples, CutShortAreNotRead) {
  const std::string certificate_hex = sample_hex(rfc9215_d2, "certificate");
  const std::string crl_hex = sample_hex(rfc9215_d2, "crl");
  const std::string request_hex = sample_hex(rfc9215_d2, "request");
  // The cut runs from no bytes at all to one byte short of the whole, always on a byte boundary.
  for (size_t length = 0; length < certificate_hex.size() / 2; ++length) {
    EXPECT_FALSE(decoded(d2i_X509, certificate_hex.substr(0, 2 * length))) << length;
  }
  for (size_t length = 0; length < crl_hex.size() / 2; ++length) {
    EXPECT_FALSE(decoded(d2i_X509_CRL, crl_hex.substr(0, 2 * length))) << length;
  }
  for (size_t length = 0; length < request_hex.size() / 2; ++length) {
    EXPECT_FALSE(decoded(d2i_X509_REQ, request_hex.substr(0, 2 * length))) << length;
  }
  const std::string pem = pem_of("CERTIFICATE", certificate_hex);
  // The last length tried is below size - 1, because text that lacks only its final newline still
  // holds a complete block. Steps of 7 keep the number of reads down while the cuts fall at
  // varying places in the lines.
  for (size_t length = 0; length < pem.size() - 1; length += 7) {
    EXPECT_FALSE(read_pem(PEM_read_bio_X509, pem.substr(0, length))) << length;
  }
  // Each cut above added to the queue, so only the newest entry is compared.
  EXPECT_EQ(take_errors().back(), (std::array<int, 3>{9, number_of(PemFunction::PEM_ASN1_read_bio), 13}));
}

}  // namespace
}  // namespace tarnwell
