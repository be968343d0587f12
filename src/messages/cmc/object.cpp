/*
 * Builds CMC bodies from plain values and takes them apart again. Pushes and adders collect
 * controls and requests in a `CMP`; `CMP_get` then writes each as its ASN.1 record, encodes the
 * body and keeps it in the object. The split goes the other way: it shares a decoded body, turns
 * the controls it knows and the requests into plain values, and gives up the whole object when one
 * of them does not convert. `CMP_read` joins decoding and splitting. Text is held as CP1251 and
 * becomes UTF-8 when written.
 */
#include "messages/cmc/object.h"

#include <optional>
#include <type_traits>
#include <utility>

#include "frame/encoding/stream.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/random/rand_lib.h"
#include "frame/text/convert.h"
#include "frame/time/asn1_time.h"
#include "messages/crmf/utf8_string.h"
#include "pki/decomposed/values.h"
#include "pki/issuing/fields.h"

namespace tarnwell {
namespace {

/// The closing entry of the pushes and adders: the CRMF library's number, which has no text.
constexpr Lib adder_closing = Lib::crmf;

/// A transaction id drawn at random: four octets, the top bit of the first cleared, so that it is a positive
/// INTEGER of at most four content octets.
constexpr int default_trans_id_size = 4;
constexpr uint8_t without_sign_bit = 0x7F;

bool is_body_part_id(int64_t id) { return id >= 0 && id <= max_body_part_id; }

/// The value of an INTEGER or ENUMERATED, none when an `int64_t` cannot hold it.
std::optional<int64_t> int64_of(const ASN1_INTEGER* integer) {
  const LibcryptoErrorScope scope;
  int64_t value = 0;
  // libcrypto marks a negative number by a flag in the type, so the flag is masked off before
  // comparing. Each of the two getters refuses the other's type, hence the choice.
  const bool enumerated = (::ASN1_STRING_type(integer) & ~V_ASN1_NEG) == V_ASN1_ENUMERATED;
  const int got =
      enumerated ? ::ASN1_ENUMERATED_get_int64(&value, integer) : ::ASN1_INTEGER_get_int64(&value, integer);
  if (got != 1) return std::nullopt;
  return value;
}

std::optional<int> int_of_member(const ASN1_INTEGER* integer) {
  const auto value = int64_of(integer);
  // Out of range gives none instead of a wrapped number: 2147483648 is refused and does not turn
  // into -2147483648.
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<int64_t> body_part_of(const ASN1_INTEGER* integer) {
  const auto value = int64_of(integer);
  // A number too large for `int64_t` and one outside the BodyPartID range, such as -1, end alike,
  // so callers have a single case to handle.
  if (!value || !is_body_part_id(*value)) return std::nullopt;
  return value;
}

Owned<ASN1_INTEGER> integer_of(int64_t value) {
  const LibcryptoErrorScope scope;
  Owned<ASN1_INTEGER> integer{allocated(::ASN1_INTEGER_new())};
  // A failure to set the value is treated as lack of memory, so callers may use the result without
  // a null check.
  if (::ASN1_INTEGER_set_int64(integer.get(), value) != 1) throw std::bad_alloc{};
  return integer;
}

Owned<ASN1_OCTET_STRING> octet_string_of(ByteView octets) {
  const LibcryptoErrorScope scope;
  Owned<ASN1_OCTET_STRING> string{allocated(::ASN1_OCTET_STRING_new())};
  if (::ASN1_OCTET_STRING_set(string.get(), octets.data(), static_cast<int>(octets.size())) != 1) {
    throw std::bad_alloc{};
  }
  return string;
}

/// The CP1251 text in a new UTF8String; null when it does not convert.
Owned<ASN1_UTF8STRING> utf8_string_of(const BUFFER& text) {
  Owned<ASN1_UTF8STRING> string{allocated(::ASN1_UTF8STRING_new())};
  if (!ASN1_UTF8STRING_set(string.get(), text.c_str(), text.length)) return nullptr;
  return string;
}

/// The UTF-8 text as CP1251; null when it does not convert.
Owned<BUFFER> text_of_utf8(const ASN1_STRING* string) {
  return Owned<BUFFER>{utf82ansi(::ASN1_STRING_get0_data(string), ::ASN1_STRING_length(string))};
}

Owned<BUFFER> copy_of_text(const char* text) {
  // Null means that the member is absent and stays null. Otherwise the bytes up to the terminator
  // are copied unconverted; text that has no UTF-8 form is noticed when the body is written.
  return text == nullptr ? nullptr : make_buffer(bytes_of(std::string_view{text}));
}

/// The type of value that a control of `nid` takes.
template <class T>
bool takes(Nid nid) {
  // Status and revocation each go with one NID, and plain octets with all the rest. That includes
  // NIDs for which `place_value` has no case: such a control can be pushed, but `CMP_get` then
  // fails.
  if constexpr (std::is_same_v<T, CMP_STATUS>) return nid == Nid::cmc_status_info;
  if constexpr (std::is_same_v<T, CMP_REVREQ>) return nid == Nid::cmc_revoke_request;
  return nid != Nid::cmc_status_info && nid != Nid::cmc_revoke_request;
}

/// Appends a control holding `value`. The value moves into the control only after every check, so a refused
/// value stays in `value`, and one lost to a memory failure is released once, with the control.
template <class T>
int push_control(CMP* object, int64_t body_part_id, Nid nid, Owned<T>& value, int replace) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_TATTR_push};
  if (object == nullptr || !value || !is_body_part_id(body_part_id) || !takes<T>(nid)) {
    return fail(Reason::internal_error, adder_closing);
  }
  Owned<CMP_TATTR> control{CMP_TATTR_new()};
  control->bodyPartID = body_part_id;
  control->nid = nid;
  // The list is made on first use. A list made just now has nothing to replace.
  if (!object->controls) {
    object->controls.reset(new Stack<CMP_TATTR>);
  } else if (replace != 0) {
    // Only a control of the same type goes: a new transactionId must not take a regInfo with it.
    for (CMP_TATTR* old : *object->controls) {
      // The walk must end after a deletion, because the list under the iterator has changed. So if
      // several controls have this NID, the first one goes and the others stay.
      if (old->nid != nid) continue;
      CMP_TATTR_free(sk_CMP_TATTR_delete_ptr(object->controls.get(), old));
      break;
    }
  }
  control->value = std::move(value);
  object->controls->adopt(std::move(control));
  return 1;
}

/// The pushes of a caller's pointer: `*value` is null once the record is taken, and restored on a refusal.
template <class T>
int push_pointer(CMP* object, int64_t body_part_id, Nid nid, T** value, int replace) {
  // The caller's pointer is emptied first, so that there is one owner throughout. If an allocation
  // throws, `taken` frees the record and the caller is left with null, not with a dangling
  // pointer.
  Owned<T> taken{value == nullptr ? nullptr : std::exchange(*value, nullptr)};
  if (push_control(object, body_part_id, nid, taken, replace) == 1) return 1;
  // This relies on `push_control` leaving the value in `taken` whenever it returns 0.
  if (value != nullptr) *value = taken.release();
  return 0;
}

/// RFC 2797, 5.1: the status of one body part.
Owned<CMP_STATUS_INFO> written_status(const CMP_STATUS& status) {
  Owned<CMP_STATUS_INFO> info{CMP_STATUS_INFO_new()};
  const LibcryptoErrorScope scope;
  if (::ASN1_INTEGER_set_int64(info->cMCStatus.get(), status.status) != 1) throw std::bad_alloc{};
  // The new record already has an empty list; exactly one id goes into it, which is the one that
  // `split_status` reads back.
  info->bodyList->adopt(integer_of(status.bodyList));
  if (status.statusString) {
    info->statusString = utf8_string_of(*status.statusString);
    // Text that does not convert fails the whole status; it is not silently dropped.
    if (!info->statusString) return nullptr;
  }
  // -1 stands for no failInfo. A value of 0 is a real code and is written.
  if (status.failInfo != -1) {
    info->otherInfo = CmcOtherInfo::fail_info;
    info->failInfo = integer_of(status.failInfo);
  }
  return info;
}

/// RFC 2797, 5.11; the date as a GeneralizedTime of four-digit year.
Owned<CMP_REVOKE_REQUEST> written_revocation(const CMP_REVREQ& request) {
  if (!request.issuer || !request.serial) return nullptr;
  Owned<CMP_REVOKE_REQUEST> written{CMP_REVOKE_REQUEST_new()};
  // The template has already put an empty name and serial into the new record. Each exchange below
  // installs the new value and hands the old one to its free function, so neither leaks.
  const LibcryptoErrorScope scope;
  ::X509_NAME_free(std::exchange(written->issuerName, allocated(::X509_NAME_dup(request.issuer.get()))));
  ::ASN1_INTEGER_free(std::exchange(written->serialNumber, issued_serial(request.serial->bytes()).release()));
  // The serial may have become null just above. The record must not go on to the encoder in that
  // state, since the member is required.
  if (written->serialNumber == nullptr) return nullptr;
  if (::ASN1_ENUMERATED_set_int64(written->reason, request.reason) != 1) throw std::bad_alloc{};
  if (request.invalidityDate) {
    char text[time_text_size];
    if (tm2gentime(request.invalidityDate.get(), text) == nullptr) return nullptr;
    // The date is attached before its text is set, so the record frees it if the text is refused.
    written->invalidityDate = allocated(::ASN1_GENERALIZEDTIME_new());
    if (::ASN1_GENERALIZEDTIME_set_string(written->invalidityDate, text) != 1) return nullptr;
  }
  // The record holds raw pointers that its own free function releases, so ownership is given up
  // here with `release`.
  if (request.sharedSecret) written->sharedSecret = octet_string_of(request.sharedSecret->bytes()).release();
  if (request.comment) {
    written->comment = utf8_string_of(*request.comment).release();
    if (written->comment == nullptr) return nullptr;
  }
  return written;
}

/// The value in the slot that `attribute` keeps for it; false when there is none.
template <class T>
bool place(CMP_TAGGED_ATTRIBUTE& attribute, Owned<T> value) {
  if (!value) return false;
  // Fills the null slot that `place_value` pushed beforehand. Since the list has already grown,
  // nothing can throw between releasing the value and storing it.
  attribute.attrValues.items.back() = value.release();
  return true;
}

/// The value of a control as the record that the codec of its NID writes; false when it cannot be written,
/// as for a NID without a writer here or a value of another type.
bool place_value(CMP_TAGGED_ATTRIBUTE& attribute, const CMP_TATTR& control) {
  // At most one of these is non-null, according to the type that the control holds. Each case
  // below therefore checks the type, then the pointer inside, then whether the record could be
  // written.
  const auto* octets = std::get_if<Owned<BUFFER>>(&control.value);
  const auto* status = std::get_if<Owned<CMP_STATUS>>(&control.value);
  const auto* revocation = std::get_if<Owned<CMP_REVREQ>>(&control.value);
  attribute.attrValues.items.push_back(nullptr);
  switch (control.nid) {
    case Nid::cmc_status_info:
      return status != nullptr && *status && place(attribute, written_status(**status));
    case Nid::cmc_transaction_id:
      return octets != nullptr && *octets && place(attribute, issued_serial((*octets)->bytes()));
    case Nid::cmc_revoke_request:
      return revocation != nullptr && *revocation && place(attribute, written_revocation(**revocation));
    case Nid::cmc_reg_info:
    case Nid::cmc_response_info:
      return octets != nullptr && *octets && place(attribute, octet_string_of((*octets)->bytes()));
    default: return false;
  }
}

Owned<CMP_TAGGED_ATTRIBUTE> written_control(const CMP_TATTR& control) {
  Owned<CMP_TAGGED_ATTRIBUTE> attribute{CMP_TAGGED_ATTRIBUTE_new()};
  attribute->bodyPartID = integer_of(control.bodyPartID);
  attribute->attrType = OBJ_nid2obj(control.nid);
  attribute->nid = control.nid;
  // The NID decides which codec will encode the value, so the record that `place_value` stores
  // must be of the type this codec expects. A new case there needs a matching codec.
  attribute->meth = CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(control.nid);
  if (!attribute->attrType || !place_value(*attribute, control)) return nullptr;
  return attribute;
}

/// Step 3 of `CMP_get`: each request shares its PKCS #10 request or CRMF message with the body.
Owned<CMP_TAGGED_REQUEST> written_request(const CMP_TREQ& request) {
  Owned<CMP_TAGGED_REQUEST> tagged{CMP_TAGGED_REQUEST_new()};
  switch (request.kind) {
    case TaggedRequestKind::tcr: {
      // Three links must be present: the tagged request, its `PKCS10`, and the encoded request
      // inside that. A `PKCS10` that has no such request yet cannot be written.
      if (!request.pkcs10 || !request.pkcs10->request || !request.pkcs10->request->request) return nullptr;
      tagged->tcr.reset(CMP_TAGGED_CERTIFICATION_REQUEST_new());
      CMP_TAGGED_CERTIFICATION_REQUEST& tcr = *tagged->tcr;
      ::ASN1_INTEGER_free(std::exchange(tcr.bodyPartID, integer_of(request.pkcs10->bodyPartID).release()));
      // The reference is taken before the template's empty request is freed. The request is shared
      // and not copied, so the body and the `PKCS10` refer to the same one.
      X509_REQ_free(
          std::exchange(tcr.certificationRequest, add_reference(request.pkcs10->request->request.get())));
      break;
    }
    case TaggedRequestKind::crm:
      if (!request.crmf || !request.crmf->message) return nullptr;
      tagged->crm = share(request.crmf->message.get());
      break;
    default: return nullptr;
  }
  tagged->kind = request.kind;
  return tagged;
}

Der encoded_body(const CMP_PKI_DATA& body) { return der_of(i2d_CMP_PKI_DATA, &body); }
Der encoded_body(const CMP_RESPONSE_BODY& body) { return der_of(i2d_CMP_RESPONSE_BODY, &body); }

template <class Body>
BUFFER* write_body(CMP& object, const Failure& fail) {
  // The body stays local until its encoding has succeeded. On any failure it is dropped and the
  // object is left without a body.
  Shared<Body> body{new Body};
  if (object.controls) {
    for (const CMP_TATTR* control : *object.controls) {
      Owned<CMP_TAGGED_ATTRIBUTE> written = written_control(*control);
      // One control that cannot be written fails the whole message; nothing is skipped.
      if (!written) return fail(Reason::internal_error, Reason::internal_error);
      body->controlSequence->adopt(std::move(written));
    }
  }
  // RFC 2797, 3.4: a ResponseBody carries no requests.
  if constexpr (std::is_same_v<Body, CMP_PKI_DATA>) {
    if (object.requests) {
      for (const CMP_TREQ* request : *object.requests) {
        Owned<CMP_TAGGED_REQUEST> written = written_request(*request);
        if (!written) return fail(Reason::internal_error, Reason::internal_error);
        body->reqSequence->adopt(std::move(written));
      }
    }
  }
  const Der der = encoded_body(*body);
  // Empty can only mean failure: even a body without any elements encodes to 30 and a length,
  // followed by its empty lists.
  if (der.empty()) return fail(Reason::internal_error, Reason::internal_error);
  object.body = std::move(body);
  return make_buffer(der).release();
}

/// RFC 2797, 5.1: a status names one body part; a pendInfo is not carried over.
Owned<CMP_STATUS> split_status(const CMP_STATUS_INFO& info) {
  Owned<CMP_STATUS> status{CMP_STATUS_new()};
  const auto code = int_of_member(info.cMCStatus.get());
  const ASN1_INTEGER* first = StackOperations<ASN1_INTEGER>::value(info.bodyList.get(), 0);
  // An empty bodyList has no first id and is refused. Of a longer list the first id alone is kept,
  // so 5, 6, 7 becomes 5.
  const auto body_part = first == nullptr ? std::nullopt : body_part_of(first);
  if (!code || !body_part) return nullptr;
  status->status = *code;
  status->bodyList = *body_part;
  if (info.statusString) {
    status->statusString = text_of_utf8(info.statusString.get());
    if (!status->statusString) return nullptr;
  }
  // Without a failInfo the member keeps the value that a new record gives it.
  if (info.otherInfo == CmcOtherInfo::fail_info && info.failInfo) {
    const auto fail_info = int_of_member(info.failInfo.get());
    if (!fail_info) return nullptr;
    status->failInfo = *fail_info;
  }
  return status;
}

Owned<CMP_REVREQ> split_revocation(const CMP_REVOKE_REQUEST& request) {
  Owned<CMP_REVREQ> split{CMP_REVREQ_new()};
  // The reason is an ENUMERATED, which `int64_of` recognises by its type, so the helper for
  // INTEGERs serves here as well.
  const auto reason = int_of_member(request.reason);
  if (!reason) return nullptr;
  split->reason = *reason;
  {
    const LibcryptoErrorScope scope;
    split->issuer.reset(allocated(::X509_NAME_dup(request.issuerName)));
  }
  split->serial.reset(ASN1_INTEGER_parse(request.serialNumber));
  if (request.invalidityDate != nullptr) {
    // A date that is present but cannot be parsed refuses the request, so that it is not mistaken
    // for one without a date.
    split->invalidityDate.reset(ASN1_TIME_parse(request.invalidityDate));
    if (!split->invalidityDate) return nullptr;
  }
  if (request.sharedSecret != nullptr) split->sharedSecret.reset(OCTET_STRING_parse(request.sharedSecret));
  if (request.comment != nullptr) {
    split->comment = text_of_utf8(request.comment);
    if (!split->comment) return nullptr;
  }
  return split;
}

/// The controls that have a plain value here; the split leaves out the others, a senderNonce among them.
bool is_split(Nid nid) {
  switch (nid) {
    case Nid::cmc_status_info:
    case Nid::cmc_transaction_id:
    case Nid::cmc_revoke_request:
    case Nid::cmc_reg_info:
    case Nid::cmc_response_info: return true;
    default: return false;
  }
}

/// Step 2 of the split: the plain value of the one value of a control; null inside when it cannot be made.
CmpControlValue split_value(Nid nid, const void* value) {
  // The caller has filtered by `is_split`, so the default sees just regInfo and responseInfo. A
  // NID added there without a case here would have its value read as an OCTET STRING.
  switch (nid) {
    case Nid::cmc_status_info: return split_status(*static_cast<const CMP_STATUS_INFO*>(value));
    case Nid::cmc_transaction_id:
      return Owned<BUFFER>{ASN1_INTEGER_parse(static_cast<const ASN1_INTEGER*>(value))};
    case Nid::cmc_revoke_request: return split_revocation(*static_cast<const CMP_REVOKE_REQUEST*>(value));
    default: return Owned<BUFFER>{OCTET_STRING_parse(static_cast<const ASN1_OCTET_STRING*>(value))};
  }
}

bool holds_value(const CmpControlValue& value) {
  return std::visit(
      [](const auto& held) {
        // A variant that holds a null pointer still counts as filled, so the pointer itself has to
        // be examined. The empty alternative has no pointer to compare and needs a branch of its
        // own.
        if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
          return false;
        } else {
          return held != nullptr;
        }
      },
      value);
}

