// The writers: the report document as report.txt, report.json and report.html, and a
// comparison as compare.txt and compare.html. Portable C++.
#pragma once

#include <string>

#include "analysis.h"
#include "document.h"

namespace fndreport {

// text_writer.cpp
std::string TextReport(const Document& report);
std::string ComparisonText(const Comparison& c, const std::string& beforeName, const std::string& afterName);
// The options of a report as its command line: "--yes --only cpu,disk", or "(none)".
std::string OptionText(const Document& report);

// json_writer.cpp: report.json, its top-level members in their fixed order.
std::string JsonReport(const Document& report);

// html_writer.cpp. With a baseline (an earlier report of the same PC) each benchmark is drawn
// beside its earlier result as a pair of bars on one scale; without one the page shows the
// numbers.
std::string HtmlReport(const Document& report, const Document* baseline = nullptr);
std::string ComparisonHtml(const Comparison& c, const std::string& beforeName, const std::string& afterName);

}  // namespace fndreport
