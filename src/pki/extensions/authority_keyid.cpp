/*
 * Keeps one record for two DER layouts of the authority key identifier, and reads, writes, lists
 * and fills it. An ASN.1 template describes each layout: both code keyid and serial but differ in
 * the issuer member, so each has a callback that frees the member it leaves out. Certificate data
 * comes in through a d2i function and leaves as text through i2v_AUTHORITY_KEYID, while
 * AUTHORITY_KEYID_set builds the members from an issuer's certificate. The method records at the
 * end tie these functions to extension NIDs.
 */
#include "pki/extensions/authority_keyid.h"

#include <memory>
#include <string>
#include <utility>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/base/memory.h"
#include "frame/error/codes/x509v3.h"
#include "frame/object/registry.h"
#include "pki/extensions/general_name.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/list.h"
#include "pki/extensions/simple.h"
#include "pki/extensions/slots.h"
#include "pki/extensions/value_list.h"
#include "pki/x509/certificate.h"

namespace tarnwell {
namespace {

using GenericCodec = CodecOf<ASN1_TYPE, ::d2i_ASN1_TYPE, ::i2d_ASN1_TYPE, ::ASN1_TYPE_free>;

/// The certIssuer of the deprecated form, kept as the bytes of a SEQUENCE and never read as a Name.
void* decode_sequence(ByteView der) {
  auto* value = static_cast<ASN1_TYPE*>(GenericCodec::decode(der));
  // ASN1_TYPE holds a value of whatever type its tag names, so a successful decode does not yet
  // prove a SEQUENCE.
  if (value != nullptr && value->type != V_ASN1_SEQUENCE) {
    ::ASN1_TYPE_free(value);
    return nullptr;
  }
  return value;
}

std::optional<Der> encode_sequence(const void* value) {
  // A caller can place a value of another type in issuerName. The implicit tag [1] would hide that
  // type from readers, so it is refused before it is written.
  if (static_cast<const ASN1_TYPE*>(value)->type != V_ASN1_SEQUENCE) return std::nullopt;
  return GenericCodec::encode(value);
}

constexpr int as_sequence[] = {V_ASN1_SEQUENCE};
constexpr UniversalCodec sequence_codec{decode_sequence, encode_sequence, GenericCodec::destroy};
// On the wire the tag [1] stands in place of the SEQUENCE tag: A1 where a plain value has 30. A
// reader cannot learn the type from A1, so as_sequence supplies it.
constexpr ImplicitCoding cert_issuer{TagClass::context, 1, as_sequence, sequence_codec};

// The two forms share one record. Each form's item codes three members and frees the one of the other.
int free_issuer_name(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) {
  // libcrypto calls this before it frees the members that its template names. issuerName is not
  // one of them in the current form, so a record filled by the deprecated decoder would leak it
  // without this step.
  if (operation == ASN1_OP_FREE_PRE) {
    ::ASN1_TYPE_free(std::exchange(reinterpret_cast<AUTHORITY_KEYID*>(*value)->issuerName, nullptr));
  }
  return 1;
}

int free_issuer(int operation, ASN1_VALUE** value, const ASN1_ITEM*, void*) {
  if (operation == ASN1_OP_FREE_PRE) {
    ::GENERAL_NAMES_free(std::exchange(reinterpret_cast<AUTHORITY_KEYID*>(*value)->issuer, nullptr));
  }
  return 1;
}

}  // namespace

// clang-format off
TARNWELL_IMPLICIT_ITEM(AKID_CERT_ISSUER, cert_issuer)

// RFC 5280: AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] KeyIdentifier OPTIONAL,
//   authorityCertIssuer [1] GeneralNames OPTIONAL, authorityCertSerialNumber [2] CertificateSerialNumber
//   OPTIONAL }, in a module of IMPLICIT tags.
ASN1_SEQUENCE_cb(AUTHORITY_KEYID, free_issuer_name) = {
    ASN1_IMP_OPT(AUTHORITY_KEYID, keyid, ASN1_OCTET_STRING, 0),
    ASN1_IMP_SEQUENCE_OF_OPT(AUTHORITY_KEYID, issuer, GENERAL_NAME, 1),
    ASN1_IMP_OPT(AUTHORITY_KEYID, serial, ASN1_INTEGER, 2),
} static_ASN1_SEQUENCE_END_cb(AUTHORITY_KEYID, AUTHORITY_KEYID)

// The early X.509 v3 drafts, 2.5.29.1: AuthorityKeyId ::= SEQUENCE { keyIdentifier [0] KeyIdentifier
//   OPTIONAL, certIssuer [1] Name OPTIONAL, certSerialNumber [2] CertificateSerialNumber OPTIONAL }, IMPLICIT.
ASN1_SEQUENCE_cb(AUTHORITY_KEYID_OLD, free_issuer) = {
    ASN1_IMP_OPT(AUTHORITY_KEYID, keyid, ASN1_OCTET_STRING, 0),
    ASN1_IMP_OPT(AUTHORITY_KEYID, issuerName, AKID_CERT_ISSUER, 1),
    ASN1_IMP_OPT(AUTHORITY_KEYID, serial, ASN1_INTEGER, 2),
} static_ASN1_SEQUENCE_END_cb(AUTHORITY_KEYID, AUTHORITY_KEYID_OLD)
        // clang-format on