bool split_controls(CMP& object, const Stack<CMP_TAGGED_ATTRIBUTE>& controls, const Failure& fail) {
  // After a split the list exists even when it is empty, whereas in a new object it may be null.
  // `write_body` accepts both.
  object.controls.reset(new Stack<CMP_TATTR>);
  for (const CMP_TAGGED_ATTRIBUTE* attribute : controls) {
    // Skipping comes before the checks, so an unknown control with several values or an odd id
    // does not spoil the split.
    if (!is_split(attribute->nid)) continue;
    // The values are read as the records of the NID's codec; a body built by hand may hold others.
    if (attribute->meth != CMP_TAGGED_ATTRIBUTE_get_asn1_meth_by_nid(attribute->nid)) {
      return fail(Reason::internal_error, Lib::cadb);
    }
    // The split knows one value for each control. This check also makes the `front()` below valid,
    // as an empty set has no first element.
    if (attribute->attrValues.items.size() != 1) return fail(Lib::cadb, Lib::cadb);
    const auto body_part = body_part_of(attribute->bodyPartID.get());
    if (!body_part) return fail(Lib::cadb, Lib::cadb);
    CmpControlValue value = split_value(attribute->nid, attribute->attrValues.items.front());
    if (!holds_value(value)) return fail(Lib::cadb, Lib::cadb);
    Owned<CMP_TATTR> control{CMP_TATTR_new()};
    control->bodyPartID = *body_part;
    control->nid = attribute->nid;
    control->value = std::move(value);
    object.controls->adopt(std::move(control));
  }
  return true;
}

