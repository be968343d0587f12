/*
 * Sets up a time-stamp authority as files in a scratch directory and drives the openssl command
 * over them. The constructor writes the keys, certificates and configuration, and the methods then
 * run commands that read those files, with the main input on standard input. The same certificates
 * are also parsed by the library, so that a test can check either side against the other.
 */
#include "tsp/support/openssl_tsa.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "support/peers.h"

namespace tarnwell {
namespace {

// The engine is loaded by the configuration as well as by -engine: `openssl ts` reads its digest options
// before it loads an engine named on its command line.
constexpr const char* engine_section = R"(openssl_conf = openssl_init
[ openssl_init ]
engines = engines
[ engines ]
gost = gost_engine
[ gost_engine ]
default_algorithms = ALL
)";

// The authority's section of `openssl ts -reply`; the digest, certificate and key follow it.
constexpr const char* tsa_section = R"(
[ tsa ]
default_policy = 1.2.3.4.1
other_policies = 1.2.3.4.2
digests = md_gost12_256, md_gost12_512, sha1, sha256, sha512
accuracy = secs:1, millisecs:500, microsecs:100
clock_precision_digits = 3
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
)";

// A self-signed signer and its CRLs, for the RSA authority.
constexpr const char* self_signed_sections = R"(
[ req ]
distinguished_name = dn
[ dn ]
[ signer_extensions ]
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[ crl_extensions ]
authorityKeyIdentifier = keyid:always
[ revocations ]
)";

// Kinds of `peer_kinds`.
constexpr int gost_2012_256 = 1;
constexpr int rsa_2048 = 5;

