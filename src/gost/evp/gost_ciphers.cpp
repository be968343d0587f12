/*
 * Defines the constant GOST 28147-89 records and the slots behind them. An init slot replaces the
 * context's state with a new `GOSTE` and loads the key, the S-box and, except for ECB, the IV;
 * from then on one shared cipher slot serves every mode, because the mode lives in that state. The
 * records fall into two families: those with a fixed S-box, whose parameters are the IV alone, and
 * the meshing ones, which read the S-box from the context and carry its identifier in their
 * parameters. The accessors at the end hand out pointers to these records.
 */
#include "gost/evp/gost_ciphers.h"

#include "frame/asn1/parameters.h"
#include "gost/cipher/goste_modes.h"

namespace tarnwell {
namespace {

/// A clean context, so that no position or meshing count outlives its key.
GOSTE* fresh_goste(EVP_CIPHER_CTX& context) {
  GOSTE& goste = context.state.emplace<GOSTE>();
  // The direction is fixed here, at keying: a later change of `context.direction` does not reach
  // this state.
  goste.direction = context.direction != CipherDirection::decrypt;
  return &goste;
}

bool goste_ss_init_key(EVP_CIPHER_CTX& context, const uint8_t* key) {
  return GOSTE_simple_subst_init(fresh_goste(context), number_of(context.direction), key, GOSTE_get_sbox());
}

bool goste_gamma_init_key(EVP_CIPHER_CTX& context, const uint8_t* key) {
  return GOSTE_gamma_init(fresh_goste(context), key, context.iv.data(), GOSTE_get_sbox());
}

bool goste_gfb_init_key(EVP_CIPHER_CTX& context, const uint8_t* key) {
  return GOSTE_gamma_fb_init(fresh_goste(context), key, context.iv.data(), GOSTE_get_sbox());
}

bool rus_gfb_init_key_old(EVP_CIPHER_CTX& context, const uint8_t* key) {
  return GOSTE_gamma_fb_init(fresh_goste(context), key, context.iv.data(), SelTab.data());
}

// The S-box comes from the context, so it must have been set, or filled in from the record's
// default, before this slot runs.
bool CP_gost28147_89_cfb_init_key(EVP_CIPHER_CTX& context, const uint8_t* key) {
  return CP_GOSTE_gamma_fb_init(fresh_goste(context), key, context.iv.data(), context.sbox);
}

bool CP_gost28147_89_ofb_init_key(EVP_CIPHER_CTX& context, const uint8_t* key) {
  GOSTE* goste = fresh_goste(context);
  // The mode has to be set after `fresh_goste`, which would discard it, and before the init and
  // the first data. The init function is the one that the plain counter record uses; the meshing
  // flag is set only here.
  goste->mode = GosteMode::counter | GosteMode::meshing;
  return GOSTE_gamma_init(goste, key, context.iv.data(), context.sbox);
}

/// Serves every record: the init has left the mode, the meshing and the direction in the `GOSTE`.
bool goste_cipher(EVP_CIPHER_CTX& context, uint8_t* output, ByteView input) {
  // Success means that every input byte was processed; a smaller count is a failure. `std::get`
  // throws on any other kind of state, so a record that uses this slot needs an init that leaves a
  // `GOSTE`.
  return GOSTE_update(&std::get<GOSTE>(context.state), input.data(), output, input.size()) ==
         std::ssize(input);
}

// RFC 4357: Gost28147-89-Parameters ::= SEQUENCE { iv OCTET STRING, encryptionParamSet OBJECT IDENTIFIER }

bool CP_gost28147_89_set_asn1_params(const EVP_CIPHER_CTX& context, ASN1_TYPE* parameters) {
  // The identifier is looked up first, so an S-box that has none fails before the parameters are
  // touched.
  const Nid parameter_set = CP_GOSTE_sbox2nid(context.sbox);
  return parameter_set != Nid::undef &&
         ASN1_TYPE_set_octetstring_oid(parameters, context.iv.data(), goste_block_size, parameter_set);
}

bool CP_gost28147_89_get_asn1_params(EVP_CIPHER_CTX& context, const ASN1_TYPE* parameters) {
  Nid parameter_set = Nid::undef;
  const int iv_length =
      ASN1_TYPE_get_octetstring_oid(parameters, context.iv.data(), goste_block_size, &parameter_set);
  // Only an IV of exactly 8 bytes is accepted, so one of 7 fails, and the S-box is then left as it
  // was.
  if (iv_length != goste_block_size) return false;

  // An identifier without a known S-box leaves null here and fails, so the parameters are never
  // accepted with the previous S-box still in place.
  context.sbox = CP_GOSTE_nid2sbox(parameter_set);
  return context.sbox != nullptr;
}

using Init = decltype(CipherSlots::init);

// Block size 1 marks a mode that takes any length without padding. The members not listed keep
// their defaults, so there is no default S-box and no parameter set.
constexpr EVP_CIPHER own_stream(Nid nid, Init init) {
  return {nid, 1, goste_key_size, goste_block_size, {init, goste_cipher}, iv_as_octet_string};
}

// Starts from the plain stream record and replaces what depends on the S-box: the parameter slots,
// the default and the identifier meant for messages.
constexpr EVP_CIPHER meshing_stream(Nid nid, Init init, const uint8_t* (*default_sbox)(),
                                    Nid parameter_set = Nid::undef) {
  EVP_CIPHER cipher = own_stream(nid, init);
  cipher.parameters = {CP_gost28147_89_set_asn1_params, CP_gost28147_89_get_asn1_params};
  cipher.default_sbox = default_sbox;
  cipher.parameter_set = parameter_set;
  return cipher;
}

// The only record here with a real block size, so its input is cut into 8-byte blocks and padded;
// its IV length is 0.
constexpr EVP_CIPHER evp_cipher_goste_ss{
    Nid::rus_change,   goste_block_size, goste_key_size, 0, {goste_ss_init_key, goste_cipher},
    iv_as_octet_string};
constexpr EVP_CIPHER evp_cipher_goste_gamma = own_stream(Nid::rus_gamma, goste_gamma_init_key);
constexpr EVP_CIPHER evp_cipher_goste_gfb = own_stream(Nid::rus_gammar, goste_gfb_init_key);
// Has the same identifier as the record above, so the identifier alone does not tell which of the
// two S-boxes was used.
constexpr EVP_CIPHER evp_cipher_rus_gfb_old = own_stream(Nid::rus_gammar, rus_gfb_init_key_old);
constexpr EVP_CIPHER evp_cipher_cp_gost28147_89_cfb = meshing_stream(
    Nid::gost28147, CP_gost28147_89_cfb_init_key, CP_GOSTE_get_sbox, Nid::gost28147_cryptopro_a);
constexpr EVP_CIPHER evp_cipher_tc26_gost28147_89_cfb = meshing_stream(
    Nid::gost28147_iso, CP_gost28147_89_cfb_init_key, CP_GOSTE_get_sbox, Nid::gost28147_tc26_z);
// Both counter records have `Nid::undef` and the same init slot; they differ only in the default
// S-box.
constexpr EVP_CIPHER evp_cipher_cp_gost28147_89_ofb =
    meshing_stream(Nid::undef, CP_gost28147_89_ofb_init_key, CP_GOSTE_get_sbox);
constexpr EVP_CIPHER evp_cipher_tc26_gost28147_89_ofb =
    meshing_stream(Nid::undef, CP_gost28147_89_ofb_init_key, TC26_GOSTE_get_sbox_B);

}  // namespace

const EVP_CIPHER* EVP_rus_ecb() { return &evp_cipher_goste_ss; }
const EVP_CIPHER* EVP_rus_gamma() { return &evp_cipher_goste_gamma; }
const EVP_CIPHER* EVP_rus_gfb() { return &evp_cipher_goste_gfb; }
const EVP_CIPHER* EVP_rus_gfb_old() { return &evp_cipher_rus_gfb_old; }
const EVP_CIPHER* EVP_cp_gost28147_89_cfb() { return &evp_cipher_cp_gost28147_89_cfb; }
const EVP_CIPHER* EVP_tc26_gost28147_89_cfb() { return &evp_cipher_tc26_gost28147_89_cfb; }
const EVP_CIPHER* EVP_cp_gost28147_89_ofb() { return &evp_cipher_cp_gost28147_89_ofb; }
const EVP_CIPHER* EVP_tc26_gost28147_89_ofb() { return &evp_cipher_tc26_gost28147_89_ofb; }

}  // namespace tarnwell
