/*
 * Keeps lists of extension values by NID and turns them into X509_EXTENSION records and back. The
 * push functions move a value into an entry; the add functions store the list in the context,
 * encode the entries in order through the method of each NID and append the results to a
 * certificate, request, template, CRL or CRL entry. Values that depend on the subject or the
 * issuer are completed during this in copies, so the list itself stays unchanged and can be issued
 * again. The parse functions go the other way and keep what they cannot decode as raw bytes.
 */
#include "pki/extensions/list.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "frame/asn1/string.h"
#include "frame/asn1/values.h"
#include "frame/base/lock.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "pki/extensions/authority_keyid.h"
#include "pki/x509/crl.h"
#include "pki/x509/request.h"

namespace tarnwell {

namespace {

// Both tests are needed, because `flags` means something else under a known NID: a
// subjectKeyIdentifier entry keeps its `KeyIdMethod` there.
bool is_whole_extension(Nid nid, int flags) {
  return nid == Nid::undef && (flags & v3ext_whole_extension) != 0;
}

/// A value in its method's form, freed by the method.
class MethodValue {
 public:
  // Takes over the value, which may be null, but only borrows the method, which has to outlive
  // this object.
  MethodValue(const X509V3_EXT_METHOD& method, void* value) : method_{&method}, value_{value} {}
  MethodValue(const MethodValue&) = delete;
  MethodValue& operator=(const MethodValue&) = delete;
  ~MethodValue() {
    if (value_ != nullptr) method_->ext_free(value_);
  }

  void* get() const { return value_; }

 private:
  const X509V3_EXT_METHOD* method_;
  void* value_;
};

/// The value read back from its own DER, or null: a2i slots complete this, never the list's value.
void* copy_of(const X509V3_EXT_METHOD& method, const void* value) {
  // A value that encodes to nothing, or whose method cannot decode, has no copy.
  const Der der = der_of(method.i2d, value);
  if (der.empty() || method.d2i == nullptr) return nullptr;
  const uint8_t* next = der.data();
  void* copy = method.d2i(nullptr, &next, std::ssize(der));
  // Bytes left over mean that the copy does not stand for the whole encoding, so it is dropped.
  if (copy != nullptr && next != der.data() + der.size()) {
    method.ext_free(copy);
    return nullptr;
  }
  return copy;
}

/// RFC 5280, 4.2: Extension ::= SEQUENCE { extnID, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING },
/// the value's DER in the OCTET STRING.
Owned<X509_EXTENSION> encode_extension(const X509V3_EXT_METHOD& method, Nid nid, int critical,
                                       const void* value) {
  const Der der = der_of(method.i2d, value);
  const Owned<ASN1_OBJECT> object = OBJ_nid2obj(nid);
  // An object of length 0 has no OID and could not serve as extnID. This and an empty encoding
  // give null without an entry of their own; `issue` adds one.
  if (der.empty() || !object || ::OBJ_length(object.get()) == 0) return nullptr;
  const Owned<ASN1_OCTET_STRING> data = make_asn1_string(V_ASN1_OCTET_STRING, der);
  const LibcryptoErrorScope scope;
  // libcrypto copies the object and the octets into the new extension, so the local owners can
  // free theirs on return.
  return Owned<X509_EXTENSION>{
      allocated(::X509_EXTENSION_create_by_OBJ(nullptr, object.get(), critical != 0, data.get()))};
}

/// The extension that the entry issues with `value` as its value, completed in a copy where its method
/// has an a2i slot.
Owned<X509_EXTENSION> issue(const V3EXT& entry, const void* value, X509V3_CTX* context) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_i2d};
  // The method is looked up afresh by NID, so the entry needs a registered one that can encode.
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(entry.nid);
  if (method == nullptr || method->i2d == nullptr) return fail(Lib::x509);
  Owned<X509_EXTENSION> extension;
  if (method->a2i == nullptr) {
    extension = encode_extension(*method, entry.nid, entry.critical, value);
  } else {
    // The a2i slot may write into its value. Working on the copy lets an empty
    // subjectKeyIdentifier in the list receive a new identifier for each subject it is issued to.
    const MethodValue completed{*method, copy_of(*method, value)};
    if (completed.get() == nullptr || method->a2i(method, completed.get(), context) == 0) {
      return fail(Lib::x509);
    }
    extension = encode_extension(*method, entry.nid, entry.critical, completed.get());
  }
  if (!extension) return fail(Lib::x509);
  return extension;
}

