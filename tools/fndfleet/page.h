// The fleet's page: plain HTML with its own style sheet and inline SVG charts, no script and
// no outside resource. Every text that comes from a report is escaped.
#pragma once

#include <map>
#include <string>

#include "store.h"

namespace fndfleet {

std::string HtmlEscape(const std::string& text);
std::string UrlEncode(const std::string& text);
std::string CsvField(const std::string& text);

using Query = std::map<std::string, std::string>;

// Each answers the page's HTML; an empty string: no such machine, report or finding.
std::string MachineListPage(Store& store, const Query& query);
std::string MachinePage(Store& store, const std::string& key);
std::string ComparePage(Store& store, const std::string& before, const std::string& after);
std::string FindingsPage(Store& store);
std::string FindingPage(Store& store, const std::string& id);
std::string ReportPage(Store& store, const std::string& hash);
std::string MachinesCsv(Store& store, const Query& query);
std::string ErrorPage(int status, const std::string& message);

// One benchmark's line chart over a machine's reports (oldest first).
struct ChartPoint {
    std::string label;  // when the report was made
    double value = 0;
};
std::string LineChartSvg(const std::string& title, const std::string& unit, const std::vector<ChartPoint>& points);

}  // namespace fndfleet
