/*
 * Builds a certificate revocation list, signs it with the issuer's key and returns a CRL parsed
 * from the resulting DER. CRL_make first checks that key and certificate belong together. The
 * issuer name, the times, the sorted entries and the list's own extensions follow, and the
 * signature comes last because it covers them all. The version is raised to 2 only where
 * extensions are about to be added, whether to an entry or to the list.
 */
#include "pki/issuing/crl.h"

#include "frame/encoding/stream.h"
#include "frame/time/calendar.h"
#include "pki/issuing/fields.h"

namespace tarnwell {
namespace {

/// RFC 5280, 5.1.2.1: version 2, which extensions need, is encoded as 1.
constexpr long version_2 = 1;

/// A time that the CRL carries, or false with the reason.
bool set_time(X509_CRL& list, int (*set)(X509_CRL*, const ASN1_TIME*), const tm& time, const Failure& fail) {
  // The setter is a parameter so that thisUpdate and nextUpdate share one conversion and one
  // error. It copies the time, which is freed here.
  const Owned<ASN1_TIME> issued = issued_time(time);
  if (!issued || !set(&list, issued.get())) return fail(CadbReason::invalid_data);
  return true;
}

/// thisUpdate and nextUpdate, as `CRL_make` says.
bool set_times(X509_CRL& list, const tm* this_update, const tm* next_update, int days, int hours, int minutes,
               const Failure& fail) {
  tm from{};
  if (this_update != nullptr) {
    from = *this_update;
  } else {
    get_gmtm(&from);
  }
  if (!set_time(list, X509_CRL_set1_lastUpdate, from, fail)) return false;

  // A nextUpdate equal to thisUpdate does not count as given. With both at 12:00 and a period of
  // one hour, the list gets 13:00 instead.
  if (next_update != nullptr && tm_comp(next_update, &from) > 0) {
    return set_time(list, X509_CRL_set1_nextUpdate, *next_update, fail);
  }
  // The field is optional in a CRL, so without a usable time or a period it is left out and the
  // call still succeeds.
  if (days == 0 && hours == 0 && minutes == 0) return true;
  // The whole period: a day of 24 hours is a day, not nothing.
  tm to = from;
  tm_adjust(&to, days, hours, minutes);
  return set_time(list, X509_CRL_set1_nextUpdate, to, fail);
}

/// The entry as the CRL lists it, its extensions issued.
Owned<X509_REVOKED> listed_entry(X509_CRL& list, const REVOKED& revoked, X509* issuer, const Failure& fail) {
  Owned<X509_REVOKED> entry{X509_REVOKED_new()};
  const Owned<ASN1_TIME> date = issued_time(revoked.revocation_date);
  if (!date || !X509_REVOKED_set_revocationDate(entry.get(), date.get()))
    return fail(CadbReason::invalid_data);
  const ByteView serial = revoked.serial ? revoked.serial->bytes() : ByteView{};
  if (!X509_REVOKED_set_serialNumber(entry.get(), issued_serial(serial).get())) return fail(Lib::cadb);

  if (sk_V3EXT_num(revoked.extensions_to_add.get()) > 0) {
    // An extension on a single entry is enough to need version 2, even if the list has none of its
    // own, so the enclosing list is changed from here.
    if (!X509_CRL_set_version(&list, version_2)) return fail(Reason::internal_error);
    X509V3_CTX context;
    // For an entry the issuer's certificate stands as both issuer and subject of the context; for
    // the list's own extensions `fill` passes no subject.
    X509V3_set_ctx(&context, issuer, issuer, nullptr, &list, nullptr, 0, ExtSubject::certificate);
    if (!V3EXT_X509_REVOKED_add_exts(revoked.extensions_to_add.get(), &context, entry.get())) {
      return fail(Lib::x509v3);
    }
  }
  return entry;
}

/// All but the signature.
bool fill(X509_CRL& list, const Stack<REVOKED>* revoked, X509& issuer, const tm* this_update,
          const tm* next_update, int days, int hours, int minutes, const V3EXTS* extensions,
          const Failure& fail) {
  const X509_NAME* name = X509_get_subject_name(&issuer);
  if (name == nullptr || ::X509_NAME_entry_count(name) <= 0 || !X509_CRL_set_issuer_name(&list, name)) {
    return fail(CadbReason::issuer_is_empty);
  }
  if (!set_times(list, this_update, next_update, days, hours, minutes, fail)) return false;

  for (int index = 0; index < sk_REVOKED_num(revoked); ++index) {
    Owned<X509_REVOKED> listed = listed_entry(list, *sk_REVOKED_value(revoked, index), &issuer, fail);
    // The reason is already recorded by `listed_entry`. Entries added before this one belong to
    // the list and go with it.
    if (!listed) return false;
    if (!X509_CRL_add0_revoked(&list, std::move(listed))) return fail(Reason::internal_error);
  }
  // Entries are put in order of serial number. This has to follow the last addition and precede
  // signing, as their order is part of the signed bytes.
  if (!X509_CRL_sort(&list)) return fail(Reason::internal_error);

  if (sk_V3EXT_num(extensions) > 0) {
    if (!X509_CRL_set_version(&list, version_2)) return fail(Reason::internal_error);
    X509V3_CTX context;
    X509V3_set_ctx(&context, &issuer, nullptr, nullptr, &list, nullptr, 0, ExtSubject::certificate);
    if (!V3EXT_X509_CRL_add_exts(extensions, &context, &list)) return fail(Lib::x509v3);
  }
  return true;
}

}  // namespace

CRL* CRL_make(const Stack<REVOKED>* revoked, const CERT* issuer, const PKEY* key, Nid digest,
              const tm* this_update, const tm* next_update, int days, int hours, int minutes,
              const V3EXTS* extensions) {
  const Failure fail{Lib::cadb, CadbFunction::CRL_make};
  if (issuer == nullptr || !issuer->certificate || key == nullptr || !key->key) {
    return fail(Reason::internal_error, Lib::cadb);
  }
  X509& certificate = *issuer->certificate;
  // Readers verify the list with the public key in the issuer's certificate, so a signature by any
  // other key would be useless to them.
  if (X509_check_private_key(&certificate, key->key.get()) != 1) {
    return fail(CadbReason::public_and_private_keys_mismatch, Lib::cadb);
  }

  const Owned<X509_CRL> list{X509_CRL_new()};
  if (!fill(*list, revoked, certificate, this_update, next_update, days, hours, minutes, extensions, fail)) {
    return fail(Lib::cadb);
  }
  const EVP_MD* md = signing_digest(*key->key, digest);
  if (md == nullptr) return fail(CadbReason::unknown_algorithm, Lib::cadb);
  // As with certificates, the result is the signature's length, and the list must not change
  // afterwards.
  if (X509_CRL_sign(list.get(), key->key.get(), md) <= 0) return fail(Lib::x509, Lib::cadb);

  const Der der = der_of(i2d_X509_CRL, list.get());
  // Empty DER skips the read, so a failed encoding and a failed read both arrive at the null check
  // below. The signed draft is freed on return.
  CRL* crl = der.empty() ? nullptr : CRL_read_buffer(Format::der, der.data(), std::ssize(der), 0);
  if (crl == nullptr) return fail(Lib::cadb);
  return crl;
}

}  // namespace tarnwell
