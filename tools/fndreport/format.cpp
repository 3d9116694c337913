/*
 * Turns answers and numbers into the text that is shown to people. AnswerText serves a whole
 * answer: an ok one goes to ValueText, which words it by its type and JSON value, any other to
 * FailureText, which says why there is no value. Rate and Megabytes share Grouped for decimals and
 * thousands, and Measured chooses between Rate and Thousands. The remaining helpers fit finished
 * text to its place, as HTML, a padded column or a single line. No state is kept between calls.
 */
#include "format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace fndreport {

std::string RealText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

std::string VisibleText(const std::string& text) {
    if (text.empty()) return "(empty)";
    // Text with at least one visible character is returned as it is; text of blanks alone is
    // quoted and its line breaks and tabs are spelled out, since it would look like nothing at
    // all.
    if (std::any_of(text.begin(), text.end(), [](char ch) { return !std::isspace(static_cast<unsigned char>(ch)); }))
        return text;
    std::string out = "\"";
    for (char ch : text) {
        switch (ch) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += ch;
        }
    }
    return out + "\"";
}

std::string ValueText(const Document& a, bool hex) {
    const std::string type = Field(&a, "type");
    const Document* v = Find(&a, "value");
    if (type == "DATE") {
        const std::string text = Field(&a, "text");
        if (!text.empty()) return text;
        return v && v->is_number() ? RealText(v->get<double>()) : std::string();
    }
    if (!v || v->is_null()) {
        // A number that JSON cannot hold (nan, inf) keeps its text beside a null value.
        if (Find(&a, "text")) return Field(&a, "text");
        return type == "BSTR" ? "(null string)" : "(no value)";
    }
    if (v->is_string()) return VisibleText(v->get<std::string>());
    if (v->is_number_integer()) {
        const long long n = v->get<long long>();
        std::string text = std::to_string(n);
        if (hex) {
            char buffer[16];
            // The mask keeps the low 32 bits, so -1 reads "-1 (0xFFFFFFFF)" even where long has 64
            // bits, and the text fits the buffer.
            std::snprintf(buffer, sizeof buffer, " (0x%08lX)", static_cast<unsigned long>(n & 0xFFFFFFFFLL));
            text += buffer;
        }
        return text;
    }
    if (v->is_number()) return RealText(v->get<double>());
    if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
    return "";
}

std::string FailureText(const Document& a) {
    if (Field(&a, "status") == "skipped") return "skipped (" + Field(&a, "reason") + ")";
    std::string text = "not available (";
    const std::string name = Field(&a, "error");
    if (!name.empty()) text += name + ", ";
    text += Field(&a, "hresult");
    // This failure came from looking up the name, before any call of the member, so it is told
    // apart from a member that failed.
    if (Field(&a, "failed") == "GetIDsOfNames") text += ", unknown name";
    return text + ")";
}

std::string AnswerText(const Document& a, bool hex) { return IsOk(&a) ? ValueText(a, hex) : FailureText(a); }

std::string Thousands(long long value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also holds for the smallest long long, whose positive
    // counterpart does not fit the signed type.
    unsigned long long n = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

namespace {

// `value` with `decimals` decimals, its whole part grouped by thousands.
std::string Grouped(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    std::size_t start = text[0] == '-' ? 1 : 0;
    std::size_t point = text.find('.');
    if (point == std::string::npos) point = text.size();
    // Works from the decimal point to the left, so earlier insertions do not shift the positions
    // still to come: 1234567 becomes 1234,567 and then 1,234,567. `start` keeps a comma from
    // following the minus sign.
    for (std::size_t i = point; i > start + 3; i -= 3) text.insert(i - 3, ",");
    return text;
}

}  // namespace

std::string Rate(double value) {
    if (!std::isfinite(value)) return RealText(value);
    if (value == 0) return "0";
    const double magnitude = std::fabs(value);
    if (magnitude >= 99.95) return Grouped(value, 0);
    // Three significant digits: 12.34 has a logarithm floor of 1, so 1 decimal and "12.3"; 0.5 has
    // -1, so 3 decimals and "0.500".
    int decimals = 2 - static_cast<int>(std::floor(std::log10(magnitude)));
    decimals = std::max(0, std::min(decimals, 9));
    std::string text = Grouped(value, decimals);
    // 9.996 rounds to "10.00": three significant digits are "10.0".
    if (decimals > 0 && std::fabs(std::stod(text)) >= std::pow(10.0, 3 - decimals)) text = Grouped(value, decimals - 1);
    return text;
}

std::string Measured(const Document& a) {
    double v = 0;
    if (!NumberOf(&a, v)) return std::string();
    const Document* value = Find(&a, "value");
    // A whole number keeps all its digits, 1234567 as "1,234,567"; a real one is cut to three
    // significant digits by Rate.
    return value->is_number_integer() ? Thousands(value->get<long long>()) : Rate(v);
}

std::string Megabytes(double mb) {
    if (!std::isfinite(mb)) return RealText(mb) + " MB";
    if (std::fabs(mb) < 10240.0) return Grouped(mb, 0) + " MB";
    const double gb = mb / 1024.0;
    // From 999.95 GB one decimal would round up to "1,000.0", so the decimal is dropped there.
    return Grouped(gb, std::fabs(gb) < 999.95 ? 1 : 0) + " GB";
}

std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '\n': out += "<br>"; break;
            // Dropped, so that a CR LF pair gives one break and not two.
            case '\r': break;
            default: out += ch;
        }
    }
    return out;
}

std::string Pad(const std::string& text, std::size_t width) {
    // Text that fills the column or overruns it still gets one blank, so it never touches the next
    // column. The width counts bytes.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string OneLine(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\r') continue;
        if (ch == '\n') out += " / ";
        else out += ch;
    }
    return out;
}

}  // namespace fndreport
