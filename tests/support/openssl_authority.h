// Certificates and CRLs issued by the openssl command with its gost engine, with whatever extensions a test
// needs, so that paths that should not verify can be made on purpose; a whole path issued so; and the
// hashed directory that the sha1sum command lays out for it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frame/base/bytes.h"
#include "support/scratch.h"

namespace tarnwell {

/// GOST R 34.10-2012 keys of 256 bits on parameter set A, signed with GOST R 34.11-2012. Certificates are
/// valid from 2020-01-01 to 2040-01-01, CRLs until 2034-01-01; all are DER. Throws when the openssl command
/// or its gost engine fails.
class OpensslAuthority {
 public:
  OpensslAuthority();

  /// Issues the certificate `name` for `subject` ("/CN=..."), signed by the certificate `issuer` issued
  /// before, or self-signed when `issuer` is empty, with the extensions given as configuration lines and the
  /// hexadecimal serial. The key is a new one, or that of the certificate `same_key_as`.
  Bytes issue(const std::string& name, const std::string& subject, const std::string& issuer,
              const std::string& extensions, const std::string& serial, const std::string& same_key_as = "");

  /// Takes `pem`, a private key in PKCS #8 that the gost engine reads, as the key of `name`, for the
  /// certificates issued with `same_key_as` naming it: keys of the engine's own making stay unreadable here.
  void adopt_key(const std::string& name, const std::string& pem);

  /// Lists the certificate `name` in the list of revocations `list`, which the CRLs of `issuer` may draw on.
  void revoke(const std::string& list, const std::string& issuer, const std::string& name);

  /// A CRL of `issuer` listing what `list` holds, with the extensions given as configuration lines, issued
  /// at `this_update` ("YYYYMMDDhhmmssZ").
  Bytes crl(const std::string& issuer, const std::string& list, const std::string& extensions,
            const std::string& this_update = "20240101000000Z");

 private:
  /// Runs the openssl command in the directory, with the configuration and the list of revocations.
  std::string openssl(const std::string& arguments, const std::string& list, const std::string& extensions);
  std::string signing(const std::string& issuer) const;

  ScratchDirectory scratch_;
  std::map<std::string, std::string> keys_;  ///< The key file of each certificate.
};

/// A root, an authority and two end certificates with the CRLs of both authorities, and a few variations;
/// issued by an `OpensslAuthority`, with the CRLs issued on 2024-01-01.
struct IssuedPath {
  /// "CN=Tarnwell Store Root, O=Tarnwell", self-signed, serial 0A: a critical basicConstraints with cA, a
  /// critical keyUsage of keyCertSign and cRLSign, a subjectKeyIdentifier and no authority key identifier.
  Bytes root;
  /// "CN=Tarnwell Store CA, O=Tarnwell", serial 0B, issued by the root with the same extensions and an
  /// authorityKeyIdentifier of the root's key.
  Bytes authority;
  /// "CN=Tarnwell Store End", serial 0C, issued by the authority: basicConstraints without cA, keyUsage
  /// digitalSignature, both critical, and both key identifiers.
  Bytes end;
  /// "CN=Tarnwell Store Revoked", serial 0D, as `end`, and revoked.
  Bytes revoked;
  /// By the root, with its authorityKeyIdentifier; it lists nothing.
  Bytes root_crl;
  /// By the authority, likewise; it lists `revoked`.
  Bytes authority_crl;

  /// The authority's subject and key issued again by the root, under serial 1B.
  Bytes authority_reissued;
  /// "CN=Tarnwell Store Named", serial 0E, by the authority, as `end` but with an authorityKeyIdentifier of
  /// the authority's issuer name and serial number alone.
  Bytes named_by_issuer;
  /// Self-signed with the root's name, serial and extensions, and a key of its own.
  Bytes root_look_alike;
  /// The CRL of that key, with the root's name; it lists nothing.
  Bytes root_look_alike_crl;
};

/// Issues a new path; every call makes new keys.
IssuedPath issue_path();

// The hashed names, computed with the openssl command and sha1sum alone: the DER of the name as `openssl
// asn1parse` finds it in the signed part, the identifier as `openssl x509 -ext` or `openssl crl -text` prints
// it, and the serial as `openssl x509 -serial` prints it.

/// "s" and SHA-1 of the DER subject and the subjectKeyIdentifier.
std::string subject_file_name(ByteView certificate);
/// "i" and SHA-1 of the DER issuer and the bytes of the serial.
std::string serial_file_name(ByteView certificate);
/// "r" and SHA-1 of the CRL's DER issuer and the keyIdentifier of its authorityKeyIdentifier.
std::string crl_file_name(ByteView crl);

/// Writes each DER certificate as PEM, as `openssl x509` writes it, under its "s" and its "i" name, and each
/// DER CRL as it is under its "r" name.
void lay_out_hashed_directory(const std::string& directory, const std::vector<Bytes>& certificates,
                              const std::vector<Bytes>& crls);

}  // namespace tarnwell
