// The card's stand-in, put where the library finds it.
#pragma once

#include <dlfcn.h>

#include <stdexcept>

#include "support/card/card.h"

namespace tarnwell {

/// Loads the stand-in by its path, after which the library finds it by name.
class LoadedCard {
 public:
  LoadedCard() : library_{dlopen(TARNWELL_CARD_STAND_IN, RTLD_NOW)} {
    if (library_ == nullptr) throw std::runtime_error{dlerror()};
  }
  ~LoadedCard() { dlclose(library_); }
  LoadedCard(const LoadedCard&) = delete;
  LoadedCard& operator=(const LoadedCard&) = delete;

  CardStandIn& operator*() const { return *static_cast<CardStandIn*>(dlsym(library_, "sobol_stand_in")); }
  CardStandIn* operator->() const { return &**this; }

  /// True while anyone holds the stand-in.
  static bool is_loaded() {
    void* library = dlopen(TARNWELL_CARD_STAND_IN, RTLD_NOW | RTLD_NOLOAD);
    return library != nullptr && dlclose(library) == 0;
  }

 private:
  void* library_;
};

}  // namespace tarnwell