Bytes bytes_from(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// Both branches have to leave the DER members root, root_crl and certificate, and the files
// tsa.cnf, signer.pem and root.pem; the common part below and the methods read them.
OpensslTsa::OpensslTsa(Kind kind) : key{peer_key(peer_kinds[kind == Kind::gost ? gost_2012_256 : rsa_2048])} {
  const std::string signer_pem = scratch_ / "signer.pem";
  const std::string configuration = scratch_ / "tsa.cnf";
  const std::string key_path = scratch_.write("signer.key", key.pem);
  std::string digest;
  if (kind == Kind::gost) {
    digest = "md_gost12_256";
    root = issuer_.issue("root", "/CN=Tarnwell TSA Root/O=Tarnwell", "",
                         "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
                         "subjectKeyIdentifier = hash\n",
                         "0A");
    // The issuer takes over the key before it issues, so the certificate fits the key that this
    // object holds and the library can sign with both.
    issuer_.adopt_key("signer", key.pem);
    certificate = issuer_.issue("signer", "/CN=Tarnwell TSA/O=Tarnwell", "root",
                                "extendedKeyUsage = critical,timeStamping\nsubjectKeyIdentifier = hash\n"
                                "authorityKeyIdentifier = keyid:always\n",
                                "2A", "signer");
    root_crl = issuer_.crl("root", "root_revocations", "authorityKeyIdentifier = keyid:always\n");
    // Has to exist before the first call of openssl(), which names this file in OPENSSL_CONF; the
    // next line already makes one.
    scratch_.write("tsa.cnf", engine_section);
    scratch_.write("signer.pem", openssl("x509 -inform DER -in /dev/stdin", certificate));
    scratch_.write("root.pem", openssl("x509 -inform DER -in /dev/stdin", root));
  } else {
    digest = "sha256";
    // The sections end with the header of revocations, so the database line appended here falls
    // under it. The database is empty, and so is the CRL made from it.
    scratch_.write("tsa.cnf", std::string{engine_section} + self_signed_sections +
                                  "database = " + scratch_.write("revocations.txt", "") + "\n");
    openssl("req -config " + configuration + " -x509 -new -key " + key_path +
            " -sha256 -subj '/CN=Tarnwell RSA TSA/O=Tarnwell' -extensions signer_extensions -set_serial 0x2B"
            " -days 4000 -out " +
            signer_pem);
    openssl("ca -batch -config " + configuration +
            " -name revocations -gencrl -crlexts crl_extensions"
            " -keyfile " +
            key_path + " -cert " + signer_pem +
            " -md sha256"
            " -crl_lastupdate 20240101000000Z -crl_nextupdate 20340101000000Z -out " +
            scratch_ / "crl.pem");
    certificate = bytes_from(openssl("x509 -outform DER -in " + signer_pem));
    root = certificate;
    // `openssl crl` takes no engine.
    root_crl = bytes_from(output_of("openssl crl -outform DER -in " + scratch_ / "crl.pem"));
    scratch_.write("root.pem", content_of(signer_pem));
  }
  // The command adds one to the stored number before it uses it, so the first reply has serial 1.
  scratch_.write("serial", "00\n");
  // The old content is read before the file is written anew. The tsa section comes last, so the
  // lines appended after it belong to it.
  scratch_.write("tsa.cnf", content_of(configuration) + tsa_section + "serial = " + scratch_ / "serial" +
                                "\nsigner_cert = " + signer_pem + "\nsigner_key = " + key_path +
                                "\nsigner_digest = " + digest + "\ness_cert_id_alg = " + digest + "\n");
  root_cert.reset(CERT_read(root.data(), static_cast<int>(root.size())));
  crl.reset(CRL_read(root_crl.data(), static_cast<int>(root_crl.size())));
  signer.reset(CERT_read(certificate.data(), static_cast<int>(certificate.size())));
  if (!root_cert || !crl || !signer) throw std::runtime_error{"the authority's certificates do not read"};
}

std::string OpensslTsa::openssl(const std::string& arguments, ByteView input) const {
  // The first blank splits the command from its options: "ts -reply -text" becomes "ts" and
  // "-reply -text". The arguments must therefore hold a blank.
  const Bytes output =
      ask_gost_engine(arguments.substr(0, arguments.find(' ')), arguments.substr(arguments.find(' ') + 1),
                      input, "OPENSSL_CONF=" + scratch_ / "tsa.cnf");
  return {output.begin(), output.end()};
}

Bytes OpensslTsa::reply(ByteView query) const {
  // Const for the object but not for its directory: the command moves the serial file on with each
  // reply.
  return bytes_from(openssl(
      "ts -reply -config " + scratch_ / "tsa.cnf" + " -section tsa -queryfile /dev/stdin -out /dev/stdout",
      query));
}

std::string OpensslTsa::text_of_reply(ByteView response) const {
  return openssl("ts -reply -in /dev/stdin -text", response);
}

Bytes OpensslTsa::query(ByteView data) const {
  return bytes_from(openssl("ts -query -data /dev/stdin -md_gost12_256 -cert -out /dev/stdout", data));
}

std::string OpensslTsa::verify(ByteView query, ByteView response, bool token_in) const {
  // The response takes standard input, so the query goes through a file, rewritten by each call.
  // The errors join the output and the closing true sets the status to success, so a refusal comes
  // back as text.
  return openssl("ts -verify -queryfile " + scratch_.write("verified.tsq", text_of(query)) +
                     (token_in ? " -token_in" : "") + " -in /dev/stdin -CAfile " + scratch_ / "root.pem" +
                     " 2>&1; true",
                 response);
}

Bytes nonce_of_query(ByteView query) {
  std::istringstream lines{output_of("openssl asn1parse -inform DER", text_of(query))};
  int integers = 0;
  // "   55:d=1  hl=2 l=   8 prim: INTEGER           :5622BFEE200ECC60"
  for (std::string line; std::getline(lines, line);) {
    size_t offset = 0;
    int depth = 0;
    int header = 0;
    int length = 0;
    if (std::sscanf(line.c_str(), "%zu:d=%d hl=%d l=%d", &offset, &depth, &header, &length) != 4) continue;
    // The version is the first INTEGER at depth 1 and the nonce the second; the count comes last
    // in the condition, so deeper or other elements do not raise it.
    if (depth != 1 || line.find("prim: INTEGER") == std::string::npos || ++integers != 2) continue;
    // The offset points at the tag, so the header length is added: 55 and 2 give content from
    // octet 57, 8 long. A nonce with its top bit set keeps its leading 00.
    const auto begin = query.begin() + static_cast<ptrdiff_t>(offset + header);
    return {begin, begin + length};
  }
  return {};
}

}  // namespace tarnwell
