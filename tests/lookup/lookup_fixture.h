// A suite database with a few more qualifications (quote, percent, underscore, accents), the
// data module connected to it, and a recording view that plays the user's part.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/global_library.h"
#include "lookup/search_window.h"
#include "tests/support/recording_messages.h"
#include "tests/support/temp_suite.h"

namespace r08::lookup {

// Qualifications by priority: UE, CHN, EUA, CHL, LST, RUS (inactive), MI from the reference data,
// then these.
inline constexpr const char* kMoreQualifications = R"SQL(
INSERT INTO "TARVO_PEC.DESTINO_ABATE" (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, PRIORIDADE, ATIVO) VALUES
  (11, 'AQ', 'Pão d''Açúcar', 'P', 11, 1),
  (12, 'PC', '100% Natural', 'P', 12, 1),
  (13, 'PN', '100 Natural', 'P', 13, 1),
  (14, 'SN', 'Sul_Norte', 'P', 14, 1),
  (15, 'SX', 'SulxNorte', 'P', 15, 1),
  (16, 'CE', 'Ceará', 'P', 16, 1);
)SQL";

// Every statement the connection runs, and the notes.
class RecordingTrace : public db::StatementTrace {
 public:
  void Record(const std::string& text) override { entries.push_back(text); }
  std::vector<std::string> entries;
};

// Plays the window: FormShow before showing, then the test's script, then the close box when the
// script left the window open.
template <class Dialog>
class RecordingView : public LookupView {
 public:
  explicit RecordingView(Dialog& dialog) : dialog_(dialog) {
    dialog.SetView(this);
    dialog.SetMessages(&messages);
  }

  std::function<void(Dialog&)> script;
  bool shown = false;
  int shows = 0;
  testing::RecordingMessages messages;
  std::vector<Focus> focus;
  std::vector<bool> cursor;

  void ShowModal() override {
    ++shows;
    shown = false;
    dialog_.FormShow();
    if (dialog_.ModalResult != TModalResult::mrNone) return;
    shown = true;
    if (script) script(dialog_);
    if (dialog_.ModalResult == TModalResult::mrNone) dialog_.Close();
  }
  void SetFocus(Focus where) override { focus.push_back(where); }
  void SetWaitCursor(bool waiting) override { cursor.push_back(waiting); }
  // Seven pixels a character.
  int TextWidth(const std::string& text) override {
    int n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return 7 * n;
  }

 private:
  Dialog& dialog_;
};

class LookupTest : public ::testing::Test {
 public:
  // The texts of one grid column, row by row.
  static std::vector<std::string> ColumnTexts(const SearchWindow& dialog, int column);

 protected:
  void SetUp() override;
  void TearDown() override;
  void Exec(const std::string& sql);
  std::string ReadLog() const;

  testing::TempSuite suite_;
  data::TGlobal_Library library_;
  std::shared_ptr<RecordingTrace> trace_ = std::make_shared<RecordingTrace>();
  std::filesystem::path program_folder_;
};

}  // namespace r08::lookup
