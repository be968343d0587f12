#include "support/openssl_authority.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "support/hex.h"

namespace tarnwell {
namespace {

// The list of revocations comes from the environment, so that one authority may sign CRLs of several.
constexpr const char* configuration = R"(
[ authority ]
database = $ENV::REVOCATIONS
new_certs_dir = .
serial = serial
default_md = md_gost12_256
policy = anything
unique_subject = no
[ anything ]
commonName = supplied
organizationName = optional
[ req ]
distinguished_name = dn
[ dn ]
[ extensions ]
)";

Bytes bytes_from(const std::string& text) { return {text.begin(), text.end()}; }

/// The hexadecimal digits of `text`, without colons and white space, as bytes.
Bytes hex_bytes(std::string text) {
  std::erase_if(text, [](char c) { return c == ':' || std::isspace(static_cast<unsigned char>(c)) != 0; });
  return from_hex(text);
}

/// The line after the one that holds `label`.
std::string line_after(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) throw std::runtime_error{"no " + label};
  const size_t start = text.find('\n', at) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

/// The members of the signed part, the first element of the outer SEQUENCE, as `openssl asn1parse` finds
/// them: each one's whole encoding.
std::vector<Bytes> signed_part_members(ByteView der) {
  std::vector<Bytes> members;
  std::istringstream lines{output_of("openssl asn1parse -inform DER", text_of(der))};
  // "   30:d=2  hl=2 l=  47 cons: SEQUENCE"
  for (std::string line; std::getline(lines, line);) {
    size_t offset = 0;
    int depth = 0;
    int header = 0;
    int length = 0;
    if (std::sscanf(line.c_str(), "%zu:d=%d hl=%d l=%d", &offset, &depth, &header, &length) != 4) continue;
    if (depth == 1 && !members.empty()) break;  // Past the signed part.
    if (depth != 2) continue;
    const auto begin = der.begin() + static_cast<ptrdiff_t>(offset);
    members.emplace_back(begin, begin + header + length);
  }
  return members;
}

std::string hashed(char letter, const Bytes& name, const Bytes& identifier) {
  std::string input = std::string{text_of(name)} + std::string{text_of(identifier)};
  const std::string digest = output_of("sha1sum", input);
  return letter + digest.substr(0, digest.find(' '));
}

/// The DER issuer (`subject` false) or subject of a version 3 certificate, whose signed part begins with
/// version, serialNumber, signature, issuer, validity and subject.
Bytes certificate_name(ByteView certificate, bool subject) {
  const std::vector<Bytes> members = signed_part_members(certificate);
  return members.at(subject ? 5 : 3);
}

}  // namespace

OpensslAuthority::OpensslAuthority() = default;

std::string OpensslAuthority::openssl(const std::string& arguments, const std::string& list,
                                      const std::string& extensions) {
  const std::string database = list + ".txt";
  if (!std::filesystem::exists(scratch_ / database)) scratch_.write(database, "");
  scratch_.write("authority.cnf", std::string{configuration} + extensions + "\n");
  return output_of("cd " + scratch_ / "" + " && REVOCATIONS=" + database + " openssl " + arguments);
}

std::string OpensslAuthority::signing(const std::string& issuer) const {
  return " -cert " + issuer + ".pem -keyfile " + keys_.at(issuer);
}

Bytes OpensslAuthority::issue(const std::string& name, const std::string& subject, const std::string& issuer,
                              const std::string& extensions, const std::string& serial,
                              const std::string& same_key_as) {
  const std::string key = same_key_as.empty() ? name + ".key" : keys_.at(same_key_as);
  if (same_key_as.empty()) {
    openssl("genpkey -engine gost -algorithm gost2012_256 -pkeyopt paramset:A -out " + key, "issued", "");
  }
  keys_[name] = key;
  openssl("req -engine gost -config authority.cnf -new -key " + key + " -subj '" + subject + "' -out " +
              name + ".csr",
          "issued", "");
  scratch_.write("serial", serial + "\n");
  const std::string signer = issuer.empty() ? " -selfsign -keyfile " + key : signing(issuer);
  openssl("ca -engine gost -batch -notext -config authority.cnf -name authority -extensions extensions" +
              signer + " -in " + name + ".csr -startdate 20200101000000Z -enddate 20400101000000Z -out " +
              name + ".pem",
          // A database of its own, so that serials may repeat, as a look-alike's does.
          "issued_" + name, extensions);
  return bytes_from(openssl("x509 -outform DER -in " + name + ".pem", "issued", ""));
}

