// SHA-256 from Windows' own crypto (CNG, bcrypt.dll).
#include <windows.h>
// after windows.h, whose types it uses
#include <bcrypt.h>

#include <stdexcept>

#include "platform/base/sha256.h"

namespace r08 {

std::string Sha256Hex(std::string_view data) {
  // Hashing happens at login only: the provider is opened for each digest and closed after,
  // so nothing is left open when the module is unloaded.
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    throw std::runtime_error("SHA-256: the system's crypto provider is not available");
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // Input is hashed in pieces a ULONG can count, so any size of data is hashed whole.
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t left = data.size();
  while (ok && left > 0) {
    const ULONG piece = left > 0x40000000u ? 0x40000000u : static_cast<ULONG>(left);
    ok = BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes), piece, 0));
    bytes += piece;
    left -= piece;
  }
  unsigned char digest[32];
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) throw std::runtime_error("SHA-256: the system's crypto provider failed");
  return HexDigest(digest, sizeof digest);
}

}  // namespace r08
