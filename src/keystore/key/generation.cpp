#include "keystore/key/generation.h"

#include <algorithm>
#include <atomic>

#include "frame/error/codes/cadb.h"
#include "frame/error/failure.h"
#include "gost/encoding/named_curves.h"
#include "gost/key/parameters.h"
#include "keystore/pse/key_record.h"
#include "ossl/number.h"

namespace tarnwell {
namespace {

constexpr Failure fail_generating{Lib::cadb, CadbFunction::PKEY_generate};

constinit std::atomic<GenerationFlag> key_flags{GenerationFlag::none};

constexpr Nid cryptopro_sets[] = {Nid::gost3410_2001_a, Nid::gost3410_2001_b, Nid::gost3410_2001_c,
                                  Nid::gost3410_2001_xch_a, Nid::gost3410_2001_xch_b};
constexpr Nid tc26_256_sets[] = {Nid::gost3410_2012_256_a, Nid::gost3410_2012_256_b, Nid::gost3410_2012_256_c,
                                 Nid::gost3410_2012_256_d};
constexpr Nid tc26_512_sets[] = {Nid::gost3410_2012_512_a, Nid::gost3410_2012_512_b,
                                 Nid::gost3410_2012_512_c};

bool is_among(Nid set, std::span<const Nid> sets) { return std::ranges::find(sets, set) != sets.end(); }

Nid digest_set_for(Nid algorithm, Nid set) {
  if (algorithm == Nid::gost3410_2001) return Nid::gost3411_94_cryptopro_params;
  if (is_among(set, cryptopro_sets)) return Nid::gost3411_2012_256;
  if (has(PKEY_get_flags(), GenerationFlag::no_digest_set)) return Nid::undef;
  if (algorithm == Nid::gost3410_2012_512) return Nid::gost3411_2012_512;
  return set == Nid::gost3410_2012_256_a ? Nid::gost3411_2012_256 : Nid::undef;
}

Owned<EVP_PKEY> generate_on_set(Nid algorithm, Nid set) {
  if (!parameter_set_fits(algorithm, set)) {
    set = algorithm == Nid::gost3410_2012_512 ? Nid::gost3410_2012_512_a : Nid::gost3410_2001_xch_a;
  }
  Owned<ECGOST> key{ECGOST_new_null()};
  if (!CP_ECGOST_nid2params(key.get(), set) || !ECGOST_key_pair_generation(key.get())) return nullptr;
  key->param_nid = set;
  key->hash_param_nid = digest_set_for(algorithm, set);
  return make_key_record(algorithm, std::move(key));
}

Owned<EVP_PKEY> generate_on_curve(const EVP_PKEY* parameters) {
  const ECGOST* model = key_in<ECGOST>(parameters);
  Owned<ECGOST> key{model == nullptr ? nullptr : ECGOST_new(model->curve())};
  if (!key || !ECGOST_key_pair_generation(key.get())) return nullptr;
  return make_key_record(Nid::ecr3410, std::move(key));
}

Owned<EVP_PKEY> generate_dsa(const EVP_PKEY* parameters) {
  const LibcryptoErrorScope scope;
  Owned<EVP_PKEY> record = make_key_record(Nid::dsa, Owned<DSA>{allocated(::DSA_new())});
  if (!EVP_PKEY_copy_parameters(record.get(), parameters)) return nullptr;
  return ::DSA_generate_key(key_in<DSA>(record.get())) == 1 ? std::move(record) : nullptr;
}

Owned<EVP_PKEY> generate_rsa(int bits, KeygenCallback callback) {
  const LibcryptoErrorScope scope;
  Owned<RSA> key{allocated(::RSA_new())};
  if (::RSA_generate_key_ex(key.get(), bits, new_number(RSA_F4).get(), progress_to(callback).get()) != 1) {
    return nullptr;
  }
  return make_key_record(Nid::rsa_encryption, std::move(key));
}

Owned<EVP_PKEY> generate_with(const PKEY_PARAMS* parameters) {
  if (parameters == nullptr) return nullptr;
  if (parameters->type == Nid::dsa) return generate_dsa(parameters->key.get());
  if (parameters->type == Nid::ecr3410) return generate_on_curve(parameters->key.get());
  return fail_generating(CadbReason::unknown_algorithm);
}

Owned<EVP_PKEY> generate(Nid algorithm, int size, KeygenCallback callback) {
  switch (algorithm) {
    case Nid::rsa_encryption:
    case Nid::rsa: return generate_rsa(size, callback);
    case Nid::dsa:
    case Nid::ecr3410: return generate_with(Owned<PKEY_PARAMS>{PKEY_PARAMS_default(algorithm)}.get());
    case Nid::gost3410_2001:
    case Nid::gost3410_2012_256:
    case Nid::gost3410_2012_512: return generate_on_set(algorithm, Nid{size});
    default: return fail_generating(CadbReason::unknown_algorithm);
  }
}

}  // namespace

void PKEY_set_flags(GenerationFlag flags) { key_flags = flags; }

GenerationFlag PKEY_get_flags() { return key_flags; }

bool parameter_set_fits(Nid algorithm, Nid parameter_set) {
  switch (algorithm) {
    case Nid::gost3410_2001: return is_among(parameter_set, cryptopro_sets);
    case Nid::gost3410_2012_256:
      return is_among(parameter_set, cryptopro_sets) || is_among(parameter_set, tc26_256_sets);
    case Nid::gost3410_2012_512: return is_among(parameter_set, tc26_512_sets);
    default: return false;
  }
}

PKEY* PKEY_generate_ex(Nid algorithm, int size, KeygenCallback callback, const PKEY_PARAMS* parameters,
                       PSE* pse) {
  Owned<EVP_PKEY> key =
      parameters != nullptr ? generate_with(parameters) : generate(algorithm, size, callback);
  if (!key || !EVP_PKEY_set_pse(key.get(), pse)) return fail_generating(Lib::cadb);

  Owned<PKEY> summary = summarise(std::move(key), parameters != nullptr ? parameters->type : algorithm, pse);
  if (!summary) return fail_generating(Lib::cadb);
  return summary.release();
}

PKEY* PKEY_generate_key_pair(Nid algorithm, int size, KeygenCallback callback, const PKEY_PARAMS* parameters,
                             PSE* pse) {
  return PKEY_generate_ex(algorithm, size, callback, parameters, pse);
}

PKEY* PKEY_generate(Nid algorithm, int size, KeygenCallback callback, const PKEY_PARAMS* parameters) {
  return PKEY_generate_ex(algorithm, size, callback, parameters, nullptr);
}

PKEY* PKEY_generate_rsa(int bits, KeygenCallback callback) {
  return PKEY_generate(Nid::rsa, bits, callback, nullptr);
}

PKEY* PKEY_generate_by_params(const PKEY_PARAMS* parameters) {
  return PKEY_generate(Nid::undef, 0, nullptr, parameters);
}

}  // namespace tarnwell
