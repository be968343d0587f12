// Error codes of Lib::tarn: the TARN interface (api/tarn.h). It uses only the shared reasons.
#pragma once

#include "frame/error/code.h"
#include "frame/error/texts.h"

namespace tarnwell {

// A few operations report under a code of another name (the key-object encoder under 170, whose text is that
// of 161), and some codes have no text and print as their number.
#define TARNWELL_TARN_FUNCTIONS(X)                       \
  X(100, TARN_CipherInit)                                \
  X(101, TARN_CipherUpdate)                              \
  X(102, TARN_CipherFinal)                               \
  X(107, TARN_CipherFree)                                \
  X(108, TARN_CipherNew)                                 \
  X(109, TARN_CipherCtrl)                                \
  X(110, TARN_CipherGetMode)                             \
  X(111, TARN_CipherGetKeyLength)                        \
  X(112, TARN_CipherGetBlockLength)                      \
  X(113, TARN_CipherGetIVLength)                         \
  X(114, TARN_CipherGetMACLength)                        \
  X(115, TARN_CipherClone)                               \
  X(120, TARN_DigestNew)                                 \
  X(121, TARN_DigestInit)                                \
  X(122, TARN_DigestCtrl)                                \
  X(123, TARN_DigestUpdate)                              \
  X(125, TARN_DigestFinal)                               \
  X(126, TARN_DigestFree)                                \
  X(127, TARN_DigestGetBlockLength)                      \
  X(128, TARN_DigestGetDigestLength)                     \
  X(129, TARN_DigestClone)                               \
  X(140, TARN_SecretKeyGenerate)                         \
  X(141, TARN_SECRET_KEY_unmask)                         \
  X(142, TARN_SECRET_KEY_init)                           \
  X(143, TARN_SecretKeyFree)                             \
  X(144, TARN_SECRET_KEY_comp)                           \
  X(145, TARN_SecretKeyAvailable)                        \
  X(146, TARN_SecretKeyRandomBytes)                      \
  X(150, TARN_KeyPairSetPSE)                             \
  X(151, TARN_KeyPairSetPasswdCallback)                  \
  X(152, TARN_KeyPairSetDeviceCallback)                  \
  X(153, TARN_KeyPairSetPath)                            \
  X(154, TARN_KeyPairSetEncoded)                         \
  X(155, TARN_KeyPairSetPasswd)                          \
  X(156, TARN_KeyPairSetFlags)                           \
  X(157, TARN_KeyPairReadRawPrivateKey)                  \
  X(158, TARN_KeyPairReadRawPublicKey)                   \
  X(159, TARN_KeyPairReadCertificate)                    \
  X(160, TARN_KeyPairGenerate)                           \
  X(161, TARN_KeyPairGetEncoded)                         \
  X(162, TARN_KeyPairWritePrivateKey)                    \
  X(163, TARN_KeyPairWriteRawPrivateKey)                 \
  X(164, TARN_KeyPairWriteRawPublicKey)                  \
  X(165, TARN_KeyPairGetAlgorithm)                       \
  X(166, TARN_KeyPairGetParameters)                      \
  X(167, TARN_KeyPairWritePublicKey)                     \
  X(168, TARN_KeyPairReadPublicKey)                      \
  X(169, TARN_KeyPairFree)                               \
  X(170, PKEY_CTX_get_encoded, "TARN_KeyPairGetEncoded") \
  X(171, TARN_ECGOST_read_raw)                           \
  X(172, TARN_R3410_read_raw)                            \
  X(173, TARN_KeyPairIsPrivateKey)                       \
  X(174, TARN_KeyPairIsPublicKey)                        \
  X(175, TARN_KeyPairIsPair)                             \
  X(176, TARN_KeyPairErase)                              \
  X(177, TARN_KeyPairGetPublicKey)                       \
  X(178, TARN_KeyPairGetPrivateKey, nullptr)             \
  X(180, TARN_SignMethod)                                \
  X(181, TARN_VerifyMethod)                              \
  X(182, TARN_SIGN_CTX_init)                             \
  X(183, TARN_SignNew)                                   \
  X(184, TARN_SignGetSignatureLength)                    \
  X(185, TARN_SignGetDigestAlgorithm)                    \
  X(186, TARN_SignInit)                                  \
  X(187, TARN_SignUpdate)                                \
  X(188, TARN_SignFinal)                                 \
  X(189, TARN_SignDigest)                                \
  X(190, TARN_VerifyInit)                                \
  X(191, TARN_VerifyFinal)                               \
  X(192, TARN_VerifyDigest)                              \
  X(193, TARN_SignFree)                                  \
  X(194, TARN_SignSetDigestAlgorithm)                    \
  X(195, TARN_SignCtrl)                                  \
  X(196, TARN_VERIFY_CTX_init)                           \
  X(197, TARN_VerifyNew)                                 \
  X(200, TARN_KeyAgreeNew)                               \
  X(201, TARN_KeyAgreeGenerateKeyPair)                   \
  X(202, TARN_KeyAgreeSetPrivateKey)                     \
  X(203, TARN_KeyAgreeSetPeerPublicKey)                  \
  X(204, TARN_KeyAgreeGetPublicKey)                      \
  X(205, TARN_KeyAgreeComputeSharedSecret, nullptr)      \
  X(206, TARN_check_alg_params)                          \
  X(207, TARN_KeyAgreeFree)                              \
  X(208, TARN_KeyAgreeCtrl)                              \
  X(220, TARN_KeyWrapNew)                                \
  X(221, TARN_KeyWrapFree)                               \
  X(222, TARN_KeyWrapInit)                               \
  X(223, TARN_KeyWrap)                                   \
  X(224, TARN_KeyUnwrap)                                 \
  X(225, TARN_KeyWrapGetWrappedLength)                   \
  X(226, TARN_KeyWrapMethod)                             \
  X(227, TARN_KeyUnwrapMethod)                           \
  X(228, TARN_KeyWrapCtrl)                               \
  X(229, TARN_KeyWrapGetIVLength)                        \
  X(240, TARN_HMACNew)                                   \
  X(241, TARN_HMACInit)                                  \
  X(242, TARN_HMACUpdate)                                \
  X(243, TARN_HMACFinal)                                 \
  X(244, TARN_HMACGetBlockLength)                        \
  X(245, TARN_HMACGetHMACLength)                         \
  X(246, TARN_HMACClone)                                 \
  X(250, TARN_KeyDeriveNew)                              \
  X(251, TARN_KeyDerive)                                 \
  X(252, TARN_KeyDeriveGetSecretKey)                     \
  X(253, TARN_KeyDeriveGenerateSecretKey)                \
  X(254, TARN_KeyDeriveGetAvailable)                     \
  X(255, TARN_KeyDeriveGetIV)                            \
  X(256, TARN_KeyDeriveFree)                             \
  X(257, P_hash)                                         \
  X(258, KDF_TREE)                                       \
  X(259, IPSEC_KEYMAT)                                   \
  X(260, TARN_KeyDeriveCtrl)                             \
  X(270, TARN_check_type)                                \
  X(271, TARN_PSEFree)                                   \
  X(272, TARN_Dump)                                      \
  X(273, TARN_RandomClose)                               \
  X(274, TARN_SetInputEncoding)                          \
  X(275, TARN_SetOutputEncoding)                         \
  X(280, TARN_PrivateKeyFree, nullptr)                   \
  X(281, TARN_PrivateKeySetPSE, nullptr)                 \
  X(282, TARN_PrivateKeySetPasswordCallback, nullptr)    \
  X(283, TARN_PrivateKeySetPath, nullptr)                \
  X(284, TARN_PrivateKeySetEncoded, nullptr)             \
  X(285, TARN_PrivateKeySetPassword, nullptr)            \
  X(286, TARN_PrivateKeyReadRaw, nullptr)                \
  X(287, TARN_PrivateKeyGetEncoded, nullptr)             \
  X(288, TARN_PrivateKeyWrite, nullptr)                  \
  X(289, TARN_PrivateKeyWriteRaw, nullptr)               \
  X(290, TARN_PrivateKeyGetAlgorithm, nullptr)           \
  X(291, TARN_PrivateKeyGetParameters, nullptr)          \
  X(292, TARN_PrivateKeyGetPublicKey, nullptr)           \
  X(300, TARN_PublicKeyFree, nullptr)                    \
  X(301, TARN_PublicKeySetPath, nullptr)                 \
  X(302, TARN_PublicKeySetEncoded, nullptr)              \
  X(303, TARN_PublicKeyReadCertificate, nullptr)         \
  X(304, TARN_PublicKeyReadRaw, nullptr)                 \
  X(305, TARN_PublicKeyRead, nullptr)                    \
  X(306, TARN_PublicKeyGetEncoded, nullptr)              \
  X(307, TARN_PublicKeyWriteRaw, nullptr)                \
  X(308, TARN_PublicKeyWrite, nullptr)                   \
  X(309, TARN_PublicKeyGetAlgorithm, nullptr)            \
  X(310, TARN_PublicKeyGetParameters, nullptr)
// Codes run from 100 to 310, so a single byte cannot hold them. Each group starts at a round
// number, such as 120 for digests, 200 for key agreement and 300 for public keys, with spare
// numbers before the next; ciphers still have 116 to 119. Besides 178 and 205, the rows without a
// text are those from 280 on. In the list above, a // comment inside a row would swallow the rows
// after it, because the backslashes join the lines before comments are removed.
TARNWELL_ERROR_CODES(TarnFunction, TARNWELL_TARN_FUNCTIONS);

/// Registers the function names; library 89 has no reasons of its own. Loading twice changes nothing.
inline void ERR_load_TARN_strings() { ERR_load_strings(Lib::tarn, TarnFunction_texts); }

}  // namespace tarnwell