void OpensslAuthority::adopt_key(const std::string& name, const std::string& pem) {
  keys_[name] = name + ".key";
  scratch_.write(keys_[name], pem);
}

void OpensslAuthority::revoke(const std::string& list, const std::string& issuer, const std::string& name) {
  openssl("ca -engine gost -batch -config authority.cnf -name authority" + signing(issuer) + " -revoke " +
              name + ".pem",
          list, "");
}

Bytes OpensslAuthority::crl(const std::string& issuer, const std::string& list, const std::string& extensions,
                            const std::string& this_update) {
  openssl("ca -engine gost -batch -config authority.cnf -name authority -gencrl -crlexts extensions" +
              signing(issuer) + " -crl_lastupdate " + this_update +
              " -crl_nextupdate 20340101000000Z -out crl.pem",
          list, extensions);
  return bytes_from(openssl("crl -outform DER -in crl.pem", list, ""));
}

IssuedPath issue_path() {
  const std::string authority =
      "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
      "subjectKeyIdentifier = hash\n";
  const std::string end = "basicConstraints = critical,CA:false\nkeyUsage = critical,digitalSignature\n"
                          "subjectKeyIdentifier = hash\n";
  const std::string by_key = "authorityKeyIdentifier = keyid:always\n";

  OpensslAuthority openssl;
  IssuedPath path;
  path.root = openssl.issue("root", "/CN=Tarnwell Store Root/O=Tarnwell", "", authority, "0A");
  path.authority =
      openssl.issue("authority", "/CN=Tarnwell Store CA/O=Tarnwell", "root", authority + by_key, "0B");
  path.end = openssl.issue("end", "/CN=Tarnwell Store End", "authority", end + by_key, "0C");
  path.revoked = openssl.issue("revoked", "/CN=Tarnwell Store Revoked", "authority", end + by_key, "0D");
  openssl.revoke("authority_revocations", "authority", "revoked");
  path.root_crl = openssl.crl("root", "root_revocations", by_key);
  path.authority_crl = openssl.crl("authority", "authority_revocations", by_key);

  path.authority_reissued = openssl.issue("authority_reissued", "/CN=Tarnwell Store CA/O=Tarnwell", "root",
                                          authority + by_key, "1B", "authority");
  path.named_by_issuer = openssl.issue("named", "/CN=Tarnwell Store Named", "authority",
                                       end + "authorityKeyIdentifier = issuer:always\n", "0E");
  path.root_look_alike =
      openssl.issue("look_alike", "/CN=Tarnwell Store Root/O=Tarnwell", "", authority, "0A");
  path.root_look_alike_crl = openssl.crl("look_alike", "look_alike_revocations", by_key);
  return path;
}

std::string subject_file_name(ByteView certificate) {
  const std::string printed =
      output_of("openssl x509 -inform DER -noout -ext subjectKeyIdentifier", text_of(certificate));
  const Bytes key_id = printed.empty() ? Bytes{} : hex_bytes(line_after(printed, "Subject Key Identifier"));
  return hashed('s', certificate_name(certificate, true), key_id);
}

std::string serial_file_name(ByteView certificate) {
  std::string serial = output_of("openssl x509 -inform DER -noout -serial", text_of(certificate));
  serial.erase(0, serial.find('=') + 1);
  return hashed('i', certificate_name(certificate, false), hex_bytes(serial));
}

std::string crl_file_name(ByteView crl) {
  const std::string printed = output_of("openssl crl -inform DER -noout -text", text_of(crl));
  std::string key_id = line_after(printed, "Authority Key Identifier");
  // Older releases print "keyid:" before the digits.
  if (const size_t label = key_id.find("keyid:"); label != std::string::npos) key_id.erase(0, label + 6);
  // TBSCertList: version (present in version 2), signature, issuer.
  const std::vector<Bytes> members = signed_part_members(crl);
  return hashed('r', members.at(members.at(0).at(0) == 0x02 ? 2 : 1), hex_bytes(key_id));
}

void lay_out_hashed_directory(const std::string& directory, const std::vector<Bytes>& certificates,
                              const std::vector<Bytes>& crls) {
  const auto write = [&](const std::string& name, const std::string& content) {
    output_of("cat > '" + directory + "/" + name + "'", content);
  };
  for (const Bytes& certificate : certificates) {
    const std::string pem = output_of("openssl x509 -inform DER", text_of(certificate));
    write(subject_file_name(certificate), pem);
    write(serial_file_name(certificate), pem);
  }
  for (const Bytes& crl : crls) write(crl_file_name(crl), std::string{text_of(crl)});
}

}  // namespace tarnwell
