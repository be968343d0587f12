// The mechanism records that the key operations hand to a token, laid out as PKCS #11 and the TC26 extension
// publish them.
#include "keystore/token/key/mechanism_records.h"

#include <gtest/gtest.h>

#include "support/hex.h"

namespace tarnwell {
namespace {

const Bytes ukm = from_hex("1d80603c8544c727");

ByteView parameter_bytes(const CK_MECHANISM& mechanism) {
  return bytes_at(mechanism.pParameter, mechanism.ulParameterLen);
}

Bytes given(const CK_BYTE* data, CK_ULONG length) { return {data, data + length}; }

TEST(MechanismRecords, Gost2012DeriveIsTheTc26ByteString) {
  // KDF, point length, point, UKM length, UKM, each number in four bytes, little-endian.
  for (const size_t size : {64, 128}) {
    SCOPED_TRACE(size);
    Bytes point(size);
    for (size_t i = 0; i < size; ++i) point[i] = static_cast<uint8_t>(i + 1);
    const std::string length = size == 64 ? "40000000" : "80000000";
    const Owned<CK_MECHANISM> mechanism = gostr3410_12_derive_mechanism(point, ukm);
    EXPECT_EQ(mechanism->mechanism, 0xD4321007U);
    EXPECT_EQ(to_hex(parameter_bytes(*mechanism)),
              "01000000" + length + to_hex(point) + "08000000" + "1d80603c8544c727");
  }
}

TEST(MechanismRecords, Gost2001DeriveAndKeyWrapHoldTheirRecords) {
  const Bytes point(64, 0xA5);
  const Owned<CK_MECHANISM> derive = gostr3410_derive_mechanism(point, ukm);
  EXPECT_EQ(derive->mechanism, 0x1204U);
  ASSERT_EQ(derive->ulParameterLen, sizeof(CK_GOSTR3410_DERIVE_PARAMS));
  const auto& agreement = *static_cast<const CK_GOSTR3410_DERIVE_PARAMS*>(derive->pParameter);
  EXPECT_EQ(agreement.kdf, 1U);  // CKD_NULL
  EXPECT_EQ(given(agreement.pPublicData, agreement.ulPublicDataLen), point);
  EXPECT_NE(agreement.pPublicData, point.data());
  EXPECT_EQ(given(agreement.pUKM, agreement.ulUKMLen), ukm);

  // C_UnwrapKey finds the UKM and the public key in the key transport itself.
  const Owned<CK_MECHANISM> wrap = gostr3410_key_wrap_mechanism();
  EXPECT_EQ(wrap->mechanism, 0x1203U);
  ASSERT_EQ(wrap->ulParameterLen, sizeof(CK_GOSTR3410_KEY_WRAP_PARAMS));
  const auto& unwrapping = *static_cast<const CK_GOSTR3410_KEY_WRAP_PARAMS*>(wrap->pParameter);
  EXPECT_EQ(unwrapping.pWrapOID, nullptr);
  EXPECT_EQ(unwrapping.ulWrapOIDLen, 0U);
  EXPECT_EQ(unwrapping.pUKM, nullptr);
  EXPECT_EQ(unwrapping.ulUKMLen, 0U);
  EXPECT_EQ(unwrapping.hKey, CK_INVALID_HANDLE);
}

TEST(MechanismRecords, FreeReleasesOnlyTheParametersItKnows) {
  // Under the sanitizers a parameter freed wrongly, or left behind, fails the run.
  CK_ULONG unknown = 7;
  CK_MECHANISM* other = CK_MECHANISM_new();
  EXPECT_EQ(other->mechanism, 0U);
  EXPECT_EQ(other->pParameter, nullptr);
  EXPECT_EQ(other->ulParameterLen, 0U);
  other->mechanism = 0x1201;  // CKM_GOSTR3410
  other->pParameter = &unknown;
  other->ulParameterLen = sizeof unknown;
  CK_MECHANISM_free(other);
  EXPECT_EQ(unknown, 7U);

  CK_MECHANISM_free(nullptr);
  CK_GOSTR3410_DERIVE_PARAMS_free(nullptr);
  CK_GOSTR3410_KEY_WRAP_PARAMS_free(nullptr);
  CK_GOSTR3410_DERIVE_PARAMS_free(CK_GOSTR3410_DERIVE_PARAMS_new());
  CK_GOSTR3410_KEY_WRAP_PARAMS_free(CK_GOSTR3410_KEY_WRAP_PARAMS_new());
}

}  // namespace
}  // namespace tarnwell
