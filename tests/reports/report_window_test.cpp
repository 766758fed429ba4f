// The report window without its Win32 view: its description, the look-ups (filter keys, the dialog,
// the memo and its label), F3, the control state read and shown around handlers, the clock rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/shared_routines.h"
#include "forms/date_edit.h"
#include "lookup/pesquisa_global7_report.h"
#include "lookup/search_window.h"
#include "platform/ui/description.h"
#include "tests/reports/fixture.h"

namespace r08::reports {
namespace {

using lookup::TModalResult;

// Plays the search dialog's window: FormShow, then the test's script, else the close box.
class ScriptedLookup : public lookup::LookupView {
 public:
  // Registers this object as the dialog's window and its recording messages as the dialog's
  // messages, so the dialog's modal calls and notices come here and are not shown on screen.
  explicit ScriptedLookup(lookup::TF_PesquisaGlobal7Report& dialog) : dialog_(dialog) {
    dialog.SetView(this);
    dialog.SetMessages(&messages);
  }
  // Stands in for the user's clicks while the dialog is up; it runs only when FormShow has not
  // already settled the dialog.
  std::function<void(lookup::TF_PesquisaGlobal7Report&)> script;
  // Counts every ShowModal, including one where FormShow settles the dialog by itself, so tests
  // can tell whether a look-up reached its dialog at all.
  int shows = 0;

  void ShowModal() override {
    ++shows;
    dialog_.FormShow();
    // FormShow can set a result on its own, as when a single lot is left and confirmed without
    // showing; then neither the script nor the close box runs.
    if (dialog_.ModalResult != TModalResult::mrNone) return;
    if (script) script(dialog_);
    // With no script, or a script that sets no result, the close box ends the modal call, so
    // ShowModal never returns with the dialog still open.
    if (dialog_.ModalResult == TModalResult::mrNone) dialog_.Close();
  }
  void SetFocus(lookup::Focus) override {}
  void SetWaitCursor(bool) override {}
  // A fixed seven units per character keeps measurements the same on every machine; "abc" measures
  // 21.
  int TextWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
  testing::RecordingMessages messages;

 private:
  lookup::TF_PesquisaGlobal7Report& dialog_;
};

// The focus moves as the platform moves it: the control left runs its exit handler.
class FocusView : public ui::FormView {
 public:
  explicit FocusView(ui::Form& form) : form_(form) {}
  std::string ActiveControl() override { return active_; }
  // Moving the focus fires OnExit on the control that loses it, as the platform does; nothing
  // fires on the first focus (old is empty) or when the same control is focused again.
  void SetActiveControl(const std::string& name) override {
    const std::string old = active_;
    active_ = name;
    if (!old.empty() && old != name) form_.Fire(old, "OnExit");
  }
  // Every control accepts the focus, so no focus move the tests make is blocked here.
  bool CanFocus(const std::string&) override { return true; }
  void Close() override {}
  void ProcessMessages() override {}
  void ShowPrintDialog(const std::string&) override {}
  int GridSelectedColumn(const std::string&) override { return 0; }
  int GridFieldCount(const std::string&) override { return 0; }
  void SetGridSelectedColumn(const std::string&, int) override {}

 private:
  ui::Form& form_;
  std::string active_;
};

// Counts the reads and shows of the real controls.
class CountingControls : public ReportControls {
 public:
  // A read appends "L" and a show appends "M", so calls spells out the order: "LM" means one read
  // followed by one show.
  void Read(TF_RMapeamentoCamaraResfriamentoV6&) override { calls += "L"; }
  void Show(TF_RMapeamentoCamaraResfriamentoV6& w) override {
    calls += "M";
    // Keeps the lot label's caption as it was at the show, which is what the handler left behind.
    shown_lote = w.txtLote.Caption;
  }
  std::string calls;
  std::string shown_lote;
};

class ReportWindow : public ReportData {
 protected:
  void SetUp() override {
    ReportData::SetUp();
    // Points the window at the fixture's dialog, whose view is view_, so each look-up button ends
    // up in ScriptedLookup.
    window_->search_dialog = &dialog_;
  }
  // Walks cdsMain from First to Eof and collects column 1 as text; this leaves the dataset's
  // cursor at Eof.
  std::vector<std::string> CodesOfColumn1(lookup::TF_PesquisaGlobal7Report& d) {
    std::vector<std::string> codes;
    for (d.cdsMain.First(); !d.cdsMain.Eof(); d.cdsMain.Next()) codes.push_back(d.cdsMain.Fields(1).AsString());
    return codes;
  }

