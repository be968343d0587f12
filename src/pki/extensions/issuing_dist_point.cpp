/*
 * Converts the issuing distribution point of a CRL between its record, its DER and its printed
 * text, and fills the record from names, reasons and flags. The codec is written by hand: the
 * encoder collects the members in a writer and wraps them in a SEQUENCE, while the decoder walks
 * the members in one pass by their context numbers. Decoding works on a fresh record and touches
 * the caller's only once the whole input has been accepted. Names and reasons are handed to the
 * distribution point helpers.
 */
#include "pki/extensions/issuing_dist_point.h"

#include <new>
#include <utility>

#include "frame/asn1/implicit.h"
#include "frame/asn1/item.h"
#include "frame/asn1/values.h"
#include "frame/error/codes/x509v3.h"
#include "pki/extensions/distribution_points.h"
#include "pki/extensions/lines.h"
#include "pki/extensions/slots.h"

namespace tarnwell {
namespace {

/// The context numbers of the members.
enum Member : int {
  // The numbers serve as tag numbers and as the bounds of the loops below, so they must stay
  // consecutive and in the order of the SEQUENCE.
  distribution_point = 0,
  only_user_certs = 1,
  only_ca_certs = 2,
  only_some_reasons = 3,
  indirect_crl = 4,
  only_attribute_certs = 5,
};

constexpr Tag name_tag{distribution_point, true, TagClass::context};
constexpr uint8_t true_octet[] = {0xFF};
constexpr uint8_t constructed_bit = 0x20;  // X.690, 8.1.2.5

// The second field marks a constructed encoding; with false, members 1 to 5 get the identifier
// octets 81 to 85.
Tag implicit_tag(Member member) { return {member, false, TagClass::context}; }

/// The flag that the member holds; null for the reasons.
int* flag_of(ISSUING_DIST_POINT& value, int member) {
  switch (member) {
    case only_user_certs: return &value.onlyContainsUserCerts;
    case only_ca_certs: return &value.onlyContainsCACerts;
    case indirect_crl: return &value.indirectCRL;
    case only_attribute_certs: return &value.onlyContainsAttributeCerts;
    default: return nullptr;
  }
}

/// Whether the next element has the member's context tag, primitive or constructed.
bool next_is_numbered(const BerReader& members, int member) {
  // The constructed bit is masked off, so A1 counts as member 1 just as 81 does. A constructed
  // flag is thus recognised here and then refused by `boolean_of`.
  const ByteView rest = members.rest();
  return !rest.empty() && (rest.front() & ~constructed_bit) == (number_of(TagClass::context) | member);
}

/// X.690, 8.2: one octet, zero for false. DER writes true as FF; BER allows any other octet.
std::optional<int> boolean_of(const BerElement& element) {
  if (element.tag.constructed || element.contents.size() != 1) return std::nullopt;
  return element.contents.front() == 0 ? 0 : 0xFF;
}

}  // namespace

ISSUING_DIST_POINT::~ISSUING_DIST_POINT() {
  ::DIST_POINT_NAME_free(distributionPoint);
  ::ASN1_BIT_STRING_free(onlySomeReasons);
}

ISSUING_DIST_POINT* ISSUING_DIST_POINT_new() { return new (std::nothrow) ISSUING_DIST_POINT; }

void ISSUING_DIST_POINT_free(ISSUING_DIST_POINT* value) { delete value; }

int i2d_ISSUING_DIST_POINT(const ISSUING_DIST_POINT* value, uint8_t** out) {
  if (value == nullptr) return 0;
  // Members go out by rising number, the order in which the decoder looks for them. With only
  // `onlyContainsUserCerts` set the result is 30 03 81 01 FF; with nothing set it is 30 00.
  BerWriter members;
  if (value->distributionPoint != nullptr) {
    const Der name = der_of(::i2d_DIST_POINT_NAME, value->distributionPoint);
    if (name.empty()) return 0;
    members.write(name_tag, name);
  }
  const auto write_flag = [&](int flag, Member member) {
    if (flag != 0) members.write(implicit_tag(member), true_octet);
  };
  write_flag(value->onlyContainsUserCerts, only_user_certs);
  write_flag(value->onlyContainsCACerts, only_ca_certs);
  if (value->onlySomeReasons != nullptr) {
    const Der reasons = der_of(::i2d_ASN1_BIT_STRING, value->onlySomeReasons);
    // The IMPLICIT tag replaces the universal one, so only the contents are carried over: 03 02 01
    // 06 becomes 83 02 01 06.
    const auto element = BerReader{reasons}.read();
    if (!element) return 0;
    members.write(implicit_tag(only_some_reasons), element->contents);
  }
  write_flag(value->indirectCRL, indirect_crl);
  write_flag(value->onlyContainsAttributeCerts, only_attribute_certs);
  return emit(BerWriter{}.write(tag::sequence, members.bytes()).bytes(), out);
}

ISSUING_DIST_POINT* d2i_ISSUING_DIST_POINT(ISSUING_DIST_POINT** slot, const uint8_t** in, long length) {
  const ByteView input = reader_at(in, length).rest();
  const DecodeFailure fail{Asn1Function::d2i_ISSUING_DIST_POINT, input.data()};
  const auto sequence = read_sequence_element(input, fail);
  if (!sequence) return nullptr;
  BerReader members{sequence->contents};
  // `members` moves on only after an element has been accepted, so the offset reported is that of
  // the element that failed.
  const auto failed = [&](Cause reason) { return fail(reason, members.rest().data() - input.data()); };

  Owned<ISSUING_DIST_POINT> read{new ISSUING_DIST_POINT};
  // The name is tagged EXPLICIT, so its wrapper is constructed, of either length form: A0.
  if (!members.at_end() && members.rest().front() == (number_of(TagClass::context) | constructed_bit)) {
    BerReader ahead = members;
    const auto wrapper = ahead.read(name_tag);
    if (!wrapper) return failed(element_fault(members.rest()));
    Owned<DIST_POINT_NAME> name = decode_whole(wrapper->contents, ::d2i_DIST_POINT_NAME);
    if (!name) return failed(Reason::nested_asn1_error);
    read->distributionPoint = name.release();
    members = ahead;
  }
  // Each number is tried once, in rising order, and absent members are skipped. A repeated or
  // misplaced member is left unread: after 82, a following 81 matches none of 3 to 5 and ends as
  // the length mismatch below.
  for (int member = only_user_certs; member <= only_attribute_certs; ++member) {
    if (!next_is_numbered(members, member)) continue;
    BerReader ahead = members;
    const auto element = ahead.read();
    if (!element) return failed(element_fault(members.rest()));
    if (member == only_some_reasons) {
      // The IMPLICIT tag stands in for the universal one; the copy takes it back, the input stays as it is.
      const Der universal = retagged(element->encoding, TagClass::universal, V_ASN1_BIT_STRING);
      Owned<ASN1_BIT_STRING> reasons = decode_whole(universal, ::d2i_ASN1_BIT_STRING);
      if (!reasons) return failed(Reason::nested_asn1_error);
      read->onlySomeReasons = reasons.release();
    } else {
      const auto flag = boolean_of(*element);
      if (!flag) return failed(Reason::nested_asn1_error);
      *flag_of(*read, member) = *flag;
    }
    members = ahead;
  }
  if (!members.at_end()) return failed(Reason::asn1_length_mismatch);

  *in = sequence->encoding.data() + sequence->encoding.size();
  if (slot == nullptr) return read.release();
  if (*slot == nullptr) return *slot = read.release();
  ISSUING_DIST_POINT& target = **slot;
  // The old members move into `read` and are freed with it on return. Members absent from the
  // input arrive as null, so nothing of the old value is left.
  std::swap(target.distributionPoint, read->distributionPoint);
  std::swap(target.onlySomeReasons, read->onlySomeReasons);
  for (int member = only_user_certs; member <= only_attribute_certs; ++member) {
    // The loop also passes number 3, for which `flag_of` gives null; the reasons were swapped
    // above.
    if (int* flag = flag_of(target, member)) *flag = *flag_of(*read, member);
  }
  return &target;
}

int ISSUING_DIST_POINT_flags_set(ISSUING_DIST_POINT* value, IdpFlag flags) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (value == nullptr) return fail(X509V3Reason::extension_setting_error);
  // For flags of 9, which is 1 and 8, `onlyContainsUserCerts` and `indirectCRL` become 0xFF and
  // the other two 0.
  const auto flag = [&](IdpFlag bit) { return has(flags, bit) ? 0xFF : 0; };
  value->onlyContainsUserCerts = flag(IdpFlag::only_user_certs);
  value->onlyContainsCACerts = flag(IdpFlag::only_ca_certs);
  value->onlyContainsAttributeCerts = flag(IdpFlag::only_attribute_certs);
  value->indirectCRL = flag(IdpFlag::indirect_crl);
  return 1;
}

