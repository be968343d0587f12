// The controls and the registration information of a CRMF request (RFC 4211, 6 and 7).
//
// The four codec operations of each type follow the rules stated in pki/crmf/template.h.
#pragma once

#include <algorithm>

#include "frame/asn1/set_of.h"
#include "frame/base/stack.h"
#include "frame/object/nid.h"
#include "ossl/libcrypto.h"

namespace tarnwell {

/// A codec record: the operations of one value type, in the forms of `i2d_`, `d2i_`, `_new` and `_free`. Its
/// `d2i` puts a new value in the place of `*slot`, freeing the old one, rather than filling that in place.
struct ASN1_METHOD {
  int (*i2d)(const void* value, uint8_t** out);
  void* (*d2i)(void** slot, const uint8_t** in, long length);
  void* (*create)();
  void (*destroy)(void* value);
};

/// The codec record of a type with the four operations, libcrypto's or ours.
template <class T, int (*i2d)(const T*, uint8_t**), T* (*d2i)(T**, const uint8_t**, long), T* (*create)(),
          void (*destroy)(T*)>
inline constexpr ASN1_METHOD method_of{
    [](const void* value, uint8_t** out) {
      const LibcryptoErrorScope scope;
      return std::max(i2d(static_cast<const T*>(value), out), 0);
    },
    // libcrypto's readers free a caller's record when they fail, so a record read replaces the caller's.
    [](void** slot, const uint8_t** in, long length) -> void* {
      T* read = nullptr;
      {
        const LibcryptoErrorScope scope;
        read = d2i(nullptr, in, length);
      }
      if (read != nullptr && slot != nullptr) {
        if (*slot != nullptr) destroy(static_cast<T*>(*slot));
        *slot = read;
      }
      return read;
    },
    []() -> void* { return create(); },
    [](void* value) {
      if (value != nullptr) destroy(static_cast<T*>(value));
    },
};

/// That of libcrypto's generic value, `ASN1_TYPE`.
const ASN1_METHOD* ASN1_TYPE_asn1_meth();

/// That of `CRMF_CTRL_OLD_CERT`.
const ASN1_METHOD* CRMF_CTRL_OLD_CERT_asn1_meth();

/// The type of a control's value: `CRMF_CTRL_OLD_CERT` for `Nid::old_cert_id`, the generic value for any
/// other control.
const ASN1_METHOD* CRMF_CTRL_get_asn1_meth_by_nid(Nid nid);

/// RFC 4211, 6.5: CertId ::= SEQUENCE { issuer GeneralName, serialNumber INTEGER }. A new one holds an empty
/// general name and an empty INTEGER.
struct CRMF_CTRL_OLD_CERT {
  GENERAL_NAME* issuer;
  ASN1_INTEGER* serialNumber;
};

const ASN1_ITEM* CRMF_CTRL_OLD_CERT_it();
CRMF_CTRL_OLD_CERT* CRMF_CTRL_OLD_CERT_new();
void CRMF_CTRL_OLD_CERT_free(CRMF_CTRL_OLD_CERT* record);
TARNWELL_OWNED(CRMF_CTRL_OLD_CERT, CRMF_CTRL_OLD_CERT_free);
int i2d_CRMF_CTRL_OLD_CERT(const CRMF_CTRL_OLD_CERT* record, uint8_t** out);
CRMF_CTRL_OLD_CERT* d2i_CRMF_CTRL_OLD_CERT(CRMF_CTRL_OLD_CERT** slot, const uint8_t** in, long length);

/// RFC 4211, 6: a control, AttributeTypeAndValue ::= SEQUENCE { type OBJECT IDENTIFIER, value ANY DEFINED
/// BY type }, whose value has the type that `meth` codes. A new control has neither type nor value, and the
/// generic value's record.
struct CRMF_CONTROL {
  Owned<ASN1_OBJECT> type;
  Nid nid = Nid::undef;  ///< The type's.
  const ASN1_METHOD* meth = ASN1_TYPE_asn1_meth();
  void* value = nullptr;  ///< Released through `meth`.

  CRMF_CONTROL() = default;
  CRMF_CONTROL(const CRMF_CONTROL&) = delete;
  CRMF_CONTROL& operator=(const CRMF_CONTROL&) = delete;
  ~CRMF_CONTROL();
};

CRMF_CONTROL* CRMF_CONTROL_new();
void CRMF_CONTROL_free(CRMF_CONTROL* control);
TARNWELL_OWNED(CRMF_CONTROL, CRMF_CONTROL_free);
TARNWELL_STACK(CRMF_CONTROL);
TARNWELL_ASN1_SET_OF(CRMF_CONTROL);
/// A control without a type or a value cannot be written.
int i2d_CRMF_CONTROL(const CRMF_CONTROL* control, uint8_t** out);
/// Reads the value with the record that the type's NID selects.
CRMF_CONTROL* d2i_CRMF_CONTROL(CRMF_CONTROL** slot, const uint8_t** in, long length);

/// RFC 4211, 7: an entry of regInfo, SEQUENCE { type OBJECT IDENTIFIER, value ANY }. A new one holds an empty
/// object identifier and an empty generic value.
struct ATTRIBUTE_TYPE_AND_VALUE {
  ASN1_OBJECT* type;
  ASN1_TYPE* value;
};

const ASN1_ITEM* ATTRIBUTE_TYPE_AND_VALUE_it();
ATTRIBUTE_TYPE_AND_VALUE* ATTRIBUTE_TYPE_AND_VALUE_new();
void ATTRIBUTE_TYPE_AND_VALUE_free(ATTRIBUTE_TYPE_AND_VALUE* record);
TARNWELL_OWNED(ATTRIBUTE_TYPE_AND_VALUE, ATTRIBUTE_TYPE_AND_VALUE_free);
TARNWELL_STACK(ATTRIBUTE_TYPE_AND_VALUE);
TARNWELL_ASN1_SET_OF(ATTRIBUTE_TYPE_AND_VALUE);
int i2d_ATTRIBUTE_TYPE_AND_VALUE(const ATTRIBUTE_TYPE_AND_VALUE* record, uint8_t** out);
ATTRIBUTE_TYPE_AND_VALUE* d2i_ATTRIBUTE_TYPE_AND_VALUE(ATTRIBUTE_TYPE_AND_VALUE** slot, const uint8_t** in,
                                                       long length);

}  // namespace tarnwell
