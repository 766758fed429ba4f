// Output files are replaced, never overwritten in place: each is written under a temporary name
// in its target's folder and renamed over the target only once it is complete, so a failure keeps
// the old file byte for byte and leaves nothing partial. A failure names its cause (disk full,
// read-only, missing folder). The operating system's calls sit behind a seam that tests replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace r08 {

// What kind of failure a file call met, as the user is told.
enum class FileFault { DiskFull, ReadOnly, NoPermission, MissingFolder, Other };

// A file that could not be written; what() is the cause in words, for example "the disk is full
// (No space left on device)". Callers put the file and the format in front.
class FileError : public std::runtime_error {
 public:
  FileError(FileFault fault, const std::string& text, int code = 0)
      : std::runtime_error(text), fault_(fault), code_(code) {}
  FileFault fault() const { return fault_; }
  // The system's error code of the failed call (errno, GetLastError()); 0 when there was none.
  int code() const { return code_; }

 private:
  FileFault fault_;
  int code_;
};

// The file calls of the operating system (one implementation per platform, chosen by file).
// Each returns 0 when it worked, or the system's error code (errno, GetLastError()).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates a file that must not exist yet, for writing.
  virtual int CreateNew(const std::string& path, std::intptr_t* handle) = 0;
  virtual int Write(std::intptr_t handle, const char* data, std::size_t size) = 0;
  // Puts the data on the disk and closes the handle (closed also when it fails).
  virtual int Close(std::intptr_t handle) = 0;
  // Renames a file over another one of the same folder, replacing it.
  virtual int Replace(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual FileFault FaultOf(int code) = 0;
  virtual std::string SystemText(int code) = 0;
};

// The file calls in use: the platform's, unless a test put others in place.
FileSystem& Files();
// Puts `files` in place (nullptr: the platform's again); returns the one it replaces.
FileSystem* UseFileSystem(FileSystem* files);
// The platform's own file calls.
FileSystem& PlatformFiles();

// The cause of a failed call in words: "the disk is full (...)", "the folder ... does not exist".
FileError FileFailure(int code, const std::string& path);

// One output file. Writes go to a temporary file beside `target`; Commit renames it over the
// target. Destroyed without Commit (after a failure), the temporary file is removed and the
// target is as it was. Every failure raises FileError.
class NewFile {
 public:
  explicit NewFile(std::string target);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::string_view data) { Write(data.data(), data.size()); }
  // Puts the data on the disk and renames the temporary file over the target.
  void Commit();

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }

 private:
  friend class NewFileSet;
  void Finish();  // data on the disk, handle closed
  void Discard();

  std::string target_, temporary_;
  std::intptr_t handle_ = 0;
  bool open_ = false, committed_ = false;
};

// Files that replace their targets together, as the pages of one printed document: all are
// written first; Commit then moves the old targets (and the `stale` files of an earlier set
// that this one does not replace) aside, renames the new files into place and removes the old
// ones. When a rename fails, what was renamed goes back, so the folder holds the old set as it
// was. Destroyed without Commit, the temporary files are removed.
class NewFileSet {
 public:
  NewFile& Add(std::string target);
  void Commit(const std::vector<std::string>& stale = {});
  std::size_t size() const { return files_.size(); }

 private:
  std::vector<std::unique_ptr<NewFile>> files_;
};

// Writes `data` as the whole new content of `target` (through a NewFile).
void ReplaceFileContent(const std::string& target, std::string_view data);

}  // namespace r08
