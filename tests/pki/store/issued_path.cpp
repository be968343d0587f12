/*
 * Drives the openssl command to build a small GOST hierarchy in a scratch directory, and computes
 * with sha1sum the file names under which a hashed directory keeps the results. Issuing is one
 * fixed sequence over shared files, in which later steps read what earlier ones wrote. The name
 * functions work from DER: openssl's printed text gives the identifier or serial, its parse
 * listing locates the encoded name, and the digest of both follows a letter.
 */
#include "pki/store/issued_path.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "support/hex.h"
#include "support/scratch.h"

namespace tarnwell {
namespace {

// One database for each authority, so that each CRL lists what that authority revoked.
constexpr const char* configuration = R"(
[ root_ca ]
database = root.txt
new_certs_dir = .
serial = serial
default_md = md_gost12_256
policy = anything
unique_subject = no
[ authority_ca ]
database = authority.txt
new_certs_dir = .
serial = serial
default_md = md_gost12_256
policy = anything
unique_subject = no
[ look_alike_ca ]
database = look_alike.txt
new_certs_dir = .
serial = serial
default_md = md_gost12_256
policy = anything
unique_subject = no
[ anything ]
commonName = supplied
organizationName = optional
[ root ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ authority ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[ end ]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[ named ]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = issuer:always
[ crl ]
authorityKeyIdentifier = keyid:always
[ req ]
distinguished_name = dn
[ dn ]
)";

// The leading blank separates these options from the argument they are appended to, as in
// "-extensions end -startdate".
const std::string validity = " -startdate 20200101000000Z -enddate 20400101000000Z";
const std::string crl_validity = " -crl_lastupdate 20240101000000Z -crl_nextupdate 20340101000000Z";

Bytes bytes_from(const std::string& text) { return {text.begin(), text.end()}; }

/// The hexadecimal digits of `text`, without colons and white space, as bytes.
Bytes hex_bytes(std::string text) {
  // The cast keeps `isspace` defined for characters whose plain `char` value is negative.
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
    // `%d` skips the blanks that pad a number, so "l=  47" reads as 47. Lines that do not give all
    // four numbers are passed over.
    if (std::sscanf(line.c_str(), "%zu:d=%d hl=%d l=%d", &offset, &depth, &header, &length) != 4) continue;
    // Depth 1 occurs first for the signed part itself, when no member has been collected yet, and
    // next for the element after it, which ends the search.
    if (depth == 1 && !members.empty()) break;  // Past the signed part.
    if (depth != 2) continue;
    const auto begin = der.begin() + static_cast<ptrdiff_t>(offset);
    // Header and content together: offset 30, hl=2 and l=47 give the 49 bytes from 30 to 78.
    members.emplace_back(begin, begin + header + length);
  }
  return members;
}

// An empty identifier leaves the digest of the name alone. sha1sum prints a blank after the
// digest, so the cut is at the first one.
std::string hashed(char letter, const Bytes& name, const Bytes& identifier) {
  std::string input = std::string{text_of(name)} + std::string{text_of(identifier)};
  const std::string digest = output_of("sha1sum", input);
  return letter + digest.substr(0, digest.find(' '));
}

/// The DER issuer (`subject` false) or subject of a version 3 certificate, whose signed part begins with
/// version, serialNumber, signature, issuer, validity and subject.
Bytes certificate_name(ByteView certificate, bool subject) {
  const std::vector<Bytes> members = signed_part_members(certificate);
  // Counted from 0, the issuer is member 3 and the subject member 5; `at` throws if the listing
  // gave fewer.
  return members.at(subject ? 5 : 3);
}

}  // namespace

