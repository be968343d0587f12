// The objects that Tarnwell adds to libcrypto's first 171.
#pragma once

/// Rows of (number, enumerator of `Nid`, short name, long name, OID); null stands for what an object lacks.
/// Numbers and texts are fixed, misspellings included: callers look objects up by them.
// clang-format off
#define TARNWELL_OBJECTS(X) \
  /* Our own GOST algorithms */ \
  X(171, korvel, "Korvel", "Korvel, JSC", TARNWELL_PRIVATE_ARC) \
  X(172, rus_change, "RUS-CHANGE", "rus-change", TARNWELL_PRIVATE_ARC ".1.1.1") \
  X(173, rus_gamma, "RUS-GAMMA", "rus-gamma", TARNWELL_PRIVATE_ARC ".1.1.2") \
  X(174, rus_gammar, "RUS-GAMMAR", "rus-gammar", TARNWELL_PRIVATE_ARC ".1.1.3") \
  X(175, rus_mac, "RUS-MAC", "rus-mac", TARNWELL_PRIVATE_ARC ".1.7.1") \
  X(176, rus_hash, "RUS-HASH", "rus-hash", TARNWELL_PRIVATE_ARC ".1.2.1") \
  X(177, r3410, "R3410", "r3410", TARNWELL_PRIVATE_ARC ".1.1.5") \
  X(178, r3410_with_r3411, "R3410-R3411", "r3410WithR3411", TARNWELL_PRIVATE_ARC ".1.3.1") \
  X(179, pbe_r3411_gost, "pbeWithR3411AndGOST", "pbeWithR3411AndGOST", TARNWELL_PRIVATE_ARC ".1.5.1") \
  X(180, hmac_r3411, "hmacWithR3411", "hmacWithR3411", TARNWELL_PRIVATE_ARC ".1.7.2") \
  X(181, ecr3410, "ECR3410", "ecr3410", TARNWELL_PRIVATE_ARC ".1.6.2") \
  X(182, ecr3410_with_r3411, "ECR3410-R3411", "ecr3410WithR3411", TARNWELL_PRIVATE_ARC ".1.3.2") \
  X(183, gost_wrap, "GOST-WRAP", "gostWrap", TARNWELL_PRIVATE_ARC ".1.4.1") \
  /* S/MIME, ANSI X9.42 and X9.62, key agreement */ \
  X(184, smime, "SMIME", "smime", "1.2.840.113549.1.9.16") \
  X(185, esdh, "ESDH", "esdh", "1.2.840.113549.1.9.16.3.5") \
  X(186, des_ede3_wrap, "3DES-WRAP", "3desWrap", "1.2.840.113549.1.9.16.3.6") \
  X(187, rc2_wrap, "RC2-WRAP", "rc2Wrap", "1.2.840.113549.1.9.16.3.7") \
  X(188, dh_public_number, "dh-public-number", "dh-public-number", "1.2.840.10046.2.1") \
  X(189, prime_field, nullptr, nullptr, "1.2.840.10045.1.1") \
  X(190, characteristic_two_field, nullptr, nullptr, "1.2.840.10045.1.2") \
  X(191, prime256v1, nullptr, nullptr, "1.2.840.10045.3.1.7") \
  X(192, ec_public_key, "id-ecPublicKey", "id-ecPublicKey", "1.2.840.10045.2.1") \
  X(193, std_dh_sha1_kdf, "dh-SinglePass-stdDH-sha1kdf", "dh-SinglePass-stdDH-sha1kdf", \
    "1.3.133.16.840.63.0.2") \
  X(194, cofactor_dh_sha1_kdf, "dh-SinglePass-cofactorDH-sha1kdf", "dh-SinglePass-cofactorDH-sha1kdf", \
    "1.3.133.16.840.63.0.3") \
  X(195, r3410_esdh_r3411_kdf, "r3410-ESDH-r3411kdf", "r3410-ESDH-r3411kdf", TARNWELL_PRIVATE_ARC ".1.8.1") \
  X(196, std_ecdh_r3411_kdf, "ecdh-SinglePass-stdDH-r3411kdf", "ecdh-SinglePass-stdDH-r3411kdf", \
    TARNWELL_PRIVATE_ARC ".1.8.2") \
  X(197, cofactor_ecdh_r3411_kdf, "ecdh-SinglePass-cofactorDH-r3411kdf", \
    "ecdh-SinglePass-cofactorDH-r3411kdf", TARNWELL_PRIVATE_ARC ".1.8.3") \
  /* X.509v3 and PKIX */ \
  X(198, any_extended_key_usage, "anyExtendedKeyUsage", "Any Extended Key Usage", "2.5.29.37.0") \
  X(199, ocsp_signing, "OCSPSigning", "Signing OCSP Responses", "1.3.6.1.5.5.7.3.9") \
  X(200, inhibit_any_policy, "inhibitAnyPolicy", "Inhibit Any Policy", "2.5.29.54") \
  X(201, freshest_crl, "freshestCRL", "Freshest CRL", "2.5.29.46") \
  X(202, policy_mappings, "policyMappings", "Policy Mappings", "2.5.29.33") \
  X(203, policy_constraints, "policyConstraints", "Policy Constraints", "2.5.29.36") \
  X(204, name_constraints, "nameConstraints", "Name Constraints", "2.5.29.30") \
  X(205, pkix_extensions, "Private PKIX extensions", "Private PKIX extensions", "1.3.6.1.5.5.7.1") \
  X(206, authority_info_access, "authorityInfoAccess", "PKIX Authority Info Access", "1.3.6.1.5.5.7.1.1") \
  X(207, subject_info_access, "subjectInfoAccess", "PKIX Subject Info Access", "1.3.6.1.5.5.7.1.11") \
  X(208, access_description, "Access Description", "Access Description", "1.3.6.1.5.5.7.48") \
  X(209, ocsp, "ocsp", "OCSP", "1.3.6.1.5.5.7.48.1") \
  X(210, ca_issuers, "caIssuers", "CA Issuers", "1.3.6.1.5.5.7.48.2") \
  X(211, ad_time_stamping, "id-ad-timeStamping", "Time Stamping (SIA)", "1.3.6.1.5.5.7.48.3") \
  X(212, ca_repository, "caRepository", "CA Repository", "1.3.6.1.5.5.7.48.5") \
  X(213, issuing_distribution_point, "issuingDistributionPoint", "Issuing Distribution Point", "2.5.29.28") \
  X(214, hold_instruction_code, "holdInstructionCode", "Hold Instruction Code", "2.5.29.23") \
  X(215, certificate_issuer, "certificateIssuer", "Certificate Issuer", "2.5.29.29") \
  X(216, hold_instruction, "holdInstruction", "Hold Instruction", "1.2.840.10040.2") \
  X(217, hold_instruction_none, "holdInstructionNone", "Hold Instruction None", "1.2.840.10040.2.1") \
  X(218, hold_instruction_call_issuer, "holdInstructionCallIssuer", "Hold Instruction Call Issuer", \
    "1.2.840.10040.2.2") \
  X(219, hold_instruction_reject, "holdInstructionReject", "Hold Instruction Reject", "1.2.840.10040.2.3") \
  X(220, subject_directory_attributes, "subjectDirectoryAttributes", "Subject Directory Attributes", \
    "2.5.29.9") \
  X(221, street_address, "STREET", "streetAddress", "2.5.4.9") \
  X(222, postal_address, "postalAddress", "postalAddress", "2.5.4.16") \
  X(223, pseudonym, "pseudonym", "pseudonym", "2.5.4.65") \
  X(224, any_policy, "anyPolicy", "Any Policy", "2.5.29.32.0") \
  /* CRMF and CMC */ \
  X(225, reg_token, "regToken", "Registration Token Control", "1.3.6.1.5.5.7.5.1.1") \
  X(226, authenticator, "authenticator", "Authenticator Control", "1.3.6.1.5.5.7.5.1.2") \
  X(227, pki_publication_info, "pkiPublicationInfo", "Publication Information Control", \
    "1.3.6.1.5.5.7.5.1.3") \
  X(228, pki_archive_options, "pkiArchiveOptions", "Archive Options Control", "1.3.6.1.5.5.7.5.1.4") \
  X(229, old_cert_id, "oldCertId", "OldCert ID Control", "1.3.6.1.5.5.7.5.1.5") \
  X(230, protocol_encr_key, "protocolEncrKey", "Protocol Encrypton Key Control", "1.3.6.1.5.5.7.5.1.6") \
  X(231, cmc_status_info, "cmcStatusInfo", "CMC Status Info Control Attribute", "1.3.6.1.5.5.7.7.1") \
  X(232, cmc_identification, "identification", "CMC Identification Control Attribute", "1.3.6.1.5.5.7.7.2") \
  X(233, cmc_identity_proof, "identityProof", "CMC Identity Proof Control Attribute", "1.3.6.1.5.5.7.7.3") \
  X(234, cmc_data_return, "dataReturn", "CMC Data Return Control Attribute", "1.3.6.1.5.5.7.7.4") \
  X(235, cmc_transaction_id, "transactionId", "CMC Transaction ID Control Attribute", "1.3.6.1.5.5.7.7.5") \
  X(236, cmc_sender_nonce, "senderNonce", "CMC Sender Nonce Control Attribute", "1.3.6.1.5.5.7.7.6") \
  X(237, cmc_recipient_nonce, "recipientNonce", "CMC Recipient Nonce Control Attribute", \
    "1.3.6.1.5.5.7.7.7") \
  X(238, cmc_add_extensions, "addExtensions", "CMC Add Extensions Control Attribute", "1.3.6.1.5.5.7.7.8") \
  X(239, cmc_encrypted_pop, "encryptedPOP", "CMC Encrypted POP Control Attribute", "1.3.6.1.5.5.7.7.9") \
  X(240, cmc_decrypted_pop, "decryptedPOP", "CMC Decrypted POP Control Attribute", "1.3.6.1.5.5.7.7.10") \
  X(241, cmc_lra_pop_witness, "lraPOPWitness", "CMC LRA POP Witness Control Attribute", \
    "1.3.6.1.5.5.7.7.11") \
  X(242, cmc_get_cert, "getCert", "CMC Get Certificate Control Attribute", "1.3.6.1.5.5.7.7.15") \
  X(243, cmc_get_crl, "getCRL", "CMC Get CRL Control Attribute", "1.3.6.1.5.5.7.7.16") \
  X(244, cmc_revoke_request, "revokeRequest", "CMC Revoke Request Control Attribute", "1.3.6.1.5.5.7.7.17") \
  X(245, cmc_reg_info, "regInfo", "CMC Registration Information Control Attribute", "1.3.6.1.5.5.7.7.18") \
  X(246, cmc_response_info, "responseInfo", "CMC Response Information Control Attribute", \
    "1.3.6.1.5.5.7.7.19") \
  X(247, cmc_query_pending, "queryPending", "CMC Query Pending Control Attribute", "1.3.6.1.5.5.7.7.21") \
  X(248, cmc_pop_link_random, "idPOPLinkRandom", "CMC ID POP Link Random Control Attribute", \
    "1.3.6.1.5.5.7.7.22") \
  X(249, cmc_pop_link_witness, "idPOPLinkWitness", "CMC ID POP Link Witness Control Attribute", \
    "1.3.6.1.5.5.7.7.23") \
  X(250, cmc_confirm_cert_acceptance, "idConfirmCertAcceptance", \
    "CMC Confirm Certificate Acceptansce Control Attribute", "1.3.6.1.5.5.7.7.24") \
  X(251, pki_data, "pkiData", "CMC PKIData", "1.3.6.1.5.5.7.12.2") \
  X(252, response_body, "responseBody", "CMC ResponseBody", "1.3.6.1.5.5.7.12.3") \
  /* Enrolment and compression */ \
  X(253, extension_request, "extensionRequest", "extensionRequest", "1.2.840.113549.1.9.14") \
  X(254, smime_capabilities, "sMIMECapabilities", "S/MIME Capabilities", "1.2.840.113549.1.9.15") \
  X(255, microsoft, "Microsoft", "Microsoft", "1.3.6.1.4.1.311") \
  X(256, os_version, "osVersion", "OS Version", "1.3.6.1.4.1.311.13.2.3") \
  X(257, ms_extension_request, "extReqExtensions", "Certificate Request Extensions", \
    "1.3.6.1.4.1.311.2.1.14") \
  X(258, enrollment_csp, "enrollmentCSP", "Enrollment CSP", "1.3.6.1.4.1.311.13.2.2") \
  X(259, user_registration_request, "userRegistrationRequest", "User Registration Request", \
    TARNWELL_PRIVATE_ARC ".2.1.1") \
  X(260, user_registration_response, "userRegistrationResponse", "User Registration Response", \
    TARNWELL_PRIVATE_ARC ".2.1.2") \
  X(261, compressed_data, "compressedData", "compressedData", "1.2.840.113549.1.9.16.1.9") \
  X(262, zlib_compress, "zlibCompress", "zlibCompress", "1.2.840.113549.1.9.16.3.8") \
  /* CryptoPro (RFC 4357) */ \
  X(263, cryptopro, "CryptoPro", "CryptoPro", "1.2.643.2.2") \
  X(264, cryptopro_hashes, "CryptoPro-hashes", "CryptoPro-hashes", "1.2.643.2.2.30") \
  X(265, cryptopro_encrypts, "CryptoPro-encrypts", "CryptoPro-encrypts", "1.2.643.2.2.31") \
  X(266, cryptopro_signs, "CryptoPro-signs", "CryptoPro-signs", "1.2.643.2.2.32") \
  X(267, cryptopro_exchanges, "CryptoPro-exchanges", "CryptoPro-exchanges", "1.2.643.2.2.33") \
  X(268, cryptopro_extensions, "CryptoPro-extensions", "CryptoPro-extensions", "1.2.643.2.2.34") \
  X(269, cryptopro_ecc_signs, "CryptoPro-ecc-signs", "CryptoPro-ecc-signs", "1.2.643.2.2.35") \
  X(270, cryptopro_ecc_exchanges, "CryptoPro-ecc-exchanges", "CryptoPro-ecc-exchanges", "1.2.643.2.2.36") \
  X(271, gost3410_2001, "ECR3410-CP", "CryptoPro-GostR3410-2001", "1.2.643.2.2.19") \
  X(272, gost3410_94, "R3410-CP", "CryptoPro-GostR3410-94", "1.2.643.2.2.20") \
  X(273, gost3410_2001_with_gost3411_94, "CryptoPro-GostR3411-94-with-GostR3410-2001", \
    "CryptoPro-GostR3411-94-with-GostR3410-2001", "1.2.643.2.2.3") \
  X(274, gost3410_94_with_gost3411_94, "CryptoPro-GostR3411-94-with-GostR3410-94", \
    "CryptoPro-GostR3411-94-with-GostR3410-94", "1.2.643.2.2.4") \
  X(275, gost3411_94_cryptopro_params, "CryptoPro-GostR3411-94-ParamSet", \
    "CryptoPro-GostR3411-94-ParamSet", "1.2.643.2.2.30.1") \
  X(276, gost3410_94_a, "CryptoPro-GostR3410-94-A-ParamSet", "CryptoPro-GostR3410-94-A-ParamSet", \
    "1.2.643.2.2.32.2") \
  X(277, gost3410_94_b, "CryptoPro-GostR3410-94-B-ParamSet", "CryptoPro-GostR3410-94-B-ParamSet", \
    "1.2.643.2.2.32.3") \
  X(278, gost3410_94_c, "CryptoPro-GostR3410-94-C-ParamSet", "CryptoPro-GostR3410-94-C-ParamSet", \
    "1.2.643.2.2.32.4") \
  X(279, gost3410_94_d, "CryptoPro-GostR3410-94-D-ParamSet", "CryptoPro-GostR3410-94-D-ParamSet", \
    "1.2.643.2.2.32.5") \
  X(280, gost3410_94_xch_a, "CryptoPro-GostR3410-94-XchA-ParamSet", "CryptoPro-GostR3410-94-XchA-ParamSet", \
    "1.2.643.2.2.33.1") \
  X(281, gost3410_94_xch_b, "CryptoPro-GostR3410-94-XchB-ParamSet", "CryptoPro-GostR3410-94-XchB-ParamSet", \
    "1.2.643.2.2.33.2") \
  X(282, gost3410_94_xch_c, "CryptoPro-GostR3410-94-XchC-ParamSet", "CryptoPro-GostR3410-94-XchC-ParamSet", \
    "1.2.643.2.2.33.3") \
  X(283, gost3410_2001_a, "CryptoPro-GostR3410-2001-A-ParamSet", "CryptoPro-GostR3410-2001-A-ParamSet", \
    "1.2.643.2.2.35.1") \
  X(284, gost3410_2001_b, "CryptoPro-GostR3410-2001-B-ParamSet", "CryptoPro-GostR3410-2001-B-ParamSet", \
    "1.2.643.2.2.35.2") \
  X(285, gost3410_2001_c, "CryptoPro-GostR3410-2001-C-ParamSet", "CryptoPro-GostR3410-2001-C-ParamSet", \
    "1.2.643.2.2.35.3") \
  X(286, gost3410_2001_xch_a, "CryptoPro-GostR3410-2001-XchA-ParamSet", \
    "CryptoPro-GostR3410-2001-XchA-ParamSet", "1.2.643.2.2.36.0") \
  X(287, gost3410_2001_xch_b, "CryptoPro-GostR3410-2001-XchB-ParamSet", \
    "CryptoPro-GostR3410-2001-XchB-ParamSet", "1.2.643.2.2.36.1") \
  X(288, gost3411_94, "RUS-HASH-CP", "CryptoPro-GostR3411-94", "1.2.643.2.2.9") \
  X(289, gost28147, "RUS-GAMMAR-CP", "CryptoPro-Gost28147-89", "1.2.643.2.2.21") \
  X(290, gost28147_mac, "CryptoPro-Gost28147-89-MAC", "CryptoPro-Gost28147-89-MAC", "1.2.643.2.2.22") \
  X(291, gost28147_cryptopro_a, "CryptoPro-Gost28147-89-A-ParamSet", "CryptoPro-Gost28147-89-A-ParamSet", \
    "1.2.643.2.2.31.1") \
  X(292, gost28147_cryptopro_b, "CryptoPro-Gost28147-89-B-ParamSet", "CryptoPro-Gost28147-89-B-ParamSet", \
    "1.2.643.2.2.31.2") \
  X(293, gost28147_cryptopro_c, "CryptoPro-Gost28147-89-C-ParamSet", "CryptoPro-Gost28147-89-C-ParamSet", \
    "1.2.643.2.2.31.3") \
  X(294, gost28147_cryptopro_d, "CryptoPro-Gost28147-89-D-ParamSet", "CryptoPro-Gost28147-89-D-ParamSet", \
    "1.2.643.2.2.31.4") \
  X(295, gost28147_cryptopro_simple_a, "CryptoPro-Gost28147-89-Simple-A-ParamSet", \
    "CryptoPro-Gost28147-89-Simple-A-ParamSet", "1.2.643.2.2.31.6") \
  X(296, gost28147_cryptopro_simple_b, "CryptoPro-Gost28147-89-Simple-B-ParamSet", \
    "CryptoPro-Gost28147-89-Simple-B-ParamSet", "1.2.643.2.2.31.7") \
  X(297, gost28147_cryptopro_simple_c, "CryptoPro-Gost28147-89-Simple-C-ParamSet", \
    "CryptoPro-Gost28147-89-Simple-C-ParamSet", "1.2.643.2.2.31.8") \
  X(298, gost28147_cryptopro_simple_d, "CryptoPro-Gost28147-89-Simple-D-ParamSet", \
    "CryptoPro-Gost28147-89-Simple-D-ParamSet", "1.2.643.2.2.31.9") \
  /* Extensions of two other certification authorities */ \
  X(299, md_prei, "MD_PREI", "MD PREI", "1.3.6.1.4.1.3670") \
  X(300, validata, "VALIDATA", "VALIDATA", "1.3.6.1.4.1.10244") \
  X(301, md_prei_key_usage, "keyUsag_MD_PREI", "Key Usage (MD PREI)", "1.3.6.1.4.1.3670.4.3") \
  X(302, md_prei_certificates, "certificates_MD_PREI", "Certificates (MD PREI)", "1.3.6.1.4.1.3670.4.5") \
  X(303, md_prei_crls, "cRLs_MD_PREI", "CRLs (MD PREI)", "1.3.6.1.4.1.3670.4.6") \
  X(304, md_prei_registration_certificate, "registrationCertificate_MD_PREI", \
    "Registration Certificate (MD PREI)", "1.3.6.1.4.1.3670.4.15") \
  X(305, validata_private_key_id, "privateKeyID_VALIDATA", "Private Key ID (VALIDATA)", \
    "1.3.6.1.4.1.10244.4.3") \
  X(306, validata_previous_certificate, "previousCertificate_VALIDATA", "Previous Certificate (VALIDATA)", \
    "1.3.6.1.4.1.10244.4.6") \
  /* Time stamps, signed attributes and more of our own algorithms */ \
  X(307, ecdh, "ECDH", "Elliptic Curve Diffie-Hellman", TARNWELL_PRIVATE_ARC ".1.8.5") \
  X(308, secp128r1, nullptr, nullptr, nullptr) \
  X(309, tst_info, "id-ct-TSTInfo", "id-ct-TSTInfo", "1.2.840.113549.1.9.16.1.4") \
  X(310, signing_certificate, "id-aa-SigningCertificate", "id-aa-SigningCertificate", \
    "1.2.840.113549.1.9.16.2.12") \
  X(311, time_stamp_token, "id-aa-timeStampToken", "id-aa-timeStampToken", "1.2.840.113549.1.9.16.2.14") \
  X(312, sig_policy_id, "id-aa-ets-sigPolicyId", "id-aa-ets-sigPolicyId", "1.2.840.113549.1.9.16.2.15") \
  X(313, commitment_type, "id-aa-ets-commitmentType", "id-aa-ets-commitmentType", \
    "1.2.840.113549.1.9.16.2.16") \
  X(314, signer_location, "id-aa-ets-signerLocation", "id-aa-ets-signerLocation", \
    "1.2.840.113549.1.9.16.2.17") \
  X(315, signer_attr, "id-aa-ets-signerAttr", "id-aa-ets-signerAttr", "1.2.840.113549.1.9.16.2.18") \
  X(316, other_sig_cert, "id-aa-ets-otherSigCert", "id-aa-ets-otherSigCert", "1.2.840.113549.1.9.16.2.19") \
  X(317, content_timestamp, "id-aa-ets-contentTimestamp", "id-aa-ets-contentTimestamp", \
    "1.2.840.113549.1.9.16.2.20") \
  X(318, certificate_refs, "id-aa-ets-certificateRefs", "id-aa-ets-certificateRefs", \
    "1.2.840.113549.1.9.16.2.21") \
  X(319, revocation_refs, "id-aa-ets-revocationRefs", "id-aa-ets-revocationRefs", \
    "1.2.840.113549.1.9.16.2.22") \
  X(320, cert_values, "id-aa-ets-certValues", "id-aa-ets-certValues", "1.2.840.113549.1.9.16.2.23") \
  X(321, revocation_values, "id-aa-ets-revocationValues", "id-aa-ets-revocationValues", \
    "1.2.840.113549.1.9.16.2.24") \
  X(322, esc_time_stamp, "id-aa-ets-escTimeStamp", "id-aa-ets-escTimeStamp", "1.2.840.113549.1.9.16.2.25") \
  X(323, cert_crl_timestamp, "id-aa-ets-certCRLTimestamp", "id-aa-ets-certCRLTimestamp", \
    "1.2.840.113549.1.9.16.2.26") \
  X(324, archive_timestamp, "id-aa-ets-archiveTimestamp", "id-aa-ets-archiveTimestamp", \
    "1.2.840.113549.1.9.16.2.27") \
  X(325, attr_certificate_refs, "id-aa-ets-attrCertificateRefs", "id-aa-ets-attrCertificateRefs", \
    "1.2.840.113549.1.9.16.2.44") \
  X(326, attr_revocation_refs, "id-aa-ets-attrRevocationRefs", "id-aa-ets-attrRevocationRefs", \
    "1.2.840.113549.1.9.16.2.45") \
  X(327, public_key, "publicKey", "publicKey", TARNWELL_PRIVATE_ARC ".2.2.1") \
  X(328, authority_key_identifier_deprecated, "authorityKeyIdentifier-deprecated", \
    "Authority Key Identifier (deprecated)", "2.5.29.1") \
  X(329, gost28147_cfb, "GOST28147-CFB", "gost28147-cfb", TARNWELL_PRIVATE_ARC ".1.1.8") \
  X(330, gost28147_wrap, "GOST28147-WRAP", "gost28147Wrap", TARNWELL_PRIVATE_ARC ".1.4.2") \
  X(331, pbe_r3411_gost28147, "pbeWithR3411AndGost28147", "pbeWithR3411AndGost28147", \
    TARNWELL_PRIVATE_ARC ".1.5.2") \
  X(332, signing_certificate_v2, "id-aa-SigningCertificateV2", "id-aa-SigningCertificateV2", \
    "1.2.840.113549.1.9.16.2.47") \
  X(333, signature_comment, "signatureComment", "Signature Comment", TARNWELL_PRIVATE_ARC ".2.3.1") \
  /* Russian qualified certificates */ \
  X(334, inn, "INN", "INN", "1.2.643.3.131.1.1") \
  X(335, generation_qualifier, "generationQualifier", "Generation Qualifier", "2.5.4.44") \
  X(336, dn_qualifier, "dnQualifier", "Distinguished Name Qualifier", "2.5.4.46") \
  X(337, domain_component, "DC", "Domain Component", "0.9.2342.19200300.100.1.25") \
  X(338, rns_fss, "rnsFSS", "RNS FSS", "1.2.643.3.141.1.1") \
  X(339, kp_fss, "kpFSS", "KP FSS", "1.2.643.3.141.1.2") \
  X(340, biometric_info, "biometricInfo", "Biometric Info", "1.3.6.1.5.5.7.1.2") \
  X(341, ogrn, "OGRN", "OGRN", "1.2.643.100.1") \
  X(342, snils, "SNILS", "SNILS", "1.2.643.100.3") \
  X(343, subject_sign_tool, "subjectSignTool", "Subject Sign Tool", "1.2.643.100.111") \
  X(344, issuer_sign_tool, "issuerSignTool", "Issuer Sign Tool", "1.2.643.100.112") \
  X(345, ogrnip, "OGRNIP", "OGRNIP", "1.2.643.100.5") \
  /* AES and SHA-2 */ \
  X(346, aes_128_ecb, "AES-128-ECB", "aes-128-ecb", "2.16.840.1.101.3.4.1.1") \
  X(347, aes_128_cbc, "AES-128-CBC", "aes-128-cbc", "2.16.840.1.101.3.4.1.2") \
  X(348, aes_128_ofb, "AES-128-OFB", "aes-128-ofb", "2.16.840.1.101.3.4.1.3") \
  X(349, aes_128_cfb, "AES-128-CFB", "aes-128-cfb", "2.16.840.1.101.3.4.1.4") \
  X(350, aes_192_ecb, "AES-192-ECB", "aes-192-ecb", "2.16.840.1.101.3.4.1.21") \
  X(351, aes_192_cbc, "AES-192-CBC", "aes-192-cbc", "2.16.840.1.101.3.4.1.22") \
  X(352, aes_192_ofb, "AES-192-OFB", "aes-192-ofb", "2.16.840.1.101.3.4.1.23") \
  X(353, aes_192_cfb, "AES-192-CFB", "aes-192-cfb", "2.16.840.1.101.3.4.1.24") \
  X(354, aes_256_ecb, "AES-256-ECB", "aes-256-ecb", "2.16.840.1.101.3.4.1.41") \
  X(355, aes_256_cbc, "AES-256-CBC", "aes-256-cbc", "2.16.840.1.101.3.4.1.42") \
  X(356, aes_256_ofb, "AES-256-OFB", "aes-256-ofb", "2.16.840.1.101.3.4.1.43") \
  X(357, aes_256_cfb, "AES-256-CFB", "aes-256-cfb", "2.16.840.1.101.3.4.1.44") \
  X(358, aes_128_cfb1, "AES-128-CFB1", "aes-128-cfb1", nullptr) \
  X(359, aes_192_cfb1, "AES-192-CFB1", "aes-192-cfb1", nullptr) \
  X(360, aes_256_cfb1, "AES-256-CFB1", "aes-256-cfb1", nullptr) \
  X(361, aes_128_cfb8, "AES-128-CFB8", "aes-128-cfb8", nullptr) \
  X(362, aes_192_cfb8, "AES-192-CFB8", "aes-192-cfb8", nullptr) \
  X(364, sha256, "SHA256", "sha256", "2.16.840.1.101.3.4.2.1") \
  X(365, sha384, "SHA384", "sha384", "2.16.840.1.101.3.4.2.2") \
  X(366, sha512, "SHA512", "sha512", "2.16.840.1.101.3.4.2.3") \
  X(367, sha224, "SHA224", "sha224", "2.16.840.1.101.3.4.2.4") \
  X(368, pkcs1, "pkcs1", "pkcs1", "1.2.840.113549.1.1") \
  X(369, sha256_with_rsa, "RSA-SHA256", "sha256WithRSAEncryption", "1.2.840.113549.1.1.11") \
  X(370, sha384_with_rsa, "RSA-SHA384", "sha384WithRSAEncryption", "1.2.840.113549.1.1.12") \
  X(371, sha512_with_rsa, "RSA-SHA512", "sha512WithRSAEncryption", "1.2.840.113549.1.1.13") \
  X(372, sha224_with_rsa, "RSA-SHA224", "sha224WithRSAEncryption", "1.2.840.113549.1.1.14") \
  /* Parameter sets known by number alone */ \
  X(373, test_curve_512, nullptr, nullptr, nullptr) \
  X(376, gost28147_tc26_a, nullptr, nullptr, nullptr) \
  X(377, gost28147_tc26_b, nullptr, nullptr, nullptr) \
  X(378, gost28147_tc26_c, nullptr, nullptr, nullptr) \
  X(379, gost28147_tc26_d, nullptr, nullptr, nullptr) \
  X(380, gost28147_tc26_e, nullptr, nullptr, nullptr) \
  X(381, gost28147_tc26_f, nullptr, nullptr, nullptr) \
  /* AES key wrap */ \
  X(382, aes_128_wrap, "AES-128-WRAP", "aes-128-wrap", "2.16.840.1.101.3.4.1.5") \
  X(383, aes_192_wrap, "AES-192-WRAP", "aes-192-wrap", "2.16.840.1.101.3.4.1.25") \
  X(384, aes_256_wrap, "AES-256-WRAP", "aes-256-wrap", "2.16.840.1.101.3.4.1.45") \
  /* TC 26, CryptoPro key wraps, and later additions */ \
  X(385, tc26, nullptr, nullptr, "1.2.643.7.1") \
  X(386, tc26_algorithms, nullptr, nullptr, "1.2.643.7.1.1") \
  X(387, tc26_sign, nullptr, nullptr, "1.2.643.7.1.1.1") \
  X(388, gost3410_2012_256, "GOST3410-12-256", "id-tc26-gost3410-12-256", "1.2.643.7.1.1.1.1") \
  X(389, gost3410_2012_512, "GOST3410-12-512", "id-tc26-gost3410-12-512", "1.2.643.7.1.1.1.2") \
  X(390, tc26_digest, nullptr, nullptr, "1.2.643.7.1.1.2") \
  X(391, gost3411_2012_256, "GOST3411-12-256", "id-tc26-gost3411-12-256", "1.2.643.7.1.1.2.2") \
  X(392, gost3411_2012_512, "GOST3411-12-512", "id-tc26-gost3411-12-512", "1.2.643.7.1.1.2.3") \
  X(393, tc26_sign_with_digest, nullptr, nullptr, "1.2.643.7.1.1.3") \
  X(394, gost3410_2012_256_with_digest, "GOST3410-12-256", "id-tc26-signwithdigest-gost3410-12-256", \
    "1.2.643.7.1.1.3.2") \
  X(395, gost3410_2012_512_with_digest, "GOST3410-12-512", "id-tc26-signwithdigest-gost3410-12-512", \
    "1.2.643.7.1.1.3.3") \
  X(396, tc26_mac, nullptr, nullptr, "1.2.643.7.1.1.4") \
  X(397, hmac_gost3411_2012_256, "HMAC-GOST-3411-12-256", "id-tc26-hmac-gost-3411-12-256", \
    "1.2.643.7.1.1.4.1") \
  X(398, hmac_gost3411_2012_512, "HMAC-GOST-3411-12-512", "id-tc26-hmac-gost-3411-12-512", \
    "1.2.643.7.1.1.4.2") \
  X(399, tc26_cipher, nullptr, nullptr, "1.2.643.7.1.1.5") \
  X(400, tc26_agreement, nullptr, nullptr, "1.2.643.7.1.1.6") \
  X(401, agreement_gost3410_2012_256, "AGREEMENT-GOST-3410-12-256", "id-tc26-agreement-gost-3410-12-256", \
    "1.2.643.7.1.1.6.1") \
  X(402, agreement_gost3410_2012_512, "AGREEMENT-GOST-3410-12-512", "id-tc26-agreement-gost-3410-12-512", \
    "1.2.643.7.1.1.6.2") \
  X(403, tc26_constants, nullptr, nullptr, "1.2.643.7.1.2") \
  X(404, tc26_sign_constants, nullptr, nullptr, "1.2.643.7.1.2.1") \
  X(405, tc26_sign_512_constants, nullptr, nullptr, "1.2.643.7.1.2.1.2") \
  X(406, gost3410_2012_512_test, "gost-3410-12-512-paramSetTest", "id-tc26-gost-3410-12-512-paramSetTest", \
    "1.2.643.7.1.2.1.2.0") \
  X(407, gost3410_2012_512_a, "gost-3410-12-512-paramSetA", "id-tc26-gost-3410-12-512-paramSetA", \
    "1.2.643.7.1.2.1.2.1") \
  X(408, gost3410_2012_512_b, "gost-3410-12-512-paramSetB", "id-tc26-gost-3410-12-512-paramSetB", \
    "1.2.643.7.1.2.1.2.2") \
  X(409, tc26_digest_constants, nullptr, nullptr, "1.2.643.7.1.2.2") \
  X(410, tc26_cipher_constants, nullptr, nullptr, "1.2.643.7.1.2.5") \
  X(411, tc26_gost28147_constants, nullptr, nullptr, "1.2.643.7.1.2.5.1") \
  X(412, gost28147_tc26_z, "gost-28147-param-Z", "id-tc26-gost-28147-param-Z", "1.2.643.7.1.2.5.1.1") \
  X(413, gost28147_iso, "GOST-28147-89-ParamSetISO", "gost-28147-89-paramSetISO", "1.2.643.2.2.21") \
  X(414, gost28147_none_key_wrap, "Gost28147-89-None-KeyWrap", "id-Gost28147-89-None-KeyWrap", \
    "1.2.643.2.2.13.0") \
  X(415, gost28147_cryptopro_key_wrap, "Gost28147-89-CryptoPro-KeyWrap", \
    "id-Gost28147-89-CryptoPro-KeyWrap", "1.2.643.2.2.13.1") \
  X(416, gost3410_2001_esdh, "GostR3410-2001-CryptoPro-ESDH", "id-GostR3410-2001-CryptoPro-ESDH", \
    "1.2.643.2.2.96") \
  X(417, gost3410_94_esdh, "GostR3410-94-CryptoPro-ESDH", "id-GostR3410-94-CryptoPro-ESDH", \
    "1.2.643.2.2.97") \
  X(418, ocsp_no_check, "id-pkix-ocsp-nocheck", "OCSP No Check", "1.3.6.1.5.5.7.48.1.5") \
  X(419, gost3410_2012_256_a, "gost-3410-2012-256-paramSetA", "id-tc26-gost-3410-2012-256-paramSetA", \
    "1.2.643.7.1.2.1.1.1") \
  X(420, gost3410_2012_512_c, "gost-3410-2012-512-paramSetC", "id-tc26-gost-3410-2012-512-paramSetC", \
    "1.2.643.7.1.2.1.2.3") \
  X(421, ms_certificate_type, "MicrosoftEnrollCerttypeExtension", "Microsoft Enroll Certtype Extension", \
    "1.3.6.1.4.1.311.20.2") \
  X(422, gost3410_2012_256_b, "gost-3410-2012-256-paramSetB", "id-tc26-gost-3410-2012-256-paramSetB", \
    "1.2.643.7.1.2.1.1.2") \
  X(423, gost3410_2012_256_c, "gost-3410-2012-256-paramSetC", "id-tc26-gost-3410-2012-256-paramSetC", \
    "1.2.643.7.1.2.1.1.3") \
  X(424, gost3410_2012_256_d, "gost-3410-2012-256-paramSetD", "id-tc26-gost-3410-2012-256-paramSetD", \
    "1.2.643.7.1.2.1.1.4")
// clang-format on
