// The fleet server's reading of a posted body: whatever the bytes, it is refused with a status
// and a message, or accepted with a content hash, a machine key and rows that a database can
// hold (no NUL); the same body always gives the same hash and key, and a report compared with
// itself has no change.
// fuzz-sources: tools/fndfleet/report_doc.cpp
// fuzz-libs: -lcrypto
// fuzz-options: -max_len=8192
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "../../tools/fndfleet/report_doc.h"

namespace {

bool Hex(const std::string& s, std::size_t n) {
    return s.size() == n && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool Clean(const std::string& s) { return s.find('\0') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fndfleet;
    const std::string body(reinterpret_cast<const char*>(data), size);
    Refusal refusal;
    auto in = ReadReport(body, 4096, refusal);
    if (!in) {
        if ((refusal.status != 400 && refusal.status != 413) || refusal.message.empty()) std::abort();
        if ((refusal.status == 413) != (size > 4096)) std::abort();
        return 0;
    }
    if (size > 4096 || in->body != body || !Hex(in->hash, 64) || !Hex(in->machineKey, 32)) std::abort();
    const Identity& id = in->identity;
    for (const std::string* s : std::initializer_list<const std::string*>{&id.computerName, &id.make, &id.model, &id.serial, &id.uuid, &id.bios, &id.windows,
                                 &in->generated, &in->program})
        if (!Clean(*s)) std::abort();
    int found = 0;
    for (const FindingRow& f : in->findings) {
        if (!Clean(f.id) || !Clean(f.title) || !Clean(f.text) || f.id.empty()) std::abort();
        found += f.verdict == "found";
    }
    if (found != in->openFindings) std::abort();
    for (const SummaryRow& s : in->summary)
        if (!Clean(s.section) || !Clean(s.label) || !Clean(s.value)) std::abort();
    for (const BenchmarkRow& b : in->benchmarks)
        if (!Clean(b.key) || !Clean(b.shown) || (b.value && b.status != "ok")) std::abort();
    auto again = ReadReport(body, 4096, refusal);
    if (!again || again->hash != in->hash || again->machineKey != in->machineKey) std::abort();
    const Json doc = Json::parse(body);
    if (!Compare(doc, doc).changes.empty()) std::abort();
    return 0;
}
