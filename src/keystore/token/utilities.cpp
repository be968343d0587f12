#include "keystore/token/utilities.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "frame/diagnostics/dump.h"
#include "frame/error/codes/pkcs11.h"
#include "frame/text/symset.h"
#include "keystore/token/login.h"
#include "keystore/token/path.h"
#include "keystore/token/search.h"
#include "keystore/token/templates.h"
#include "keystore/token/values.h"

namespace tarnwell {
namespace {

/// Makes each match the current object in turn, until `visit` fails.
bool for_each_object(PKCS11_OBJECT& token, const PKCS11_ATTRIBUTES& list, const auto& visit) {
  const auto handles = find_all(token, list);
  return handles && std::ranges::all_of(*handles, [&](CK_OBJECT_HANDLE handle) {
           token.current = handle;
           return visit();
         });
}

// Preparing

/// Binds the record to its module and slot without a session, which `C_InitToken` would not put up with.
bool find_token(PKCS11_OBJECT& token, const char* path) {
  const auto pieces = pkcs11_path_split(path);
  if (pieces) token.module.reset(PKCS11_MODULE_get_by_name(pieces->module_name.c_str()));
  return token.module && pkcs11_token_present(path, &token.slot_id) &&
         succeeded(token.cryptoki().C_GetTokenInfo(token.slot_id, &token.token_info));
}

Owned<BUFFER> pin_in_utf8(const PKCS11_OBJECT& token, PinOf owner) {
  const auto pin = ask_for_pin(token.password_callback, token.token_info, owner, nullptr);
  return Owned<BUFFER>{pin ? convert_to_utf8(pin->data, pin->length) : nullptr};
}

/// Leaves the security officer logged in.
bool initialise(PKCS11_OBJECT& token, std::string_view label) {
  const auto pin = pin_in_utf8(token, PinOf::security_officer);
  if (!pin) return false;
  std::array<CK_UTF8CHAR, sizeof token.token_info.label> padded;
  padded.fill(' ');
  std::ranges::copy(label.substr(0, padded.size()), padded.begin());

  close_shared_session(*token.module, token.slot_id);
  return succeeded(token.cryptoki().C_InitToken(token.slot_id, pin->data, pin->length, padded.data())) &&
         open_session(*token.module, token.slot_id, token.session) &&
         succeeded(token.cryptoki().C_Login(token.session, CKU_SO, pin->data, pin->length));
}

bool set_user_pin(PKCS11_OBJECT& token) {
  const auto pin = pin_in_utf8(token, PinOf::user);
  return pin && succeeded(token.cryptoki().C_InitPIN(token.session, pin->data, pin->length));
}

// Printing

struct Section {
  const char* heading;
  CK_OBJECT_CLASS object_class;
  bool only_when_verbose;
  CK_ULONG category = 0;
};

constexpr Section sections[] = {
    {"\nData objects:", CKO_DATA, true},
    {"\nPrivate keys:", CKO_PRIVATE_KEY, false},
    {"\nPublic keys:", CKO_PUBLIC_KEY, true},
    {"\nUser certificates:", CKO_CERTIFICATE, false, user_category},
    {"\nCA certificates:", CKO_CERTIFICATE, false, authority_category},
    {"\nAll certificates:", CKO_CERTIFICATE, true},
};

bool print_details(PKCS11_OBJECT& object) {
  const auto label = read_optional_attribute(object, CKA_LABEL);
  const auto object_class = number_in(read_attribute(object, CKA_CLASS).get());
  if (!label || !object_class) return false;
  std::printf(";%s;", std::string{label->text()}.c_str());

  // The value of any other object may be a secret.
  if (*object_class != CKO_PUBLIC_KEY && *object_class != CKO_CERTIFICATE) return true;
  const auto value = read_optional_attribute(object, CKA_VALUE);
  if (value && value->length > 0) {
    std::putchar('\n');
    TARNLIB_dump("value", value->data, value->length);
  }
  return true;
}

bool print_section(PKCS11_OBJECT& token, const Section& section, int verbose) {
  std::puts(section.heading);
  PKCS11_ATTRIBUTES list;
  list.set_number(CKA_CLASS, section.object_class);
  if (section.category != 0) list.set_number(CKA_CERTIFICATE_CATEGORY, section.category);
  return for_each_object(token, list, [&] {
    return pkcs11_print_token_object(&token, verbose) || section.object_class == CKO_DATA;
  });
}

// Labels

const char* standard_label(CK_OBJECT_CLASS kind) {
  switch (kind) {
    case CKO_PRIVATE_KEY: return private_key_label;
    case CKO_PUBLIC_KEY: return public_key_label;
    case CKO_CERTIFICATE: return certificate_label;
    default: return nullptr;
  }
}

}  // namespace

int pkcs11_prepare_token(const char* path, const char* label) {
  const Failure fail{Lib::pkcs11, Pkcs11Function::pkcs11_prepare_token};
  if (path == nullptr || label == nullptr) return fail(Reason::null_parameter);
  const Owned<PKCS11_OBJECT> token{PKCS11_OBJECT_new()};
  if (!find_token(*token, path) || token->password_callback == nullptr) return fail(Reason::internal_error);

  // Held to the end: another thread would open the shared session again, or take the security officer's
  // login for the user's.
  const GlobalLock lock{Lock::pkcs11};
  if (!initialise(*token, label)) return fail(Reason::internal_error);
  const bool has_user_pin = set_user_pin(*token);
  const bool logged_out = succeeded(token->cryptoki().C_Logout(token->session));
  return has_user_pin && logged_out ? 1 : fail(Reason::internal_error);
}

int pkcs11_print_token_objects(const char* path, int verbose) {
  const auto token = log_in_to(path);
  if (!token) return 0;
  for (const Section& section : sections) {
    if ((verbose || !section.only_when_verbose) && !print_section(*token, section, verbose)) return 0;
  }
  std::putchar('\n');
  ERR_clear_error();
  return 1;
}

int pkcs11_print_token_object(PKCS11_OBJECT* object, int verbose) {
  const auto id = object != nullptr ? read_optional_attribute(*object, CKA_ID) : nullptr;
  if (!id) return 0;
  if (id->length > 0) {
    const Owned<BUFFER> shown{convert_from_utf8(id->data, id->length)};
    if (!shown) return 0;
    std::fputs(shown->c_str(), stdout);
  }
  const bool printed = !verbose || print_details(*object);
  std::putchar('\n');
  return printed;
}

int pkcs11_change_objects_label(const char* path) {
  const auto token = log_in_to(path);
  if (!token) return 0;
  for (const CK_OBJECT_CLASS kind : {CKO_PRIVATE_KEY, CKO_PUBLIC_KEY, CKO_CERTIFICATE}) {
    const auto change = [&] { return pkcs11_change_object_label(token.get(), kind); };
    if (!for_each_object(*token, PKCS11_ATTRIBUTES{}.set_number(CKA_CLASS, kind), change)) return 0;
  }
  ERR_clear_error();
  return 1;
}

int pkcs11_change_object_label(PKCS11_OBJECT* object, CK_OBJECT_CLASS kind) {
  const char* standard = standard_label(kind);
  if (object == nullptr || standard == nullptr) return 0;
  const auto label = read_optional_attribute(*object, CKA_LABEL);
  if (label && label->text() == standard) return 1;
  return PKCS11_OBJECT_set_attribute(object, &PKCS11_ATTRIBUTES{}.set_text(CKA_LABEL, standard));
}

}  // namespace tarnwell