/// The authorityKeyIdentifier entry whose value waits for its issuer's certificate, or null.
const V3EXT* deferred_authority_keyid(const V3EXTS* list) {
  const V3EXT* entry = V3EXT_get_v3ext_by_NID(list, Nid::authority_key_identifier);
  if (entry == nullptr || entry->value == nullptr) return nullptr;
  // The cast relies on what was pushed under this NID. `V3EXT_AUTHORITY_KEYID_push` has the
  // compiler check the type; `V3EXT_push` takes an untyped pointer, and there the caller answers
  // for it.
  return has(static_cast<const AUTHORITY_KEYID*>(entry->value)->flags, AkidFlag::deferred) ? entry : nullptr;
}

/// A new value filled from the issuer as the deferred one asks; null after the entries of the filling.
Owned<AUTHORITY_KEYID> completed_authority_keyid(const V3EXT& entry, const X509* issuer) {
  // `deferred` only says when to fill the value, so it is taken out; the other bits go on to the
  // setter.
  const AkidFlag flags = static_cast<const AUTHORITY_KEYID*>(entry.value)->flags & ~AkidFlag::deferred;
  Owned<AUTHORITY_KEYID> completed{AUTHORITY_KEYID_new()};
  return AUTHORITY_KEYID_set(completed.get(), issuer, flags) ? std::move(completed) : nullptr;
}

using Append = std::function<bool(const X509_EXTENSION&)>;

/// Issues each entry in order and appends it; `completed` stands in for the value of the entry `deferred`.
bool issue_all(const V3EXTS* list, X509V3_CTX* context, const Append& append, const V3EXT* deferred = nullptr,
               const AUTHORITY_KEYID* completed = nullptr) {
  // Stops at the first entry that fails; extensions appended before it stay in the object.
  for (const V3EXT* entry : *list) {
    // The deferred entry is found by its address and goes straight to `issue`, since `V3EXT_i2d`
    // would encode the value in the entry instead of the completed one.
    const Owned<X509_EXTENSION> extension = entry == deferred
                                                ? issue(*entry, completed, context)
                                                : Owned<X509_EXTENSION>{V3EXT_i2d(entry, context)};
    if (!extension || !append(*extension)) return false;
  }
  return true;
}

/// Issues the list, with a deferred authority key identifier completed from the issuer's certificate. An
/// object that names no issuer (`needs_issuer` false) carries the value as it is when the context has none.
bool issue_completed(const V3EXTS* list, X509V3_CTX* context, const Append& append, const X509* issuer,
                     bool needs_issuer, const Failure& fail) {
  // There are three outcomes. Without a deferred value, or without an issuer where none is needed,
  // the list is issued as it stands. Without an issuer where one is needed, the call fails.
  // Otherwise the value is completed first.
  const V3EXT* deferred = deferred_authority_keyid(list);
  if (deferred == nullptr || (issuer == nullptr && !needs_issuer)) return issue_all(list, context, append);
  if (issuer == nullptr) return fail(X509V3Reason::missing_names_or_certificate);
  // Completed before anything is appended, so that a failure to fill it leaves the object as it
  // was.
  const Owned<AUTHORITY_KEYID> completed = completed_authority_keyid(*deferred, issuer);
  return completed && issue_all(list, context, append, deferred, completed.get());
}

