// The file calls of the native build: open(2) with O_EXCL, write(2), fsync(2), rename(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/new_file.h"

namespace r08 {
namespace {

class PosixFiles final : public FileSystem {
 public:
  int CreateNew(const std::string& path, std::intptr_t* handle) override {
    // O_EXCL makes the call fail with EEXIST when the name is already taken, so an existing file
    // is never opened and written into. O_CLOEXEC keeps the descriptor out of child processes, and
    // the process umask narrows the 0666 mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    *handle = fd;
    return 0;
  }
  int Write(std::intptr_t handle, const char* data, std::size_t size) override {
    // write(2) may take fewer bytes than asked, so the loop advances by what it took and repeats.
    // A call cut short by a signal (EINTR) is retried, not reported.
    while (size > 0) {
      const ssize_t n = ::write(static_cast<int>(handle), data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return 0;
  }
  int Close(std::intptr_t handle) override {
    // A full disk may show only when the data is put on it.
    int code = ::fsync(static_cast<int>(handle)) == 0 || errno == EINVAL ? 0 : errno;
    if (::close(static_cast<int>(handle)) != 0 && code == 0) code = errno;
    return code;
  }
  int Replace(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  int Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }
  bool Exists(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }
  FileFault FaultOf(int code) override {
    switch (code) {
      case ENOSPC:
      case EDQUOT:
      case EFBIG:
        return FileFault::DiskFull;
      case EROFS:
        return FileFault::ReadOnly;
      case EACCES:
      case EPERM:
        return FileFault::NoPermission;
      case ENOENT:
      case ENOTDIR:
        return FileFault::MissingFolder;
      default:
        return FileFault::Other;
    }
  }
  std::string SystemText(int code) override { return std::strerror(code); }
};

}  // namespace

FileSystem& PlatformFiles() {
  static PosixFiles files;
  return files;
}

}  // namespace r08
