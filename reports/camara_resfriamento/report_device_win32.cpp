// Printing and previewing the R08 report on Windows.
#include "reports/camara_resfriamento/report_device_win32.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/preview/cf_preview7_win32.h"
#include "platform/base/datetime.h"
#include "platform/base/new_file.h"
#include "platform/report/gdi/gdi_printer.h"
#include "platform/win32/application.h"
#include "platform/win32/dialogs.h"

namespace r08::reports {

namespace {

void PrintToFolder(const std::string& folder, const report::Document& doc);

// What printing into the folder did, for the user: how many pages went where.
std::string FolderSummary(const std::string& folder, int pages) {
  char last[32];
  std::snprintf(last, sizeof last, "R08-page-%03d.emf", pages);
  if (pages == 1) return "1 página gravada em " + folder + " (R08-page-001.emf)";
  return std::to_string(pages) + " páginas gravadas em " + folder + " (R08-page-001.emf a " + last + ")";
}

// The preview's Imprime when the deployment prints into a folder: the pages go there, and the
// status line says so.
class FolderPrinter : public report::DocumentPrinter {
 public:
  explicit FolderPrinter(std::string folder) : folder_(std::move(folder)) {}
  bool Print(const report::Document& doc, const std::function<void(int, int)>&) override {
    summary_.clear();
    PrintToFolder(folder_, doc);
    summary_ = FolderSummary(folder_, static_cast<int>(doc.pages.size()));
    return true;
  }
  std::string Summary() const override { return summary_; }

 private:
  std::string folder_;
  std::string summary_;
};

}  // namespace

void Win32ReportDevice::Preview(TemplateR08& report) {
  if (preview) {
    preview(owner_, report);
    return;
  }
  win32::Application* app = win32::Application::Current();
  if (!app) throw std::runtime_error("R08Camaras: the preview needs the module's application object");
  // The preview window lays the report out itself, page by page, as it shows it; its Imprime
  // prints where the report window's does.
  const double print_time = NowLocal();
  std::unique_ptr<FolderPrinter> folder;
  if (!print_to_folder.empty()) folder = std::make_unique<FolderPrinter>(print_to_folder);
  forms::ShowPreview(
      *app, [&report, print_time](const report::PageDone& page_done) { return report.Prepare(print_time, page_done); },
      folder.get());
}

namespace {

std::string PageFile(const std::string& folder, std::size_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "\\R08-page-%03u.emf", static_cast<unsigned>(number));
  return folder + name;
}

// Every page into an enhanced metafile of the folder, the pages as one set: all are written under
// temporary names first and then take the place of the earlier print's pages (those beyond the
// new count go too). A failure keeps the earlier pages as they were and leaves no partial page.
void PrintToFolder(const std::string& folder, const report::Document& doc) {
  const std::wstring dir = win32::Wide(folder);
  const DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw std::runtime_error("R08Camaras: the folder to print to, " + folder + ", does not exist");
  report::MetafileDevice device(doc.page_width, doc.page_height);
  report::PrintPages(device, doc, 1, static_cast<int>(doc.pages.size()));
  std::size_t page = 0;
  try {
    NewFileSet files;
    std::vector<char> bits;
    for (page = 1; page <= device.pages().size(); ++page) {
      HENHMETAFILE emf = device.pages()[page - 1];
      const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
      bits.resize(size);
      if (size == 0 || GetEnhMetaFileBits(emf, size, reinterpret_cast<BYTE*>(bits.data())) != size)
        throw std::runtime_error(win32::LastErrorText("GetEnhMetaFileBits"));
      files.Add(PageFile(folder, page)).Write(bits.data(), bits.size());
    }
    page = 0;
    std::vector<std::string> stale;
    for (std::size_t n = device.pages().size() + 1; GetFileAttributesW(win32::Wide(PageFile(folder, n)).c_str()) !=
                                                    INVALID_FILE_ATTRIBUTES;
         ++n)
      stale.push_back(PageFile(folder, n));
    files.Commit(stale);
  } catch (const std::exception& e) {
    throw std::runtime_error("R08Camaras: cannot write the printed " +
                             (page ? "page " + std::to_string(page) : std::string("pages")) + " into " + folder +
                             ": " + e.what());
  }
}

}  // namespace

void Win32ReportDevice::Print(TemplateR08& report) {
  if (!print_to_folder.empty()) {
    const report::Document doc = report.Prepare(NowLocal());
    PrintToFolder(print_to_folder, doc);
    win32::MessageDlg(owner_, FolderSummary(print_to_folder, static_cast<int>(doc.pages.size())),
                      win32::MessageKind::Information);
    return;
  }
  forms::GdiDocumentPrinter(owner_).Print(report.Prepare(NowLocal()), nullptr);
}

}  // namespace r08::reports
