// The certificatePolicies extension (RFC 5280, 4.2.1.4): builders of libcrypto's records, and their text.
//
// The list is libcrypto's CERTIFICATEPOLICIES, a stack of POLICYINFO, with its DER codec. Each builder
// returns 1, or 0 after an entry, and throws `std::bad_alloc` when memory runs out.
#pragma once

#include "pki/extensions/method.h"

namespace tarnwell {

TARNWELL_OWNED(POLICYINFO, ::POLICYINFO_free);

/// A new empty list of policies.
CERTIFICATEPOLICIES* CERT_POLICIES_new();

/// Frees the list with its policies; accepts null.
void CERT_POLICIES_free(CERTIFICATEPOLICIES* policies);

/// Replaces the policy's identifier with the object that `text` names: a registered name or dotted text.
int POLICYINFO_set_oid(POLICYINFO* policy, const char* text);

/// Appends an id-qt-cps qualifier holding `uri` as an IA5String.
int POLICYINFO_add_cps(POLICYINFO* policy, const char* uri);

/// Appends an id-qt-unotice qualifier. Given both `organization` and `numbers`, it has a notice reference:
/// the organization, CP1251 text, as a string of `organizationType`, and the numbers read from text such as
/// "1, 2,3": blanks, tabs and commas part them, the character that ends a run of digits goes with it, and
/// reading stops quietly at the end or at any other character. Given `explicitText`, it has its first 200
/// bytes as a string of `explicitTextType`. Both types must be those of DisplayText: UTF8String,
/// IA5String, VisibleString or BMPString.
int POLICYINFO_add_unotice(POLICYINFO* policy, const char* organization, int organizationType,
                           const char* numbers, const char* explicitText, int explicitTextType);

/// Appends `*policy` to the list, which takes it over: `*policy` becomes null.
int POLICYINFO_push(CERTIFICATEPOLICIES* policies, POLICYINFO** policy);

/// Each policy as "Policy: " and its name, and under it, two blanks further in, its qualifiers: "CPS: " and
/// the address, or "User Notice:" and, further in, "Organization: ", "Numbers: 1, 2" and "Explicit Text: ".
/// Texts are written in the output character set. 1, or 0 when a text cannot be converted.
int i2r_certpol(const X509V3_EXT_METHOD* method, const CERTIFICATEPOLICIES* policies, BIO* out, int indent);

}  // namespace tarnwell
