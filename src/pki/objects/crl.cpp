/*
 * Moves revocation lists between their encoded forms, X509_CRL and a record of plain fields.
 * Reading decodes the bytes into an X509_CRL and splits that into the record, which keeps a
 * reference to it. Encoding and signature checks work on that kept object, so changing a plain
 * field alters neither. Entries can also be built one at a time from a serial, a time and
 * extensions, without any X509_CRL.
 */
#include "pki/objects/crl.h"

#include "frame/asn1/numbers.h"
#include "frame/text/name_print.h"
#include "frame/time/asn1_time.h"
#include "frame/time/calendar.h"
#include "pki/decomposed/values.h"
#include "pki/objects/reading.h"

namespace tarnwell {
namespace {

// Serves both directions: `CRL_read_bio` reads by this table and `CRL_get` writes by it.
constexpr ObjectForms<X509_CRL> crl_forms{
    .read_function = CadbFunction::CRL_read_bio,
    .from_der = d2i_X509_CRL_bio,
    .from_pem = PEM_read_bio_X509_CRL,
    .to_der = i2d_X509_CRL,
    .print = X509_CRL_print,
    .label = "X509 CRL",  // RFC 7468, 5.
};

/// A time that the CRL must have, or null with the reason.
OwnedTime converted(const ASN1_TIME* time, const Failure& fail) {
  OwnedTime record{new tm{}};
  if (ASN1_TIME_to_tm(time, record.get()) == nullptr) return fail(CadbReason::invalid_data);
  return record;
}

// Null as soon as one part fails; the half-filled entry is freed on the way out, so the list
// receives complete entries only.
Owned<REVOKED> split_entry(const X509_REVOKED& entry, const Failure& fail) {
  Owned<REVOKED> revoked{REVOKED_new()};
  revoked->serial.reset(ASN1_INTEGER_buffer_copy(entry.serialNumber));
  if (!revoked->serial) return fail(Reason::internal_error);
  if (ASN1_TIME_to_tm(entry.revocationDate, &revoked->revocation_date) == nullptr) {
    return fail(CadbReason::invalid_data);
  }
  if (!split_extensions(
          entry.extensions, [&] { return V3EXT_X509_REVOKED_EXTENSIONS_parse(&entry); },
          revoked->extensions_to_add, revoked->extensions)) {
    return fail(Lib::cadb);
  }
  return revoked;
}

/// What follows the reference in the split: all of it fails alike.
bool fill(CRL& crl, const X509_CRL& list, const Failure& fail) {
  crl.version = list.crl->version == nullptr ? 0 : int_of(list.crl->version);
  crl.signature_algorithm = X509_CRL_get_signature_nid(&list);

  const X509_NAME* issuer = X509_CRL_get_issuer(&list);
  if (!split_entries(issuer, crl.issuer)) return fail(Lib::cadb);
  crl.issuer_text.reset(X509_NAME_buffer_print(issuer));
  if (!crl.issuer_text) return fail(Lib::cadb);

  crl.this_update = converted(X509_CRL_get0_lastUpdate(&list), fail);
  if (!crl.this_update) return false;
  // Absence is settled before converting, because only this time is optional: a missing nextUpdate
  // leaves the field null, but one that is present and does not decode fails the whole CRL.
  if (const ASN1_TIME* next_update = X509_CRL_get0_nextUpdate(&list)) {
    crl.next_update = converted(next_update, fail);
    if (!crl.next_update) return false;
  }

  // The list is made with its first entry: a CRL without any has none.
  const Stack<X509_REVOKED>* entries = X509_CRL_get_REVOKED(&list);
  crl.revoked_count = sk_X509_REVOKED_num(entries);
  for (int index = 0; index < crl.revoked_count; ++index) {
    Owned<REVOKED> revoked = split_entry(*sk_X509_REVOKED_value(entries, index), fail);
    if (!revoked) return false;
    if (!crl.revoked) crl.revoked.reset(REVOKED_list_new());
    crl.revoked->adopt(std::move(revoked));
  }

  // The split produces two forms of the extensions. The record has a field for the decomposed one
  // only, so this one is freed on return, unlike in `split_entry`, where the entry keeps both.
  Owned<V3EXTS> extensions;
  if (!split_extensions(
          X509_CRL_get0_extensions(&list), [&] { return V3EXT_X509_CRL_EXTENSIONS_parse(&list); }, extensions,
          crl.extensions)) {
    return fail(Lib::cadb);
  }
  return true;
}

}  // namespace

REVOKED* REVOKED_new() { return new REVOKED; }

void REVOKED_free(REVOKED* entry) { delete entry; }

Stack<REVOKED>* REVOKED_list_new() { return sk_REVOKED_new_null(); }

void REVOKED_list_free(Stack<REVOKED>* list) { sk_REVOKED_pop_free(list, REVOKED_free); }

int REVOKED_list_add(Stack<REVOKED>* list, const void* serial, int length, const tm* time,
                     V3EXTS** extensions) {
  const Failure fail{Lib::cadb, CadbFunction::REVOKED_list_add};
  if (list == nullptr || serial == nullptr || length < 0) return fail(Reason::internal_error, Lib::cadb);

  // The entry is filled before it joins the list, and the checks come earlier still, so a rejected
  // call changes nothing. A length of 0 passes them.
  Owned<REVOKED> entry{REVOKED_new()};
  entry->serial = make_buffer(bytes_at(serial, length));
  if (time != nullptr) {
    entry->revocation_date = *time;
  } else {
    get_gmtm(&entry->revocation_date);
  }
  list->adopt(std::move(entry));
  // `entry` has been moved from, so the new entry is reached as the last item of the list. The
  // exchange hands over the pointer and nulls the caller's in one step, which leaves a single
  // owner; a null `*extensions` simply gives the entry none.
  if (extensions != nullptr) list->items.back()->extensions_to_add.reset(std::exchange(*extensions, nullptr));
  return 1;
}

CRL* CRL_new() { return new CRL; }

void CRL_clean(CRL* crl) {
  if (crl == nullptr) return;
  *crl = CRL{};
  // A fresh record says -1, not yet verified, so the 0 has to be set after the assignment.
  crl->valid = 0;
}

void CRL_free(CRL* crl) { delete crl; }

CRL* CRL_split(X509_CRL* list) {
  const Failure fail{Lib::cadb, CadbFunction::CRL_split};
  if (list == nullptr || list->crl == nullptr) return fail(Reason::internal_error, Lib::cadb);

  Owned<CRL> crl{CRL_new()};
  crl->crl = share(list);
  // `fill` has already pushed the precise reason, and this adds the outer entry: a bad revocation
  // date leaves invalid_data first and the cadb entry after it. The record and its reference to
  // the list are released on return.
  if (!fill(*crl, *list, fail)) return fail(Lib::cadb);
  return crl.release();
}

X509_CRL* CRL_read_bio(Format format, BIO* stream) { return read_in_form(crl_forms, format, stream); }

CRL* CRL_read_buffer(Format format, const void* bytes, int length, int /*unused*/) {
  const Failure fail{Lib::cadb, CadbFunction::CRL_read_buffer};
  if (bytes == nullptr) return nullptr;
  if (length < 0) return fail(Reason::internal_error, Lib::cadb);
  Owned<CRL> crl = read_first(attempts_of(format, bytes_at(bytes, length)), CRL_read_bio, CRL_split);
  if (!crl) return fail(Lib::cadb);
  return crl.release();
}

CRL* CRL_read(const void* bytes, int length) { return CRL_read_buffer(Format::detect, bytes, length, 0); }

BUFFER* CRL_get(const CRL* crl, Format format) {
  const Failure fail{Lib::cadb, CadbFunction::CRL_get};
  if (crl == nullptr || !crl->crl) return fail(Reason::internal_error, Lib::cadb);
  BUFFER* encoded = written_in_form(crl_forms, *crl->crl, format);
  if (encoded == nullptr) return fail(Lib::cadb);
  return encoded;
}

int CRL_verify_by_CERT(const CRL* crl, const CERT* cert) {
  if (crl == nullptr || !crl->crl || cert == nullptr || !cert->certificate) return 0;
  const Owned<EVP_PKEY> key{X509_get_pubkey(cert->certificate.get())};
  if (!key) return 0;
  // Passed on unchanged, so -1 for a check that could not be made would test as true; compare with
  // 1. The answer covers the signature alone: neither the issuer's name nor the update times are
  // compared here.
  return X509_CRL_verify(crl->crl.get(), key.get());
}

CRL_VAL* CRL_VAL_new() { return new CRL_VAL; }

void CRL_VAL_free(CRL_VAL* record) { delete record; }

}  // namespace tarnwell