  // Members initialise in declaration order, so dialog_ is built from library_ before view_ binds
  // itself to it.
  lookup::TF_PesquisaGlobal7Report dialog_{library_};
  ScriptedLookup view_{dialog_};
};

TEST(ReportWindowDescription, ControlsAtTheirPlacesInTabOrder) {
  // The description is read from the class alone, with no window instance built.
  const ui::Window w = TF_RMapeamentoCamaraResfriamentoV6::Description();
  EXPECT_EQ(w.caption, "R08 - Mapeamento de Câmaras de Resfriamento");
  EXPECT_EQ(w.client_width, 508);
  EXPECT_EQ(w.client_height, 435);
  struct Expected {
    const char* name;
    ui::ControlKind kind;
    int left, top, width, height;
  };
  // Each entry gives name, kind, left, top, width and height; the labels are described with a zero
  // width and height.
  const Expected table[] = {
      {"DBLookupComboBoxLinha", ui::ControlKind::LookupCombo, 115, 74, 353, 21},
      {"cxDateEditDataAbate", ui::ControlKind::DateEdit, 115, 100, 105, 21},
      {"edtDestinos", ui::ControlKind::Memo, 115, 126, 81, 72},
      {"b_pesquisaDestino", ui::ControlKind::SpeedButton, 198, 126, 23, 22},
      {"edtLote", ui::ControlKind::Memo, 115, 203, 81, 72},
      {"btnLote", ui::ControlKind::SpeedButton, 198, 203, 23, 23},
      {"edtCamara", ui::ControlKind::Memo, 115, 280, 81, 72},
      {"btnCamara", ui::ControlKind::SpeedButton, 199, 280, 23, 23},
      {"chkExibirConformePara", ui::ControlKind::CheckBox, 115, 366, 141, 17},
      {"chkExibirAssinatura", ui::ControlKind::CheckBox, 115, 391, 121, 17},
      {"Label1", ui::ControlKind::Label, 36, 77, 0, 0},
      {"lblDestinos", ui::ControlKind::Label, 223, 129, 0, 0},
      {"txtLote", ui::ControlKind::Label, 223, 206, 0, 0},
      {"txtCamara", ui::ControlKind::Label, 223, 283, 0, 0},
  };
  // SCOPED_TRACE puts the control's name on any failure, and the ASSERT ends the test before a
  // missing control would be dereferenced.
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    const ui::Control* c = w.Find(e.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, e.kind);
    EXPECT_EQ(c->left, e.left);
    EXPECT_EQ(c->top, e.top);
    EXPECT_EQ(c->width, e.width);
    EXPECT_EQ(c->height, e.height);
  }
  EXPECT_TRUE(w.Find("chkExibirConformePara")->checked);
  EXPECT_FALSE(w.Find("chkExibirAssinatura")->checked);
  EXPECT_EQ(w.Find("lblDestinos")->caption, "<Todas>");
  EXPECT_EQ(w.Find("txtLote")->font->color, ui::kNavy);
  EXPECT_TRUE(w.Find("txtLote")->font->bold);
  // Visualiza and Imprime share one OnClick handler, which later tests call with a ReportCommand.
  EXPECT_EQ(w.Find("B_Visualiza")->events.at("OnClick"), "B_VisualizaClick");
  EXPECT_EQ(w.Find("B_Imprime")->events.at("OnClick"), "B_VisualizaClick");
  // Only the seven input controls are expected; the buttons and labels take no part in the tab
  // sequence.
  const std::vector<std::string> tabs = ui::TabSequence(w);
  const std::vector<std::string> expected = {"DBLookupComboBoxLinha", "cxDateEditDataAbate", "edtDestinos",
                                             "edtLote",               "edtCamara",           "chkExibirConformePara",
                                             "chkExibirAssinatura"};
  EXPECT_EQ(tabs, expected);
}

TEST_F(ReportWindow, EveryEventOfTheDescriptionHasItsHandler) {
  // Binds every event the description names to its handler; the test passes only if that binding
  // raises nothing.
  EXPECT_NO_THROW(window_->BindEvents());
}

// The window protocol's fields: every control that names one is bound to a member of the kind
// its control shows (memo lines, a check mark, a label's caption), and the member is the one of
// the control's name.
TEST_F(ReportWindow, EveryFieldOfTheDescriptionIsBoundToItsControlsMember) {
  struct Field {
    const char* control;
    ui::FieldRef member;
  };
  const Field table[] = {
      {"edtDestinos", &window_->edtDestinos.Lines},
      {"edtLote", &window_->edtLote.Lines},
      {"edtCamara", &window_->edtCamara.Lines},
      {"lblDestinos", &window_->lblDestinos.Caption},
      {"txtLote", &window_->txtLote.Caption},
      {"txtCamara", &window_->txtCamara.Caption},
      {"chkExibirConformePara", &window_->chkExibirConformePara.Checked},
      {"chkExibirAssinatura", &window_->chkExibirAssinatura.Checked},
  };
  std::vector<std::string> described;
  // Recurses into children so controls nested inside others are counted; std::function lets the
  // lambda call itself.
  std::function<void(const std::vector<ui::Control>&)> walk = [&](const std::vector<ui::Control>& controls) {
    for (const ui::Control& c : controls) {
      if (!c.field.empty()) described.push_back(c.name);
      walk(c.children);
    }
  };
  walk(window_->description().controls);
  // The count makes the table complete: a described field that the table leaves out fails here,
  // even though the loop below never reaches it.
  EXPECT_EQ(described.size(), std::size(table));
  for (const Field& f : table) {
    const ui::Control* c = window_->description().Find(f.control);
    ASSERT_NE(c, nullptr) << f.control;
    // A control's field name is the control's own name.
    EXPECT_EQ(c->field, f.control);
    const ui::FieldRef* bound = window_->BoundField(c->field);
    ASSERT_NE(bound, nullptr) << f.control;
    // Binding to another member of the same kind, such as a neighbouring memo's lines, would fail
    // here.
    EXPECT_EQ(*bound, f.member) << f.control;
  }
}

TEST_F(ReportWindow, LotLookupLeavesOutTheListedLotAndAppendsTheOther) {
  // " 1" is read as lot 1 despite its leading blank, so the dialog offers only lot 2, and key 4
  // holds the memo's lot rather than the one picked.
  window_->edtLote.Lines = {" 1"};
  window_->btnLoteClick();
  // One lot left: the dialog confirms it without showing.
  EXPECT_EQ(window_->edtLote.Lines, (std::vector<std::string>{" 1", "2"}));
  // Key reads the fixture's filter clause 4 back as strings.
  EXPECT_EQ(Key(4, "NUMERO"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(window_->txtLote.Caption, "");
  EXPECT_TRUE(dialog_.parametrosPesquisa.Sql.empty());  // reset by Open
}

TEST_F(ReportWindow, ChamberLookupAppendsTheTickedCodesInRowOrder) {
  std::vector<std::string> listed;
  // Ticks row 1 before row 0; the memo still gets the codes in row order, listed[0] then
  // listed[1].
  view_.script = [&](lookup::TF_PesquisaGlobal7Report& d) {
    listed = CodesOfColumn1(d);
    d.ToggleTick(1);
    d.ToggleTick(0);
    d.B_OKClick();
  };
  window_->btnCamaraClick();
  // Stops before listed is indexed if the dialog never showed.
  ASSERT_EQ(view_.shows, 1);
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(window_->edtCamara.Lines, (std::vector<std::string>{listed[0], listed[1]}));
  // The chamber label is left empty after codes are appended.
  EXPECT_EQ(window_->txtCamara.Caption, "");
}

// The rows of each look-up come in the order its statement states (the server keeps none of
// an inner ORDER BY through the dialog's outer query): qualifications by priority, chambers by
// code, lots by number.
TEST_F(ReportWindow, LookupsListTheirRowsInTheStatedOrder) {
  struct Case {
    // A pointer to member lets one loop press each look-up button in turn.
    void (TF_RMapeamentoCamaraResfriamentoV6::*button)();
    std::vector<std::string> codes;
  } cases[] = {
      {&TF_RMapeamentoCamaraResfriamentoV6::b_pesquisaDestinoClick, {"UE", "CHN", "EUA", "CHL", "LST"}},
      {&TF_RMapeamentoCamaraResfriamentoV6::btnCamaraClick, {"101", "102"}},
      {&TF_RMapeamentoCamaraResfriamentoV6::btnLoteClick, {"1", "2"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> listed;
    view_.script = [&](lookup::TF_PesquisaGlobal7Report& d) {
      listed = CodesOfColumn1(d);
      // Cancelling keeps the memos as they were, so each case starts from the same state; the rows
      // were already captured.
      d.B_CancelaClick();
    };
    (window_.get()->*c.button)();
    EXPECT_EQ(listed, c.codes);
  }
}

TEST_F(ReportWindow, CancelledLookupLeavesTheMemoAndItsKeyHoldsTheMemo) {
  // A blank line between two codes, and a code with leading blanks.
  window_->edtDestinos.Lines = {"XX", "  ", " UE"};
  view_.script = [](lookup::TF_PesquisaGlobal7Report& d) { d.B_CancelaClick(); };
  window_->b_pesquisaDestinoClick();
  EXPECT_EQ(view_.shows, 1);
  // Cancel keeps the memo exactly as typed, blank line included, although the blank line gives no
  // entry in the key.
  EXPECT_EQ(window_->edtDestinos.Lines, (std::vector<std::string>{"XX", "  ", " UE"}));
  // Qualifications go to the key as typed, leading blanks and all.
  EXPECT_EQ(Key(3, "CARACTER"), (std::vector<std::string>{" UE", "XX"}));
}

TEST_F(ReportWindow, LotLookupWithoutADateWarnsAndLeavesKey4) {
  // Seeds clause 4 with 7 so the test can show that the refused look-up leaves it alone.
  data::InserirClausulaIn(4, {db::Value::Int32(7)});
  // A date of 0 is what the editor gives when it holds no date.
  window_->cxDateEditDataAbate_Date = 0;
  window_->btnLoteClick();
  // The warning comes before the dialog: ShowModal is never called.
  EXPECT_EQ(view_.shows, 0);
  EXPECT_EQ(messages_.shown, (std::vector<std::string>{"W:Atenção! Informe a Data do Abate antes de informar o Lote. "}));
  EXPECT_EQ(Key(4, "NUMERO"), (std::vector<std::string>{"7"}));
}

// Records whether the report reached its device.
class CountingDevice : public ReportDevice {
 public:
  void Preview(TemplateR08&) override { ++previews; }
  void Print(TemplateR08&) override { ++prints; }
  int previews = 0, prints = 0;
};

TEST_F(ReportWindow, ADateEditorHoldingNoDateIsRefusedBeforeEveryCommand) {
  // An impossible day, an impossible month, and a partly typed mask; the editor gives no date for
  // any of them.
  const char* const texts[] = {"31/02/2026", "00/13/2026", "2_/11/____"};
  struct Command {
    const char* name;
    std::function<void(TF_RMapeamentoCamaraResfriamentoV6&)> run;
  };
  const Command commands[] = {
      {"Visualiza", [](auto& w) { w.B_VisualizaClick(ReportCommand::Visualiza); }},
      {"Imprime", [](auto& w) { w.B_VisualizaClick(ReportCommand::Imprime); }},
      {"lots look-up", [](auto& w) { w.btnLoteClick(); }},
      {"chambers look-up", [](auto& w) { w.btnCamaraClick(); }},
      {"qualifications look-up", [](auto& w) { w.b_pesquisaDestinoClick(); }},
  };
  CountingDevice device;
  FocusView focus(*window_);
  window_->AttachView(&focus);
  window_->BindEvents();
  window_->device = &device;
  // Valid memo entries, so each command would get past its memo checks if the date were not
  // refused.
  window_->edtLote.Lines = {"1"};
  window_->edtCamara.Lines = {"101"};
  window_->edtDestinos.Lines = {"UE"};
  for (const char* text : texts) {
    for (const Command& c : commands) {
      SCOPED_TRACE(std::string(text) + " " + c.name);
      // Each round resets clauses 1, 3 and 4 and reseeds 4, so each case is checked only against
      // its own writes.
      data::ApagarClausulaIn(1);
      data::ApagarClausulaIn(3);
      data::ApagarClausulaIn(4);
      data::InserirClausulaIn(4, {db::Value::Int32(7)});
      // Puts the focus elsewhere so the refusal can be seen moving it back to the date editor.
      focus.SetActiveControl("edtCamara");
      // Widens byte by byte, which is enough here because every text in the list is ASCII.
      window_->cxDateEditDataAbate_Text = std::u16string(text, text + std::char_traits<char>::length(text));
      window_->cxDateEditDataAbate_Date = 0;  // what the editor gives for it
      try {
        c.run(*window_);
        ADD_FAILURE() << "not refused";
      } catch (const std::runtime_error& e) {
        // The refusal names the field's label and the text as typed.
        EXPECT_EQ(e.what(), forms::DateRefusal("Data do Abate", window_->cxDateEditDataAbate_Text));
        // rfind from position 0 tests only the prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Data do Abate: ", 0), 0u);
      }
      // Nothing ran: no dialog, no message, no filter written, nothing previewed or printed, and
      // the text is kept as typed, with the focus back in the editor.
      EXPECT_EQ(view_.shows, 0);
      EXPECT_TRUE(messages_.shown.empty());
      EXPECT_EQ(Key(4, "NUMERO"), (std::vector<std::string>{"7"}));
      EXPECT_TRUE(Key(1, "NUMERO").empty());
      EXPECT_TRUE(Key(3, "CARACTER").empty());
      EXPECT_EQ(device.previews + device.prints, 0);
      EXPECT_EQ(std::string(window_->cxDateEditDataAbate_Text.begin(), window_->cxDateEditDataAbate_Text.end()), text);
      EXPECT_EQ(focus.ActiveControl(), "cxDateEditDataAbate");
    }
  }
  // Emptied, the editor gives no date: the lots look-up asks for one, the others run.
  window_->cxDateEditDataAbate_Text = u"__/__/____";
  window_->cxDateEditDataAbate_Date = 0;
  window_->btnLoteClick();
  EXPECT_EQ(messages_.shown, (std::vector<std::string>{"W:Atenção! Informe a Data do Abate antes de informar o Lote. "}));
  EXPECT_EQ(view_.shows, 0);
  window_->b_pesquisaDestinoClick();
  // Key 3 is written from the memo before the dialog opens; with no script the dialog then closes
  // by its close box.
  EXPECT_EQ(Key(3, "CARACTER"), (std::vector<std::string>{"UE"}));  // it ran up to the dialog
  // A whole date passes.
  window_->cxDateEditDataAbate_Text = u"05/03/2024";
  // kDay is the fixture's date, matching the text above.
  window_->cxDateEditDataAbate_Date = kDay;
  // Empty memos set no filters, so the preview runs through to the device.
  window_->edtCamara.Lines.clear();
  window_->edtDestinos.Lines.clear();
  window_->edtLote.Lines.clear();
  EXPECT_TRUE(window_->B_VisualizaClick(ReportCommand::Visualiza));
  EXPECT_EQ(device.previews, 1);
  // Detaches the locals before they go out of scope at the end of the test.
  window_->device = nullptr;
  window_->AttachView(nullptr);
}

TEST_F(ReportWindow, ALineThatIsNoIntegerFailsBeforeTheDialogOpens) {
  struct Case {
    const char* memo;
    std::function<void(TF_RMapeamentoCamaraResfriamentoV6&)> click;
    int key;
    const char* error;
  };
  const Case cases[] = {
      {"edtCamara", [](auto& w) { w.btnCamaraClick(); }, 1,
       "Câmara, linha 2: '101·' não é um número inteiro válido (· = espaço em branco)."},
      {"edtLote", [](auto& w) { w.btnLoteClick(); }, 4,
       "Lote, linha 2: '101·' não é um número inteiro válido (· = espaço em branco)."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memo);
    // Picks the memo named by the case, so the same three lines are tried in each.
    Memo& memo = std::string(c.memo) == "edtCamara" ? window_->edtCamara : window_->edtLote;
    memo.Lines = {"  101", "101 ", "102"};
    try {
      c.click(*window_);
      ADD_FAILURE() << "no conversion error";
    } catch (const std::exception& e) {
      // The trailing blank is shown as "·", and the legend is added because a blank was marked.
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(view_.shows, 0);
    EXPECT_EQ(Key(c.key, "NUMERO"), (std::vector<std::string>{"101"}));  // the lines before the bad one
  }
}

// The error of a line that is no integer names the list and the line as the memo shows them
// (blank lines counted), whichever command found it, and marks blanks so that a trailing one shows.
TEST_F(ReportWindow, ALineThatIsNoIntegerIsNamedByListAndLine) {
  // Both ways in, the report command and the memo's look-up, must report the same line the same
  // way.
  enum class Via { Visualiza, LookUp };
  struct Case {
    const char* memo;
    std::vector<std::string> lines;
    Via via;
    std::string error;
  };
  // Sixty digits are too long to quote in full; the message keeps the first 39 and adds an
  // ellipsis.
  const std::string long_line(60, '9');
  // 2147483648 is one past the largest 32-bit int, so it is refused; "1,5" and a tab or no-break
  // space, shown as "·", are refused too; the blank second line still counts toward "linha 3".
  const Case cases[] = {
      {"edtCamara", {"101", "", "abc"}, Via::Visualiza, "Câmara, linha 3: 'abc' não é um número inteiro válido."},
      {"edtCamara", {"101", "", "abc"}, Via::LookUp, "Câmara, linha 3: 'abc' não é um número inteiro válido."},
      {"edtLote", {"1", "dois"}, Via::Visualiza, "Lote, linha 2: 'dois' não é um número inteiro válido."},
      {"edtLote", {" 7", "  ", "\t8 9"}, Via::LookUp,
       "Lote, linha 3: '·8·9' não é um número inteiro válido (· = espaço em branco)."},
      {"edtCamara", {"401 "}, Via::Visualiza,
       "Câmara, linha 1: '401·' não é um número inteiro válido (· = espaço em branco)."},
      {"edtCamara", {"12\u00a0"}, Via::LookUp,  // a no-break space pasted from elsewhere
       "Câmara, linha 1: '12·' não é um número inteiro válido (· = espaço em branco)."},
      {"edtCamara", {"2147483648"}, Via::Visualiza, "Câmara, linha 1: '2147483648' não é um número inteiro válido."},
      {"edtLote", {"1,5"}, Via::Visualiza, "Lote, linha 1: '1,5' não é um número inteiro válido."},
      {"edtCamara", {long_line}, Via::LookUp,
       "Câmara, linha 1: '" + std::string(39, '9') + "…' não é um número inteiro válido."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.memo) + " " + c.error);
    const bool camara = std::string(c.memo) == "edtCamara";
    // The other memo is emptied so only the memo under test can fail.
    window_->edtCamara.Lines = camara ? c.lines : std::vector<std::string>{};
    window_->edtLote.Lines = camara ? std::vector<std::string>{} : c.lines;
    try {
      if (c.via == Via::Visualiza)
        window_->B_VisualizaClick(ReportCommand::Visualiza);
      else if (camara)
        window_->btnCamaraClick();
      else
        window_->btnLoteClick();
      ADD_FAILURE() << "no conversion error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    // The conversion fails before any dialog is shown.
    EXPECT_EQ(view_.shows, 0);
  }
}

TEST_F(ReportWindow, F3OpensTheMemosLookupWhateverShiftKeys) {
  view_.script = [](lookup::TF_PesquisaGlobal7Report& d) { d.B_CancelaClick(); };
  struct Case {
    unsigned key;
    bool shift, ctrl, alt;
    int shows;
  };
  // 114 is the Windows key code of F3; F2 (113) and Enter (13) must open nothing, whatever
  // modifiers accompany F3.
  const Case cases[] = {{114, false, false, false, 1}, {114, true, false, false, 1}, {114, false, true, false, 1},
                        {114, true, true, true, 1},    {113, false, false, false, 0}, {13, false, false, false, 0}};
  for (const Case& c : cases) {
    const int before = view_.shows;
    ui::EventArgs args;
    args.key = c.key;
    args.shift = c.shift;
    args.ctrl = c.ctrl;
    args.alt = c.alt;
    // Rebinding before each key press keeps every case on a freshly bound window.
    window_->BindEvents();
    window_->Fire("edtDestinos", "OnKeyDown", args);
    EXPECT_EQ(view_.shows - before, c.shows) << "key " << c.key << " shift " << c.shift << " ctrl " << c.ctrl;
  }
}

TEST_F(ReportWindow, ControlsAreReadBeforeAndShownAfterTheOuterHandlerOnly) {
  CountingControls controls;
  FocusView focus(*window_);
  window_->AttachView(&focus);
  window_->SetControls(&controls);
  window_->BindEvents();
  // With the focus in the qualifications memo, the look-up's focus move into edtLote fires that
  // memo's OnExit inside the outer handler.
  focus.SetActiveControl("edtDestinos");
  controls.calls.clear();
  // F3 in the lots memo: the look-up confirms the one lot left, moves the focus into the memo
  // (the qualifications memo's exit runs inside) and runs the memo's exit.
  window_->edtLote.Lines = {"1"};
  ui::EventArgs f3;
  f3.key = 114;
  window_->Fire("edtLote", "OnKeyDown", f3);
  // The key handler, the look-up, and both exit handlers give a single read and a single show:
  // only the outermost handler reads and shows the controls.
  EXPECT_EQ(controls.calls, "LM");
  // The lot label was already empty when the controls were shown.
  EXPECT_EQ(controls.shown_lote, "");
  EXPECT_EQ(focus.ActiveControl(), "edtLote");
  // A failing handler still shows the controls again.
  controls.calls.clear();
  window_->edtLote.Lines = {"x"};
  // "x" fails conversion inside the click, and the controls are still shown once on the way out.
  EXPECT_THROW(window_->Fire("btnLote", "OnClick"), std::runtime_error);
  EXPECT_EQ(controls.calls, "LM");
  window_->SetControls(nullptr);
  window_->AttachView(nullptr);
}

TEST(ReportEntryClock, WithinAnEighthOfADayBoundariesIncluded) {
  struct Case {
    double server, local;
    bool near;
  };
  // An eighth of a day is three hours: 100.125 and 99.875 sit exactly on the limits and pass, a
  // hair beyond fails, four hours fails, and 2.9 hours passes.
  const Case cases[] = {{100.0, 100.0, true},      {100.0, 100.125, true},  {100.0, 99.875, true},
                        {100.0, 100.1251, false},  {100.0, 99.8749, false}, {100.0, 100 + 4.0 / 24, false},
                        {100.0, 100 - 2.9 / 24, true}};
  for (const Case& c : cases) EXPECT_EQ(ClocksAgree(c.server, c.local), c.near) << c.local;
}

// The embedded server's clock can be set away from the machine's (for the clock rule's tests).
TEST(ServerClock, OffsetHoursMoveSysdate) {
  testing::TempSuite suite;
  data::TGlobal_Library library;
  data::ModuleSettings settings;
  // Sets the embedded server's clock four hours ahead of the machine's.
  settings.server_clock_offset_hours = 4;
  ConnectTo(library, suite, settings);
  // The global library is set only for the server call and cleared straight after, so nothing else
  // sees it.
  data::Global_Library = &library;
  const double server = data::DataHoraServidor();
  data::Global_Library = nullptr;
  // Four hours is 4/24 of a day; the tolerance of 5/86400 allows five seconds between the two
  // readings.
  EXPECT_NEAR(server - NowLocal(), 4.0 / 24, 5.0 / 86400);
  // Four hours is more than the three hours the clock rule allows, so the clocks disagree.
  EXPECT_FALSE(ClocksAgree(server, NowLocal()));
}

}  // namespace
}  // namespace r08::reports