IssuedPath issue_path() {
  const ScratchDirectory scratch;
  scratch.write("ca.cnf", configuration);
  scratch.write("root.txt", "");
  scratch.write("authority.txt", "");
  scratch.write("look_alike.txt", "");
  const std::string in_scratch = "cd " + scratch / "" + " && ";
  const std::string ca = in_scratch + "openssl ca -engine gost -batch -notext -config ca.cnf ";

  for (const char* key : {"root", "authority", "end", "revoked", "named", "look_alike"}) {
    output_of(in_scratch + "openssl genpkey -engine gost -algorithm gost2012_256 -pkeyopt paramset:A -out " +
              key + ".key");
  }
  const auto request = [&](const std::string& name, const std::string& subject) {
    output_of(in_scratch + "openssl req -engine gost -config ca.cnf -new -key " + name + ".key -subj '" +
              subject + "' -out " + name + ".csr");
  };
  const auto der_of_pem = [&](const std::string& name) {
    return bytes_from(output_of(in_scratch + "openssl x509 -outform DER -in " + name + ".pem"));
  };
  // Issues `name` by `issuer` under the serial, with the extensions of the section named as `kind`.
  const auto issue = [&](const std::string& name, const std::string& issuer, const std::string& kind,
                         const std::string& serial) {
    // `openssl ca` takes the number from this file and then advances it, so it is written afresh
    // before each certificate to fix the serial.
    scratch.write("serial", serial + "\n");
    // `issuer` chooses section, certificate and key together: "authority" gives authority_ca,
    // authority.pem and authority.key. The output replaces any earlier PEM file of that name,
    // which later steps may use as an issuer.
    output_of(ca + "-name " + issuer + "_ca -cert " + issuer + ".pem -keyfile " + issuer + ".key -in " +
              name + ".csr -extensions " + kind + validity + " -out " + name + ".pem");
    return der_of_pem(name);
  };
  const auto crl_of = [&](const std::string& issuer) {
    output_of(ca + "-gencrl -name " + issuer + "_ca -cert " + issuer + ".pem -keyfile " + issuer +
              ".key -crlexts crl" + crl_validity + " -out " + issuer + ".crl");
    return bytes_from(output_of(in_scratch + "openssl crl -outform DER -in " + issuer + ".crl"));
  };

  // Both roots come through here with the same subject and serial 0A; the key and the database
  // section differ.
  const auto self_signed = [&](const std::string& name, const std::string& section) {
    request(name, "/CN=Tarnwell Store Root/O=Tarnwell");
    scratch.write("serial", "0A\n");
    output_of(ca + "-name " + section + " -selfsign -keyfile " + name + ".key -in " + name +
              ".csr -extensions root" + validity + " -out " + name + ".pem");
    return der_of_pem(name);
  };

  IssuedPath path;
  path.root = self_signed("root", "root_ca");
  request("authority", "/CN=Tarnwell Store CA/O=Tarnwell");
  path.authority = issue("authority", "root", "authority", "0B");
  request("end", "/CN=Tarnwell Store End");
  path.end = issue("end", "authority", "end", "0C");
  request("revoked", "/CN=Tarnwell Store Revoked");
  path.revoked = issue("revoked", "authority", "end", "0D");
  // Marks serial 0D as revoked in authority.txt, which must happen before the authority's CRL is
  // generated from that database.
  output_of(ca + "-name authority_ca -cert authority.pem -keyfile authority.key -revoke revoked.pem");
  path.root_crl = crl_of("root");
  path.authority_crl = crl_of("authority");

  request("named", "/CN=Tarnwell Store Named");
  // Must come before the reissue below: the authorityKeyIdentifier takes the serial from the
  // current authority.pem, still 0B here.
  path.named_by_issuer = issue("named", "authority", "named", "0E");
  // Reuses authority.csr, so key and subject stay the same while the serial becomes 1B, and
  // replaces authority.pem.
  path.authority_reissued = issue("authority", "root", "authority", "1B");
  path.root_look_alike = self_signed("look_alike", "look_alike_ca");
  path.root_look_alike_crl = crl_of("look_alike");
  return path;
}

std::string subject_file_name(ByteView certificate) {
  const std::string printed =
      output_of("openssl x509 -inform DER -noout -ext subjectKeyIdentifier", text_of(certificate));
  // Without output the identifier is empty and the name is hashed alone; output that lacks the
  // label makes `line_after` throw.
  const Bytes key_id = printed.empty() ? Bytes{} : hex_bytes(line_after(printed, "Subject Key Identifier"));
  return hashed('s', certificate_name(certificate, true), key_id);
}

std::string serial_file_name(ByteView certificate) {
  std::string serial = output_of("openssl x509 -inform DER -noout -serial", text_of(certificate));
  // "serial=0C" becomes "0C", and `hex_bytes` drops the line break, leaving the single byte 0c.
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
  // Tag 02 marks an INTEGER, so the first member is the version and the issuer is at index 2.
  // Otherwise the signature algorithm comes first and the issuer is at index 1.
  return hashed('r', members.at(members.at(0).at(0) == 0x02 ? 2 : 1), hex_bytes(key_id));
}

void lay_out_hashed_directory(const std::string& directory, const std::vector<Bytes>& certificates,
                              const std::vector<Bytes>& crls) {
  const auto write = [&](const std::string& name, const std::string& content) {
    // Content goes in through standard input, and an existing file of that name is replaced. The
    // root and its look-alike share issuer and serial, hence their "i" name, so the later one in
    // the list keeps it.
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