bool split_requests(CMP& object, const Stack<CMP_TAGGED_REQUEST>& requests, const Failure& fail) {
  object.requests.reset(new Stack<CMP_TREQ>);
  for (const CMP_TAGGED_REQUEST* tagged : requests) {
    Owned<CMP_TREQ> request{CMP_TREQ_new()};
    switch (tagged->kind) {
      case TaggedRequestKind::tcr: {
        // A tcr kind without its record gives no id, and so ends in the same refusal as an id out
        // of range.
        const auto body_part = tagged->tcr ? body_part_of(tagged->tcr->bodyPartID) : std::nullopt;
        if (!body_part) return fail(Lib::cadb, Lib::cadb);
        request->pkcs10.reset(CMP_TCERTREQ_new());
        request->pkcs10->bodyPartID = *body_part;
        request->pkcs10->request.reset(PKCS10_split(tagged->tcr->certificationRequest, 0));
        if (!request->pkcs10->request) return fail(Lib::cadb, Lib::cadb);
        break;
      }
      case TaggedRequestKind::crm:
        request->crmf.reset(CRMF_split(tagged->crm.get(), -1));
        if (!request->crmf) return fail(Lib::cadb, Lib::cadb);
        break;
      // A request of neither kind, as in a body put together by hand, is refused and not left out.
      default: return fail(Reason::internal_error, Lib::cadb);
    }
    request->kind = tagged->kind;
    object.requests->adopt(std::move(request));
  }
  return true;
}

