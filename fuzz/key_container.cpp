// The key-container store reads "store.pfx" from a PSE directory. The input is that file; the first byte's
// low bits choose the store's password ("secret" or none) and whether every key is a container. Every
// container listed then gives its certificate and key, and the plain file readers read the file.
#include <array>
#include <string>
#include <vector>

#include "frame/file/content.h"
#include "fuzz.h"
#include "keystore/random/entropy.h"
#include "keystore/random/pse_rand.h"
#include "messages/container/files.h"
#include "messages/container/store.h"

namespace {

using namespace tarnwell;

constexpr uint8_t with_password = 0x01;  // Of the selector.
constexpr uint8_t every_key = 0x02;

/// Without a user at the keyboard the moments of a busy loop are the events.
int gather_unattended(EntropyRecord* record, int /*count_hint*/, KeyPressCallback /*callback*/,
                      void* /*user_data*/, EntropyUpdate update) {
  for (int event = 0; event < 1 << 20; ++event) {
    if (update(record)) return 1;
  }
  return 0;
}

/// A directory with a running generator, as a store with a password needs: it then opens no PSE.
const std::string& directory() {
  static const std::string made = [] {
    RAND_set_entropy_gathering_cb(gather_unattended);
    PSE_pseudo_rand_init(nullptr, nullptr, nullptr, nullptr, nullptr);
    return fuzz::scratch_directory();
  }();
  return made;
}

/// Asks for the size, then for the bytes.
template <class Getter>
void get(Getter getter, KVCP_STORE* store, const char* name) {
  int length = 0;
  if (!getter(store, name, 0, nullptr, &length) || length <= 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  getter(store, name, 0, bytes.data(), &length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tarnwell::fuzz::Round round;
  const auto [selector, rest] = tarnwell::fuzz::select_first({data, size});
  const std::string file = directory() + "/store.pfx";
  CADB_write_file(file.c_str(), rest.data(), static_cast<int>(rest.size()));

  const Owned<KVCP_STORE> store{KVCP_StoreNew()};
  KVCP_StoreSetPath(store.get(), directory().c_str());
  KVCP_StoreSetPasswd(store.get(), (selector & with_password) != 0 ? "secret" : nullptr, 0);
  KVCP_StoreSetFlags(store.get(), (selector & every_key) != 0 ? KvcpFlag::every_key : KvcpFlag::none);
  if (KVCP_StoreContainerNameFirst(store.get())) {
    std::array<char, 256> name{};
    constexpr int room = name.size() - 1;  // And the zero that ends a name for the getters.
    for (int length = room; KVCP_StoreContainerNameNext(store.get(), name.data(), &length) && length > 0;
         length = room) {
      name[length] = '\0';
      get(KVCP_StoreGetContainerCert, store.get(), name.data());
      get(KVCP_StoreGetContainerKey, store.get(), name.data());
    }
  }

  std::vector<uint8_t> whole(rest.size());
  int length = static_cast<int>(whole.size());
  KVCP_read_file(file.c_str(), whole.data(), &length);
  return 0;
}
