// TCF_Preview7 without its Win32 view: the preview window's state and handlers (showing, the page
// box's enter, exit and keys, the page buttons, zoom, printing, the context menu), its report
// viewer, and beyond them a side panel with the outline and the thumbnails and a find bar.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/report/viewer/viewer.h"
#include "platform/ui/key_codes.h"

namespace r08::forms {

// Virtual key codes the page box and the menu react to.
namespace keys = ui::keys;

// The modifier keys held with a key.
enum ShiftState : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

// The parts of the window that F6 (forwards) and Shift+F6 (backwards) step through, in this
// order: the tool bar (its page box), the find bar (its text box) and the side panel (its
// outline) when they are shown, and the page.
enum class PreviewRegion { ToolBar, FindBar, SidePanel, Page };

// Saves a finished document as a PDF file: asks the user where, proposing `file_name` in the
// user's documents folder, then writes it. Returns the file written; empty when the user
// cancelled. Throws std::runtime_error naming the file and the reason when it cannot be saved
// (an older file of that name is then left as it was).
class DocumentSaver {
 public:
  virtual ~DocumentSaver() = default;
  virtual std::string SavePdf(const report::Document& doc, const std::string& file_name) = 0;
};

// What the Win32 view does for the window. The view calls FormShow when the window is shown,
// NumEdit1Enter when the page box gets the focus (from a message posted after the window shows,
// so the layout does not run inside the show), NumEdit1Exit when it loses it, the click and key
// handlers, and FormClose on closing; before each it reads its controls into the state
// (NumEdit1_Value, ZoomComboBox1_ItemIndex, EdtLocalizar_Text).
class PreviewView {
 public:
  virtual ~PreviewView() = default;
  // Shows the window modally and maximised; returns once Close has been called and the window
  // is hidden.
  virtual void ShowModal() = 0;
  // Ends the modal showing (the view then calls FormClose).
  virtual void Close() = 0;
  // Handles the input waiting for the window (called between pages while the report is laid out).
  virtual void ProcessMessages() = 0;
  virtual void FocusPageBox() = 0;   // NumEdit1
  virtual void FocusZoomList() = 0;  // ZoomComboBox1
  virtual void FocusFindBox() = 0;   // the find bar's text box
  // The part of the window that holds the focus, and moving the focus into a part (its first
  // control: the page box, the find box, the outline, the page itself).
  virtual PreviewRegion FocusedRegion() = 0;
  virtual void FocusRegion(PreviewRegion region) = 0;
  // The logic changed the state the view shows (NumEdit1_Value, ZoomComboBox1_ItemIndex without
  // the change event, L_Status_Caption, L_Localizar_Caption, the side panel's and the find bar's
  // visibility, the page shown): the view shows it at once, so that the status line follows the
  // layout and the printing while they run.
  virtual void StateChanged() = 0;
  // The viewer needs drawing again (page, zoom, scroll positions, matches, thumbnails).
  virtual void ViewerChanged() = 0;
  // Pages arrived from the layout; the page shown, the zoom and the scroll positions are as they
  // were, so only the lists of pages (thumbnails, outline) need updating.
  virtual void PagesAdded() { ViewerChanged(); }
};

class TCF_Preview7 {
 public:
  // The zoom list's items, in order.
  static constexpr std::array<const char*, 9> kZoomItems = {
      "Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%", "100%", "150%"};
  static constexpr const char* kCaption = "Visualização";

  TCF_Preview7(PreviewView& view, report::DocumentPrinter& printer);
  TCF_Preview7(const TCF_Preview7&) = delete;
  TCF_Preview7& operator=(const TCF_Preview7&) = delete;

  // Binds the report to the viewer and shows the window modally; returns when it was closed (a
  // layout still running is ended first, so the caller may release the report).
  void Execute(report::Generator Report);
  // Where "Salvar PDF" writes (unset: the command does nothing).
  void SetSaver(DocumentSaver* saver) { saver_ = saver; }