template <class Body>
CMP* split_body(Body* body, Nid kind, Nid expected) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_split};
  // The caller's kind must agree with the type of the body, so a PKIData passed with
  // `response_body` is refused before anything is built.
  if (body == nullptr || kind != expected) return fail(Reason::internal_error, Lib::cadb);
  Owned<CMP> object{CMP_new()};
  object->kind = kind;
  // The object takes its own reference; the caller still has to free the one it holds.
  object->body = share(body);
  if (!split_controls(*object, *body->controlSequence, fail)) return nullptr;
  // A ResponseBody has no reqSequence, so this has to be decided at compile time.
  if constexpr (std::is_same_v<Body, CMP_PKI_DATA>) {
    if (!split_requests(*object, *body->reqSequence, fail)) return nullptr;
  }
  return object.release();
}

}  // namespace

CMP_TCERTREQ* CMP_TCERTREQ_new() { return new CMP_TCERTREQ; }

void CMP_TCERTREQ_free(CMP_TCERTREQ* record) { delete record; }

CMP_TREQ* CMP_TREQ_new() { return new CMP_TREQ; }

void CMP_TREQ_free(CMP_TREQ* record) { delete record; }

CMP_STATUS* CMP_STATUS_new() { return new CMP_STATUS; }

void CMP_STATUS_free(CMP_STATUS* record) { delete record; }

