// SHA-256 from OpenSSL's libcrypto, the platform's crypto on the native build.
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/base/sha256.h"

namespace r08 {

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size != 32) {
    throw std::runtime_error("SHA-256: libcrypto refused the digest");
  }
  return HexDigest(digest, size);
}

}  // namespace r08
