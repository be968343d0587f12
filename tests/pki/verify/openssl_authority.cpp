/*
 * Drives the openssl command in a scratch directory to make keys, certificates and CRLs. Each
 * certificate leaves its .pem file there and its key file is remembered by name, so an issuer has
 * to be issued before anything it signs or revokes. One helper runs each command: it writes the
 * configuration afresh with the caller's extensions and selects a revocation database through the
 * environment. The results are converted to DER and returned as bytes.
 */
#include "openssl_authority.h"

#include <filesystem>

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

}  // namespace

OpensslAuthority::OpensslAuthority() = default;

std::string OpensslAuthority::openssl(const std::string& arguments, const std::string& list,
                                      const std::string& extensions) {
  const std::string database = list + ".txt";
  // An existing database is kept, so revocations added by earlier calls stay listed. A new one
  // starts as an empty file, because `openssl ca` does not create it.
  if (!std::filesystem::exists(scratch_ / database)) scratch_.write(database, "");
  // The configuration ends with the header of the extensions section, so whatever is appended
  // falls into that section.
  scratch_.write("authority.cnf", std::string{configuration} + extensions + "\n");
  return output_of("cd " + scratch_ / "" + " && REVOCATIONS=" + database + " openssl " + arguments);
}

std::string OpensslAuthority::signing(const std::string& issuer) const {
  return " -cert " + issuer + ".pem -keyfile " + keys_.at(issuer);
}

Bytes OpensslAuthority::issue(const std::string& name, const std::string& subject, const std::string& issuer,
                              const std::string& extensions, const std::string& serial,
                              const std::string& same_key_as) {
  // `at` throws for a name that was not issued before.
  const std::string key = same_key_as.empty() ? name + ".key" : keys_.at(same_key_as);
  if (same_key_as.empty()) {
    openssl("genpkey -engine gost -algorithm gost2012_256 -pkeyopt paramset:A -out " + key, "issued", "");
  }
  // Recorded under the new name even when the key is shared, so that `signing` finds it once this
  // certificate is an issuer.
  keys_[name] = key;
  openssl("req -engine gost -config authority.cnf -new -key " + key + " -subj '" + subject + "' -out " +
              name + ".csr",
          "issued", "");
  // `openssl ca` takes the serial from this file and then advances it, so it is set again before
  // each signing.
  scratch_.write("serial", serial + "\n");
  const std::string signer = issuer.empty() ? " -selfsign -keyfile " + key : signing(issuer);
  openssl("ca -engine gost -batch -notext -config authority.cnf -name authority -extensions extensions" +
              signer + " -in " + name + ".csr -startdate 20200101000000Z -enddate 20400101000000Z -out " +
              name + ".pem",
          // A database of its own, so that serials may repeat, as a look-alike's does.
          "issued_" + name, extensions);
  return bytes_from(openssl("x509 -outform DER -in " + name + ".pem", "issued", ""));
}

void OpensslAuthority::revoke(const std::string& list, const std::string& issuer, const std::string& name) {
  // The certificate was issued from another database; `openssl ca` adds an entry for one that this
  // list does not know.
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

}  // namespace tarnwell
