// A file system that fails where a test says: the platform's file calls, except that writing
// stops with a given error once a number of bytes went out (a disk that fills up), creating
// fails (a read-only disk), or the n-th rename fails. Put in place for a scope.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/new_file.h"

namespace r08::testing {

class FaultyFiles : public FileSystem {
 public:
  FaultyFiles() : real_(PlatformFiles()), previous_(UseFileSystem(this)) {}
  ~FaultyFiles() override { UseFileSystem(previous_); }

  // Writing fails with `code` once `bytes` bytes were written (over all files).
  void FailWritesAfter(std::size_t bytes, int code = ENOSPC) {
    write_budget_ = bytes;
    write_code_ = code;
  }
  void FailCreate(int code) { create_code_ = code; }
  // The n-th rename from now (1-based) fails with `code`.
  void FailRename(int n, int code = EIO) {
    rename_countdown_ = n;
    rename_code_ = code;
  }

  int CreateNew(const std::string& path, std::intptr_t* handle) override {
    if (create_code_) return create_code_;
    return real_.CreateNew(path, handle);
  }
  int Write(std::intptr_t handle, const char* data, std::size_t size) override {
    if (write_code_ == 0) return real_.Write(handle, data, size);
    const std::size_t room = size < write_budget_ ? size : write_budget_;
    if (room && real_.Write(handle, data, room)) return EIO;
    write_budget_ -= room;
    return room < size ? write_code_ : 0;
  }
  int Close(std::intptr_t handle) override { return real_.Close(handle); }
  int Replace(const std::string& from, const std::string& to) override {
    if (rename_countdown_ > 0 && --rename_countdown_ == 0) return rename_code_;
    return real_.Replace(from, to);
  }
  int Remove(const std::string& path) override { return real_.Remove(path); }
  bool Exists(const std::string& path) override { return real_.Exists(path); }
  FileFault FaultOf(int code) override { return real_.FaultOf(code); }
  std::string SystemText(int code) override { return real_.SystemText(code); }

 private:
  FileSystem& real_;
  FileSystem* previous_;
  std::size_t write_budget_ = 0;
  int write_code_ = 0, create_code_ = 0, rename_countdown_ = 0, rename_code_ = 0;
};

}  // namespace r08::testing