/// A certificate that issues itself names its own subjectKeyIdentifier as the authority's: it takes the
/// list once to carry that, then, after the extensions it held before, once more with the identifier.
bool issue_to_itself(const V3EXTS* list, X509V3_CTX* context, const Append& append, X509& certificate) {
  // Expects a deferred entry in the list, which the caller has checked. For a certificate holding
  // A and a list of subjectKeyIdentifier S and deferred authority identifier K, the first pass
  // gives A, S, K as it stands; the certificate is then emptied and rebuilt as A, S, K completed.
  std::vector<Owned<X509_EXTENSION>> before;
  const STACK_OF(X509_EXTENSION)* extensions = X509_get0_extensions(&certificate);
  // libcrypto counts a null stack as -1, which `reserve` would take as a huge unsigned size.
  before.reserve(std::max(sk_X509_EXTENSION_num(extensions), 0));
  for (int index = 0; index < sk_X509_EXTENSION_num(extensions); ++index) {
    // Deep copies are needed because clearing the certificate below drops its own extensions.
    before.emplace_back(allocated(::X509_EXTENSION_dup(sk_X509_EXTENSION_value(extensions, index))));
  }
  if (!issue_all(list, context, append)) return false;

  const V3EXT* deferred = deferred_authority_keyid(list);
  // Has to come before the clearing: the identifier is read from the extensions that the first
  // pass has just added.
  const Owned<AUTHORITY_KEYID> completed = completed_authority_keyid(*deferred, &certificate);
  X509_clear_extensions(&certificate);
  for (const Owned<X509_EXTENSION>& extension : before) {
    if (!append(*extension)) return false;
  }
  // `completed` is tested only now, after the former extensions are back, so a failed filling
  // leaves the certificate with what it held before.
  return completed && issue_all(list, context, append, deferred, completed.get());
}

/// The add of the list to an object through `append`; `issuer` as for `issue_completed`.
int add_list(const V3EXTS* list, X509V3_CTX* context, const Append& append, const X509* issuer,
             bool needs_issuer, const Failure& fail) {
  if (list == nullptr || context == nullptr) return fail(Lib::x509);
  // Has to be set before issuing, because `a2i_SUBJECT_KEYID` looks in this list for the method of
  // its identifier. The context only borrows the list and still points to it after the call.
  context->extensions = list;
  return issue_completed(list, context, append, issuer, needs_issuer, fail) ? 1 : fail(Lib::x509);
}

/// The issuer that the context names, if any.
const X509* issuer_of(const X509V3_CTX* context) {
  return context == nullptr ? nullptr : context->issuer_cert;
}

/// One entry of the parser, or null after an entry.
Owned<V3EXT> parsed_entry(const X509_EXTENSION& extension, const Failure& fail) {
  auto& source = const_cast<X509_EXTENSION&>(extension);  // libcrypto's getters read only.
  const ASN1_OBJECT* object = ::X509_EXTENSION_get_object(&source);
  const ASN1_OCTET_STRING* data = ::X509_EXTENSION_get_data(&source);
  const Nid nid = OBJ_obj2nid(object);
  const int critical = ::X509_EXTENSION_get_critical(&extension) > 0 ? 1 : 0;

  Owned<V3EXT> entry{V3EXT_new()};
  // The dotted text is kept for every entry, so that an extension with an unregistered OID can
  // still be told apart from others.
  entry->oid = dotted_oid(object);
  if (entry->oid.empty()) return fail(Reason::internal_error);
  entry->nid = nid;
  entry->critical = critical;

  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(nid);
  // An unknown extension, or one without content, does not fail the parse: its octets are kept in
  // `raw` and `value` stays null.
  if (method == nullptr || method->d2i == nullptr || data == nullptr || data->length <= 0) {
    if (data != nullptr) entry->raw.reset(allocated(::ASN1_OCTET_STRING_dup(data)));
    return entry;
  }

  // The decoders never write to their input; the copy keeps it still while they read.
  Bytes value;
  {
    const GlobalLock lock{Lock::asn1};
    const ByteView der = bytes_of(*data);
    value.assign(der.begin(), der.end());
  }
  const uint8_t* next = value.data();
  void* decoded = method->d2i(nullptr, &next, std::ssize(value));
  if (decoded == nullptr) return fail(Reason::internal_error);
  // Bytes after the value would go unchecked.
  if (next != value.data() + value.size()) {
    method->ext_free(decoded);
    return fail(Reason::internal_error);
  }
  // The entry takes over the decoded value. For a subjectKeyIdentifier, flags of 0 read as
  // `KeyIdMethod::sha1`, which matters only while the identifier has no bytes.
  V3EXT_set(entry.get(), nid, critical, decoded, 0);
  return entry;
}

/// Appends a copy at the end; there is nothing to append to a null record.
template <class Record>
bool append_to(Record* record, int (*add)(Record*, const X509_EXTENSION*, int),
               const X509_EXTENSION& extension) {
  // Position -1 means the end. With a null record the entries are still issued, and each append
  // counts as done.
  return record == nullptr || add(record, &extension, -1) == 1;
}

}  // namespace

