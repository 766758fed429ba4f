// Salvar PDF: the save dialog and the atomic write of the file.
#include "forms/preview/pdf_save_win32.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/report/pdf/pdf_writer.h"

namespace r08::forms {
namespace {

// Why a call failed, in words the user can act on.
std::string Reason(DWORD code, bool creating) {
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

// A function of a system library loaded at its first use and kept (pinned) until the process
// ends: importing the common dialogs or the shell statically would load them with the module
// every time a host loads it, and unloading them leaves handles behind.
template <class Fn>
Fn SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryW(library);
  if (!module) throw std::runtime_error("Cannot load " + win32::Narrow(library) + ": " + win32::ErrorText(GetLastError()));
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, library, &pinned);
  FARPROC entry = GetProcAddress(module, name);
  if (!entry) throw std::runtime_error(win32::Narrow(library) + " has no " + name);
  // The untyped entry point gets its documented type.
  Fn typed = nullptr;
  static_assert(sizeof typed == sizeof entry);
  std::memcpy(&typed, &entry, sizeof entry);
  return typed;
}

// A failure of the writer's sink, carrying the Windows error code.
struct WriteFailed {
  DWORD code;
};

}  // namespace

std::wstring DocumentsFolder() {
  using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  static const GetFolderPathFn get_folder_path = SystemFunction<GetFolderPathFn>(L"shell32.dll", "SHGetFolderPathW");
  wchar_t path[MAX_PATH] = {};
  if (FAILED(get_folder_path(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

std::string PdfFileSaver::SavePdf(const report::Document& doc, const std::string& file_name) {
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
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  using GetSaveFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);
  using ExtendedErrorFn = DWORD(WINAPI*)();
  static const GetSaveFileNameFn get_save_file_name =
      SystemFunction<GetSaveFileNameFn>(L"comdlg32.dll", "GetSaveFileNameW");
  static const ExtendedErrorFn extended_error = SystemFunction<ExtendedErrorFn>(L"comdlg32.dll", "CommDlgExtendedError");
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
  // The temporary file beside the target, so that the rename stays on one volume.
  const std::wstring temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE file = create_file ? create_file(temp)
                            : CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw fail(Reason(GetLastError(), true));
  auto discard = [&] {
    CloseHandle(file);
    DeleteFileW(temp.c_str());
  };
  try {
    report::WritePdf(doc, [&](std::string_view bytes) {
      while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        const BOOL ok = write_file ? write_file(file, bytes.data(), chunk, &written)
                                   : WriteFile(file, bytes.data(), chunk, &written, nullptr);
        if (!ok || written == 0) throw WriteFailed{ok ? static_cast<DWORD>(ERROR_DISK_FULL) : GetLastError()};
        bytes.remove_prefix(written);
      }
    });
    if (!FlushFileBuffers(file)) throw WriteFailed{GetLastError()};
  } catch (const WriteFailed& e) {
    discard();
    throw fail(Reason(e.code, true));
  } catch (const std::exception& e) {
    discard();
    throw fail(e.what());
  }
  CloseHandle(file);
  SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    throw fail(Reason(error, false));
  }
}

}  // namespace r08::forms
