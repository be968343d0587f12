// Making, finding, changing and destroying objects.
#include "support/token/functions.h"
#include "support/token/gost.h"

namespace tarnwell::stand_in {
namespace {

// The curve size that goes with CKK_GOSTR3410; another size is taken for CKK_GOSTR3410_512.
constexpr size_t short_key_size = 32;

// Judges a key by the curve that its own parameters name: first the key type must fit the curve's
// size, then the value must be a public or private value on that curve. The two refusals differ,
// so a wrong type is told from a wrong value.
void check_key_of_pair(const TokenObject& key) {
  const Curve curve{bytes_in(key, CKA_GOSTR3410_PARAMS)};
  const CK_KEY_TYPE type = curve.size() == short_key_size ? CKK_GOSTR3410 : CKK_GOSTR3410_512;
  require(number_in(key, CKA_KEY_TYPE) == type, CKR_TEMPLATE_INCONSISTENT);
  const ByteView value = bytes_in(key, CKA_VALUE);
  const bool is_public = number_in(key, CKA_CLASS) == CKO_PUBLIC_KEY;
  require(is_public ? curve.is_public_value(value) : curve.is_private_value(value),
          CKR_ATTRIBUTE_VALUE_INVALID);
}

void check_values(const TokenObject& object) {
  // Both parameter sets are optional here: an absent one passes, a present one must be known.
  for (const CK_ATTRIBUTE_TYPE type : {CKA_GOSTR3411_PARAMS, CKA_GOST28147_PARAMS}) {
    require(!object.contains(type) || parameter_set_of(object.at(type)) != Nid::undef,
            CKR_ATTRIBUTE_VALUE_INVALID);
  }
  // The class has to be present by now, which is why admit calls check_attributes first.
  switch (number_in(object, CKA_CLASS).value()) {
    case CKO_CERTIFICATE:
      return require(number_in(object, CKA_CERTIFICATE_TYPE) == CKC_X_509, CKR_ATTRIBUTE_VALUE_INVALID);
    case CKO_PUBLIC_KEY:
    case CKO_PRIVATE_KEY: return check_key_of_pair(object);
    case CKO_SECRET_KEY:
      return require(number_in(object, CKA_KEY_TYPE) == CKK_GOST28147 &&
                         bytes_in(object, CKA_VALUE).size() == secret_key_size,
                     CKR_ATTRIBUTE_VALUE_INVALID);
    default: return;
  }
}

// Looks up the session, then the object, then asks for write access; each step can refuse, so a
// caller that gets the reference back may change the object.
TokenObject& writable_object(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object) {
  const Session& session = device().session(handle);
  TokenObject& values = device().object(object);
  device().require_write_access(session, values);
  return values;
}

// A search whose handles have all been given out still counts as active, since the deque is then
// empty but present. Callers may therefore dereference `search` without another check.
Session& searching_session(CK_SESSION_HANDLE handle) {
  Session& session = device().session(handle);
  require(session.search.has_value(), CKR_OPERATION_NOT_INITIALIZED);
  return session;
}

}  // namespace

// The order matters: the checks see just what the caller supplied, the defaults are then filled
// into the same object, and write access is judged on the completed attributes.
void admit(const Session& session, TokenObject& object) {
  check_attributes(object);
  check_values(object);
  add_defaults(object);
  device().require_write_access(session, object);
}

void create_object(CK_SESSION_HANDLE handle, CK_ATTRIBUTE* attributes, CK_ULONG count,
                   CK_OBJECT_HANDLE* object) {
  const Session& session = device().session(handle);
  // Checked before anything is made, so a null result pointer cannot leave behind an object whose
  // handle nobody received.
  CK_OBJECT_HANDLE& created = given(object);
  TokenObject values = values_of(given(attributes, count));
  admit(session, values);
  created = device().add_object(handle, std::move(values));
}

void destroy_object(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object) {
  // Called for its refusals; the reference is not needed.
  writable_object(handle, object);
  device().token.objects.remove_if([&](const StoredObject& stored) { return stored.handle == object; });
}

void get_attribute_value(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes,
                         CK_ULONG count) {
  // The session plays no further part in reading, but its handle is still looked up.
  device().session(handle);
  read_attributes(device().object(object), given(attributes, count));
}

void set_attribute_value(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE object, CK_ATTRIBUTE* attributes,
                         CK_ULONG count) {
  TokenObject& values = writable_object(handle, object);
  change_attributes(values, values_of(given(attributes, count)));
}

void find_objects_init(CK_SESSION_HANDLE handle, CK_ATTRIBUTE* attributes, CK_ULONG count) {
  Session& session = device().session(handle);
  require(!session.search, CKR_OPERATION_ACTIVE);
  // Built before the search starts, so a refused template leaves no search active.
  const TokenObject pattern = values_of(given(attributes, count));
  // Done even if nothing will match: find_objects then reports 0 handles instead of
  // CKR_OPERATION_NOT_INITIALIZED. The handles are collected once, so objects added later do not
  // turn up in this search.
  session.search.emplace();
  for (const StoredObject& stored : device().token.objects) {
    if (device().is_visible(stored.values) && matches(stored.values, pattern)) {
      session.search->push_back(stored.handle);
    }
  }
}

void find_objects(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE* objects, CK_ULONG room, CK_ULONG* count) {
  std::deque<CK_OBJECT_HANDLE>& rest = *searching_session(handle).search;
  const std::span<CK_OBJECT_HANDLE> out = given(objects, room);
  // Each handle is removed once given out, so repeated calls walk through the result: 5 handles
  // with room for 2 come as 2, 2, 1 and then 0. A null count is refused before a handle is taken.
  for (given(count) = 0; *count < out.size() && !rest.empty(); rest.pop_front())
    out[(*count)++] = rest.front();
}

void find_objects_final(CK_SESSION_HANDLE handle) { searching_session(handle).search.reset(); }

}  // namespace tarnwell::stand_in
