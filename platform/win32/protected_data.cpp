// DPAPI protection of secrets for the module's settings file.
#include "platform/win32/protected_data.h"

#include "platform/win32/win32.h"

#include <wincrypt.h>

#include <stdexcept>

namespace r08::win32 {
namespace {

// Frees a buffer that DPAPI allocated.
struct LocalBuffer {
  // The blob starts with a null pointer, so the destructor frees nothing if DPAPI never fills it.
  DATA_BLOB blob{0, nullptr};
  ~LocalBuffer() {
    if (blob.pbData) {
      // The plaintext or ciphertext is wiped before LocalFree returns the memory, so a decrypted
      // secret does not linger in freed heap.
      SecureZeroMemory(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
};

}  // namespace

std::string ProtectToHex(const std::string& secret, const wchar_t* description) {
  DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
  LocalBuffer out;
  // No entropy is passed and no machine-scope flag is set, so the result can be opened only for
  // the same user. CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of prompting.
  if (!CryptProtectData(&in, description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
    throw std::runtime_error("Cannot protect the secret: " + ErrorText(GetLastError()));
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  // Each byte becomes two digits, high nibble first: byte 0x3A gives "3A", so the text is twice
  // cbData long.
  for (DWORD i = 0; i < out.blob.cbData; ++i) {
    hex += kHex[out.blob.pbData[i] >> 4];
    hex += kHex[out.blob.pbData[i] & 15];
  }
  return hex;
}

std::string UnprotectFromHex(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // An empty or odd-length string is refused before any byte is decoded.
  if (hex.empty() || hex.size() % 2) throw std::runtime_error("the protected value is not hexadecimal");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) throw std::runtime_error("the protected value is not hexadecimal");
    // "3A" gives 3 * 16 + 10 = 58. Lower-case digits are accepted too.
    bytes += static_cast<char>(hi * 16 + lo);
  }
  DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
  LocalBuffer out;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
    throw std::runtime_error("the protected value cannot be decrypted for this user: " +
                             ErrorText(GetLastError()));
  }
  // The copy takes cbData bytes, so zero bytes inside the secret survive. The DPAPI buffer is
  // wiped afterwards, when out leaves scope.
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

}  // namespace r08::win32