CMP_REVREQ* CMP_REVREQ_new() { return new CMP_REVREQ; }

void CMP_REVREQ_free(CMP_REVREQ* record) { delete record; }

CMP_TATTR* CMP_TATTR_new() { return new CMP_TATTR; }

void CMP_TATTR_free(CMP_TATTR* record) { delete record; }

CMP* CMP_new() { return new CMP; }

void CMP_free(CMP* object) { delete object; }

// On success the object owns the request and `*request` is null. When the arguments are refused,
// nothing has been taken and the caller still owns it.
int CMP_push_CRMF(CMP* object, CRMF** request) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_push_CRMF};
  if (object == nullptr || request == nullptr || *request == nullptr) {
    return fail(Reason::internal_error, adder_closing);
  }
  if (!object->requests) object->requests.reset(new Stack<CMP_TREQ>);
  Owned<CMP_TREQ> tagged{CMP_TREQ_new()};
  tagged->kind = TaggedRequestKind::crm;
  // The pointer is taken after the list and the record have been allocated, so a failure of either
  // leaves the request with the caller.
  tagged->crmf.reset(std::exchange(*request, nullptr));
  object->requests->adopt(std::move(tagged));
  return 1;
}

// Ownership passes as in `CMP_push_CRMF`. The body part id is checked before anything changes,
// because this alternative carries an id of its own.
int CMP_push_PKCS10(CMP* object, int64_t body_part_id, PKCS10** request) {
  const Failure fail{Lib::cadb, CadbFunction::CMP_push_PKCS10};
  if (object == nullptr || request == nullptr || *request == nullptr || !is_body_part_id(body_part_id)) {
    return fail(Reason::internal_error, adder_closing);
  }
  if (!object->requests) object->requests.reset(new Stack<CMP_TREQ>);
  Owned<CMP_TREQ> tagged{CMP_TREQ_new()};
  tagged->kind = TaggedRequestKind::tcr;
  tagged->pkcs10.reset(CMP_TCERTREQ_new());
  tagged->pkcs10->bodyPartID = body_part_id;
  tagged->pkcs10->request.reset(std::exchange(*request, nullptr));
  object->requests->adopt(std::move(tagged));
  return 1;
}

