/*
 * Turns the computed summary and findings into JSON members of the report. AddAnalysis computes
 * both from the gathered report before it writes either, so neither is judged on a document that
 * already holds the other. Summary sections become an object keyed by section id, findings an
 * array in the order they were judged.
 */
#include "analysis.h"

namespace fndreport {

Analysis Analyze(const Document& report) { return {Summarise(report), Judge(report)}; }

Document SummaryDocument(const Analysis& a) {
    Document out = Document::object();
    for (const SummarySection& s : a.summary) {
        Document lines = Document::array();
        for (const SummaryLine& l : s.lines) {
            lines.push_back({{"label", l.label}, {"value", l.value}, {"known", l.known}, {"sources", l.sources}});
        }
        // The id is the key, so a repeated id would replace the earlier section.
        out[s.id] = {{"title", s.title}, {"lines", lines}};
    }
    return out;
}

Document FindingsDocument(const Analysis& a) {
    Document out = Document::array();
    for (const Finding& f : a.findings) {
        out.push_back({{"id", f.id},
                       {"title", f.title},
                       {"verdict", VerdictName(f.verdict)},
                       {"text", f.text},
                       {"details", f.details},
                       {"sources", f.sources}});
    }
    return out;
}

void AddAnalysis(Document& report) {
    const Analysis a = Analyze(report);
    report["summary"] = SummaryDocument(a);
    report["findings"] = FindingsDocument(a);
}

}  // namespace fndreport
