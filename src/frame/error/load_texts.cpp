/*
 * Registers the texts of the error codes in one call, by running the loaders of the separate
 * libraries one after another. The loaders of X509, X509V3 and TC26ALG are inline functions in
 * their codes headers, and each hands its tables to ERR_load_strings under its own Lib value.
 * Failures are pushed as numbers, so this step supplies only the wording that goes with them.
 */
#include "frame/error/codes/asn1.h"
#include "frame/error/codes/bn.h"
#include "frame/error/codes/buf.h"
#include "frame/error/codes/cadb.h"
#include "frame/error/codes/dh.h"
#include "frame/error/codes/ecgost.h"
#include "frame/error/codes/evp.h"
#include "frame/error/codes/goste.h"
#include "frame/error/codes/gostr3413.h"
#include "frame/error/codes/gosts.h"
#include "frame/error/codes/kuz.h"
#include "frame/error/codes/magma.h"
#include "frame/error/codes/pem.h"
#include "frame/error/codes/pkcs11.h"
#include "frame/error/codes/pkcs12.h"
#include "frame/error/codes/pkcs7.h"
#include "frame/error/codes/pse.h"
#include "frame/error/codes/r3410.h"
#include "frame/error/codes/rand.h"
#include "frame/error/codes/shamir.h"
#include "frame/error/codes/stribog.h"
#include "frame/error/codes/tarn.h"
#include "frame/error/codes/tc26alg.h"
#include "frame/error/codes/x509.h"
#include "frame/error/codes/x509v3.h"
#include "frame/error/texts.h"

namespace tarnwell {

// The list is kept by hand: a library's texts are registered here only if its codes header is
// included above and its loader is called below.
void ERR_load_crypto_strings() {
  ERR_load_ERR_strings();
  ERR_load_BN_strings();
  ERR_load_BUF_strings();
  ERR_load_X509_strings();
  ERR_load_X509V3_strings();
  ERR_load_ASN1_strings();
  ERR_load_DH_strings();
  ERR_load_R3410_strings();
  ERR_load_GOSTS_strings();
  ERR_load_ECGOST_strings();
  ERR_load_EVP_strings();
  ERR_load_PEM_strings();
  ERR_load_PKCS7_strings();
  ERR_load_PKCS12_strings();
  ERR_load_PKCS11_strings();
  ERR_load_CA_strings();
  ERR_load_GOSTE_strings();
  ERR_load_PSE_strings();
  ERR_load_RAND_strings();
  ERR_load_SHAMIR_strings();
  ERR_load_STRIBOG_strings();
  ERR_load_TARN_strings();
  ERR_load_KUZ_strings();
  ERR_load_MAGMA_strings();
  ERR_load_GOSTR3413_strings();
  // Adds function names only, while the X509 and X509V3 loaders add reasons too.
  ERR_load_TC26ALG_strings();
}

}  // namespace tarnwell
