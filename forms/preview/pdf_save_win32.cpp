// Salvar PDF: the save dialog and the atomic write of the file.
#include "forms/preview/pdf_save_win32.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/base/new_file.h"
#include "platform/report/pdf/pdf_writer.h"
#include "platform/win32/dialogs.h"

namespace r08::forms {
namespace {

// Why a call failed, in words the user can act on.
std::string Reason(DWORD code, bool creating) {
  // Picks the words for a Win32 error code. For access denied and write protection, `creating`
  // decides which wording is used: the folder refused the new file, or the existing file could not
  // be replaced. Other codes fall back to the system's own text.
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "o disco está cheio";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return creating ? "a pasta é somente leitura ou não permite gravar"
                      : "o arquivo existente é somente leitura ou não pode ser substituído";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "o arquivo existente está aberto em outro programa";
    case ERROR_PATH_NOT_FOUND:
      return "a pasta não existe";
    default:
      return win32::ErrorText(code);
  }
}

}  // namespace

std::wstring DocumentsFolder() {
  using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  // Static, so the function is looked up in shell32 only on the first call and reused afterwards.
  static const GetFolderPathFn get_folder_path =
      win32::SystemFunction<GetFolderPathFn>(L"shell32.dll", "SHGetFolderPathW");
  wchar_t path[MAX_PATH] = {};
  // On failure the result is empty. SavePdf then passes a null initial folder, and the dialog
  // chooses its own folder.
  if (FAILED(get_folder_path(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

std::string PdfFileSaver::SavePdf(const report::Document& doc, const std::string& file_name) {
  // The dialog writes the chosen path into this buffer. Copying at most size − 1 characters keeps
  // the last slot zero, so the path always ends with a terminator; a 40000-character name is cut
  // to 32767.
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring proposed = win32::Wide(file_name);
  proposed.copy(file.data(), std::min(proposed.size(), file.size() - 1));
  const std::wstring folder = initial_folder.empty() ? DocumentsFolder() : initial_folder;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner_;
  ofn.lpstrFilter = L"Documento PDF (*.pdf)\0*.pdf\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = L"Salvar PDF";
  ofn.lpstrDefExt = L"pdf";
  // OFN_OVERWRITEPROMPT asks the user before an existing file is chosen, so Write replaces it
  // without asking again. OFN_NOCHANGEDIR leaves the process's current folder unchanged.
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  using GetSaveFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);
  using ExtendedErrorFn = DWORD(WINAPI*)();
  static const GetSaveFileNameFn get_save_file_name =
      win32::SystemFunction<GetSaveFileNameFn>(L"comdlg32.dll", "GetSaveFileNameW");
  static const ExtendedErrorFn extended_error =
      win32::SystemFunction<ExtendedErrorFn>(L"comdlg32.dll", "CommDlgExtendedError");
  // A false return means either a cancel or an error. CommDlgExtendedError returns 0 for a cancel,
  // which yields the empty string.
  if (!get_save_file_name(&ofn)) {
    const DWORD error = extended_error();
    if (error != 0) throw std::runtime_error("Não foi possível abrir a janela Salvar PDF (erro " + std::to_string(error) + ")");
    return {};
  }
  const std::wstring path = file.data();
  Write(doc, path);
  return win32::Narrow(path);
}

void PdfFileSaver::Write(const report::Document& doc, const std::wstring& path) {
  const std::string shown = win32::Narrow(path);
  auto fail = [&](const std::string& reason) {
    return std::runtime_error("Não foi possível salvar o PDF em " + shown + ": " + reason + ".");
  };
  bool replacing = false;  // the new file is complete and takes the old one's place
  try {
    NewFile file(shown);
    report::WritePdf(doc, [&](std::string_view bytes) { file.Write(bytes); });
    // Set only once every byte has been written. A FileError thrown by Commit therefore reaches
    // Reason with creating false, which names the existing file.
    replacing = true;
    file.Commit();
  } catch (const FileError& e) {
    // When the error carries no code, its own message is shown instead.
    throw fail(e.code() ? Reason(static_cast<DWORD>(e.code()), !replacing) : e.what());
  } catch (const std::exception& e) {
    throw fail(e.what());
  }
}

}  // namespace r08::forms
