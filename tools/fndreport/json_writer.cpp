#include <algorithm>
#include <iterator>

#include "writers.h"

namespace fndreport {

namespace {

// The top-level members in the order report.json has always had them.
constexpr const char* kTopOrder[] = {"report",  "format_version", "program", "generated", "component",
                                     "options", "baseline",       "consent", "gathered",  "summary",
                                     "findings", "classes",       "notes",   "crash"};

}  // namespace

std::string JsonReport(const Document& report) {
    Document out = Document::object();
    for (const char* key : kTopOrder) {
        if (const Document* v = Find(&report, key)) out[key] = *v;
    }
    for (const auto& m : report.items()) {
        if (std::find_if(std::begin(kTopOrder), std::end(kTopOrder), [&](const char* k) { return m.key() == k; }) ==
            std::end(kTopOrder)) {
            out[m.key()] = m.value();
        }
    }
    // A text that is no valid UTF-8 keeps its readable part: the bad bytes become U+FFFD.
    return out.dump(2, ' ', false, Document::error_handler_t::replace) + "\n";
}

}  // namespace fndreport