V3EXT::~V3EXT() {
  if (value == nullptr) return;
  // A whole extension has no method, so it is told apart first and freed by libcrypto; other
  // values go to the method they were set with.
  if (is_whole_extension(nid, flags)) {
    ::X509_EXTENSION_free(static_cast<X509_EXTENSION*>(value));
  } else if (method != nullptr && method->ext_free != nullptr) {
    method->ext_free(value);
  }
}

V3EXT* V3EXT_new() { return new V3EXT; }

void V3EXT_free(V3EXT* entry) { delete entry; }

// Takes over `value` only when it returns 1; on 0 the entry is unchanged and the caller still owns
// the value. A null value is accepted even for a NID without a method. The value must not be the
// one that the entry already holds, since that one is freed here.
int V3EXT_set(V3EXT* entry, Nid nid, int critical, void* value, int flags) {
  if (entry == nullptr) return 0;
  const X509V3_EXT_METHOD* method = is_whole_extension(nid, flags) ? nullptr : X509V3_EXT_get_nid(nid);
  if (value != nullptr && !is_whole_extension(nid, flags) &&
      (method == nullptr || method->ext_free == nullptr)) {
    return 0;
  }
  // Collects the old value with the NID, flags and method that its destructor needs to choose the
  // right way to free it; this happens on return, when the entry already holds the new ones.
  V3EXT replaced;
  std::swap(replaced.nid, entry->nid);
  std::swap(replaced.flags, entry->flags);
  std::swap(replaced.value, entry->value);
  std::swap(replaced.method, entry->method);
  entry->nid = nid;
  entry->critical = critical;
  entry->value = value;
  entry->flags = flags;
  entry->method = method;
  return 1;
}

V3EXTS* V3EXTS_new() { return sk_V3EXT_new_null(); }

void V3EXTS_free(V3EXTS* list) { sk_V3EXT_pop_free(list, V3EXT_free); }

// Gives the first match, or -1. Whole extensions are listed under `Nid::undef`, so they are not
// found by the NID of their OID.
int V3EXT_get_ext_by_NID(const V3EXTS* list, Nid nid) {
  for (int index = 0; index < sk_V3EXT_num(list); ++index) {
    if (sk_V3EXT_value(list, index)->nid == nid) return index;
  }
  return -1;
}

V3EXT* V3EXT_get_v3ext_by_NID(const V3EXTS* list, Nid nid) {
  // A NID that is not in the list goes on as index -1, which yields null; callers test for that.
  return sk_V3EXT_value(list, V3EXT_get_ext_by_NID(list, nid));
}

// Moves `*value` into the list and sets it to null; when 0 is returned the caller keeps it. A NID
// can be pushed only once, and it needs a registered method, without which the value could be
// neither encoded nor freed.
int V3EXT_push(V3EXTS* list, Nid nid, int critical, void** value, int flags) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_push};
  if (list == nullptr || value == nullptr || *value == nullptr) return fail(Lib::x509);
  if (X509V3_EXT_get_nid(nid) == nullptr) return fail(Lib::x509);
  if (V3EXT_get_ext_by_NID(list, nid) >= 0) return fail(X509V3Reason::duplicate_extension, Lib::x509);

  Owned<V3EXT> entry{V3EXT_new()};
  if (!V3EXT_set(entry.get(), nid, critical, *value, flags)) return fail(Lib::x509);
  *value = nullptr;
  list->adopt(std::move(entry));
  return 1;
}

namespace {

// A `T**` cannot pass as a `void**`, so the value travels through a local pointer and the caller's
// own is cleared after success. A null `value` becomes a null local, which `V3EXT_push` refuses.
template <class T>
int push_typed(V3EXTS* list, Nid nid, int critical, T** value, int flags = 0) {
  void* untyped = value == nullptr ? nullptr : *value;
  if (V3EXT_push(list, nid, critical, &untyped, flags) == 0) return 0;
  *value = nullptr;
  return 1;
}

}  // namespace

// clang-format off
#define TARNWELL_V3EXT_PUSH(name, type, nid)                                \
  int V3EXT_##name##_push(V3EXTS* list, int critical, type** value) {       \
    return push_typed(list, Nid::nid, critical, value);                     \
  }