// The overloads differ in the type of value, and that fixes which NIDs pass: a `BUFFER` goes with
// `cmc_reg_info` but is refused for `cmc_status_info`. A nonzero `replace` removes an earlier
// control of the same NID.
int CMP_TATTR_push(CMP* object, int64_t body_part_id, Nid nid, BUFFER** value, int replace) {
  return push_pointer(object, body_part_id, nid, value, replace);
}

int CMP_TATTR_push(CMP* object, int64_t body_part_id, Nid nid, CMP_STATUS** value, int replace) {
  return push_pointer(object, body_part_id, nid, value, replace);
}

int CMP_TATTR_push(CMP* object, int64_t body_part_id, Nid nid, CMP_REVREQ** value, int replace) {
  return push_pointer(object, body_part_id, nid, value, replace);
}

int CMP_add_octet_string(CMP* object, int64_t body_part_id, Nid nid, const BUFFER* octets, int replace) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_set_octet_string};
  if (object == nullptr || octets == nullptr || !takes<BUFFER>(nid)) {
    return fail(Reason::internal_error, adder_closing);
  }
  // A copy is pushed, so the caller keeps its octets. If the push is refused, the copy is freed
  // here and a second entry is added above the one from `push_control`.
  Owned<BUFFER> copy = make_buffer(octets->bytes());
  if (!push_control(object, body_part_id, nid, copy, replace)) return fail(Lib::cadb, adder_closing);
  return 1;
}

