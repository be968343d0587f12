// Reading a PFX into a P12_CTX (RFC 7292, 5.2).
#include <climits>

#include "frame/asn1/item.h"
#include "frame/asn1/string.h"
#include "frame/encoding/stream.h"
#include "frame/error/codes/pkcs12.h"
#include "frame/error/failure.h"
#include "frame/object/registry.h"
#include "frame/text/symset.h"
#include "gost/evp/names.h"
#include "gost/pbe/pkcs8.h"
#include "messages/pkcs12/context.h"
#include "messages/pkcs12/protection.h"

namespace tarnwell {
namespace {

/// How deep safeContentsBags nest inside one another (RFC 7292, 4.2.6).
constexpr int max_nesting = 32;

// An unset password and an empty one give the same empty view.
ByteView password_of(const P12_CTX& context) {
  return context.password ? ByteView{*context.password} : ByteView{};
}

/// The DER of a SEQUENCE held as a generic value; empty for any other type.
ByteView sequence_der(const ASN1_TYPE* value) {
  // libcrypto keeps a SEQUENCE in an ASN1_TYPE with its tag and length, so these bytes can go
  // straight to a d2i function.
  if (value == nullptr || value->type != V_ASN1_SEQUENCE || value->value.sequence == nullptr) return {};
  return bytes_of(*value->value.sequence);
}

/// The first value of the bag's attribute, when it has the type; else null.
const ASN1_STRING* attribute_value(const PKCS12_SAFEBAG& bag, Nid nid, int type) {
  // The first attribute with this identifier decides: if its value has another type the answer is
  // null, and later attributes are not tried.
  for (int i = 0; i < sk_X509_ATTRIBUTE_num(bag.attributes); ++i) {
    X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(bag.attributes, i);
    if (OBJ_obj2nid(::X509_ATTRIBUTE_get0_object(attribute)) != nid) continue;
    const ASN1_TYPE* value = ::X509_ATTRIBUTE_get0_type(attribute, 0);
    return value != nullptr && value->type == type ? value->value.asn1_string : nullptr;
  }
  return nullptr;
}

/// In the output character set; none for a name that it cannot hold.
Owned<BUFFER> friendly_name_of(const PKCS12_SAFEBAG& bag) {
  const ASN1_STRING* bmp = attribute_value(bag, Nid::friendly_name, V_ASN1_BMPSTRING);
  if (bmp == nullptr) return nullptr;
  // An empty name stays an empty buffer, so it can be told from a bag without a name, for which
  // the result is null.
  if (bmp->length == 0) return make_buffer(ByteView{});
  return Owned<BUFFER>{convert_from_unicode(bmp->data, bmp->length)};
}

Owned<BUFFER> local_key_id_of(const PKCS12_SAFEBAG& bag) {
  const ASN1_STRING* id = attribute_value(bag, Nid::local_key_id, V_ASN1_OCTET_STRING);
  return id == nullptr ? nullptr : make_buffer(bytes_of(*id));
}

void append_item(P12_CTX& context, const PKCS12_SAFEBAG& bag, P12InfoType type, auto object) {
  Owned<P12_INFO> item{P12_INFO_new()};
  item->type = type;
  item->friendly_name = friendly_name_of(bag);
  item->local_key_id = local_key_id_of(bag);
  item->object = std::move(object);
  // Created with the first item, so `items` stays null while nothing has been added.
  if (!context.items) context.items.reset(new Stack<P12_INFO>);
  context.items->adopt(std::move(item));
}

/// The DER inside a CertBag or CRLBag of the type, or none for another type; empty when it cannot be read.
std::optional<ByteView> bag_contents(const PKCS12_SAFEBAG& bag, Nid type, Owned<PKCS12_BAGS>& holder) {
  // `holder` owns the decoded bag that the returned view points into, so the caller must keep it
  // until the bytes have been decoded.
  holder.reset(decode_der(d2i_PKCS12_BAGS, nullptr, sequence_der(bag.value)));
  if (!holder) return ByteView{};
  if (OBJ_obj2nid(holder->type) != type) return std::nullopt;
  if (holder->value == nullptr || holder->value->type != V_ASN1_OCTET_STRING) return ByteView{};
  return bytes_of(*holder->value->value.octet_string);
}

/// The item of a certificate or CRL bag; false when it cannot be read.
template <class T>
bool take_listed(P12_CTX& context, const PKCS12_SAFEBAG& bag, Nid type, P12InfoType info_type,
                 T* (*d2i)(T**, const uint8_t**, long)) {
  Owned<PKCS12_BAGS> holder;
  const std::optional<ByteView> der = bag_contents(bag, type, holder);
  // A certificate or CRL of a kind not asked for is passed over as a success; a bag that does not
  // decode makes the whole read fail.
  if (!der) return true;
  Shared<T> object{der->empty() ? nullptr : decode_whole(*der, d2i).release()};
  if (!object) return false;
  append_item(context, bag, info_type, std::move(object));
  return true;
}

bool take_key(P12_CTX& context, const PKCS12_SAFEBAG& bag, P12ReadFlag flags) {
  const ByteView der = sequence_der(bag.value);
  // Clear and shrouded keys share the list `key_bags`, so the bag's own type tells them apart
  // here.
  if (OBJ_obj2nid(bag.type) == Nid::key_bag) {
    const Owned<PKCS8_PRIV_KEY_INFO> info = decode_whole(der, d2i_PKCS8_PRIV_KEY_INFO);
    Shared<EVP_PKEY> key{info ? EVP_PKCS82PKEY(info.get()) : nullptr};
    if (!key) return false;
    append_item(context, bag, P12InfoType::key, std::move(key));
    return true;
  }

  const Owned<X509_SIG> shrouded = decode_whole(der, ::d2i_X509_SIG);
  if (!shrouded) return false;
  // The check comes after decoding, so the bytes handed out are known to parse as an X509_SIG, and
  // before decryption, so no password is needed.
  if (has(flags, P12ReadFlag::encrypted_keys)) {
    append_item(context, bag, P12InfoType::encrypted_key, make_buffer(der));
    return true;
  }
  // The scheme must be known first, because it decides whether the password is widened or used as
  // it is.
  const X509_ALGOR* scheme = nullptr;
  ::X509_SIG_get0(shrouded.get(), &scheme, nullptr);
  Shared<EVP_PKEY> key = decrypt_private_key(*shrouded, scheme_password(scheme, password_of(context)));
  if (!key) return false;
  append_item(context, bag, P12InfoType::key, std::move(key));
  return true;
}

bool sort_bags(P12_CTX& context, Stack<PKCS12_SAFEBAG>& bags, int depth) {
  // Popping empties the caller's list from its end. Each bag is owned at once, so one that is
  // dropped or fails to decode is freed on leaving the iteration.
  while (PKCS12_SAFEBAG* taken = sk_PKCS12_SAFEBAG_pop(&bags)) {
    Owned<PKCS12_SAFEBAG> bag{taken};
    Owned<Stack<PKCS12_SAFEBAG>>* list = nullptr;
    switch (OBJ_obj2nid(bag->type)) {
      case Nid::key_bag:
      case Nid::pkcs8_shrouded_key_bag: list = &context.key_bags; break;
      case Nid::cert_bag: list = &context.certificate_bags; break;
      case Nid::crl_bag: list = &context.other_bags; break;
      case Nid::safe_contents_bag: {
        // The top level has depth 0, so 32 safeContentsBags inside one another are read and the
        // 33rd is refused; the limit bounds the recursion.
        if (depth >= max_nesting) return false;
        auto nested = read_sequence_of(sequence_der(bag->value), d2i_PKCS12_SAFEBAG);
        if (!nested || !sort_bags(context, **nested, depth + 1)) return false;
        continue;
      }
      // Bags of other types are dropped without an error, so they leave no trace in the context.
      default: continue;
    }
    if (!*list) list->reset(new Stack<PKCS12_SAFEBAG>);
    (*list)->adopt(std::move(bag));
  }
  return true;
}

/// RFC 7292, 5.1, step 3: the SafeContents of a ContentInfo of type data or encryptedData.
Owned<BUFFER> safe_contents(const P12_CTX& context, const PKCS7& safe) {
  // Data content is already clear; when there are no such octets, the encrypted form is tried.
  if (const ASN1_OCTET_STRING* octets = PKCS7_get0_octets(&safe)) return make_buffer(bytes_of(*octets));
  const PKCS7_ENCRYPT* encrypted = PKCS7_get0_encrypted(&safe);
  const ASN1_OCTET_STRING* data = encrypted == nullptr ? nullptr : encrypted->enc_data->enc_data;
  if (data == nullptr) return nullptr;
  const X509_ALGOR* scheme = encrypted->enc_data->algorithm;
  return Owned<BUFFER>{PKCS12_pbe_crypt(scheme, scheme_password(scheme, password_of(context)),
                                        bytes_of(*data), CipherDirection::decrypt)};
}

/// RFC 7292, 5.2, step 2.
bool mac_verifies(const PKCS12_MAC_DATA& mac, ByteView password, ByteView content) {
  const X509_ALGOR* algorithm = nullptr;
  const ASN1_OCTET_STRING* expected = nullptr;
  ::X509_SIG_get0(mac.mac, &algorithm, &expected);
  // The count is DEFAULT 1 in MacData, so an absent field means one round.
  long iterations = 1;
  if (mac.iterations != nullptr) {
    const LibcryptoErrorScope scope;
    iterations = ::ASN1_INTEGER_get(mac.iterations);
  }
  // ASN1_INTEGER_get gives -1 for a number that does not fit a long, which the lower bound
  // refuses; the upper bound keeps the cast to int below exact, so 2147483648 is refused where
  // long has 64 bits.
  if (iterations < 1 || iterations > INT_MAX) return false;
  const SecretBytes computed = pkcs12_mac(EVP_get_digestbyobj(algorithm->algorithm), password,
                                          bytes_of(*mac.salt), static_cast<int>(iterations), content);
  // A MAC that could not be computed is empty, and without the first test it would equal an empty
  // digest in the file.
  return !computed.empty() && equal_in_constant_time(computed, bytes_of(*expected));
}

}  // namespace

int P12_CTX_read_bio(BIO* stream, P12_CTX* context, P12ReadFlag flags) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_read_bio};
  if (stream == nullptr || context == nullptr) return fail(Reason::internal_error);

  const Owned<PKCS12> pfx{decode_der(d2i_PKCS12, nullptr, read_der(stream))};
  if (!pfx) return fail(Reason::internal_error);
  // Checked before anything is parsed into the context, so a wrong password for the MAC leaves the
  // context as it was.
  if (pfx->mac != nullptr && !has(flags, P12ReadFlag::no_mac_check)) {
    // A separate MAC password takes precedence over the common one; with neither, the MAC is
    // computed with an empty password.
    const auto& password = context->mac_password ? context->mac_password : context->password;
    if (!mac_verifies(*pfx->mac, password ? ByteView{*password} : ByteView{},
                      PKCS7_content_bytes(pfx->authsafe))) {
      return fail(Pkcs12Reason::mac_verify_failure);
    }
  }
  return P12_CTX_parse(context, pfx.get(), flags) ? 1 : fail(Lib::pkcs12);
}