// The type in each line has to be the one that the method of its NID works on, because the value
// is encoded and freed through an untyped pointer. The first three share `AUTHORITY_KEYID`, but a
// deferred value is completed only under `authority_key_identifier`.
TARNWELL_V3EXT_PUSH(AUTHORITY_KEYID, AUTHORITY_KEYID, authority_key_identifier)
TARNWELL_V3EXT_PUSH(MDPREI_REG_CERT_REFERENCE, AUTHORITY_KEYID, md_prei_registration_certificate)
TARNWELL_V3EXT_PUSH(VALIDATA_PREV_CERT_REFERENCE, AUTHORITY_KEYID, validata_previous_certificate)
TARNWELL_V3EXT_PUSH(KEY_USAGE, ASN1_BIT_STRING, key_usage)
TARNWELL_V3EXT_PUSH(PKEY_USAGE_PERIOD, PKEY_USAGE_PERIOD, private_key_usage_period)
TARNWELL_V3EXT_PUSH(CERT_POLICIES, CERTIFICATEPOLICIES, certificate_policies)
TARNWELL_V3EXT_PUSH(POLICY_MAPPINGS, POLICY_MAPPINGS, policy_mappings)
TARNWELL_V3EXT_PUSH(SUBJECT_ALT_NAME, GENERAL_NAMES, subject_alt_name)
TARNWELL_V3EXT_PUSH(ISSUER_ALT_NAME, GENERAL_NAMES, issuer_alt_name)
TARNWELL_V3EXT_PUSH(SUBJECT_DIRECTORY_ATTRIBUTES, SUBJECT_DIRECTORY_ATTRIBUTES, subject_directory_attributes)
TARNWELL_V3EXT_PUSH(BASIC_CONSTRAINTS, BASIC_CONSTRAINTS, basic_constraints)
TARNWELL_V3EXT_PUSH(NAME_CONSTRAINTS, NAME_CONSTRAINTS, name_constraints)
TARNWELL_V3EXT_PUSH(POLICY_CONSTRAINTS, POLICY_CONSTRAINTS, policy_constraints)
TARNWELL_V3EXT_PUSH(EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE, extended_key_usage)
TARNWELL_V3EXT_PUSH(CRL_DIST_POINTS, CRL_DIST_POINTS, crl_distribution_points)
TARNWELL_V3EXT_PUSH(INHIBIT_ANY_POLICY, ASN1_INTEGER, inhibit_any_policy)
TARNWELL_V3EXT_PUSH(BIOMETRIC_INFO, BIOMETRIC_INFO, biometric_info)
TARNWELL_V3EXT_PUSH(SUBJECT_SIGN_TOOL, ASN1_UTF8STRING, subject_sign_tool)
TARNWELL_V3EXT_PUSH(OCSP_NOCHECK, ASN1_TYPE, ocsp_no_check)
TARNWELL_V3EXT_PUSH(FRESHEST_CRL, CRL_DIST_POINTS, freshest_crl)
TARNWELL_V3EXT_PUSH(AUTHORITY_INFO_ACCESS, AUTHORITY_INFO_ACCESS, authority_info_access)
TARNWELL_V3EXT_PUSH(SUBJECT_INFO_ACCESS, SUBJECT_INFO_ACCESS, subject_info_access)
TARNWELL_V3EXT_PUSH(CRL_NUMBER, ASN1_INTEGER, crl_number)
TARNWELL_V3EXT_PUSH(DELTA_CRL_INDICATOR, ASN1_INTEGER, delta_crl)
TARNWELL_V3EXT_PUSH(ISSUING_DIST_POINT, ISSUING_DIST_POINT, issuing_distribution_point)
TARNWELL_V3EXT_PUSH(REASON_CODE, ASN1_ENUMERATED, crl_reason)
TARNWELL_V3EXT_PUSH(HOLD_INSTRUCTION_CODE, ASN1_OBJECT, hold_instruction_code)
TARNWELL_V3EXT_PUSH(INVALIDITY_DATE, ASN1_GENERALIZEDTIME, invalidity_date)
TARNWELL_V3EXT_PUSH(CERTIFICATE_ISSUER, GENERAL_NAMES, certificate_issuer)
TARNWELL_V3EXT_PUSH(NETSCAPE_BASE_URL, ASN1_IA5STRING, netscape_base_url)
TARNWELL_V3EXT_PUSH(NETSCAPE_REVOCATION_URL, ASN1_IA5STRING, netscape_revocation_url)
TARNWELL_V3EXT_PUSH(NETSCAPE_CA_REVOCATION_URL, ASN1_IA5STRING, netscape_ca_revocation_url)
TARNWELL_V3EXT_PUSH(NETSCAPE_CERT_RENEWAL_URL, ASN1_IA5STRING, netscape_renewal_url)
TARNWELL_V3EXT_PUSH(NETSCAPE_CA_POLICY_URL, ASN1_IA5STRING, netscape_ca_policy_url)
TARNWELL_V3EXT_PUSH(NETSCAPE_SSL_SERVER_NAME, ASN1_IA5STRING, netscape_ssl_server_name)
TARNWELL_V3EXT_PUSH(NETSCAPE_COMMENT, ASN1_IA5STRING, netscape_comment)
TARNWELL_V3EXT_PUSH(NETSCAPE_CERT_TYPE, ASN1_BIT_STRING, netscape_cert_type)
TARNWELL_V3EXT_PUSH(ISSUER_SIGN_TOOL, ISSUER_SIGN_TOOL, issuer_sign_tool)
TARNWELL_V3EXT_PUSH(MICROSOFT_ENROLL_CERTTYPE, ASN1_STRING, ms_certificate_type)
#undef TARNWELL_V3EXT_PUSH
// clang-format on

