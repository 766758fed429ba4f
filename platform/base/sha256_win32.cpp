// SHA-256 from Windows' own crypto (CNG, bcrypt.dll).
#include <windows.h>
// after windows.h, whose types it uses
#include <bcrypt.h>

#include <stdexcept>

#include "platform/base/sha256.h"

namespace r08 {

std::string Sha256Hex(std::string_view data) {
  // The algorithm handle is opened once and kept: opening it is the costly part.
  static BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) h = nullptr;
    return h;
  }();
  if (!algorithm) throw std::runtime_error("SHA-256: the system's crypto provider is not available");
  unsigned char digest[32];
  // Input is hashed in pieces a ULONG can count, so any size of data is hashed whole.
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    throw std::runtime_error("SHA-256: the system's crypto provider refused a hash");
  }
  bool ok = true;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t left = data.size();
  while (ok && left > 0) {
    ULONG piece = left > 0x40000000u ? 0x40000000u : static_cast<ULONG>(left);
    ok = BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes), piece, 0));
    bytes += piece;
    left -= piece;
  }
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  BCryptDestroyHash(hash);
  if (!ok) throw std::runtime_error("SHA-256: the system's crypto provider failed");
  return HexDigest(digest, sizeof digest);
}

}  // namespace r08