int ISSUING_DIST_POINT_reasons_set(ISSUING_DIST_POINT* value, int mask) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_value_set};
  if (value == nullptr) return fail(X509V3Reason::extension_setting_error);
  set_reason_flags(value->onlySomeReasons, mask);
  return 1;
}

int ISSUING_DIST_POINT_fullname_add(ISSUING_DIST_POINT* value, GeneralNameKind kind, const void* name) {
  // The builder gets the address of the member, so that it can work on the record's own name. A
  // null record goes on as a null address.
  return DIST_POINT_fullname_add(value == nullptr ? nullptr : &value->distributionPoint, kind, name);
}

int ISSUING_DIST_POINT_relativename_set(ISSUING_DIST_POINT* value, const X509_NAME* relativeName) {
  return DIST_POINT_relativename_set(value == nullptr ? nullptr : &value->distributionPoint, relativeName);
}

int i2r_issuing_dist_point(const X509V3_EXT_METHOD*, const ISSUING_DIST_POINT* value, BIO* out, int indent) {
  if (value == nullptr) return 1;
  // The name comes first because it alone can fail: on 0, none of the lines below has been
  // written.
  if (value->distributionPoint != nullptr &&
      !print_distribution_point_name(out, *value->distributionPoint, indent)) {
    return 0;
  }
  if (value->onlyContainsUserCerts != 0) write_indented(out, indent, "onlyContainsUserCerts\n");
  if (value->onlyContainsCACerts != 0) write_indented(out, indent, "onlyContainsCACerts\n");
  if (value->onlySomeReasons != nullptr) {
    write_indented(out, indent, "onlySomeReasons:\n");
    print_reason_flags(out, *value->onlySomeReasons, indent + 2);
  }
  if (value->indirectCRL != 0) write_indented(out, indent, "indirectCRL\n");
  if (value->onlyContainsAttributeCerts != 0) write_indented(out, indent, "onlyContainsAttributeCerts\n");
  return 1;
}

constinit const X509V3_EXT_METHOD v3_issuing_dist_point =
    printed_method<ISSUING_DIST_POINT, ISSUING_DIST_POINT_new, ISSUING_DIST_POINT_free,
                   d2i_ISSUING_DIST_POINT, i2d_ISSUING_DIST_POINT, i2r_issuing_dist_point>(
        Nid::issuing_distribution_point, ExtFlag::multiline, reason_flag_table);

}  // namespace tarnwell
