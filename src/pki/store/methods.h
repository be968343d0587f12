// The lookup methods: the sources behind the store's lookups (pki/store/lookup.h).
//
// - "local untrusted store" and "trusted store": the lookup's own lists, the same search; whether a lookup
//   is trusted is the flag it was made with.
// - "hashed directory": one certificate or CRL a file, named by a SHA-1 digest (pki/store/hashed_names.h),
//   so that a search reads at most one file whatever the size of the directory.
// - "callback": the application gives a certificate by issuer and serial number.
// - "Load certs from files in a directory": kept for its name; its searches find nothing.
#pragma once

#include <optional>
#include <string>

#include "pki/store/lookup.h"

namespace tarnwell {

const X509_LOOKUP_METHOD* X509_LOOKUP_local();
const X509_LOOKUP_METHOD* X509_LOOKUP_trusted();
const X509_LOOKUP_METHOD* X509_LOOKUP_hash();
const X509_LOOKUP_METHOD* X509_LOOKUP_callback();
const X509_LOOKUP_METHOD* X509_LOOKUP_hash_dir();

/// The commands of `X509_LOOKUP_ctrl`; any other gives 0.
enum class LookupCommand : int {
  add_directory = 2,  ///< "Load certs from files in a directory": the directories to read, ':' between.
  set_directory = 9,  ///< Hashed directory: the directory, a copy of the text; 1, or 0 for null text.
  set_number = 10,    ///< Hashed directory: a number, kept and not consulted.
  set_function = 11,  ///< Callback: the text argument is the application's function.
};

/// The application's function behind the callback method. With `CallbackOperation::get` and a null
/// `buffer` it stores the length of the DER certificate of that issuer and serial number at `*length`; with
/// a buffer of that length, it fills it and stores the length written. Non-zero for success. The two
/// reserved arguments are null.
using X509_LOOKUP_FUNCTION = int (*)(int operation, const X509_NAME* issuer, const ASN1_INTEGER* serial,
                                     void* reserved1, void* reserved2, uint8_t* buffer, int* length);

enum class CallbackOperation : int {
  no_memory = 0,  ///< The library could not allocate the buffer for the certificate.
  get = 1,
};

/// The search slots of a method that cannot be searched that way: 0, and nothing appended.
int find_no_crl(X509_LOOKUP* lookup, const X509* certificate, Stack<X509_CRL>* found, int find_all,
                const tm* check_time);
int find_no_certificate_by_serial(X509_LOOKUP* lookup, const X509_NAME* issuer, const ASN1_INTEGER* serial,
                                  Stack<X509>* found, int find_all);
int find_no_certificate_by_keyid(X509_LOOKUP* lookup, const X509_NAME* name,
                                 const STACK_OF(X509_EXTENSION) * extensions, Stack<X509>* found,
                                 int find_all);

/// The directory of a hashed-directory lookup, none while it has none. Read it under `Lock::x509_store`,
/// under which it is set.
std::optional<std::string> hashed_directory_of(const X509_LOOKUP& lookup);

/// Whether the file of the certificate's subject in a hashed directory holds a certificate of the same DER:
/// the file named with its subject key identifier, or with its name alone.
bool hashed_directory_holds(const std::string& directory, const X509& certificate);

}  // namespace tarnwell
