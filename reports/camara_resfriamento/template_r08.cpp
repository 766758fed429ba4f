// The R08 template: every band and item of the printed cold-chamber mapping.
#include "reports/camara_resfriamento/template_r08.h"

#include <stdexcept>

#include "platform/base/datetime.h"
#include "platform/report/engine.h"
#include "platform/report/text_metrics.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"

namespace r08::reports {
namespace {

using namespace r08::report;

constexpr double kWidth = 284.3;  // printable width of A4 landscape with 6.35 margins

Font Arial(double size, bool bold = false) { return Font{"Arial", size, bold, false}; }

// Every item of the template is made here and moved into its band; the template keeps only the raw
// pointer that band.Add returns, to set the item's remaining fields. Measures are those of the 297
// by 210 page set in Build.
template <class T>
T* Add(Band& band, double left, double top, double width, double height, const std::string& name = "") {
  auto item = std::make_unique<T>();
  item->name = name;
  item->left = left;
  item->top = top;
  item->width = width;
  item->height = height;
  return band.Add(std::move(item));
}

// A label is one line of its font tall: its height comes from LineHeight, so a larger font gets a
// taller label without the caller giving a height.
Label* AddLabel(Band& band, const std::string& caption, double left, double top, double width, const Font& font,
                Align align = Align::Left, Color color = kBlack) {
  Label* l = Add<Label>(band, left, top, width, LineHeight(font));
  l->caption = caption;
  l->font = font;
  l->align = align;
  l->color = color;
  return l;
}

// A caption right-aligned so that it ends at `right`.
Label* AddCaption(Band& band, const std::string& caption, double right, double top, const Font& font) {
  // The label spans from 0 to right and aligns right. For example, "Câmara:" with right 14.817
  // ends at 14.817, just before its value, which starts at 15.61.
  return AddLabel(band, caption, 0, top, right, font, Align::Right);
}

DBText* AddText(Band& band, db::DataSet* pipeline, const std::string& field, double left, double top, double width,
                const Font& font, Align align = Align::Left) {
  // The value comes from field of pipeline when printed. The pipeline may differ from the band's
  // own, as TOTAL_CAMARA in the chamber header reads cds_classificado.
  DBText* t = Add<DBText>(band, left, top, width, LineHeight(font));
  t->pipeline = pipeline;
  t->field = field;
  t->font = font;
  t->align = align;
  return t;
}

// Unfilled, with a 0.265 pen, by default; several filled boxes below pass pen 0 to get a fill with
// no border.
Shape* AddBox(Band& band, double left, double top, double width, double height, bool filled = false,
              Color fill = kWhite, double pen = 0.265) {
  Shape* s = Add<Shape>(band, left, top, width, height);
  s->filled = filled;
  s->fill = fill;
  s->pen_width = pen;
  return s;
}

Rule* AddRule(Band& band, double left, double top, double length, bool vertical, double pen = 0.265) {
  // A vertical rule is 0 wide and length tall; a horizontal one is the reverse.
  Rule* r = Add<Rule>(band, left, top, vertical ? 0 : length, vertical ? length : 0);
  r->vertical = vertical;
  r->pen_width = pen;
  return r;
}

Region* AddRegion(Band& band, const std::string& name) {
  // A region has no size of its own. Items join it through their region field, so a group such as
  // the Conforme Para column can be reached through one pointer.
  Region* r = Add<Region>(band, 0, 0, 0, 0, name);
  return r;
}

// Vertical offset that centres a line of the font in a cell.
double Inset(double cell, const Font& font) { return std::max(0.0, (cell - LineHeight(font)) / 2); }

}  // namespace

// Every Event closure and data-set pointer of the template points into the window held here, so
// the window must outlive the template. Build runs once, from here.
TemplateR08::TemplateR08(TF_RMapeamentoCamaraResfriamentoV6& window) : window_(window) { Build(); }

std::function<void()> TemplateR08::Event(const std::string& name) {
  // The handler is chosen by name through RunBandEvent when the band fires, not now. The closure
  // captures this, so the template must outlive the report's use of it.
  return [this, name] { window_.RunBandEvent(name); };
}

void TemplateR08::Build() {
  TF_RMapeamentoCamaraResfriamentoV6& w = window_;
  Report& r = report_;
  r.title = "Report";
  r.page_width = 297;
  r.page_height = 210;
  // The main data set drives the pages: the chamber group below breaks on its ID_CAMARA.
  r.pipeline = &w.cds_Relatorio;
  r.before_print = Event("ppRelBeforePrint");
  // Called when the outline entry is made, so it reads CAMARA from the row current at that moment.
  r.outline_title = [&w] { return w.cds_Relatorio.FieldByName("CAMARA").AsString(); };
  r.summary_outline_title = "Resumo";
  const Font f8 = Arial(8), f8b = Arial(8, true), f7 = Arial(7), f7b = Arial(7, true);

  // ---- page header ----
  Band& ph = r.page_header;
  ph.height = 42.333;
  ph.before_print = Event("ppHeaderBand2BeforePrint");
  // Kept in a member so it can be reached after Build, as can the other pp members set below.
  ppImageLogo = Add<Picture>(ph, 0.529, 0, 40.746, 15.346, "ppImageLogo");
  AddLabel(ph, "Mapeamento de Câmaras de Resfriamento", 179.917, 8.731, 104.511, Arial(14, true));
  AddBox(ph, 0, 15.61, kWidth, 26.723);
  struct FilterLine {
    const char* caption;
    double top;
  } lines[] = {{"Linha Produção:", 17.198}, {"Data do Abate:", 20.902}, {"Habilitação:", 24.606},
               {"Lote:", 28.310},           {"Câmara:", 32.015}};
  // Each caption ends at 26.723 and its value starts at 27.516, about 0.8 mm further right.
  for (const FilterLine& line : lines) AddCaption(ph, line.caption, 26.723, line.top, f8b);
  AddText(ph, &w.cds_Relatorio, "DESCRICAO_LINHA", 27.516, 17.198, 108.479, f8);
  AddText(ph, &w.cds_Relatorio, "DATA_ABATE", 27.516, 20.902, 40, f8);
  pplblProcedencia = AddLabel(ph, "lblProcedencia", 27.516, 24.606, 49.213, f8);
  pplblLote = AddLabel(ph, "lblLote", 27.516, 28.310, 158.75, f8);
  // The chamber list runs to the filter box's edge: its 160 characters fit on the line.
  AddText(ph, &w.cds_Relatorio, "DESCRICAOFILTROCAMARA", 27.516, 32.015, kWidth - 27.516 - 0.529, f8);
  // Right-aligned to end at 166.423 + 106.892 = 273.315, clear of the R08 box that starts at
  // 275.432.
  AddText(ph, &w.cds_Relatorio, "SIF", 166.423, 38.1, 106.892, f8, Align::Right);
  // The silver badge spans 275.432 to 284.163, inside the 284.3 width; pen 0 leaves it without a
  // border.
  AddBox(ph, 275.432, 35.454, 8.731, 6.615, true, kSilver, 0);
  AddLabel(ph, "R08", 275.961, 36.513, 7.112, Arial(11, true), Align::Right);

  // ---- chamber group ----
  r.groups.emplace_back();
  Group& chamber = r.groups.back();
  chamber.field = "ID_CAMARA";
  // A new page for each chamber. The group breaks whenever ID_CAMARA changes between rows of
  // cds_Relatorio, so that data set must keep a chamber's rows together.
  chamber.new_page = true;
  Band& gh = chamber.header;
  gh.height = 17.463;
  Shape* frame = AddBox(gh, 0, 0, kWidth, 17.463);
  frame->stretch_with_band = true;
  // The chamber bar, also repeated alone on every further page of the chamber.
  for (Band* band : {&gh, &chamber.continued_header}) {
    // The bar runs from 0.265 to 249.768, so it reaches just under the maturation box, which
    // starts at 248.973.
    AddBox(*band, 0.265, 0, 249.503, 5.556, true, kSilver, 0);
    AddCaption(*band, "Câmara:", 14.817, Inset(5.556, f8b), f8b);
    AddText(*band, &w.cds_Relatorio, "CAMARA", 15.61, Inset(5.556, f8b), 88.106, f8b);
  }
  chamber.continued_header.height = 5.556;
  // The continued header is the bar alone: 5.556 tall and fixed.
  chamber.continued_header.grows = false;
  // The maturation box ends at the right margin.
  const double maturacao_width = kWidth - 248.973;
  // maturacao_width = 284.3 - 248.973 = 35.327; the box is black, with white bold text centred in
  // it.
  AddBox(gh, 248.973, 0, maturacao_width, 5.556, true, kBlack, 0);
  DBText* maturacao =
      AddText(gh, &w.cds_Relatorio, "DESC_MATURACAO", 248.973, Inset(5.556, f8b), maturacao_width, f8b, Align::Center);
  maturacao->color = kWhite;
  AddCaption(gh, "Data Fechamento:", 28.311, 6.35, f8b);
  DBText* fechamento = AddText(gh, &w.cds_Relatorio, "DATA_FECHAMENTO_CAMARA", 29.898, 6.35, 40, f8b);
  fechamento->format = "dd/mm/yyyy hh:nn";
  ppLabel18 = AddLabel(gh, "Total de Meias Carcaças na Câmara:", 111.919, 6.35, 49.2, f8b);
  // TOTAL_CAMARA comes from cds_classificado, not the main data set, and a zero prints as blank.
  DBText* total = AddText(gh, &w.cds_classificado, "TOTAL_CAMARA", 161.132, 6.35, 14.288, f8b, Align::Right);
  total->blank_when_zero = true;
  AddLabel(gh, "Identificação dos Lotes:", 111.919, 10.319, 34, f8b);
  // Lot numbers: eight columns, left to right then the next line.
  auto lots = std::make_unique<ChildReport>();
  lots->pipeline = &w.cds_lotes;
  // The columns step by about 5.032, the width of one column, so eight lot numbers sit side by
  // side. The last one ends at 39.032 + 5.033 = 44.065, inside the 48.683-wide item placed at
  // 146.315.
  lots->columns.positions = {3.81, 8.842, 13.874, 18.905, 23.937, 28.969, 34.001, 39.032};
  lots->columns.width = 5.033;
  lots->columns.across_then_down = true;
  lots->title.visible = lots->summary.visible = false;
  lots->detail.height = 3.969;
  lots->detail.grows = false;
  DBText* lote = AddText(lots->detail, &w.cds_lotes, "LOTE", 0, Inset(3.969, f7), 5.033, f7, Align::Right);
  lote->blank_when_zero = true;
  lote->shrink_to_fit = true;  // a lot number over 999 stays whole and apart from its neighbours
  SubReport* lots_item = Add<SubReport>(gh, 146.315, 10.054, 48.683, 3.969, "ppSubReportLotes");
  lots_item->child = lots.get();
  // children_ owns each child report. lots_item->child was taken before the move, and moving a
  // unique_ptr leaves the object where it is, so that pointer stays valid while children_ holds
  // it.
  children_["lotes"] = std::move(lots);
  chamber.footer.visible = false;

  // ---- detail: the carcass-side list in two columns ----
  r.detail.height = 5.027;
  auto sides = std::make_unique<ChildReport>();
  ChildReport& s = *sides;
  s.pipeline = &w.cds_classificado;
  // The second column ends with the lot total's box (the widest item of a side row) at the right
  // margin.
  constexpr double kSideRowWidth = 139.701;
  // kWidth - kSideRowWidth = 284.3 - 139.701 = 144.599. The second column starts there, so its
  // 139.701-wide total box ends exactly at 284.3.
  s.columns.positions = {0, kWidth - kSideRowWidth};
  s.columns.width = 145.325;
  s.title.visible = s.summary.visible = false;
  Band& head = s.column_header;
  head.height = 8.202;
  head.grows = false;
  // Holds the Conforme Para heading cell and caption, the only heading the loop puts in it.
  ppRegionConformePara = AddRegion(head, "ppRegionConformePara");
  struct Heading {
    const char* caption;
    double left, width;
    bool bold;
  } headings[] = {{"Lote", 0, 6.085, false},        {"Seq.", 5.821, 8.202, false},
                  {"Banda", 13.758, 8.202, false},   {"Habilitação", 21.696, 12.7, false},
                  {"SISBOV", 34.128, 21.7, true},    {"", 55.562, 14.809, false},
                  {"Conforme Para", 70.106, 69.583, false}};
  for (const Heading& h : headings) {
    Shape* cell = AddBox(head, h.left, 0, h.width, 8.202);
    Label* caption = nullptr;
    // The unnamed heading at 55.562 gets no caption here, leaving caption null; its two-line
    // caption is added after the loop. The region code below dereferences caption only for
    // Conforme Para, whose caption is never empty.
    if (*h.caption) caption = AddLabel(head, h.caption, h.left, Inset(8.202, f7), h.width, h.bold ? f7b : f7, Align::Center);
    if (std::string(h.caption) == "Conforme Para") {
      cell->region = ppRegionConformePara;
      caption->region = ppRegionConformePara;
    }
  }
  // The two halves of the heading meet at the cell's middle, 8.202 / 2 = 4.101: the first line
  // ends there and the second starts there.
  AddLabel(head, "Motivo Des-", 55.562, 8.202 / 2 - LineHeight(f7), 14.809, f7, Align::Center);
  AddLabel(head, "classificação", 55.562, 8.202 / 2, 14.809, f7, Align::Center);

  Band& row = s.detail;
  row.height = 2.91;
  // Runs ppDetailBand6BeforePrint on the window before each side row prints.
  row.before_print = Event("ppDetailBand6BeforePrint");
  ppRegionDadosConformePara = AddRegion(row, "ppRegionDadosConformePara");
  // Each text stays inside its cell, clear of the borders it shares with its neighbours (the
  // cells overlap a little); the code lists wrap after their commas and the row grows.
  struct Cell {
    const char* field;
    double left, width, text_left, text_right;
    Align align;
    bool list;
  } cells[] = {{"SEQ_LOTE", 0, 6.085, 0, 5.585, Align::Right, false},
               {"SEQUENCIA_ABATE", 5.821, 8.202, 5.821, 13.523, Align::Right, false},
               {"BANDA", 13.758, 8.202, 13.758, 21.46, Align::Right, false},
               {"CLASSIFICACAO", 21.696, 12.7, 24.53, 33.878, Align::Left, false},
               {"NUMERO_DIA", 34.128, 21.7, 34.378, 55.047, Align::Center, false},
               {"ANOMALIAS", 55.297, 15.084, 55.547, 69.856, Align::Center, true}};
  // Each text sits inside its box. For example, SEQUENCIA_ABATE's box runs from 5.821 to 14.023
  // and its text to 13.523, half a millimetre before the border. The boxes stretch with the band,
  // so when a wrapped list makes the row taller, every cell border follows it.
  for (const Cell& c : cells) {
    AddBox(row, c.left, 0, c.width, 2.91)->stretch_with_band = true;
    DBText* text = AddText(row, &w.cds_classificado, c.field, c.text_left, 0, c.text_right - c.text_left, f7, c.align);
    if (c.list) {
      text->memo = true;
      text->wrap = WrapMode::AfterCommas;
    }
  }
  // Filled white. The memo inside runs from 70.406 to 139.389, 0.3 inside each side of the box
  // (70.106 to 139.689), and both belong to ppRegionDadosConformePara.
  ppShapeConformePara = AddBox(row, 70.106, 0, 69.583, 2.91, true, kWhite);
  ppShapeConformePara->stretch_with_band = true;
  ppShapeConformePara->region = ppRegionDadosConformePara;
  ppDBMemoStatus = AddText(row, &w.cds_classificado, "STATUS", 70.406, 0, 68.983, f7, Align::Center);
  ppDBMemoStatus->memo = true;
  ppDBMemoStatus->wrap = WrapMode::AfterCommas;
  ppDBMemoStatus->region = ppRegionDadosConformePara;

  // Lot totals: group on SEQ_LOTE kept together, footer with the count.
  s.groups.emplace_back();
  Group& lot = s.groups.back();
  lot.field = "SEQ_LOTE";
  // The group header is hidden, so the group only adds the total footer after each lot. To get one
  // footer per lot, the rows must come ordered by SEQ_LOTE within a chamber, as SqlClassificado
  // orders them.
  lot.keep_together = true;
  lot.header.visible = false;
  lot.footer.height = 3.175;
  ppRegionTotalPorLote = AddRegion(lot.footer, "ppRegionTotalPorLote");
  Shape* total_box = AddBox(lot.footer, 0, 0, 139.701, 3.175);
  total_box->region = ppRegionTotalPorLote;
  AddLabel(lot.footer, "TOTAL:", 1.323, Inset(3.175, f7b), 10, f7b)->region = ppRegionTotalPorLote;
  Calc* count = Add<Calc>(lot.footer, 11.113, Inset(3.175, f7b), 7.144, LineHeight(f7b), "ppDBCalcTotalLote");
  // Counts the lot's SEQUENCIA_ABATE values; being in lot.resets makes the count start over at
  // every lot. The format "#,0;-#,0" gives a thousands separator and a leading minus for
  // negatives.
  count->kind = Calc::Kind::Count;
  count->field = "SEQUENCIA_ABATE";
  count->font = f7b;
  count->format = "#,0;-#,0";
  count->region = ppRegionTotalPorLote;
  lot.resets.push_back(count);
  // The whole side list hangs off the main detail band at full width, so it prints once for each
  // row of cds_Relatorio.
  SubReport* side_item = Add<SubReport>(r.detail, 0, 0, kWidth, 5.027, "ppSubReport4");
  side_item->child = sides.get();
  children_["ppChildReport4"] = std::move(sides);

  // ---- summary on its own page ----
  r.summary.height = 11.377;
  // The summary starts on a page of its own, after the last chamber.
  r.summary_new_page = true;
  auto resumo = std::make_unique<ChildReport>();
  ChildReport& rs = *resumo;
  rs.pipeline = &w.cds_Resumo;
  rs.keep_together = true;
  struct Column {
    const char* caption;
    double left, width;
  } columns[] = {{"Câmara", 0.265, 55.033},        {"Habilitação", 55.032, 23.02},
                 {"Conforme Para", 77.57, 69.491},  {"Motivo Desclassificação", 147.109, 41.54},
                 {"Total", 188.384, 12.172},        {"Desclassificadas Abate", 200.29, 35.719},
                 {"Habilitadas p/ Exportação", 235.744, 38.1}};
  // The heading row, at the top of every page the summary runs onto.
  rs.title.visible = false;
  Band& rh = rs.column_header;
  rh.height = 8.467;
  rh.grows = false;
  ppRegionResumoConformePara = AddRegion(rh, "ppRegionResumoConformePara");
  for (const Column& c : columns) {
    Shape* cell = AddBox(rh, c.left, 0, c.width, 8.467, true, kSilver);
    // The cells are silver with centred bold captions; only the Conforme Para pair joins
    // ppRegionResumoConformePara.
    Label* caption = AddLabel(rh, c.caption, c.left, Inset(8.467, f8b), c.width, f8b, Align::Center);
    if (std::string(c.caption) == "Conforme Para") cell->region = caption->region = ppRegionResumoConformePara;
  }
  Band& rd = rs.detail;
  rd.height = 4.763;
  ppRegionResumoDadosConformePara = AddRegion(rd, "ppRegionResumoDadosConformePara");
  AddText(rd, &w.cds_Resumo, "CAMARA", 2.646, 0.5, 50.006, f8);
  AddText(rd, &w.cds_Resumo, "CLASSIFICACAO_RASTREABILIDADE", 56.092, 0.5, 20.9, f8);
  // The code lists wrap after their commas. The "Conforme Para" memo's box reaches over the
  // column's rule at 147.109: its lines end half a millimetre before it.
  DBText* status = AddText(rd, &w.cds_Resumo, "STATUS", 80.698, 0.5, 67.733, f8);
  status->memo = true;
  status->wrap = WrapMode::AfterCommas;
  // 147.109 - 0.5 - 80.698 = 65.911, narrower than the 67.733 box, so the lines break before the
  // rule at 147.109.
  status->wrap_width = 147.109 - 0.5 - 80.698;
  status->region = ppRegionResumoDadosConformePara;
  DBText* anomalias = AddText(rd, &w.cds_Resumo, "ANOMALIAS", 149.49, 0.5, 37.571, f8);
  anomalias->memo = true;
  anomalias->wrap = WrapMode::AfterCommas;
  AddText(rd, &w.cds_Resumo, "TOTAL_CAMARA", 188.384, 0.5, 11.6, f8, Align::Right);
  AddText(rd, &w.cds_Resumo, "DESCLASSIFICADOS", 200.29, 0.5, 35.1, f8, Align::Right);
  AddText(rd, &w.cds_Resumo, "CLASSIFICADOS", 235.744, 0.5, 37.5, f8, Align::Right);
  // One rule at each column edge, the last at 235.744 + 38.1 = 273.844. Each stretches, so the
  // rules reach the bottom of a row that a wrapped memo made taller.
  for (double x : {0.265, 55.032, 77.57, 147.109, 188.384, 200.29, 235.744, 273.844}) {
    AddRule(rd, x, 0, 4.763, true, 0.265)->stretch_with_band = true;
  }
  // A thin 0.1 rule from 0.265 to 273.844 under each row, anchored to the bottom so it follows the
  // row as it grows.
  AddRule(rd, 0.265, 4.763, 273.579, false, 0.1)->anchor_bottom = true;

  Band& closing = rs.summary;
  closing.height = 68.527;
  // Totals row: each box under its heading, as wide as it.
  const Column& camara = columns[0];
  // The totals boxes reuse the columns' geometry, so changing a column moves its total box with
  // its heading.
  AddBox(closing, camara.left, 0, camara.width, 5.556);
  AddLabel(closing, "Total", 2.646, Inset(5.556, f8b), 50, f8b);
  AddBox(closing, columns[1].left, 0, columns[1].width, 5.556);
  ppRegionResumoTotalConformePara = AddRegion(closing, "ppRegionResumoTotalConformePara");
  AddBox(closing, columns[2].left, 0, columns[2].width, 5.556)->region = ppRegionResumoTotalConformePara;
  AddBox(closing, columns[3].left, 0, columns[3].width, 5.556);
  struct Sum {
    const char* field;
    double left, width;
  } sums[] = {{"TOTAL_CAMARA", columns[4].left, columns[4].width},
              {"DESCLASSIFICADOS", columns[5].left, columns[5].width},
              {"CLASSIFICADOS", columns[6].left, columns[6].width}};
  for (const Sum& sum : sums) {
    AddBox(closing, sum.left, 0, sum.width, 5.556);
    // Each sum is 0.6 narrower than its box and is named Soma plus the field, e.g.
    // SomaTOTAL_CAMARA; it is registered in rs.calcs with the summary child.
    Calc* c = Add<Calc>(closing, sum.left, Inset(5.556, f8b), sum.width - 0.6, LineHeight(f8b), std::string("Soma") + sum.field);
    c->kind = Calc::Kind::Sum;
    c->field = sum.field;
    c->font = f8b;
    c->format = "#,0;-#,0";
    rs.calcs.push_back(c);
  }
  // Three legends, each below the one before it.
  struct Legend {
    const char* key;
    const char* caption;
    db::DataSet* pipeline;
  } legends[] = {{"ppChildLegenda", "Legenda Habilitações", &w.cds_Legenda},
                 {"ppSubReport3", "Legenda Conforme Para", &w.cds_ConformePara},
                 {"ppChildLegendaAnomalias", "Legenda Anomalias", &w.cds_LegendaAnomalias}};
  Component* previous = nullptr;
  // The nominal tops are 8.996, 16.523 and 24.05, each 5.527 + 2 below the previous one.
  // shift_relative_to ties each legend to the one above it.
  double top = 8.996;
  for (const Legend& l : legends) {
    auto child = std::make_unique<ChildReport>();
    child->pipeline = l.pipeline;
    child->keep_together = true;
    // The title box heads the legend on every page it runs onto.
    child->title.visible = false;
    Band& title = child->column_header;
    title.height = 5.027;
    title.grows = false;
    AddBox(title, 0, 0, 107.156, 5.027, true, kSilver);
    AddLabel(title, l.caption, 1.5, Inset(5.027, Arial(9, true)), 104, Arial(9, true));
    child->detail.height = 3.969;
    child->detail.grows = false;
    AddRule(child->detail, 0, 0, 3.969, true)->stretch_with_band = true;
    AddText(child->detail, l.pipeline, "DESCRICAO", 1.5, Inset(3.969, f8), 104, f8);
    AddRule(child->detail, 107.156, 0, 3.969, true)->stretch_with_band = true;
    child->summary.height = 0.5;
    child->summary.grows = false;
    AddRule(child->summary, 0, 0, 107.156, false);
    SubReport* item = Add<SubReport>(closing, 0.265, top, 107.156, 5.527, l.key);
    item->child = child.get();
    item->shift_relative_to = previous;
    previous = item;
    top += 5.527 + 2;
    // Only the Conforme Para legend's child is also kept in a member.
    if (std::string(l.key) == "ppSubReport3") ppSubReport3 = child.get();
    children_[l.key] = std::move(child);
  }
  // Signature block, anchored to the bottom of the band.
  ppRegionAssinatura = AddRegion(closing, "ppRegionAssinatura");
  ppRegionAssinatura->top = 36.778;
  ppRegionAssinatura->width = 273.844;
  ppRegionAssinatura->height = 22.49;
  // Hidden as built. Its rules sit 14 and its captions 15 below the region's top of 36.778, and
  // all are anchored to the bottom of the band.
  ppRegionAssinatura->visible = false;
  for (double x : {8.658, 185.483}) {
    Rule* line = AddRule(closing, x, 36.778 + 14, 81.756, false);
    line->anchor_bottom = true;
    line->region = ppRegionAssinatura;
  }
  Label* inspetor = AddLabel(closing, "Inspetor da Rastreabilidade", 8.658, 36.778 + 15, 81.756, f8, Align::Center);
  Label* supervisor = AddLabel(closing, "Supervisor da Rastreabilidade", 185.483, 36.778 + 15, 81.756, f8, Align::Center);
  for (Label* l : {inspetor, supervisor}) {
    l->anchor_bottom = true;
    l->region = ppRegionAssinatura;
  }
  // The summary child starts 3.175 below the top of the main summary band.
  SubReport* resumo_item = Add<SubReport>(r.summary, 0, 3.175, kWidth, 8.2, "ppSubReport5");
  resumo_item->child = resumo.get();
  children_["ppChildReport5"] = std::move(resumo);

  // ---- page footer ----
  Band& pf = r.page_footer;
  pf.height = 7.938;
  pf.grows = false;
  AddRule(pf, 0, 0.3, kWidth, false, 0.265);
  AddLabel(pf, "VELMORA Software", 2.117, 2.5, 40, f8);
  AddCaption(pf, "Usuário:", 71.93, 2.5, f8);
  AddText(pf, &w.cds_Relatorio, "USUARIO", 73.561, 2.5, 60, f8);
  ppLabelEmissao = AddLabel(pf, "Emissão:", 183.891, 2.5, 12, f8);
  ppSystemVariableEmissao = Add<SystemVariable>(pf, 196.326, 2.5, 30, LineHeight(f8), "ppSystemVariableEmissao");
  ppSystemVariableEmissao->kind = SystemVariable::Kind::PrintDateTime;
  ppSystemVariableEmissao->font = f8;
  // The page description is right-aligned from 244 to 284.3, a width of 40.3.
  SystemVariable* page = Add<SystemVariable>(pf, 244.0, 2.5, kWidth - 244.0, LineHeight(f8), "ppSystemVariablePagina");
  page->kind = SystemVariable::Kind::PageSetDesc;
  page->font = f8;
  page->align = Align::Right;
}

// The empty PageDone makes the next overload take its branch without a page callback.
report::Document TemplateR08::Prepare(double print_time) { return Prepare(print_time, report::PageDone()); }

report::Document TemplateR08::Prepare(double print_time, const report::PageDone& page_done) {
  return PrepareWith([&](report::Report& r) {
    // With a callback, Fill reports each finished page as it goes, which is how the preview lays
    // the report out while showing it.
    return page_done ? report::Fill(r, print_time, page_done) : report::Fill(r, print_time);
  });
}

report::Document TemplateR08::Prepare(double print_time, const report::PageTaken& take) {
  return PrepareWith([&](report::Report& r) { return report::Fill(r, print_time, take); });
}

report::Document TemplateR08::PrepareWith(const std::function<report::Document(report::Report&)>& fill) {
  // What a file of the report says it is: the report, its line and its slaughter date (as the
  // page header shows them).
  db::DataSet& main = window_.cds_Relatorio;
  std::string file_title = "R08 - Mapeamento de Câmaras de Resfriamento";
  // The name proposed for a saved file: "R08 - <line> - <date>", the date without slashes.
  std::string file_name = "R08";
  // When the data set is inactive or empty, the title stays the report's name and the file name
  // stays "R08". First() moves cds_Relatorio to its first row before fill runs. The file name's
  // date uses dd-mm-yyyy because a Windows file name cannot hold a slash.
  if (main.Active() && !main.IsEmpty()) {
    main.First();
    const std::string line = main.FieldByName("DESCRICAO_LINHA").AsString();
    if (!line.empty()) file_title += " - " + line;
    if (!line.empty()) file_name += " - " + line;
    const db::Field date = main.FieldByName("DATA_ABATE");
    if (!date.IsNull()) file_title += " - " + FormatPattern(date.AsDateTime(), "dd/mm/yyyy");
    if (!date.IsNull()) file_name += " - " + FormatPattern(date.AsDateTime(), "dd-mm-yyyy");
  }
  // The titles are assigned after fill returns, so they replace whatever the filled document held
  // in those fields.
  report::Document doc = fill(report_);
  doc.file_title = file_title;
  doc.file_name = file_name;
  return doc;
}

}  // namespace r08::reports