int P12_CTX_parse(P12_CTX* context, const PKCS12* pfx, P12ReadFlag flags) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_parse};
  if (context == nullptr || pfx == nullptr || PKCS7_type_nid(pfx->authsafe) != Nid::pkcs7_data ||
      PKCS7_get0_octets(pfx->authsafe) == nullptr) {
    return fail(Reason::internal_error);
  }
  const auto safes = read_sequence_of(PKCS7_content_bytes(pfx->authsafe), d2i_PKCS7);
  if (!safes) return fail(Reason::internal_error);

  for (const PKCS7* safe : **safes) {
    const Nid type = PKCS7_type_nid(safe);
    // Safes of other types are skipped, so the rest of the file can still be read.
    if (type != Nid::pkcs7_data && type != Nid::pkcs7_encrypted) continue;
    const Owned<BUFFER> contents = safe_contents(*context, *safe);
    auto bags = contents ? read_sequence_of(contents->bytes(), d2i_PKCS12_SAFEBAG) : std::nullopt;
    if (!bags) return fail(Reason::internal_error);
    if (!P12_CTX_get_bags(context, bags->get())) return fail(Lib::pkcs12);
  }
  // Run once, after the last safe: it walks the bags of all safes together, and running it inside
  // the loop would append the earlier items again.
  return P12_CTX_get_info(context, flags) ? 1 : fail(Lib::pkcs12);
}