        AUTHORITY_KEYID
        * AUTHORITY_KEYID_new() {
  return new_item<AUTHORITY_KEYID>(AUTHORITY_KEYID_it());
}

// Works for a value read by either decoder: the template covers keyid, issuer and serial, and its
// callback covers issuerName.
void AUTHORITY_KEYID_free(AUTHORITY_KEYID* value) { free_item(value, AUTHORITY_KEYID_it()); }

int i2d_AUTHORITY_KEYID(const AUTHORITY_KEYID* value, uint8_t** out) {
  return encode_item(value, out, AUTHORITY_KEYID_it());
}

AUTHORITY_KEYID* d2i_AUTHORITY_KEYID(AUTHORITY_KEYID** slot, const uint8_t** in, long length) {
  if (in == nullptr || *in == nullptr || length < 0) return nullptr;
  AUTHORITY_KEYID* read = nullptr;
  {
    const LibcryptoErrorScope scope;
    // Decoding goes into a new record, not into `*slot`, because libcrypto may free or alter a
    // record it reuses when the input is bad.
    read = reinterpret_cast<AUTHORITY_KEYID*>(::ASN1_item_d2i(nullptr, in, length, AUTHORITY_KEYID_it()));
  }
  if (read == nullptr || slot == nullptr) return read;
  if (*slot == nullptr) return *slot = read;
  // The caller's record keeps its address, and its old members are freed with `read`. The flags
  // are swapped too: they are not encoded, so the caller's record ends with those of a new one.
  std::swap(**slot, *read);
  AUTHORITY_KEYID_free(read);
  return *slot;
}

int i2d_AUTHORITY_KEYID_old(const AUTHORITY_KEYID* value, uint8_t** out) {
  return encode_item(value, out, AUTHORITY_KEYID_OLD_it());
}

AUTHORITY_KEYID* d2i_AUTHORITY_KEYID_old(AUTHORITY_KEYID** slot, const uint8_t** in, long length) {
  return decode_item(slot, in, length, AUTHORITY_KEYID_OLD_it(), Asn1Function::d2i_AUTHORITY_KEYID_old);
}

namespace {

void free_value_list(STACK_OF(CONF_VALUE) * list) { sk_CONF_VALUE_pop_free(list, ::X509V3_conf_free); }

/// The deprecated form's certIssuer as the names it holds: GeneralNames where certificates carry them, or
/// the Name that X.509 meant.
Owned<GENERAL_NAMES> names_of_cert_issuer(const ASN1_TYPE& issuer) {
  if (issuer.type != V_ASN1_SEQUENCE || issuer.value.sequence == nullptr) return nullptr;
  const ByteView der = bytes_of(*issuer.value.sequence);
  // The elements of GeneralNames carry context tags, while those of a Name are SETs (31), so the
  // two readings rarely compete. An empty SEQUENCE (30 00) fits both and counts as GeneralNames,
  // which are tried first.
  if (Owned<GENERAL_NAMES> names = decode_whole(der, ::d2i_GENERAL_NAMES)) return names;
  Owned<X509_NAME> name = decode_whole(der, ::d2i_X509_NAME);
  if (!name) return nullptr;
  Owned<GENERAL_NAMES> names{allocated(::GENERAL_NAMES_new())};
  if (GENERAL_NAME_add(names.get(), GeneralNameKind::directory_name, name.get()) == 0) return nullptr;
  return names;
}

}  // namespace

STACK_OF(CONF_VALUE) * i2v_AUTHORITY_KEYID(const X509V3_EXT_METHOD* method, const AUTHORITY_KEYID* value,
                                           STACK_OF(CONF_VALUE) * list) {
  ValueList values{list};
  if (value == nullptr) return values.release();
  if (value->keyid != nullptr) values.add("keyid", hex_pairs(value->keyid));

  // The names stand between the identifier and the serial, in the order of the value.
  const auto add_names = [&](const GENERAL_NAMES* names) {
    // The temporary list and its pairs are freed when the lambda returns, so `values` may not hold
    // on to the pointers in a pair.
    const std::unique_ptr<STACK_OF(CONF_VALUE), decltype(&free_value_list)> pairs{
        i2v_GENERAL_NAMES(method, names, nullptr), free_value_list};
    if (!pairs) return false;
    for (int index = 0; index < sk_CONF_VALUE_num(pairs.get()); ++index) {
      const CONF_VALUE* pair = sk_CONF_VALUE_value(pairs.get(), index);
      values.add(pair->name, pair->value);
    }
    return true;
  };
  if (value->issuer != nullptr && !add_names(value->issuer)) return nullptr;
  if (value->issuerName != nullptr) {
    const Owned<GENERAL_NAMES> names = names_of_cert_issuer(*value->issuerName);
    if (!names) {
      // Bytes that are neither GeneralNames nor a Name give a placeholder row, so keyid and serial
      // still appear. Names that decode but have no text fail the whole listing instead.
      values.add("issuer", "<unsupported>");
    } else if (!add_names(names.get())) {
      return nullptr;
    }
  }

  if (value->serial != nullptr) values.add("serial", hex_pairs(value->serial));
  return values.release();
}

int AUTHORITY_KEYID_set(AUTHORITY_KEYID* value, const X509* issuer, AkidFlag flags) {
  const Failure fail{Lib::x509v3, X509V3Function::AUTHORITY_KEYID_set};
  if (value == nullptr) return fail(X509V3Reason::no_authority_key_id, Lib::x509);
  if (issuer == nullptr) {
    // Flags 3 are recorded as 3 | 8 = 11. A later call with 11 and a certificate fills the members
    // and records 3.
    value->flags = flags | AkidFlag::deferred;
    return 1;
  }
  // 8 marks a value still to be filled, which this one no longer is.
  value->flags = flags & ~AkidFlag::deferred;

  // The new members are built in local owners and put in place together at the end, so a failure
  // leaves the three old ones untouched. A member that the flags do not ask for stays null here
  // and so clears the old one.
  Owned<ASN1_OCTET_STRING> keyid;
  if (has(flags, AkidFlag::key_id)) {
    const X509_EXTENSION* extension =
        X509_EXTENSION_get_by_nid(X509_get0_extensions(issuer), Nid::subject_key_identifier);
    keyid.reset(static_cast<ASN1_OCTET_STRING*>(X509V3_EXT_d2i(extension)));
    if (!keyid) return fail(X509V3Reason::no_issuer_key_id, Lib::x509);
  }

  Owned<GENERAL_NAMES> names;
  Owned<ASN1_INTEGER> serial;
  if (has(flags, AkidFlag::issuer_and_serial)) {
    // RFC 5280, 4.2.1.1: the issuer and serial number of the issuer's own certificate.
    names.reset(allocated(::GENERAL_NAMES_new()));
    // If R issued the certificate of C, and C's certificate is passed in, the list gets R's name
    // and `serial` gets the number that R gave to C. Alternative names are added only in this
    // branch, so flag 4 without flag 2 takes nothing.
    if (GENERAL_NAMES_copy_dn(names.get(), issuer, CertificateName::issuer) == 0 ||
        X509_get_serialNumber(issuer) == nullptr ||
        (has(flags, AkidFlag::issuer_alt_names) &&
         GENERAL_NAMES_copy_alt(names.get(), issuer, CertificateName::issuer) == 0)) {
      return fail(X509V3Reason::issuer_copy_error, Lib::x509);
    }
    serial.reset(allocated(::ASN1_INTEGER_dup(X509_get_serialNumber(issuer))));
  }

  ::ASN1_OCTET_STRING_free(std::exchange(value->keyid, keyid.release()));
  ::GENERAL_NAMES_free(std::exchange(value->issuer, names.release()));
  ::ASN1_INTEGER_free(std::exchange(value->serial, serial.release()));
  return 1;
}

namespace {

// Both codec slots must switch together, or a value read in one layout would be written in the
// other. The remaining slots serve both forms, because the free function and the listing cover the
// issuer members of each.
constexpr X509V3_EXT_METHOD method_of(Nid nid, bool deprecated = false) {
  return {.ext_nid = nid,
          .ext_flags = ExtFlag::multiline,
          .ext_new = new_slot<AUTHORITY_KEYID, AUTHORITY_KEYID_new>,
          .ext_free = free_slot<AUTHORITY_KEYID, AUTHORITY_KEYID_free>,
          .d2i = deprecated ? d2i_slot<AUTHORITY_KEYID, d2i_AUTHORITY_KEYID_old>
                            : d2i_slot<AUTHORITY_KEYID, d2i_AUTHORITY_KEYID>,
          .i2d = deprecated ? i2d_slot<AUTHORITY_KEYID, i2d_AUTHORITY_KEYID_old>
                            : i2d_slot<AUTHORITY_KEYID, i2d_AUTHORITY_KEYID>,
          .i2v = i2v_slot<AUTHORITY_KEYID, i2v_AUTHORITY_KEYID>};
}

}  // namespace

constinit const X509V3_EXT_METHOD v3_akey_id = method_of(Nid::authority_key_identifier);
constinit const X509V3_EXT_METHOD v3_akey_id_deprecated =
    method_of(Nid::authority_key_identifier_deprecated, true);
constinit const X509V3_EXT_METHOD v3_mdprei_reg_cert = method_of(Nid::md_prei_registration_certificate);
constinit const X509V3_EXT_METHOD v3_validata_prev_cert = method_of(Nid::validata_previous_certificate);

}  // namespace tarnwell