int V3EXT_SUBJECT_KEYID_push(V3EXTS* list, int critical, ASN1_OCTET_STRING** value, KeyIdMethod method) {
  // The method is stored as the entry's flags, 1 for `sha1_truncated`, and `a2i_SUBJECT_KEYID`
  // reads it back when a value without bytes is issued.
  return push_typed(list, Nid::subject_key_identifier, critical, value, number_of(method));
}

// Lists a copy, so the caller keeps its extension. There is no test for duplicates, as such
// entries all share `Nid::undef`.
int V3EXT_push_X509_EXTENSION(V3EXTS* list, const X509_EXTENSION* extension) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_push};
  if (list == nullptr || extension == nullptr) return fail(Lib::x509);
  Owned<X509_EXTENSION> copy{allocated(::X509_EXTENSION_dup(extension))};
  Owned<V3EXT> entry{V3EXT_new()};
  // Cannot be refused, since the entry exists and a whole extension needs no method; the released
  // copy therefore has an owner.
  V3EXT_set(entry.get(), Nid::undef, ::X509_EXTENSION_get_critical(extension) > 0 ? 1 : 0, copy.release(),
            v3ext_whole_extension);
  list->adopt(std::move(entry));
  return 1;
}

X509_EXTENSION* X509_EXTENSION_get_by_nid(const STACK_OF(X509_EXTENSION) * extensions, Nid nid) {
  // Every unregistered OID maps to `undef`, so a search for it would return some unrelated
  // extension.
  if (nid == Nid::undef) return nullptr;
  for (int index = 0; index < sk_X509_EXTENSION_num(extensions); ++index) {
    X509_EXTENSION* extension = sk_X509_EXTENSION_value(extensions, index);
    if (OBJ_obj2nid(::X509_EXTENSION_get_object(extension)) == nid) return extension;
  }
  return nullptr;
}

X509_EXTENSION* V3EXT_i2d(const V3EXT* entry, X509V3_CTX* context) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_i2d};
  if (entry == nullptr) return fail(Lib::x509);
  // A whole extension is duplicated as it is, its critical flag included; the entry's own
  // `critical` plays no part. The caller owns the result on either path.
  if (is_whole_extension(entry->nid, entry->flags)) {
    if (entry->value == nullptr) return fail(Lib::x509);
    return allocated(::X509_EXTENSION_dup(static_cast<const X509_EXTENSION*>(entry->value)));
  }
  return issue(*entry, entry->value, context).release();
}

int V3EXT_X509_add_exts(const V3EXTS* list, X509V3_CTX* context, X509* certificate) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_X509_add_exts};
  const Append append = [certificate](const X509_EXTENSION& extension) {
    return append_to(certificate, X509_add_ext, extension);
  };
  // A certificate whose context names no issuer issues itself.
  const X509* issuer = issuer_of(context) != nullptr ? issuer_of(context) : certificate;
  // The two-pass route is only for a deferred identifier in a certificate that is its own issuer.
  // Issuers are compared by address: a separate copy of the same certificate counts as another
  // issuer and is served in one pass.
  if (context == nullptr || certificate == nullptr || issuer != certificate ||
      deferred_authority_keyid(list) == nullptr) {
    return add_list(list, context, append, issuer, true, fail);
  }
  // This route bypasses `add_list`, so the list is stored in the context here. It cannot be null,
  // since a deferred entry was found in it.
  context->extensions = list;
  return issue_to_itself(list, context, append, *certificate) ? 1 : fail(Lib::x509);
}

