// Output files written beside their targets and renamed into place, alone or as a set.
#include "platform/base/new_file.h"

#include <utility>

namespace r08 {
namespace {

// Null until UseFileSystem installs a file system; Files then falls back to PlatformFiles.
FileSystem* g_files = nullptr;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // A bare name gives ".", and a path directly under the root keeps the root separator as its
  // folder.
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

FileSystem& Files() { return g_files ? *g_files : PlatformFiles(); }

// Returns the file system used before, so that a caller can put it back.
FileSystem* UseFileSystem(FileSystem* files) { return std::exchange(g_files, files); }

FileError FileFailure(int code, const std::string& path) {
  FileSystem& fs = Files();
  const FileFault fault = fs.FaultOf(code);
  const std::string system = fs.SystemText(code);
  std::string text;
  switch (fault) {
    case FileFault::DiskFull:
      text = "the disk is full";
      break;
    case FileFault::ReadOnly:
      text = "the disk is read-only";
      break;
    case FileFault::NoPermission:
      text = "writing in the folder '" + FolderOf(path) + "' is not allowed (read-only folder or file)";
      break;
    case FileFault::MissingFolder:
      text = "the folder '" + FolderOf(path) + "' does not exist";
      break;
    case FileFault::Other:
      // Faults without a text of their own show the system's message, or only the code when the
      // system has none.
      return FileError(fault, system.empty() ? "error code " + std::to_string(code) : system, code);
  }
  return FileError(fault, system.empty() ? text : text + " (" + system + ")", code);
}

NewFile::NewFile(std::string target) : target_(std::move(target)) {
  FileSystem& fs = Files();
  // A name of our own beside the target: the rename that ends the write stays in one folder.
  for (int attempt = 1;; ++attempt) {
    // Names run target.~1.tmp, target.~2.tmp and on; only a name that already exists moves on to
    // the next, up to 50, and any other failure throws at once, naming the target.
    temporary_ = target_ + ".~" + std::to_string(attempt) + ".tmp";
    const int code = fs.CreateNew(temporary_, &handle_);
    if (code == 0) break;
    if (attempt < 50 && fs.Exists(temporary_)) continue;
    throw FileFailure(code, target_);
  }
  open_ = true;
}

NewFile::~NewFile() { Discard(); }

void NewFile::Discard() {
  FileSystem& fs = Files();
  // Can run more than once: open_ and temporary_ are cleared, so the destructor after an explicit
  // Discard does nothing more, and a committed temporary has become the target and is not removed.
  if (open_) {
    open_ = false;
    fs.Close(handle_);
  }
  if (!committed_ && !temporary_.empty()) {
    fs.Remove(temporary_);
    temporary_.clear();
  }
}

void NewFile::Write(const void* data, std::size_t size) {
  if (!open_) throw FileError(FileFault::Other, "the file is already closed");
  // An empty write makes no file system call.
  if (size == 0) return;
  const int code = Files().Write(handle_, static_cast<const char*>(data), size);
  if (code != 0) throw FileFailure(code, target_);
}

void NewFile::Finish() {
  if (!open_) return;
  // Cleared before closing, so a close that fails is not tried again by Discard.
  open_ = false;
  const int code = Files().Close(handle_);
  if (code != 0) throw FileFailure(code, target_);
}

void NewFile::Commit() {
  Finish();
  const int code = Files().Replace(temporary_, target_);
  if (code != 0) throw FileFailure(code, target_);
  // Set only after the rename succeeds; on failure the destructor still removes the temporary and
  // the target keeps its old content.
  committed_ = true;
}

NewFile& NewFileSet::Add(std::string target) {
  // Held by pointer, so the returned reference stays valid as more files are added.
  files_.push_back(std::make_unique<NewFile>(std::move(target)));
  return *files_.back();
}

void NewFileSet::Commit(const std::vector<std::string>& stale) {
  FileSystem& fs = Files();
  // Every file is closed first, so a write error surfaces before any existing file is moved.
  for (auto& file : files_) file->Finish();

  // The old set goes aside first, so it can come back whole if the new one cannot take its place.
  std::vector<std::string> old = stale;
  for (auto& file : files_) old.push_back(file->target());
  std::vector<std::pair<std::string, std::string>> aside;  // original, aside name
  auto put_back = [&] {
    // Restores the files in the reverse order of moving them.
    for (auto it = aside.rbegin(); it != aside.rend(); ++it) fs.Replace(it->second, it->first);
  };
  // Each existing path, stale or target, is renamed to path.~old once; a path listed twice is
  // moved only the first time, and missing paths are skipped.
  for (const std::string& path : old) {
    if (!fs.Exists(path)) continue;
    bool seen = false;
    for (const auto& a : aside) seen = seen || a.first == path;
    if (seen) continue;
    const std::string moved = path + ".~old";
    if (const int code = fs.Replace(path, moved)) {
      put_back();
      throw FileFailure(code, path);
    }
    aside.emplace_back(path, moved);
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    NewFile& file = *files_[i];
    if (const int code = fs.Replace(file.temporary_, file.target_)) {
      // New files already renamed into place are removed before the old set is put back.
      for (std::size_t j = 0; j < i; ++j) fs.Remove(files_[j]->target_);
      put_back();
      throw FileFailure(code, file.target_);
    }
    file.committed_ = true;
  }
  // The set-aside copies are deleted only after every new file is in place.
  for (const auto& a : aside) fs.Remove(a.second);
}

void ReplaceFileContent(const std::string& target, std::string_view data) {
  // If writing or renaming throws, the NewFile destructor removes the temporary and the target
  // keeps its old content.
  NewFile file(target);
  file.Write(data);
  file.Commit();
}

}  // namespace r08
