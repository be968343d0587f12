/*
 * Builds the mechanism records for deriving and unwrapping, and releases them. The type goes into
 * a record before its parameter does, because `CK_MECHANISM_free` chooses by it how to release the
 * parameter. The point and the UKM are copied with `new[]`, so the caller's bytes may go once a
 * builder returns.
 */
#include "keystore/token/key/mechanism_records.h"

#include <algorithm>
#include <array>

namespace tarnwell {
namespace {

/// A copy that `delete[]` releases; null for no bytes, as PKCS #11 writes an absent value.
CK_BYTE_PTR copy_of(ByteView bytes) {
  if (bytes.empty()) return nullptr;
  auto* copy = new CK_BYTE[bytes.size()];
  std::ranges::copy(bytes, copy);
  return copy;
}

Owned<CK_MECHANISM> mechanism_of(CK_MECHANISM_TYPE type) {
  Owned<CK_MECHANISM> mechanism{CK_MECHANISM_new()};
  mechanism->mechanism = type;
  return mechanism;
}

/// TC26's parameter is a byte string, whose numbers take four bytes, little-endian, on every machine.
Bytes get_gostr3410_12_derive_param(ByteView point, ByteView ukm) {
  // For a 64-byte point and an 8-byte UKM it comes to 4 + 4 + 64 + 4 + 8 = 84 bytes: `CKD_NULL`
  // alone, then each length in front of its bytes.
  Bytes parameter;
  const auto append = [&](size_t number, ByteView bytes) {
    std::array<uint8_t, sizeof(uint32_t)> word{};
    store_le(word.data(), static_cast<uint32_t>(number));
    for (const ByteView piece : {ByteView{word}, bytes})
      parameter.insert(parameter.end(), piece.begin(), piece.end());
  };
  append(CKD_NULL, {});
  append(point.size(), point);
  append(ukm.size(), ukm);
  return parameter;
}

}  // namespace

CK_MECHANISM* CK_MECHANISM_new() { return new CK_MECHANISM{}; }

void CK_MECHANISM_free(CK_MECHANISM* mechanism) {
  if (mechanism == nullptr) return;
  // The parameter is a `void*`, and deleting it takes its real type, so a new mechanism that owns
  // a parameter needs a case here.
  switch (mechanism->mechanism) {
    case CKM_GOSTR3410_KEY_WRAP:
      CK_GOSTR3410_KEY_WRAP_PARAMS_free(static_cast<CK_GOSTR3410_KEY_WRAP_PARAMS*>(mechanism->pParameter));
      break;
    case CKM_GOSTR3410_DERIVE:
      CK_GOSTR3410_DERIVE_PARAMS_free(static_cast<CK_GOSTR3410_DERIVE_PARAMS*>(mechanism->pParameter));
      break;
    case CKM_GOSTR3410_12_DERIVE: delete[] static_cast<CK_BYTE_PTR>(mechanism->pParameter); break;
    default: break;
  }
  delete mechanism;
}

CK_GOSTR3410_DERIVE_PARAMS* CK_GOSTR3410_DERIVE_PARAMS_new() { return new CK_GOSTR3410_DERIVE_PARAMS{}; }

void CK_GOSTR3410_DERIVE_PARAMS_free(CK_GOSTR3410_DERIVE_PARAMS* parameters) {
  if (parameters == nullptr) return;
  // The record starts zeroed, so either pointer may still be null, which `delete[]` accepts.
  delete[] parameters->pPublicData;
  delete[] parameters->pUKM;
  delete parameters;
}

CK_GOSTR3410_KEY_WRAP_PARAMS* CK_GOSTR3410_KEY_WRAP_PARAMS_new() {
  return new CK_GOSTR3410_KEY_WRAP_PARAMS{};
}

void CK_GOSTR3410_KEY_WRAP_PARAMS_free(CK_GOSTR3410_KEY_WRAP_PARAMS* parameters) { delete parameters; }

Owned<CK_MECHANISM> gostr3410_derive_mechanism(ByteView point, ByteView ukm) {
  // Owned from the start, so that a `std::bad_alloc` in either copy or in `mechanism_of` releases
  // what was made so far.
  Owned<CK_GOSTR3410_DERIVE_PARAMS> parameters{CK_GOSTR3410_DERIVE_PARAMS_new()};
  parameters->kdf = CKD_NULL;
  parameters->pPublicData = copy_of(point);
  parameters->ulPublicDataLen = point.size();
  parameters->pUKM = copy_of(ukm);
  parameters->ulUKMLen = ukm.size();

  Owned<CK_MECHANISM> mechanism = mechanism_of(CKM_GOSTR3410_DERIVE);
  // From here on the mechanism owns the parameters.
  mechanism->pParameter = parameters.release();
  mechanism->ulParameterLen = sizeof(CK_GOSTR3410_DERIVE_PARAMS);
  return mechanism;
}

Owned<CK_MECHANISM> gostr3410_12_derive_mechanism(ByteView point, ByteView ukm) {
  const Bytes parameter = get_gostr3410_12_derive_param(point, ukm);
  Owned<CK_MECHANISM> mechanism = mechanism_of(CKM_GOSTR3410_12_DERIVE);
  mechanism->pParameter = copy_of(parameter);
  // This is the length of the byte string, which grows with the point; the 2001 mechanism gives
  // the fixed size of its record instead.
  mechanism->ulParameterLen = parameter.size();
  return mechanism;
}

Owned<CK_MECHANISM> gostr3410_key_wrap_mechanism() {
  Owned<CK_MECHANISM> mechanism = mechanism_of(CKM_GOSTR3410_KEY_WRAP);
  mechanism->pParameter = CK_GOSTR3410_KEY_WRAP_PARAMS_new();
  mechanism->ulParameterLen = sizeof(CK_GOSTR3410_KEY_WRAP_PARAMS);
  return mechanism;
}

}  // namespace tarnwell
