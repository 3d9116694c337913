#include "document.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace fndreport {

const Document* Find(const Document* object, const std::string& key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

std::string Field(const Document* object, const char* key) {
    const Document* v = Find(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

const Document& ArrayOf(const Document* object, const std::string& key) {
    static const Document none = Document::array();
    const Document* v = Find(object, key);
    return v && v->is_array() ? *v : none;
}

std::string TextOf(const Document& value) {
    return value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Document::error_handler_t::replace);
}

bool IsOk(const Document* a) { return a && Field(a, "status") == "ok"; }

std::string Missing(const Document* a) {
    if (!a) return "not gathered";
    const std::string status = Field(a, "status");
    if (status == "skipped") return "skipped (" + Field(a, "reason") + ")";
    if (status == "not available") {
        std::string name = Field(a, "error");
        return "not available (" + (name.empty() ? Field(a, "hresult") : name) + ")";
    }
    return "not available";
}

std::string PlainNumber(double v) {
    char buffer[48];
    if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::floor(v)) {
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.4g", v);
    }
    return buffer;
}

std::string Plain(const Document* a) {
    if (Field(a, "type") == "DATE" && !Field(a, "text").empty()) return Field(a, "text");
    const Document* v = Find(a, "value");
    if (!v || v->is_null()) return "";
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number()) return PlainNumber(v->get<double>());
    if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
    return "";
}

std::string Shown(const Document* a) {
    if (!IsOk(a)) return Missing(a);
    std::string text = Plain(a);
    bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    return blank ? "(empty)" : text;
}

bool NumberOf(const Document* a, double& out) {
    if (!IsOk(a)) return false;
    const Document* v = Find(a, "value");
    if (!v || !v->is_number()) return false;
    out = v->get<double>();
    return true;
}

const Document* Reader::Class(const std::string& c) const { return Find(Find(&doc_, "classes"), c); }

const Document* Reader::Get(const std::string& source) const {
    std::size_t dot = source.find('.');
    const Document* members = Find(Class(source.substr(0, dot)), "members");
    if (!members) return nullptr;
    const std::string member = source.substr(dot + 1);
    const Document* a = Find(members, member);
    if (!a && member.compare(0, 15, "WindowsVersion(") == 0) {
        const Document* all = Find(members, "WindowsVersion(\"*\")");
        if (all && !IsOk(all)) return all;
    }
    return a;
}

const Document* Reader::List(const std::string& c, const std::string& id) const {
    return Find(Find(Class(c), "lists"), id);
}

const Document* Reader::Benchmark(const std::string& c, const std::string& member) const {
    return Find(Find(Class(c), "benchmarks"), member);
}

bool Reader::ListOk(const Document* list) { return list && Field(list, "status") == "ok"; }

std::string Reader::ListMissing(const Document* list) {
    if (!list) return "not gathered";
    return Missing(Find(list, "start"));
}

std::vector<Row> Reader::Rows(const Document* list) {
    std::vector<Row> rows;
    const Document* items = Find(list, "rows");
    if (!items || !items->is_array()) return rows;
    for (const Document& r : *items) {
        Row row;
        const Document* index = Find(&r, "index");
        row.index = index && index->is_number() ? static_cast<int>(index->get<double>()) : 0;
        row.values = Find(&r, "values");
        rows.push_back(row);
    }
    return rows;
}

bool IsReport(const Document& doc, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (Field(&doc, "report") != kReportTitle || !Find(&doc, "classes")) return fail("not a Fennodyne report");
    const Document* format = Find(&doc, "format_version");
    if (!format || !format->is_number()) {
        return fail("a report of an earlier format (no format_version); this program reads format " +
                    std::to_string(kReportFormat));
    }
    if (format->get<double>() != kReportFormat) {
        return fail("a report of format " + PlainNumber(format->get<double>()) + "; this program reads format " +
                    std::to_string(kReportFormat));
    }
    return true;
}

bool LoadReport(const std::string& path, Document& doc, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in) content << in.rdbuf();
    if (!in || in.bad()) {
        if (error) *error = path + " cannot be read";
        return false;
    }
    try {
        doc = Document::parse(content.str());
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 1: ...": the part after the tag.
        std::size_t tag = what.find("] ");
        if (error) *error = path + " is not a Fennodyne report (not JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)) + ")";
        return false;
    }
    std::string why;
    if (!IsReport(doc, &why)) {
        if (error) *error = path + " is " + why;
        return false;
    }
    return true;
}

}  // namespace fndreport
