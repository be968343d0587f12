#include "keystore/token/templates.h"

#include <algorithm>

#include "frame/asn1/values.h"
#include "frame/error/codes/pkcs11.h"
#include "frame/error/failure.h"

namespace tarnwell {
namespace {

struct KeyAlgorithm {
  Nid nid;
  CK_KEY_TYPE key_type;
  Nid default_curve;
  Nid digest_parameters;
  Nid cipher_parameters = Nid::undef;
};

constexpr KeyAlgorithm key_algorithms[] = {
    {Nid::gost3410_2001, CKK_GOSTR3410, Nid::gost3410_2001_a, Nid::gost3411_94_cryptopro_params,
     Nid::gost28147_cryptopro_a},
    {Nid::gost3410_2012_256, CKK_GOSTR3410, Nid::gost3410_2001_a, Nid::gost3411_2012_256},
    {Nid::gost3410_2012_512, CKK_GOSTR3410_512, Nid::gost3410_2012_512_a, Nid::gost3411_2012_512},
};

constexpr Nid token_curves[] = {
    Nid::gost3410_2001_a,     Nid::gost3410_2001_b,     Nid::gost3410_2001_c,
    Nid::gost3410_2001_xch_a, Nid::gost3410_2001_xch_b, Nid::gost3410_2012_256_a,
    Nid::gost3410_2012_512_a, Nid::gost3410_2012_512_b, Nid::gost3410_2012_512_c,
};

const KeyAlgorithm* find_algorithm(Nid nid) {
  const auto* algorithm = std::ranges::find(key_algorithms, nid, &KeyAlgorithm::nid);
  return algorithm == std::end(key_algorithms) ? nullptr : algorithm;
}

PKCS11_ATTRIBUTES of_class(CK_OBJECT_CLASS object_class) {
  return PKCS11_ATTRIBUTES{}.set_number(CKA_CLASS, object_class);
}

/// A generation takes the class and the key type from its mechanism.
PKCS11_ATTRIBUTES token_key(CK_OBJECT_CLASS object_class, const KeyAlgorithm& algorithm, KeyTemplate form) {
  PKCS11_ATTRIBUTES list;
  if (form == KeyTemplate::object)
    list.set_number(CKA_CLASS, object_class).set_number(CKA_KEY_TYPE, algorithm.key_type);
  return list.set_flag(CKA_TOKEN, true);
}

}  // namespace

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_private_key() {
  return new PKCS11_ATTRIBUTES{of_class(CKO_PRIVATE_KEY).set_flag(CKA_TOKEN, true)};
}

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_public_key() {
  return new PKCS11_ATTRIBUTES{of_class(CKO_PUBLIC_KEY).set_flag(CKA_TOKEN, true)};
}

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_certificate() {
  return new PKCS11_ATTRIBUTES{
      of_class(CKO_CERTIFICATE).set_number(CKA_CERTIFICATE_TYPE, CKC_X_509).set_flag(CKA_TOKEN, true)};
}

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_pse_object() {
  return new PKCS11_ATTRIBUTES{
      of_class(CKO_DATA).set_flag(CKA_TOKEN, true).set_text(CKA_APPLICATION, "Korvel software")};
}

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_public_key_template(Nid algorithm, KeyTemplate form) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_ATTRIBUTES_public_key_template};
  const KeyAlgorithm* known = find_algorithm(algorithm);
  if (known == nullptr) return fail(Reason::internal_error);

  PKCS11_ATTRIBUTES list = token_key(CKO_PUBLIC_KEY, *known, form);
  list.set_flag(CKA_VERIFY, true);
  if (form == KeyTemplate::generation) {
    list.set(CKA_GOSTR3410_PARAMS, der_oid(known->default_curve));
    list.set(CKA_GOSTR3411_PARAMS, der_oid(known->digest_parameters));
    if (known->cipher_parameters != Nid::undef)
      list.set(CKA_GOST28147_PARAMS, der_oid(known->cipher_parameters));
  }
  list.set_text(CKA_LABEL, form == KeyTemplate::object ? public_key_label : temporary_public_key_label);
  return new PKCS11_ATTRIBUTES{list};
}

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_private_key_template(Nid algorithm, KeyTemplate form) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::PKCS11_ATTRIBUTES_private_key_template};
  const KeyAlgorithm* known = find_algorithm(algorithm);
  if (known == nullptr) return fail(Reason::internal_error);

  return new PKCS11_ATTRIBUTES{token_key(CKO_PRIVATE_KEY, *known, form)
                                   .set_flag(CKA_PRIVATE, true)
                                   .set_flag(CKA_SENSITIVE, true)
                                   .set_flag(CKA_EXTRACTABLE, false)
                                   .set_flag(CKA_SIGN, true)
                                   .set_text(CKA_LABEL, form == KeyTemplate::object
                                                            ? private_key_label
                                                            : temporary_private_key_label)};
}

int PKCS11_ATTRIBUTES_set_ecgost_3410_params(PKCS11_ATTRIBUTES* list, Nid parameter_set) {
  if (list == nullptr || std::ranges::count(token_curves, parameter_set) == 0) return 0;
  list->set(CKA_GOSTR3410_PARAMS, der_oid(parameter_set));
  return 1;
}

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_ecgost_kek_template() {
  return new PKCS11_ATTRIBUTES{of_class(CKO_SECRET_KEY)
                                   .set_number(CKA_KEY_TYPE, CKK_GOST28147)
                                   .set_flag(CKA_TOKEN, false)
                                   .set_flag(CKA_SENSITIVE, false)
                                   .set_flag(CKA_EXTRACTABLE, true)
                                   .set(CKA_GOST28147_PARAMS, der_oid(Nid::gost28147_cryptopro_a))};
}

PKCS11_ATTRIBUTES* PKCS11_ATTRIBUTES_ecgost_cek_template() { return PKCS11_ATTRIBUTES_ecgost_kek_template(); }

}  // namespace tarnwell
