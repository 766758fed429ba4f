// A preview view for the tests: records what the window's logic asks of it and plays the user
// (focus moves raise the page box's enter and exit handlers as the real controls do).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/preview/cf_preview7.h"

namespace r08::forms {

class RecordingView : public PreviewView {
 public:
  void Attach(TCF_Preview7& window) { window_ = &window; }
  // What the user does while the window is shown, and between pages of the layout.
  std::function<void()> on_show;
  std::function<void()> on_messages;

  void ShowModal() override {
    ++showings;
    shown = true;
    focus.clear();
    window_->FormShow();
    Focus("NumEdit1");  // the first control in the tab order
    if (on_show && shown) on_show();
    shown = false;
  }
  void Close() override {
    calls.push_back("Close");
    shown = false;
    window_->FormClose();
  }
  void ProcessMessages() override {
    if (on_messages) on_messages();
  }
  void FocusPageBox() override { Focus("NumEdit1"); }
  void FocusZoomList() override { Focus("ZoomComboBox1"); }
  void FocusFindBox() override { Focus("EdtLocalizar"); }
  PreviewRegion FocusedRegion() override {
    if (focus == "EdtLocalizar") return PreviewRegion::FindBar;
    if (focus == "Arvore") return PreviewRegion::SidePanel;
    if (focus == "ppViewer1") return PreviewRegion::Page;
    return PreviewRegion::ToolBar;
  }
  void FocusRegion(PreviewRegion region) override {
    static const char* const kFirst[] = {"NumEdit1", "EdtLocalizar", "Arvore", "ppViewer1"};
    Focus(kFirst[static_cast<int>(region)]);
  }
  // Records what the state shows that differs from what it showed before.
  void StateChanged() override {
    ++state_changes;
    if (window_->NumEdit1_Value != shown_page_box_) {
      shown_page_box_ = window_->NumEdit1_Value;
      calls.push_back("page box " + std::to_string(static_cast<long long>(shown_page_box_)));
    }
    if (window_->ZoomComboBox1_ItemIndex != shown_zoom_) {
      shown_zoom_ = window_->ZoomComboBox1_ItemIndex;
      calls.push_back("zoom list " + std::to_string(shown_zoom_));
    }
    if (window_->L_Status_Caption != shown_status_) {
      shown_status_ = window_->L_Status_Caption;
      statuses.push_back(shown_status_);
    }
    const Panels panels{window_->PainelLateral_Visible, window_->BarraLocalizar_Visible, window_->L_Localizar_Caption};
    if (panels != shown_panels_) {
      shown_panels_ = panels;
      ++panel_changes;
    }
  }
  void ViewerChanged() override { ++viewer_changes; }
  void PagesAdded() override { ++pages_added; }

  // Moves the focus as the platform does: the page box's exit handler, then its enter handler.
  void Focus(const std::string& control) {
    if (focus == control) return;
    const std::string old = focus;
    focus = control;
    calls.push_back("focus " + control);
    if (old == "NumEdit1") window_->NumEdit1Exit();
    if (control == "NumEdit1") window_->NumEdit1Enter();
  }
  // Types a number into the page box and presses a key in it.
  void TypePage(double value) { window_->NumEdit1_Value = value; }

  std::vector<std::string> calls;
  std::vector<std::string> statuses;
  std::string focus;
  bool shown = false;
  int showings = 0;
  int panel_changes = 0;
  int state_changes = 0;
  int viewer_changes = 0;
  int pages_added = 0;

 private:
  TCF_Preview7* window_ = nullptr;
  // What the window showed last: the description's values to begin with.
  struct Panels {
    bool side = false, find = false;
    std::string result;
    bool operator==(const Panels&) const = default;
  };
  double shown_page_box_ = 1;
  int shown_zoom_ = -1;
  std::string shown_status_ = "...";
  Panels shown_panels_;
};

class RecordingPrinter : public report::DocumentPrinter {
 public:
  bool Print(const report::Document& doc, const std::function<void(int, int)>& progress) override {
    ++jobs;
    for (int p = 0; p < static_cast<int>(doc.pages.size()); ++p) progress(p + 1, static_cast<int>(doc.pages.size()));
    pages += static_cast<int>(doc.pages.size());
    return true;
  }
  int jobs = 0;
  int pages = 0;
};

}  // namespace r08::forms