int CMP_set_trans_id(CMP* object, int64_t body_part_id, const BUFFER* id) {
  // Replacing is on: setting the id again exchanges the earlier control instead of adding a second
  // one.
  return CMP_add_octet_string(object, body_part_id, Nid::cmc_transaction_id, id, 1);
}

int CMP_set_default_trans_id(CMP* object, int64_t body_part_id) {
  const Owned<BUFFER> id{BUFFER_rand(default_trans_id_size)};
  if (!id) return 0;
  // For example, F0 12 34 56 becomes 70 12 34 56, which needs no leading zero octet as an INTEGER.
  id->data[0] &= without_sign_bit;
  return CMP_set_trans_id(object, body_part_id, id.get());
}

int CMP_add_reg_info(CMP* object, int64_t body_part_id, const BUFFER* octets) {
  // Replacing is off, so repeated calls add further controls side by side.
  return CMP_add_octet_string(object, body_part_id, Nid::cmc_reg_info, octets, 0);
}

int CMP_add_response_info(CMP* object, int64_t body_part_id, const BUFFER* octets) {
  return CMP_add_octet_string(object, body_part_id, Nid::cmc_response_info, octets, 0);
}

int CMP_add_status_info(CMP* object, int64_t body_part_id, int status, int64_t body_list_id, const char* text,
                        int fail_info) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_add_status_info};
  // Two ids are in play: `body_part_id` names the control itself, and `body_list_id` the part
  // whose status it reports. `push_control` checks the first one, so the second has to be checked
  // here.
  if (object == nullptr || !is_body_part_id(body_list_id)) return fail(Reason::internal_error, adder_closing);
  Owned<CMP_STATUS> record{CMP_STATUS_new()};
  record->status = status;
  record->bodyList = body_list_id;
  record->statusString = copy_of_text(text);
  record->failInfo = fail_info;
  if (!push_control(object, body_part_id, Nid::cmc_status_info, record, 0))
    return fail(Lib::cadb, adder_closing);
  return 1;
}

