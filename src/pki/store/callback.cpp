// The callback method: the application hands over a certificate by issuer and serial number.
#include <bit>
#include <new>

#include "frame/error/mark.h"
#include "pki/store/methods.h"
#include "pki/x509/comparison.h"

namespace tarnwell {
namespace {

struct CallbackData {
  X509_LOOKUP_FUNCTION function = nullptr;
};

// Runs from X509_LOOKUP_new. The function stays null until a set_function control, and searches
// answer 0 until then.
int callback_new(X509_LOOKUP* lookup) {
  lookup->method_data = new CallbackData;
  return 1;
}

void callback_free(X509_LOOKUP* lookup) { delete static_cast<CallbackData*>(lookup->method_data); }

/// The function comes as the text argument, as libcrypto's controls pass what is not text.
int callback_ctrl(X509_LOOKUP* lookup, int command, const char* argument, long /*number*/,
                  char** /*result*/) {
  auto* data = static_cast<CallbackData*>(lookup->method_data);
  if (data == nullptr || command != static_cast<int>(LookupCommand::set_function)) return 0;
  // A null argument takes the function away again, and later searches find nothing.
  data->function = std::bit_cast<X509_LOOKUP_FUNCTION>(argument);
  return 1;
}

// Asks the application twice: with a null buffer for the length, then with a buffer of that length
// for the bytes. X509_LOOKUP_cert_by_issuer_serial calls this with the store's lock held, so the
// application's function runs under that lock.
int callback_cert_by_issuer_serial(X509_LOOKUP* lookup, const X509_NAME* issuer, const ASN1_INTEGER* serial,
                                   Stack<X509>* found, int /*find_all*/) {
  const auto* data = lookup == nullptr ? nullptr : static_cast<const CallbackData*>(lookup->method_data);
  if (data == nullptr || data->function == nullptr || issuer == nullptr || serial == nullptr ||
      found == nullptr) {
    return 0;
  }
  constexpr int get = static_cast<int>(CallbackOperation::get);
  int length = 0;
  if (data->function(get, issuer, serial, nullptr, nullptr, nullptr, &length) == 0 || length <= 0) return 0;

  Bytes buffer;
  try {
    buffer.resize(length);
  } catch (const std::bad_alloc&) {
    // The application chose the length, and hears that it was too much.
    data->function(static_cast<int>(CallbackOperation::no_memory), issuer, serial, nullptr, nullptr, nullptr,
                   &length);
    return 0;
  }
  // It goes in as the room available and comes back as the bytes used: 1200 of 1500 leaves 1200 to
  // parse. More than was offered is refused, since `first` must not reach past the buffer.
  int written = length;
  if (data->function(get, issuer, serial, nullptr, nullptr, buffer.data(), &written) == 0 || written <= 0 ||
      written > length) {
    return 0;
  }

  const ErrorMark mark;
  const Owned<X509> certificate = certificate_in(ByteView{buffer}.first(written));
  mark.restore();
  // The answer counts when it has the issuer and serial asked for; another certificate is dropped.
  if (!certificate || X509_issuer_and_serial_cmp(certificate.get(), issuer, serial) != 0) return 0;
  // The list gets a reference of its own, as `certificate` gives up its one on return.
  found->adopt(share(certificate.get()));
  return 1;
}

constexpr X509_LOOKUP_METHOD callback_method{
    .name = "callback",
    .new_item = callback_new,
    .free = callback_free,
    .ctrl = callback_ctrl,
    .crl_by_issuer_keyid = find_no_crl,
    .cert_by_issuer_serial = callback_cert_by_issuer_serial,
    .cert_by_subject_keyid = find_no_certificate_by_keyid,
};

}  // namespace

const X509_LOOKUP_METHOD* X509_LOOKUP_callback() { return &callback_method; }

}  // namespace tarnwell
