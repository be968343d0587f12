// The published GOST certificates, requests and CRLs, and short ways to read and write the four records.
#pragma once

#include <string>

#include "frame/encoding/stream.h"
#include "pki/x509/crl.h"
#include "pki/x509/request.h"
#include "pki/x509/spkac.h"
#include "support/codecs.h"
#include "support/known_answers.h"
#include "support/scratch.h"

namespace tarnwell {

/// RFC 4491, 4.1 (GOST R 34.10-94), 4.2 (GOST R 34.10-2001) and RFC 9215, D.1-D.3 (GOST R 34.10-2012).
inline KnownAnswer sample(std::string_view section) {
  return known_answers("gost-certificates.txt", section).front();
}
inline const char* const rfc4491_94 = "rfc4491-4.1-gost-r-34.10-94";
inline const char* const rfc4491_2001 = "rfc4491-4.2-gost-r-34.10-2001";
inline const char* const rfc9215_d1 = "rfc9215-D.1-gost-r-34.10-2012-256-test-curve";
inline const char* const rfc9215_d2 = "rfc9215-D.2-gost-r-34.10-2012-256-paramSetA";
inline const char* const rfc9215_d3 = "rfc9215-D.3-gost-r-34.10-2012-512-test-curve";

/// The DER of a sample's field, in hexadecimal.
inline std::string sample_hex(std::string_view section, const std::string& field) {
  return sample(section).text(field);
}

/// RFC 7468 text of DER given in hexadecimal, by `openssl base64`.
inline std::string pem_of(const std::string& label, const std::string& hex) {
  return "-----BEGIN " + label + "-----\n" + output_of("openssl base64", text_of(from_hex(hex))) +
         "-----END " + label + "-----\n";
}

/// What a PEM reader makes of the text.
template <class T>
Owned<T> read_pem(T* (*reader)(BIO*, T**), std::string_view text) {
  return Owned<T>{reader(stream_of(bytes_of(text)).get(), nullptr)};
}

/// What a PEM writer writes.
template <class T>
std::string written_pem(int (*writer)(BIO*, const T*), const T* record) {
  const Owned<BIO> memory = memory_stream();
  EXPECT_EQ(writer(memory.get(), record), 1);
  const Owned<BUFFER> text = buffer_of(*memory);
  return std::string{text_of(text->bytes())};
}

/// The hexadecimal with one bit flipped, at a byte counted from the start.
inline std::string flipped(std::string hex, size_t byte, int bit = 0) {
  Bytes der = from_hex(hex);
  der.at(byte) ^= 1U << bit;
  return to_hex(der);
}

}  // namespace tarnwell