int P12_CTX_get_bags(P12_CTX* context, Stack<PKCS12_SAFEBAG>* bags) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_get_bags};
  if (context == nullptr || bags == nullptr) return fail(Reason::internal_error);
  // The stack object stays with the caller, but its bags are moved out or freed. On failure those
  // sorted so far remain in the context.
  return sort_bags(*context, *bags, 0) ? 1 : fail(Reason::internal_error);
}

int P12_CTX_get_info(P12_CTX* context, P12ReadFlag flags) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_CTX_get_info};
  if (context == nullptr) return fail(Reason::internal_error);

  // Items come out as certificates, then CRLs, then keys, whatever their order in the file. The
  // bags stay in the context, so a second call would add the same items again.
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(context->certificate_bags.get()); ++i) {
    const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(context->certificate_bags.get(), i);
    if (!take_listed(*context, *bag, Nid::x509_certificate, P12InfoType::certificate, d2i_X509)) {
      return fail(Reason::internal_error);
    }
  }
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(context->other_bags.get()); ++i) {
    const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(context->other_bags.get(), i);
    if (!take_listed(*context, *bag, Nid::x509_crl, P12InfoType::crl, d2i_X509_CRL)) {
      return fail(Reason::internal_error);
    }
  }
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(context->key_bags.get()); ++i) {
    const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(context->key_bags.get(), i);
    if (!take_key(*context, *bag, flags)) return fail(Reason::internal_error);
  }
  return 1;
}

