// The fixed authority that the certificate and CRL targets verify against: a GOST R 34.10-2012 root (256
// bits, parameter set A), an authority that it issued, and the CRL of each, valid 2020 to 2040. The seeds of
// those targets were issued by the same keys, so that a mutated seed goes through the whole path check.
#pragma once

#include <ctime>

#include "pki/objects/crl.h"
#include "pki/store/methods.h"
#include "pki/store/store.h"

namespace tarnwell::fuzz {

struct Authority {
  Owned<CERT> root;
  Owned<CERT> authority;
  Owned<CRL> root_crl;
  Owned<CRL> authority_crl;
  /// The root trusted, the authority and both CRLs untrusted.
  Owned<X509_STORE> store{X509_STORE_new()};
  /// Inside the validity of all four, after the authority's CRL lists its revocations.
  tm check_time{.tm_mday = 1, .tm_mon = 5, .tm_year = 127};
};

inline const Authority& authority() {
  static const Authority* const fixed = [] {
    static constexpr char root_base64[] =
        "MIIBmzCCAUagAwIBAgIBCjAMBggqhQMHAQEDAgUAMDAxGzAZBgNVBAMMElRhcm53ZWxsIEZ1enogUm9vdDERMA8GA1UECgwIVG"
        "FybndlbGwwHhcNMjAwMTAxMDAwMDAwWhcNNDAwMTAxMDAwMDAwWjAwMRswGQYDVQQDDBJUYXJud2VsbCBGdXp6IFJvb3QxETAP"
        "BgNVBAoMCFRhcm53ZWxsMGYwHwYIKoUDBwEBAQEwEwYHKoUDAgIjAQYIKoUDBwEBAgIDQwAEQHjmX47vgGHGKQV6k6HO2T/ewP"
        "MEbWG/2MyCrgdivTQQzLp87x8V2PF5vCVIVjkj2cuwvfKZSgm1XetPR/LKJhmjQjBAMA8GA1UdEwEB/wQFMAMBAf8wDgYDVR0P"
        "AQH/BAQDAgEGMB0GA1UdDgQWBBTkEUViYpjhqAsuimvabKwIfW7IFjAMBggqhQMHAQEDAgUAA0EAe4t56wpFGz8B3qZzZcpAMt"
        "ou8KXAyBMJ6pVqU4Nh9tNYBKutwyxmK5LnwBdzqlHWHQiOl2LhYcoNScMbdSL4+g==";
    static constexpr char authority_base64[] =
        "MIIBvTCCAWigAwIBAgIBCzAMBggqhQMHAQEDAgUAMDAxGzAZBgNVBAMMElRhcm53ZWxsIEZ1enogUm9vdDERMA8GA1UECgwIVG"
        "FybndlbGwwHhcNMjAwMTAxMDAwMDAwWhcNNDAwMTAxMDAwMDAwWjAuMRkwFwYDVQQDDBBUYXJud2VsbCBGdXp6IENBMREwDwYD"
        "VQQKDAhUYXJud2VsbDBmMB8GCCqFAwcBAQEBMBMGByqFAwICIwEGCCqFAwcBAQICA0MABEBL//DkZyZkNl2zwyTdhtvDynG5i7"
        "zNgKkKgPzT3/mnvEqYj4uLfFXQWTitJw9c+/MH4puH+knK6mbCLGQS0qSmo2YwZDASBgNVHRMBAf8ECDAGAQH/AgEBMA4GA1Ud"
        "DwEB/wQEAwIBBjAdBgNVHQ4EFgQUlZ+MOzLASoCz2itZz7U4Q53/v0IwHwYDVR0jBBgwFoAU5BFFYmKY4agLLopr2mysCH1uyB"
        "YwDAYIKoUDBwEBAwIFAANBAMJeo74xecSrHLvYvKjdeNnLNRClnTCekP4zHbGih0p83+ulhnqyComZlE5EyivAYRr8De9N66zR"
        "tPLv06VFzMM=";
    static constexpr char root_crl_pem[] =
        "-----BEGIN X509 CRL-----\n"
        "MIHmMIGSAgEBMAwGCCqFAwcBAQMCBQAwMDEbMBkGA1UEAwwSVGFybndlbGwgRnV6\n"
        "eiBSb290MREwDwYDVQQKDAhUYXJud2VsbBcNMjQwMTAxMDAwMDAwWhcNMzQwMTAx\n"
        "MDAwMDAwWqAvMC0wHwYDVR0jBBgwFoAU5BFFYmKY4agLLopr2mysCH1uyBYwCgYD\n"
        "VR0UBAMCASowDAYIKoUDBwEBAwIFAANBAM/dq7xS/dkJ1fiowTgapWSl7wo5bFuI\n"
        "LH/ifqk+FRRoyxkliTiyYSrRqcH4AKEOE8mL+dvJC4tYnEzp+5A8YKE=\n"
        "-----END X509 CRL-----\n";
    static constexpr char authority_crl_pem[] =
        "-----BEGIN X509 CRL-----\n"
        "MIIBKjCB1gIBATAMBggqhQMHAQEDAgUAMC4xGTAXBgNVBAMMEFRhcm53ZWxsIEZ1\n"
        "enogQ0ExETAPBgNVBAoMCFRhcm53ZWxsFw0yNDAxMDEwMDAwMDBaFw0zNDAxMDEw\n"
        "MDAwMDBaMEQwIAIBDRcNMjYxMjI5MjA1NTA5WjAMMAoGA1UdFQQDCgEBMCACARAX\n"
        "DTI2MTIyOTIwNTUwOVowDDAKBgNVHRUEAwoBBKAvMC0wHwYDVR0jBBgwFoAUlZ+M\n"
        "OzLASoCz2itZz7U4Q53/v0IwCgYDVR0UBAMCASswDAYIKoUDBwEBAwIFAANBADd+\n"
        "6JqoduXYAv/J0iou5kLKjbmxL2gXK9WnQjpYtyn9H7wumQnQLjydAsw06isgMnVn\n"
        "sNLiMQc8T6Mv+K3fXWE=\n"
        "-----END X509 CRL-----\n";
    auto* made = new Authority;  // Never freed: a static's destructor would run after libcrypto's.
    made->root.reset(CERT_read(root_base64, sizeof root_base64 - 1));
    made->authority.reset(CERT_read(authority_base64, sizeof authority_base64 - 1));
    made->root_crl.reset(CRL_read(root_crl_pem, sizeof root_crl_pem - 1));
    made->authority_crl.reset(CRL_read(authority_crl_pem, sizeof authority_crl_pem - 1));
    X509_LOOKUP* trusted = X509_STORE_add_lookup(made->store.get(), X509_LOOKUP_trusted(), "trusted", 1);
    X509_LOOKUP* untrusted = X509_STORE_add_lookup(made->store.get(), X509_LOOKUP_local(), "untrusted", 0);
    if (!made->root || !made->authority || !made->root_crl || !made->authority_crl ||
        X509_LOOKUP_add_cert(trusted, made->root->certificate.get()) != 1 ||
        X509_LOOKUP_add_cert(untrusted, made->authority->certificate.get()) != 1 ||
        X509_LOOKUP_add_crl(untrusted, made->root_crl->crl.get()) != 1 ||
        X509_LOOKUP_add_crl(untrusted, made->authority_crl->crl.get()) != 1) {
      __builtin_trap();  // The fixed material must read, or the targets would fuzz nothing behind it.
    }
    return made;
  }();
  return *fixed;
}

}  // namespace tarnwell::fuzz
