// The default output forms: four plain integers shared by every thread.
#include <atomic>

#include "tsp/tsp.h"

namespace tarnwell {
namespace {

// Relaxed: each form stands alone, and nothing else is published through it.
std::atomic<int> x509_name_format{TSP_NAME_TEXT};
std::atomic<int> bignum_format{TSP_BIGNUM_BYTES};
std::atomic<int> date_format{TSP_DATE_TEXT};
std::atomic<int> algorithm_format{TSP_ALGORITHM_OID};

// Relies on forms numbered from 0 without gaps, `last` being the highest: `within(2, 2)` is 2,
// while `within(3, 2)` and `within(-7, 2)` are both -1.
constexpr int within(int form, int last) { return form >= 0 && form <= last ? form : -1; }

}  // namespace

// Any int is stored as given, and the getter returns it unchanged. The range is tested only when a
// form passes through its `TSP_fix_` function, so a bad default shows up at its use and not here.
void TSP_set_default_x509_name_format(int form) { x509_name_format.store(form, std::memory_order_relaxed); }
int TSP_get_default_x509_name_format() { return x509_name_format.load(std::memory_order_relaxed); }
void TSP_set_default_bignum_format(int form) { bignum_format.store(form, std::memory_order_relaxed); }
int TSP_get_default_bignum_format() { return bignum_format.load(std::memory_order_relaxed); }
void TSP_set_default_date_format(int form) { date_format.store(form, std::memory_order_relaxed); }
int TSP_get_default_date_format() { return date_format.load(std::memory_order_relaxed); }
void TSP_set_default_algorithm_format(int form) { algorithm_format.store(form, std::memory_order_relaxed); }
int TSP_get_default_algorithm_format() { return algorithm_format.load(std::memory_order_relaxed); }

// Each limit names the highest form of its family; a form added above it is turned into -1 until
// the limit here is moved.
int TSP_fix_x509_name_format(int form) { return within(form, TSP_NAME_DER); }
int TSP_fix_bignum_format(int form) { return within(form, TSP_BIGNUM_HEX_COLONS); }
int TSP_fix_date_format(int form) { return within(form, TSP_DATE_DER); }
int TSP_fix_algorithm_format(int form) { return within(form, TSP_ALGORITHM_DER); }

// Second spellings of the calls above. They work on the same four integers, so a form set under
// one name is read under the other.
void TSP_SetDefaultX509NameFormat(int form) { TSP_set_default_x509_name_format(form); }
int TSP_GetDefaultX509NameFormat() { return TSP_get_default_x509_name_format(); }
void TSP_SetDefaultBigNumFormat(int form) { TSP_set_default_bignum_format(form); }
int TSP_GetDefaultBigNumFormat() { return TSP_get_default_bignum_format(); }
void TSP_SetDefaultDateFormat(int form) { TSP_set_default_date_format(form); }
int TSP_GetDefaultDateFormat() { return TSP_get_default_date_format(); }
void TSP_SetDefaultAlgorithmFormat(int form) { TSP_set_default_algorithm_format(form); }
int TSP_GetDefaultAlgorithmFormat() { return TSP_get_default_algorithm_format(); }

}  // namespace tarnwell
