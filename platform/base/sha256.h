// SHA-256 of a byte string, written as lower-case hexadecimal; used to check the password
// hashes stored in the embedded database and the digests of known statements. On Windows the
// digest comes from CNG (bcrypt.dll); natively from a plain implementation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace r08 {

// The 64-character lower-case hexadecimal SHA-256 digest of `data` (taken as raw bytes).
std::string Sha256Hex(std::string_view data);

// Bytes as lower-case hexadecimal, two digits each.
inline std::string HexDigest(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0f];
  }
  return out;
}

}  // namespace r08
