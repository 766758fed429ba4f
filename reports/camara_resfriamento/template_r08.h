// The R08 template (ppRel): the cold-chamber mapping's bands, child reports and items at their
// millimetre positions, over the window's data sets, with the three band events bound by name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/report/engine.h"
#include "platform/report/prepared.h"
#include "platform/report/template.h"

namespace r08::reports {

class TF_RMapeamentoCamaraResfriamentoV6;

class TemplateR08 {
 public:
  explicit TemplateR08(TF_RMapeamentoCamaraResfriamentoV6& window);
  TemplateR08(const TemplateR08&) = delete;
  TemplateR08& operator=(const TemplateR08&) = delete;

  report::Report& report() { return report_; }
  // Lays the report out with the window's current data sets and switches.
  report::Document Prepare(double print_time);
  // The same, handing each page on as soon as it is laid out (the preview shows the first
  // while the rest is laid out).
  report::Document Prepare(double print_time, const report::PageDone& page_done);
  // The same, handing each page over as soon as it is laid out, for an output that writes pages
  // as they come (the document returned keeps only what waited for the page count).
  report::Document Prepare(double print_time, const report::PageTaken& take);

  // Items the band events and the window's switches reach by name.
  report::Picture* ppImageLogo = nullptr;
  int logo_loaded = 0;  // the image's loaded flag
  report::Label* pplblProcedencia = nullptr;
  report::Label* pplblLote = nullptr;
  report::Label* ppLabel18 = nullptr;
  report::Label* ppLabelEmissao = nullptr;
  report::SystemVariable* ppSystemVariableEmissao = nullptr;
  report::Shape* ppShapeConformePara = nullptr;  // the side row's "Conforme Para" cell
  report::DBText* ppDBMemoStatus = nullptr;
  report::Region* ppRegionAssinatura = nullptr;
  report::Region* ppRegionConformePara = nullptr;
  report::Region* ppRegionDadosConformePara = nullptr;
  report::Region* ppRegionTotalPorLote = nullptr;
  report::Region* ppRegionResumoConformePara = nullptr;
  report::Region* ppRegionResumoDadosConformePara = nullptr;
  report::Region* ppRegionResumoTotalConformePara = nullptr;
  report::ChildReport* ppSubReport3 = nullptr;  // the "Conforme Para" legend

 private:
  // Lays out with `fill` (one of the engine's Fill), the file's title and name added.
  report::Document PrepareWith(const std::function<report::Document(report::Report&)>& fill);
  void Build();
  std::function<void()> Event(const std::string& name);

  TF_RMapeamentoCamaraResfriamentoV6& window_;
  report::Report report_;
  std::map<std::string, std::unique_ptr<report::ChildReport>> children_;
};

}  // namespace r08::reports
