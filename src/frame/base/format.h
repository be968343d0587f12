// The forms in which objects are read and written.
#pragma once

namespace tarnwell {

enum class Format : int {
  detect = 0,  ///< For reading only.
  der = 1,
  pem = 2,
  text = 5,    ///< For writing only.
  base64 = 6,  ///< Base64 of the DER, for writing requests and SPKACs only.
};

}  // namespace tarnwell
