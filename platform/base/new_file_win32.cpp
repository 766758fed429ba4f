// The file calls on Windows: CreateFileW with CREATE_NEW, WriteFile, FlushFileBuffers and
// MoveFileExW, on UTF-8 paths.
#include <windows.h>

#include <string>

#include "platform/base/new_file.h"
#include "platform/base/text.h"

namespace r08 {
namespace {

// Copies the UTF-16 code units into a wstring, whose wchar_t is 16 bits on Windows, for the W
// functions.
std::wstring WidePath(const std::string& path) {
  const std::u16string wide = Utf8ToUtf16(path);
  return std::wstring(wide.begin(), wide.end());
}

class Win32Files final : public FileSystem {
 public:
  int CreateNew(const std::string& path, std::intptr_t* handle) override {
    // CREATE_NEW fails when the name exists, so no existing file is written into. Share mode 0
    // keeps other processes from opening the file while it is written.
    HANDLE h =
        CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    *handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
  }
  int Write(std::intptr_t handle, const char* data, std::size_t size) override {
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    while (size > 0) {
      // WriteFile counts in a DWORD, so a large buffer goes in pieces of at most 0x10000000 bytes.
      // Each pass advances by what the call reported written.
      const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(h, data, chunk, &written, nullptr)) return static_cast<int>(GetLastError());
      // Reported as ERROR_DISK_FULL so that FaultOf maps it to DiskFull, and so the loop cannot
      // repeat a call that takes nothing.
      if (written == 0) return ERROR_DISK_FULL;  // nothing taken and no reason given
      data += written;
      size -= written;
    }
    return 0;
  }
  int Close(std::intptr_t handle) override {
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    // The buffers are flushed before the handle is closed, since a full disk may show only then.
    // CloseHandle runs even when the flush failed, and the flush error wins.
    int code = FlushFileBuffers(h) ? 0 : static_cast<int>(GetLastError());
    if (!CloseHandle(h) && code == 0) code = static_cast<int>(GetLastError());
    return code;
  }
  int Replace(const std::string& from, const std::string& to) override {
    // MOVEFILE_REPLACE_EXISTING lets the rename take the target's place. MOVEFILE_WRITE_THROUGH
    // makes the call return only once the move is on the disk.
    return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : static_cast<int>(GetLastError());
  }
  int Remove(const std::string& path) override {
    return DeleteFileW(WidePath(path).c_str()) ? 0 : static_cast<int>(GetLastError());
  }
  bool Exists(const std::string& path) override {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  FileFault FaultOf(int code) override {
    switch (code) {
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return FileFault::DiskFull;
      case ERROR_WRITE_PROTECT:
        return FileFault::ReadOnly;
      case ERROR_ACCESS_DENIED:
        return FileFault::NoPermission;
      case ERROR_PATH_NOT_FOUND:
      case ERROR_FILE_NOT_FOUND:
      case ERROR_BAD_NETPATH:
      case ERROR_INVALID_DRIVE:
        return FileFault::MissingFolder;
      default:
        return FileFault::Other;
    }
  }
  std::string SystemText(int code) override {
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text;
    if (n && buffer) text.assign(buffer, buffer + n);
    if (buffer) LocalFree(buffer);
    // Trailing line ends, blanks and the final period are trimmed so the code can follow in
    // parentheses. With no text at all, only the code is given.
    while (!text.empty() &&
           (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' || text.back() == u'.'))
      text.pop_back();
    const std::string utf8 = Utf16ToUtf8(text);
    return utf8.empty() ? "Windows error " + std::to_string(code)
                        : utf8 + " (Windows error " + std::to_string(code) + ")";
  }
};

}  // namespace

FileSystem& PlatformFiles() {
  static Win32Files files;
  return files;
}

}  // namespace r08
