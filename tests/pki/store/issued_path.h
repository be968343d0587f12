// A certificate path with its CRLs, issued by the openssl command with the gost engine, and the hashed
// directory that the sha1sum command lays out for it: what a store serves a whole verification from.
#pragma once

#include <string>
#include <vector>

#include "frame/base/bytes.h"

namespace tarnwell {

/// GOST R 34.10-2012 keys of 256 bits on parameter set A, signed with GOST R 34.11-2012. The certificates are
/// valid from 2020-01-01 to 2040-01-01, the CRLs from 2024-01-01 to 2034-01-01; every one is DER.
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

  /// The authority's request issued again by the root, under serial 1B.
  Bytes authority_reissued;
  /// "CN=Tarnwell Store Named", serial 0E, by the authority, as `end` but with an authorityKeyIdentifier of
  /// the authority's issuer name and serial number alone.
  Bytes named_by_issuer;
  /// Self-signed with the root's name, serial and extensions, and a key of its own.
  Bytes root_look_alike;
  /// The CRL of that key, with the root's name; it lists nothing.
  Bytes root_look_alike_crl;
};

/// Issues a new path; every call makes new keys. Throws when the openssl command or its gost engine fails.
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
