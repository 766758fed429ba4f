// SHA-256 (FIPS 180-4) of a byte string, written as lower-case hexadecimal; used to check the
// password hashes stored in the embedded database.
#pragma once

#include <string>
#include <string_view>

namespace r08 {

// The 64-character lower-case hexadecimal SHA-256 digest of `data` (taken as raw bytes).
std::string Sha256Hex(std::string_view data);

}  // namespace r08