int P12_INFO_add(P12_CTX* context, P12InfoType type, const char* friendly_name, const uint8_t* key_id,
                 int key_id_length, void* object) {
  const Failure fail{Lib::pkcs12, Pkcs12Function::P12_INFO_add};
  Owned<P12_INFO> item{P12_INFO_new()};
  item->type = type;
  // As the switch runs before the context is tested, an object of a known type is taken over, and
  // released on failure, even when the context is null. For an unknown type it is not taken and
  // stays the caller's.
  switch (type) {
    case P12InfoType::certificate: item->object = Shared<X509>{static_cast<X509*>(object)}; break;
    case P12InfoType::crl: item->object = Shared<X509_CRL>{static_cast<X509_CRL*>(object)}; break;
    case P12InfoType::key: item->object = Shared<EVP_PKEY>{static_cast<EVP_PKEY*>(object)}; break;
    case P12InfoType::encrypted_key: item->object = Owned<BUFFER>{static_cast<BUFFER*>(object)}; break;
    default: return fail(Reason::internal_error);
  }
  if (context == nullptr) return fail(Reason::internal_error);
  if (friendly_name != nullptr) item->friendly_name = make_buffer(bytes_of(std::string_view{friendly_name}));
  // An id without a positive length is treated as absent.
  if (key_id != nullptr && key_id_length > 0)
    item->local_key_id = make_buffer(bytes_at(key_id, key_id_length));
  if (!context->items) context->items.reset(new Stack<P12_INFO>);
  context->items->adopt(std::move(item));
  return 1;
}

}  // namespace tarnwell
