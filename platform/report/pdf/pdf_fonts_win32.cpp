// The report's faces on Windows. Arial's TrueType files are listed in the registry's font table
// and lie in the Windows fonts folder; where the table has no Arial (Wine, which draws "Arial"
// with the face its font replacements name, Liberation Sans), the file is the one GDI itself
// draws "Arial" with, read back through GetFontData, so the PDF carries what the preview shows.

#include <stdexcept>
#include <string>

#include "platform/base/gdi_objects.h"
#include "platform/base/win32_text.h"
#include "platform/report/pdf/pdf_fonts.h"

namespace r08::report {
namespace {

// The font table's name of the face, as Windows lists its own Arial files.
const wchar_t* RegistryName(bool bold, bool italic) {
  if (bold && italic) return L"Arial Bold Italic (TrueType)";
  if (bold) return L"Arial Bold (TrueType)";
  if (italic) return L"Arial Italic (TrueType)";
  return L"Arial (TrueType)";
}

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string* data) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20);
  if (ok) {
    data->resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    ok = ::ReadFile(file, data->data(), static_cast<DWORD>(data->size()), &read, nullptr) && read == data->size();
  }
  CloseHandle(file);
  return ok;
}

// Arial's file in the Windows fonts folder, through the registry's font table; empty when the
// table does not list the face or the file is not there.
std::wstring ArialFile(bool bold, bool italic) {
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                   RegistryName(bold, italic), RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  std::wstring file = value;
  if (file.empty()) return {};
  // A bare file name lies in the fonts folder.
  if (file.find(L'\\') == std::wstring::npos) {
    // The fonts folder is Fonts in the Windows folder (asked of the kernel: the shell is not
    // loaded with the module).
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    file = std::wstring(windows) + L"\\Fonts\\" + file;
  }
  return GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES ? std::wstring() : file;
}

// The file of the face GDI draws for "Arial" at that weight and slant, and its face name.
std::string GdiFontFile(bool bold, bool italic, std::string* face) {
  const gdi::CreatedDc dc(CreateCompatibleDC(nullptr));
  const gdi::Font font(CreateFontW(-100, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, FALSE, FALSE,
                                   DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH, L"Arial"));
  std::string data;
  if (!dc || !font) return data;
  const gdi::Selection selected(dc.get(), font.get());
  wchar_t name[LF_FACESIZE] = {};
  GetTextFaceW(dc.get(), LF_FACESIZE, name);
  *face = win32::Narrow(name);
  const DWORD size = GetFontData(dc.get(), 0, 0, nullptr, 0);
  if (size != GDI_ERROR && size > 0) {
    data.resize(size);
    if (GetFontData(dc.get(), 0, 0, data.data(), size) != size) data.clear();
  }
  return data;
}

std::string FaceName(bool bold, bool italic) {
  return std::string("Arial") + (bold ? " bold" : "") + (italic ? " italic" : "");
}

}  // namespace

TrueTypeFont LoadReportFont(bool bold, bool italic) {
  const std::wstring file = ArialFile(bold, italic);
  std::string data;
  if (!file.empty() && ReadWholeFile(file, &data)) return TrueTypeFont::Parse(std::move(data), win32::Narrow(file));
  std::string face;
  data = GdiFontFile(bold, italic, &face);
  if (data.empty())
    throw std::runtime_error("no TrueType font file found for " + FaceName(bold, italic) +
                             (face.empty() ? std::string() : " (Windows draws it with " + face + ")"));
  return TrueTypeFont::Parse(std::move(data), face + " (the face Windows draws " + FaceName(bold, italic) + " with)");
}

}  // namespace r08::report
