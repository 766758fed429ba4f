// Salvar PDF on Windows: the common save dialog (the proposed name in the user's documents
// folder), then the PDF writer into a temporary file beside the chosen one, renamed over it only
// once the file is complete: a failed save leaves no half file and keeps an older file whole.
#pragma once

#include <string>

#include "forms/preview/cf_preview7.h"
#include "platform/win32/win32.h"

namespace r08::forms {

class PdfFileSaver : public DocumentSaver {
 public:
  explicit PdfFileSaver(HWND owner = nullptr) : owner_(owner) {}
  void set_owner(HWND owner) { owner_ = owner; }

  // DocumentSaver: the save dialog, then Write. Empty when the user cancelled the dialog.
  std::string SavePdf(const report::Document& doc, const std::string& file_name) override;

  // Writes the document to `path` through a temporary file in the same folder (a NewFile: its
  // file calls are the ones of platform/base/new_file.h, which a test may replace). Throws
  // std::runtime_error "Não foi possível salvar o PDF em <path>: <reason>" (a full disk and a
  // folder that cannot be written to are named as such).
  void Write(const report::Document& doc, const std::wstring& path);

  // The folder the dialog opens in; empty: the user's documents folder.
  std::wstring initial_folder;

 private:
  HWND owner_;
};

// The user's documents folder (empty when Windows cannot tell).
std::wstring DocumentsFolder();

}  // namespace r08::forms
