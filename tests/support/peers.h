// Other implementations, asked as black boxes. All are 64-bit programs that any variant of the tests can
// run. Tests that call nettle or libgcrypt directly go in files named *_peer_test.cpp instead.
#pragma once

#include <string>
#include <vector>

#include "frame/base/bytes.h"

namespace tarnwell {

/// A call of a static method in tests/support/peers/: "Class.method", then its arguments. A `byte[]` is
/// given in hexadecimal, an `int` in decimal and a `String` as it is.
using Question = std::vector<std::string>;

/// The `byte[]` that each call returns. A JVM is slow to start, so ask all questions at once.
std::vector<Bytes> ask_bouncy_castle(const std::vector<Question>& questions);

/// The output of `openssl <command> -engine gost <options>`. `environment` is a list of assignments, such as
/// "CRYPT_PARAMS=id-Gost28147-89-CryptoPro-A-ParamSet".
Bytes ask_gost_engine(const std::string& command, const std::string& options, ByteView input,
                      const std::string& environment = {});

/// The output of GnuTLS's `certtool <options>`, which reads the input from standard input.
std::string ask_certtool(const std::string& options, ByteView input);

/// The DER that `openssl asn1parse -genconf` makes of a description in the form of ASN1_generate_nconf(3),
/// whose first section is "asn1 = ...".
Bytes ask_openssl_genconf(const std::string& description);

}  // namespace tarnwell