int V3EXT_X509_REQ_add_exts(const V3EXTS* list, X509V3_CTX* context, X509_REQ* request) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_X509_REQ_add_exts};
  const Append append = [request](const X509_EXTENSION& extension) {
    return append_to(request, X509_REQ_add_ext, extension);
  };
  // A request may go out before its issuer is known, so a deferred identifier is then encoded as
  // it stands instead of failing.
  return add_list(list, context, append, issuer_of(context), false, fail);
}

int V3EXT_CRMF_add_exts(const V3EXTS* list, X509V3_CTX* context, CRMF_CERT_TEMPLATE* certificate_template) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_X509_add_exts};
  const Append append = [certificate_template](const X509_EXTENSION& extension) {
    return append_to(certificate_template, CRMF_add_ext, extension);
  };
  return add_list(list, context, append, issuer_of(context), false, fail);
}

int V3EXT_X509_CRL_add_exts(const V3EXTS* list, X509V3_CTX* context, X509_CRL* crl) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_X509_CRL_add_exts};
  const Append append = [crl](const X509_EXTENSION& extension) {
    return append_to(crl, X509_CRL_add_ext, extension);
  };
  // Unlike a request, a CRL needs the issuer's certificate in the context when the list holds a
  // deferred identifier.
  return add_list(list, context, append, issuer_of(context), true, fail);
}

int V3EXT_X509_REVOKED_add_exts(const V3EXTS* list, X509V3_CTX* context, X509_REVOKED* entry) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_X509_REVOKED_add_exts};
  // Read before `add_list` has refused a null context, hence the test.
  X509_CRL* crl = context == nullptr ? nullptr : context->crl;
  const Append append = [entry, crl](const X509_EXTENSION& extension) {
    if (!append_to(entry, X509_REVOKED_add_ext, extension)) return false;
    // The CRL that holds the entry is to be signed afresh.
    if (entry != nullptr && crl != nullptr) X509_CRL_set_modified(crl);
    return true;
  };
  return add_list(list, context, append, issuer_of(context), true, fail);
}

V3EXTS* V3EXT_EXTENSIONS_parse(const STACK_OF(X509_EXTENSION) * extensions) {
  const Failure fail{Lib::x509v3, X509V3Function::V3EXT_EXTENSIONS_parse};
  // A null stack gives null without an entry, whereas an empty one gives an empty list.
  if (extensions == nullptr) return nullptr;
  Owned<V3EXTS> list{V3EXTS_new()};
  for (int index = 0; index < sk_X509_EXTENSION_num(extensions); ++index) {
    Owned<V3EXT> entry = parsed_entry(*sk_X509_EXTENSION_value(extensions, index), fail);
    if (!entry) return fail(Lib::x509);
    // Entries are adopted without the duplicate test of `V3EXT_push`; of two with the same NID,
    // the lookups return the first.
    list->adopt(std::move(entry));
  }
  return list.release();
}

// Null can mean that there are no extensions or that one could not be read; only the second leaves
// an entry.
V3EXTS* V3EXT_X509_EXTENSIONS_parse(const X509* certificate) {
  if (certificate == nullptr || certificate->cert_info == nullptr) return nullptr;
  return V3EXT_EXTENSIONS_parse(X509_get0_extensions(certificate));
}

V3EXTS* V3EXT_X509_CRL_EXTENSIONS_parse(const X509_CRL* crl) {
  if (crl == nullptr || crl->crl == nullptr) return nullptr;
  return V3EXT_EXTENSIONS_parse(X509_CRL_get0_extensions(crl));
}

V3EXTS* V3EXT_X509_REVOKED_EXTENSIONS_parse(const X509_REVOKED* entry) {
  return entry == nullptr ? nullptr : V3EXT_EXTENSIONS_parse(entry->extensions);
}

}  // namespace tarnwell