int CMP_add_rev_request(CMP* object, int64_t body_part_id, const X509_NAME* issuer, const BUFFER* serial,
                        int reason, const tm* invalidity_date, const char* secret, const char* comment) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_add_revreq_info};
  if (object == nullptr || issuer == nullptr || serial == nullptr) {
    return fail(Reason::internal_error, adder_closing);
  }
  // Every argument is copied into the record, so the caller may free its own at once. A null date,
  // secret or comment means that the member is left out.
  Owned<CMP_REVREQ> record{CMP_REVREQ_new()};
  {
    const LibcryptoErrorScope scope;
    record->issuer.reset(allocated(::X509_NAME_dup(issuer)));
  }
  record->serial = make_buffer(serial->bytes());
  record->reason = reason;
  if (invalidity_date != nullptr) record->invalidityDate = std::make_unique<tm>(*invalidity_date);
  record->sharedSecret = copy_of_text(secret);
  record->comment = copy_of_text(comment);
  if (!push_control(object, body_part_id, Nid::cmc_revoke_request, record, 0))
    return fail(Lib::cadb, adder_closing);
  return 1;
}

BUFFER* CMP_get(CMP* object, Nid kind) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_get};
  if (object == nullptr || (kind != Nid::pki_data && kind != Nid::response_body)) {
    return fail(Reason::internal_error, Reason::internal_error);
  }
  object->kind = kind;
  // The old body is dropped first, so that after a failed write the object does not hold one that
  // disagrees with its controls and requests. For a ResponseBody, any requests in the object are
  // not written.
  object->body = std::monostate{};
  return kind == Nid::pki_data ? write_body<CMP_PKI_DATA>(*object, fail)
                               : write_body<CMP_RESPONSE_BODY>(*object, fail);
}

// The type of the body fixes the one kind that is accepted; the overload below does the same for
// the answer.
CMP* CMP_split(CMP_PKI_DATA* body, Nid kind) { return split_body(body, kind, Nid::pki_data); }

CMP* CMP_split(CMP_RESPONSE_BODY* body, Nid kind) { return split_body(body, kind, Nid::response_body); }

CMP_PKI_DATA* CMP_PKI_DATA_read_bio(BIO* stream) {
  const Failure fail{Lib::cadb, CadbFunction::PKI_DATA_read_bio};
  CMP_PKI_DATA* body = d2i_CMP_PKI_DATA_bio(stream, nullptr);
  // The decoder's own entries come first, and this one closes them. No slot is passed, so a
  // successful read makes a new body that the caller must free.
  if (body == nullptr) return fail(Reason::invalid_parameter);
  return body;
}

CMP_RESPONSE_BODY* CMP_RESPONSE_BODY_read_bio(BIO* stream) {
  const Failure fail{Lib::cadb, CadbFunction::RESPONSE_BODY_read_bio};
  CMP_RESPONSE_BODY* body = d2i_CMP_RESPONSE_BODY_bio(stream, nullptr);
  if (body == nullptr) return fail(Reason::invalid_parameter);
  return body;
}

CMP* CMP_read(const void* bytes, int length, Nid kind) {
  const Failure fail{Lib::cadb, CadbFunction::CMS_read};
  // Null input gives null without an entry, unlike the refusals below.
  if (bytes == nullptr) return nullptr;
  if (length < 0 || (kind != Nid::pki_data && kind != Nid::response_body)) {
    return fail(Reason::internal_error, Lib::cadb);
  }
  const Owned<BIO> stream = stream_of(bytes_at(bytes, length));
  // The object takes a reference of its own, and so holds the only one once the reader's is dropped.
  CMP* object = nullptr;
  // The kind picks both the decoder and the split, so the two cannot disagree. Input of the other
  // type has to fail in the decoder or the split.
  if (kind == Nid::pki_data) {
    const Owned<CMP_PKI_DATA> body{CMP_PKI_DATA_read_bio(stream.get())};
    object = body ? CMP_split(body.get(), kind) : nullptr;
  } else {
    const Owned<CMP_RESPONSE_BODY> body{CMP_RESPONSE_BODY_read_bio(stream.get())};
    object = body ? CMP_split(body.get(), kind) : nullptr;
  }
  // A failed decode and a failed split both arrive here as null and get the same closing entry.
  if (object == nullptr) return fail(Lib::cadb, Lib::cadb);
  return object;
}

}  // namespace tarnwell
