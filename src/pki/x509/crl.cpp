/*
 * Codes certificate revocation lists by ASN.1 templates and reads, edits, signs and verifies them.
 * Setters of a list reach its signed part through `info_of`, which first makes the bytes kept from
 * a read stale and forgets the cached verification; readers go to the member directly and leave
 * both alone. Signing writes the signed part afresh, while verifying takes the kept bytes as long
 * as nothing has marked them stale. Entries are filled on their own, handed over with
 * `X509_CRL_add0_revoked`, put in order by `X509_CRL_sort`, and only then is the list signed,
 * since both calls change the signed bytes.
 */
#include "pki/x509/crl.h"

#include <algorithm>

#include "frame/asn1/implicit.h"
#include "frame/asn1/set_of.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/asn1.h"
#include "frame/object/registry.h"
#include "gost/pem/block.h"
#include "pki/x509/signed.h"

namespace tarnwell {
namespace {

constexpr const char* crl_label = "X509 CRL";  // RFC 7468, 5.

Stack<X509_REVOKED>* d2i_revoked(Stack<X509_REVOKED>** slot, const uint8_t** in, long length) {
  return d2i_ASN1_SET<X509_REVOKED>(slot, in, length, d2i_X509_REVOKED, X509_REVOKED_free, tag::sequence);
}

// `as_given` keeps the entries in stack order, as a SEQUENCE OF demands; a DER SET OF would be
// sorted by encoding, and the order made by `X509_CRL_sort` would be lost.
int i2d_revoked(const Stack<X509_REVOKED>* entries, uint8_t** out) {
  return i2d_ASN1_SET<X509_REVOKED>(entries, out, i2d_X509_REVOKED, tag::sequence, SetOrder::as_given);
}

void free_revoked(Stack<X509_REVOKED>* entries) { sk_X509_REVOKED_pop_free(entries, X509_REVOKED_free); }

using RevokedCodec = CodecOf<Stack<X509_REVOKED>, d2i_revoked, i2d_revoked, free_revoked>;

/// RFC 5280, 5.1.2.6: without entries, the list is left out.
std::optional<Der> encode_revoked(const void* value) {
  // No bytes at all stand for an absent field. The plain codec would write an empty list as 30 00,
  // a SEQUENCE that is present but has no entries.
  if (sk_X509_REVOKED_num(static_cast<const Stack<X509_REVOKED>*>(value)) == 0) return Der{};
  return RevokedCodec::encode(value);
}

constexpr int as_sequence[] = {V_ASN1_SEQUENCE};
// Only the encoder is replaced; reading and freeing are those of the plain list.
constexpr UniversalCodec revoked_codec{RevokedCodec::decode, encode_revoked, RevokedCodec::destroy};
// The list is untagged: only so is an empty one left out.
constexpr ImplicitCoding revoked{TagClass::universal, V_ASN1_SEQUENCE, as_sequence, revoked_codec};

// The marking comes before the caller's change and does not depend on it: a setter that then
// returns 0 for a null value has still dropped the cache, and the next encoding is made from the
// members.
X509_CRL_INFO& info_of(X509_CRL& list) {
  X509_CRL_set_modified(&list);
  return *list.crl;
}

}  // namespace

// RFC 5280, 5.1:
// TBSCertList ::= SEQUENCE { version Version OPTIONAL, signature AlgorithmIdentifier, issuer Name,
//   thisUpdate Time, nextUpdate Time OPTIONAL, revokedCertificates SEQUENCE OF SEQUENCE {
//   userCertificate CertificateSerialNumber, revocationDate Time, crlEntryExtensions Extensions OPTIONAL }
//   OPTIONAL, crlExtensions [0] EXPLICIT Extensions OPTIONAL }
// CertificateList ::= SEQUENCE { tbsCertList TBSCertList, signatureAlgorithm AlgorithmIdentifier,
//   signatureValue BIT STRING }
// clang-format off
TARNWELL_IMPLICIT_ITEM(X509_REVOKED_LIST, revoked)

ASN1_SEQUENCE(X509_REVOKED) = {
    ASN1_SIMPLE(X509_REVOKED, serialNumber, ASN1_INTEGER),
    ASN1_SIMPLE(X509_REVOKED, revocationDate, ASN1_TIME),
    ASN1_SEQUENCE_OF_OPT(X509_REVOKED, extensions, X509_EXTENSION),
} ASN1_SEQUENCE_END(X509_REVOKED)

ASN1_SEQUENCE_enc(X509_CRL_INFO, enc, nullptr) = {
    ASN1_OPT(X509_CRL_INFO, version, ASN1_INTEGER),
    ASN1_SIMPLE(X509_CRL_INFO, sig_alg, X509_ALGOR),
    ASN1_SIMPLE(X509_CRL_INFO, issuer, X509_NAME),
    ASN1_SIMPLE(X509_CRL_INFO, lastUpdate, ASN1_TIME),
    ASN1_OPT(X509_CRL_INFO, nextUpdate, ASN1_TIME),
    ASN1_EX_TYPE(ASN1_TFLG_IMPTAG | ASN1_TFLG_UNIVERSAL | ASN1_TFLG_OPTIONAL, V_ASN1_SEQUENCE,
                 X509_CRL_INFO, revoked, X509_REVOKED_LIST),
    ASN1_EXP_SEQUENCE_OF_OPT(X509_CRL_INFO, extensions, X509_EXTENSION, 0),
} ASN1_SEQUENCE_END_enc(X509_CRL_INFO, X509_CRL_INFO)

ASN1_SEQUENCE_cb(X509_CRL, counted_record<X509_CRL>) = {
    ASN1_SIMPLE(X509_CRL, crl, X509_CRL_INFO),
    ASN1_SIMPLE(X509_CRL, sig_alg, X509_ALGOR),
    ASN1_SIMPLE(X509_CRL, signature, ASN1_BIT_STRING),
} ASN1_SEQUENCE_END_cb(X509_CRL, X509_CRL)

TARNWELL_ITEM_FUNCTIONS(X509_REVOKED);
TARNWELL_ITEM_FUNCTIONS(X509_CRL_INFO);
// clang-format on

int X509_REVOKED_set_serialNumber(X509_REVOKED* entry, const ASN1_INTEGER* serial) {
  return entry != nullptr &&
         replace_with_copy(&entry->serialNumber, serial, ::ASN1_INTEGER_dup, ::ASN1_INTEGER_free);
}

// ASN1_TIME is an ASN1_STRING that carries its own type, so the string copy keeps UTCTime and
// GeneralizedTime apart.
int X509_REVOKED_set_revocationDate(X509_REVOKED* entry, const ASN1_TIME* time) {
  return entry != nullptr &&
         replace_with_copy(&entry->revocationDate, time, ::ASN1_STRING_dup, ::ASN1_STRING_free);
}

// A null entry is passed on as a null list, so that `add_extension_copy` records the error; the
// two setters above return 0 without an entry in the error queue.
int X509_REVOKED_add_ext(X509_REVOKED* entry, const X509_EXTENSION* extension, int position) {
  return add_extension_copy(entry == nullptr ? nullptr : &entry->extensions, extension, position);
}

X509_CRL* X509_CRL_new() { return new_item<X509_CRL>(X509_CRL_it()); }

// Drops one reference. While others remain, `counted_record` answers 2 and the engine leaves the
// record whole; the last one also releases `verified_key`.
void X509_CRL_free(X509_CRL* list) { free_item(list, X509_CRL_it()); }

int i2d_X509_CRL(const X509_CRL* list, uint8_t** out) { return encode_item(list, out, X509_CRL_it()); }

// Never decodes into the list at `*slot`: a new one takes its place only after a successful read,
// so a failure leaves the slot as it was and other holders of the old list see no change.
X509_CRL* d2i_X509_CRL(X509_CRL** slot, const uint8_t** in, long length) {
  return decode_counted(slot, in, length, X509_CRL_it(), Asn1Function::d2i_X509_CRL, X509_CRL_free);
}

// Goes through DER, so what is not encoded stays behind: the holders, the cached verification and
// the entries' `sequence`.
X509_CRL* X509_CRL_dup(const X509_CRL* list) { return duplicate(list, i2d_X509_CRL, d2i_X509_CRL); }

X509_CRL* d2i_X509_CRL_bio(BIO* stream, X509_CRL** slot) { return ASN1_d2i_bio(d2i_X509_CRL, stream, slot); }

X509_CRL* PEM_read_bio_X509_CRL(BIO* stream, X509_CRL** slot) {
  return PEM_ASN1_read_bio(d2i_X509_CRL, crl_label, stream, slot, refuse_password, nullptr);
}

int PEM_write_bio_X509_CRL(BIO* stream, const X509_CRL* list) {
  return PEM_ASN1_write_bio(i2d_X509_CRL, crl_label, stream, list);
}

void X509_CRL_set_modified(X509_CRL* list) {
  if (list == nullptr) return;
  mark_modified(list->crl->enc);
  // The lock covers the cached verification alone; the mark above is set without it.
  drop_caches(*list, Lock::x509_crl);
}

// This reader and those below lend a pointer into the list; a setter that replaces the member
// frees what it points to.
const X509_NAME* X509_CRL_get_issuer(const X509_CRL* list) {
  return list == nullptr ? nullptr : list->crl->issuer;
}

const ASN1_TIME* X509_CRL_get0_lastUpdate(const X509_CRL* list) {
  return list == nullptr ? nullptr : list->crl->lastUpdate;
}

const ASN1_TIME* X509_CRL_get0_nextUpdate(const X509_CRL* list) {
  return list == nullptr ? nullptr : list->crl->nextUpdate;
}

const Stack<X509_REVOKED>* X509_CRL_get_REVOKED(const X509_CRL* list) {
  return list == nullptr || sk_X509_REVOKED_num(list->crl->revoked) == 0 ? nullptr : list->crl->revoked;
}

const STACK_OF(X509_EXTENSION) * X509_CRL_get0_extensions(const X509_CRL* list) {
  return list == nullptr ? nullptr : list->crl->extensions;
}

Nid X509_CRL_get_signature_nid(const X509_CRL* list) {
  // Taken from the signed part, not from the outer identifier; the two are compared only in
  // `verify_parts`.
  return list == nullptr ? Nid::undef : OBJ_obj2nid(list->crl->sig_alg->algorithm);
}

int X509_CRL_set_version(X509_CRL* list, long version) {
  // The last argument is the value that stands for an absent field: 0 frees the INTEGER and leaves
  // null, while 1 (version 2) is written as 02 01 01.
  return list != nullptr && set_version(&info_of(*list).version, version, 0);
}

int X509_CRL_set_issuer_name(X509_CRL* list, const X509_NAME* name) {
  return list != nullptr &&
         replace_with_copy(&info_of(*list).issuer, name, ::X509_NAME_dup, ::X509_NAME_free);
}

int X509_CRL_set1_lastUpdate(X509_CRL* list, const ASN1_TIME* time) {
  return list != nullptr &&
         replace_with_copy(&info_of(*list).lastUpdate, time, ::ASN1_STRING_dup, ::ASN1_STRING_free);
}

int X509_CRL_set1_nextUpdate(X509_CRL* list, const ASN1_TIME* time) {
  if (list == nullptr) return 0;
  // nextUpdate is OPTIONAL, so null is a valid request here, whereas `X509_CRL_set1_lastUpdate`
  // returns 0 for it.
  if (time == nullptr) {
    ::ASN1_STRING_free(std::exchange(info_of(*list).nextUpdate, nullptr));
    return 1;
  }
  return replace_with_copy(&info_of(*list).nextUpdate, time, ::ASN1_STRING_dup, ::ASN1_STRING_free);
}

// The entry is taken by value, so it is gone for the caller even when the list is null and 0 comes
// back: it is then freed on return.
int X509_CRL_add0_revoked(X509_CRL* list, Owned<X509_REVOKED> entry) {
  if (list == nullptr || entry == nullptr) return 0;
  // A reference to the member itself, so that a stack made below is stored in the list.
  Stack<X509_REVOKED>*& entries = info_of(*list).revoked;
  if (entries == nullptr) entries = sk_X509_REVOKED_new_null();
  entries->adopt(std::move(entry));
  return 1;
}

int X509_CRL_sort(X509_CRL* list) {
  if (list == nullptr) return 0;
  Stack<X509_REVOKED>* entries = info_of(*list).revoked;
  if (entries == nullptr) return 1;
  // Stable, so equal serials stay in the order they were added: 7, -1, 3, 7 becomes -1, 3, 7, 7,
  // numbered 0 to 3, with the first 7 still ahead of the second.
  std::ranges::stable_sort(entries->items, [](const X509_REVOKED* a, const X509_REVOKED* b) {
    return ::ASN1_INTEGER_cmp(a->serialNumber, b->serialNumber) < 0;
  });
  int sequence = 0;
  // An entry appended later is not numbered until the next sort.
  for (X509_REVOKED* entry : *entries) entry->sequence = sequence++;
  return 1;
}

int X509_CRL_add_ext(X509_CRL* list, const X509_EXTENSION* extension, int position) {
  return add_extension_copy(list == nullptr ? nullptr : &info_of(*list).extensions, extension, position);
}

int X509_CRL_sign(X509_CRL* list, const EVP_PKEY* key, const EVP_MD* digest) {
  if (list == nullptr) return Failure{Lib::asn1, Asn1Function::ASN1_sign}(Reason::null_parameter);
  // Also drops the cached verification, which belonged to the signature about to be replaced.
  X509_CRL_INFO& signed_part = info_of(*list);
  // The encoding is passed as a function because the inner identifier is itself signed: it must be
  // set before the bytes are made, or the signature would cover the former algorithm.
  return sign_parts({signed_part.enc, [&] { return der_of(i2d_X509_CRL_INFO, &signed_part); },
                     signed_part.sig_alg, list->sig_alg, list->signature},
                    key, digest);
}

int X509_CRL_verify(const X509_CRL* list, const EVP_PKEY* key) {
  // The empty arguments make `verify_parts` record the null parameter and return -1, so callers
  // must compare with 1 and not test for non-zero.
  if (list == nullptr) return verify_parts({}, nullptr, nullptr, nullptr, key);
  return verify_parts(der_of(i2d_X509_CRL_INFO, list->crl), list->crl->sig_alg, list->sig_alg,
                      list->signature, key);
}

int X509_CRL_verify_cached(X509_CRL* list, EVP_PKEY* key) {
  // The cache goes by the key's address: an equal key held in another object is verified anew, and
  // a result other than 1 is never kept.
  return verify_cached(list, key, Lock::x509_crl, X509_CRL_verify);
}

}  // namespace tarnwell
