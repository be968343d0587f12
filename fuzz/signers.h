// Fixed certificates of the committed seeds: the signers that the seed tokens and forms were made under, so
// that a target verifies hostile input against an authority it trusts.
#pragma once

namespace tarnwell::fuzz {

/// A self-signed GOST R 34.10-2012 (256 bits) root, "CN=Fuzz TSA Root, O=Tarnwell": it issued the
/// time-stamping certificate that the seed tokens ship, and signed the CMS of the seed forms itself.
inline constexpr char gost_root_pem[] = R"(
-----BEGIN CERTIFICATE-----
MIIBpDCCAU+gAwIBAgIUZs1XbZNgm+YRuoAAcZhwus8Jc6YwDAYIKoUDBwEBAwIF
ADArMRYwFAYDVQQDDA1GdXp6IFRTQSBSb290MREwDwYDVQQKDAhUYXJud2VsbDAe
Fw0yNjEyMjkyMDUzMzlaFw00NjEyMjQyMDUzMzlaMCsxFjAUBgNVBAMMDUZ1enog
VFNBIFJvb3QxETAPBgNVBAoMCFRhcm53ZWxsMGYwHwYIKoUDBwEBAQEwEwYHKoUD
AgIjAQYIKoUDBwEBAgIDQwAEQDCnGarRL5k8mxFEIVsXGOwzM3HJX3ciqjL5G+wm
YFKdwocTlsTC5PC76I0jZqu1xbdq/PV/wBZh/utuLTj4y6+jQjBAMA8GA1UdEwEB
/wQFMAMBAf8wDgYDVR0PAQH/BAQDAgEGMB0GA1UdDgQWBBT4LI2EnqIc9m5MWcCb
K+byQ2larjAMBggqhQMHAQEDAgUAA0EANlIwsP6m9luERy1ozaGb7U8wonb8K6c+
P34hokskk9dm4RwhZ+ZkCPntTMRU4REleFqfVt0MgqziwgTtt6dyTw==
-----END CERTIFICATE-----
)";

/// A self-signed 1024-bit RSA certificate, "CN=Fuzz form RSA, O=Tarnwell", of the plain form signatures
/// (versions 1 and 2), which RFC 4491 gives no GOST R 34.10-2012 algorithm.
inline constexpr char rsa_signer_pem[] = R"(
-----BEGIN CERTIFICATE-----
MIIB2DCCAUECFGYV9lV45wwFYu6NCEH9YRaOvcMTMA0GCSqGSIb3DQEBCwUAMCsx
FjAUBgNVBAMMDUZ1enogZm9ybSBSU0ExETAPBgNVBAoMCFRhcm53ZWxsMB4XDTI2
MTIyOTIwNTUwNVoXDTQ2MTIyNDIwNTUwNVowKzEWMBQGA1UEAwwNRnV6eiBmb3Jt
IFJTQTERMA8GA1UECgwIVGFybndlbGwwgZ8wDQYJKoZIhvcNAQEBBQADgY0AMIGJ
AoGBANXeNkm9wiiwuXfbSyYbFD2QDUwlIRlz8IuL7kQteBbfLCq2PoH+/BDTRwdP
dJf/MuyqrlJG9PpLSJSs9PYA/B32uhe5n+VXH74Br5pmB6H4CeOepcmoIYVN4Gnp
EExJCyZ0Sv4J5r+1rP/6XNRX2WhBMvNTiJ60cYMXLDXM7Ai5AgMBAAEwDQYJKoZI
hvcNAQELBQADgYEAuCns/3nn542WnOOsR/L2P2Nqx5nB+xqYIs5YMMTZHJLTPb3n
W3ilZ4O/UMHBwUl07reMusYpXKFoK0PVo3kcJaNafGFN+yhH30esk/oKSYY6r+6R
yAT1wADETP2eo25QPXec9wHFvf8XcxTj4GeP9ErSpfjx0TMLWmchlLI1KK0=
-----END CERTIFICATE-----
)";

}  // namespace tarnwell::fuzz
