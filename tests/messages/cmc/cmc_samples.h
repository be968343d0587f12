// CMC members spelt out in hexadecimal from RFC 2797's module and X.690.
#pragma once

#include <string>

#include "pki/crmf/crmf_samples.h"

namespace tarnwell {

// The control types of RFC 2797, 5, under id-cmc (1.3.6.1.5.5.7.7).
inline const std::string status_info_type = tlv("06", "2b06010505070701");
inline const std::string identification_type = tlv("06", "2b06010505070702");
inline const std::string transaction_id_type = tlv("06", "2b06010505070705");
inline const std::string sender_nonce_type = tlv("06", "2b06010505070706");
inline const std::string add_extensions_type = tlv("06", "2b06010505070708");
inline const std::string revoke_request_type = tlv("06", "2b06010505070711");
inline const std::string reg_info_type = tlv("06", "2b06010505070712");
inline const std::string response_info_type = tlv("06", "2b06010505070713");

/// The largest BodyPartID, 2^32 - 1, which takes five content octets.
inline const std::string largest_body_part = integer("ffffffff");

/// A GeneralizedTime.
inline std::string generalized(const std::string& time) { return tlv("18", text(time)); }

/// RevRequest of the certificate 15 of CN=Tarnwell CA for keyCompromise (1), with every optional member.
inline const std::string revoke_request =
    sequence(name_der("Tarnwell CA") + integer("0f") + tlv("0a", "01") + generalized("20250101000000Z") +
             tlv("04", text("secret")) + tlv("0c", text("lost")));

/// CMCStatusInfo: failed (2) for body part 1, "refused", failInfo badRequest (2).
inline const std::string failed_status =
    sequence("020102" + sequence("020101") + tlv("0c", text("refused")) + "020102");

/// CertReqMsg: certReqId 7, an empty template and raVerified.
inline const std::string crmf_message = sequence(sequence("020107"
                                                          "3000") +
                                                 "8000");

/// A CertificationRequest with a made-up signature, which nothing here checks.
inline const std::string certification_request =
    sequence(sequence("020100" + name_der("Tarnwell") + public_key_info + "a000") + signing_algorithm +
             tlv("03", "00a1b2c3"));

/// TaggedAttribute { bodyPartID, attrType, attrValues }.
inline std::string tagged_attribute(const std::string& body_part, const std::string& type,
                                    const std::string& values) {
  return sequence(body_part + type + tlv("31", values));
}

}  // namespace tarnwell
