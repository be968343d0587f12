// The biometricInfo extension of qualified certificates (RFC 3739, 3.2.2): its records, their DER, their
// text and builders.
//
// The codecs follow the rules of pki/extensions/authority_keyid.h; a failed `d2i_` leaves the entry of
// frame/asn1/item.h. Each builder returns 1, or 0 after an entry, and throws `std::bad_alloc` when memory
// runs out.
#pragma once

#include "frame/asn1/set_of.h"
#include "frame/base/stack.h"
#include "frame/object/nid.h"
#include "pki/extensions/method.h"

namespace tarnwell {

/// Which alternative of TypeOfBiometricData a value holds.
enum class BiometricType : int {
  predefined = 0,  ///< PredefinedBiometricType, an INTEGER.
  object_id = 1,   ///< biometricDataOid.
};

/// PredefinedBiometricType ::= INTEGER { picture(0), handwritten-signature(1) }
enum class PredefinedBiometricType : int {
  picture = 0,
  handwritten_signature = 1,
};

/// BiometricData ::= SEQUENCE { typeOfBiometricData TypeOfBiometricData, hashAlgorithm AlgorithmIdentifier,
/// biometricDataHash OCTET STRING, sourceDataUri IA5String OPTIONAL }, where TypeOfBiometricData ::= CHOICE {
/// predefinedBiometricType PredefinedBiometricType, biometricDataOid OBJECT IDENTIFIER }.
///
/// The record owns its members. A new one is of the predefined type without a value, with an empty
/// algorithm identifier and an empty hash, and without a URI; it cannot be written until it has a type value.
struct BIOMETRIC_DATA {
  BiometricType type = BiometricType::predefined;
  union {
    ASN1_INTEGER* predefined;  ///< Of the type `predefined`.
    ASN1_OBJECT* oid;          ///< Of the type `object_id`.
  } typeValue{};
  X509_ALGOR* hashAlgorithm = nullptr;
  ASN1_OCTET_STRING* hash = nullptr;
  ASN1_IA5STRING* sourceDataUri = nullptr;  ///< May be null.

  BIOMETRIC_DATA() = default;
  BIOMETRIC_DATA(const BIOMETRIC_DATA&) = delete;
  BIOMETRIC_DATA& operator=(const BIOMETRIC_DATA&) = delete;
  ~BIOMETRIC_DATA();
};

BIOMETRIC_DATA* BIOMETRIC_DATA_new();
void BIOMETRIC_DATA_free(BIOMETRIC_DATA* value);
TARNWELL_OWNED(BIOMETRIC_DATA, BIOMETRIC_DATA_free);
TARNWELL_STACK(BIOMETRIC_DATA);
TARNWELL_ASN1_SET_OF(BIOMETRIC_DATA);
/// 0 also for a type that is neither of the two, which has no encoding.
int i2d_BIOMETRIC_DATA(const BIOMETRIC_DATA* value, uint8_t** out);
/// The type is predefined when the first member is an INTEGER, and an object identifier otherwise.
BIOMETRIC_DATA* d2i_BIOMETRIC_DATA(BIOMETRIC_DATA** slot, const uint8_t** in, long length);

/// BiometricSyntax ::= SEQUENCE OF BiometricData.
using BIOMETRIC_INFO = Stack<BIOMETRIC_DATA>;

BIOMETRIC_INFO* BIOMETRIC_INFO_new();
/// Frees the list with its entries; accepts null.
void BIOMETRIC_INFO_free(BIOMETRIC_INFO* list);
int i2d_BIOMETRIC_INFO(const BIOMETRIC_INFO* list, uint8_t** out);
BIOMETRIC_INFO* d2i_BIOMETRIC_INFO(BIOMETRIC_INFO** slot, const uint8_t** in, long length);

/// The type becomes the predefined one, of that value.
int BIOMETRIC_DATA_set_predefined_type(BIOMETRIC_DATA* value, PredefinedBiometricType predefined);

/// The type becomes the object identifier of the dotted text: "1.2.3"; a registered name is refused.
int BIOMETRIC_DATA_set_data_id(BIOMETRIC_DATA* value, const char* dotted);

/// The URI becomes an IA5String of the text.
int BIOMETRIC_DATA_set_uri(BIOMETRIC_DATA* value, const char* uri);

/// The hash becomes the digest, by the algorithm of the NID, of the `length` bytes at `data`, in the order
/// that the digest record gives, and the algorithm that digest's identifier with NULL parameters.
int BIOMETRIC_DATA_set_data(BIOMETRIC_DATA* value, Nid digest, const void* data, int length);

/// Appends `*value` to the list, which takes it over: `*value` becomes null.
int BIOMETRIC_DATA_push(BIOMETRIC_INFO* list, BIOMETRIC_DATA** value);

/// For each entry, "[1]", "[2]" ... at `indent` when there are several; "Biometric Data:" at `indent`, and
/// two blanks further in "Type: " (Picture, Handwritten Signature, Undefined type, or the object's long name
/// or dotted OID), "Hash Algorithm: " with the long name ("Unknown" for one not registered) and the dotted
/// OID in brackets, "Data Hash:" and, two blanks further in still, the hash as "AB:CD"; and, where there is
/// a URI, "Source Data URI:" and under it the URI as it is. 1.
int i2r_bio_info(const X509V3_EXT_METHOD* method, const BIOMETRIC_INFO* list, BIO* out, int indent);

extern const X509V3_EXT_METHOD v3_bio_info;

}  // namespace tarnwell