  // ---- controls' state -----------------------------------------------------------------------
  report::Viewer ppViewer1;
  double NumEdit1_Value = 1;         // the page box
  int ZoomComboBox1_ItemIndex = -1;  // the zoom list's selection
  std::string ZoomComboBox1_Text;    // its text, set by the view before ZoomComboBox1Change
  std::string L_Status_Caption = "...";
  bool Executed = false;
  // Beyond the original window: the side panel (outline and thumbnails) and the find bar.
  bool PainelLateral_Visible = false;
  bool BarraLocalizar_Visible = false;
  std::string EdtLocalizar_Text;    // the text to find, read by the view
  std::string L_Localizar_Caption;  // the find result: "", "não encontrado", "2 de 7"

  // ---- handlers ------------------------------------------------------------------------------
  void FormShow();
  void FormClose();
  void NumEdit1Enter();
  void NumEdit1Exit();  // throws "'x' is not a valid integer value" for a value that is no int32
  void NumEdit1KeyDown(int Key, unsigned Shift);
  void SpeedButton3Click() { ppViewer1.FirstPage(); }
  void SpeedButton4Click() { ppViewer1.PriorPage(); }
  void SpeedButton5Click() { ppViewer1.NextPage(); }
  void SpeedButton6Click() { ppViewer1.LastPage(); }
  void B_ImprimeClick();
  void B_SairClick();
  void ZoomComboBox1Change();
  void ppViewer1PageChange();
  void ppViewer1StatusChange();
  void Imprime1Click() { B_ImprimeClick(); }
  void Irparapgina1Click() { view_.FocusPageBox(); }
  void Zoom1Click() { view_.FocusZoomList(); }
  void Sair1Click() { B_SairClick(); }
  // The context menu's shortcuts (Ctrl+P, Ctrl+G, Ctrl+Z, Esc, and beyond them Ctrl+S, Ctrl+F,
  // F3, Shift+F3, F6 and Shift+F6): runs the item's handler and returns true when the key is one
  // of them.
  bool PopupMenu1ShortCut(int Key, unsigned Shift);

  // Beyond the original window.
  // The wheel over the page: scrolls; with Ctrl zooms, the zoom list showing the new percentage
  // (its item, or the percentage as text when no item has it).
  void ppViewer1MouseWheel(int delta, unsigned Shift);
  void B_PainelClick();                 // shows or hides the side panel
  void ArvoreClick(int index);          // an outline entry: its first page
  void MiniaturaClick(int page_index);  // a thumbnail (0-based): that page
  void Localizar1Click();               // Ctrl+F: the find bar, focus in its box
  void B_LocalizarProximoClick();       // Enter in the find box: a new search, or the next match
  void B_LocalizarAnteriorClick();
  void B_FecharLocalizarClick();
  // F3 and Shift+F3: the next or previous match of the text in the find box (the find bar
  // opened, and the search made, when needed); with nothing to find, the find bar.
  void LocalizarProximo1Click();
  void LocalizarAnterior1Click();
  // Enter or Space on an outline entry or a thumbnail (the list's selection moved by the
  // arrows): goes to its page. Returns true when the key was one of them.
  bool ArvoreKeyDown(int index, int Key);
  bool MiniaturaKeyDown(int page_index, int Key);
  // F6 and Shift+F6: the focus into the next or previous part of the window.
  void ProximaRegiao1Click();
  void RegiaoAnterior1Click();
  static PreviewRegion NextRegion(PreviewRegion current, bool forward, bool find_bar, bool side_panel);
  // Salvar PDF (Ctrl+S): the finished report as a PDF file, its name proposed from the report;
  // nothing while the layout runs. The status line then says where it went.
  void B_SalvarPdfClick();
  void SalvarPdf1Click() { B_SalvarPdfClick(); }
  // The name proposed for the PDF of a document: its file name (or "R08"), characters that a
  // file name cannot hold replaced by '-', and ".pdf".
  static std::string ProposedPdfName(const report::Document& doc);

  // The page box's value as a page number: its general float text (15 digits, a comma as the
  // decimal separator) read as a 32-bit integer; throws "'2,5' is not a valid integer value".
  static std::int32_t PageNumber(double value);

 private:
  void LocalizarPasso(bool proximo);
  void ShowFindResult();

  PreviewView& view_;
  report::DocumentPrinter& printer_;
  DocumentSaver* saver_ = nullptr;
  report::Generator report_;
  std::string searched_;  // the text of the last search
};

}  // namespace r08::forms
