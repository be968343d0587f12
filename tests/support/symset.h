// Character-set settings that last for one test.
#pragma once

#include "frame/text/symset.h"

namespace tarnwell {

/// Sets the input and the output set, and puts the earlier ones back when it goes.
class SymsetScope {
 public:
  SymsetScope(Symset in, Symset out) {
    X509_NAME_set_insymset(in);
    X509_NAME_set_outsymset(out);
  }
  ~SymsetScope() {
    X509_NAME_set_insymset(in_);
    X509_NAME_set_outsymset(out_);
  }
  SymsetScope(const SymsetScope&) = delete;
  SymsetScope& operator=(const SymsetScope&) = delete;

 private:
  Symset in_ = X509_NAME_get_insymset();
  Symset out_ = X509_NAME_get_outsymset();
};

}  // namespace tarnwell
