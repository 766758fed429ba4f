// The report engine: walks the template's pipelines and lays the bands out into pages of
// primitives — page header and footer, groups (new page, kept together, a header repeated on the
// pages a group runs onto), detail and summary bands that grow, child reports in columns (down
// then across, or across then down) broken between rows with at least three rows on each side,
// headings repeated at the top of every column, several child reports of a band flowing one
// after the other, items anchored to a band's bottom kept whole at the bottom of a page, hidden
// regions giving back their space, items moving down with the item above, texts that overflow a
// single line cut with "…", page X of Y.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/report/prepared.h"
#include "platform/report/template.h"

namespace r08::report {

// Lays the report out. print_time is the date and time printed as the emission stamp.
Document Fill(Report& report, double print_time);

// Called with each page as soon as it is laid out, while the layout goes on: `page` is the page
// (0-based `index`) as shown before the page count is known (its page description shows "?" in
// place of the count); `so_far` gives the page size and the outline entries so far (they point at
// this page or earlier ones). An exception thrown here ends the layout with it.
using PageDone = std::function<void(const Document& so_far, int index, const Page& page)>;
Document Fill(Report& report, double print_time, const PageDone& page_done);

// For an output that writes pages as they come and lets them go: each page is handed over (moved
// out of the document) as soon as it is laid out. `late` lists, in order, the indexes of its items
// whose text waits for the page count (the page descriptions: in the page handed over they hold
// no final text yet). The document returned keeps the page count, the outline and, as the items
// of each page, only those late items (in that order), with their final text.
using PageTaken =
    std::function<void(const Document& so_far, int index, Page&& page, const std::vector<std::size_t>& late)>;
Document Fill(Report& report, double print_time, const PageTaken& take);

// The page description ("Página %d de %d"): the first %d takes the page, the second the count,
// "?" when the count is below 0; %% is a percent sign.
std::string PageDescription(const std::string& format, int page, int count);

// Formats a number with a "#,0" style pattern: '.' between thousands, no decimals; a
// ";"-separated second section is used for negative values.
std::string FormatNumber(double value, const std::string& pattern);

}  // namespace r08::report
