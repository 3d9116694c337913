// The native objects' dispatch and conversions.
#include "native_members_common.h"

#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/text.h"

namespace fndreplay {
namespace detail {

// Carries a script-style call from a member name to an Answer. Class constructors fill members_
// through Declare, Get and Call; Invoke then searches that table, converts the arguments with
// Coerce, runs the stored function on a fresh Out and copies the slot of the declared type into
// the Answer. Text comes in as UTF-8, is held as UTF-16 in BSTRs and goes out as UTF-8, while
// ToBstr and ToAnsi convert to and from the core's ANSI text. CreateNativeObject builds the object
// for a class name and opens its gate before handing it over.
const char* TypeName(Vt vt) {
    switch (vt) {
        case Vt::Bstr: return "BSTR";
        case Vt::Short: return "short";
        case Vt::Long: return "long";
        case Vt::Int: return "int";
        case Vt::Float: return "float";
        case Vt::Double: return "double";
        case Vt::Date: return "DATE";
        case Vt::Void: break;
    }
    return "void";
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void Append16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        // Above U+FFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which splits
        // into D83D and DE00. The caller has already limited c to 0x10FFFF.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

// The lead byte tells the length and each following byte carries six bits: U+20AC becomes E2 82
// AC. Surrogates must not be passed in; Utf8FromUtf16 pairs or replaces them first.
void Append8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string Utf16FromUtf8(const std::string& utf8) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        int length = 0;
        // The smallest code point that needs this length; a lower result is an overlong form and
        // is refused.
        char32_t c = 0, least = 0;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, c = b & 0x07, least = 0x10000;
        }
        // The longest start of a valid sequence is taken as one bad character.
        std::size_t j = i + 1;
        // Length is still 0 for a stray continuation byte, C0, C1 and F5 to FF, which are bad on
        // their own.
        bool valid = length > 0;
        for (int k = 1; valid && k < length; ++k, ++j) {
            // j stays on the byte that broke the sequence, so that byte is read afresh: E2 82 41
            // gives one U+FFFD and then "A".
            if (j >= n || (p[j] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (p[j] & 0x3F);
        }
        if (valid && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
            valid = false;
            // The bytes were well formed but the value is not allowed, so just the lead byte is
            // consumed. E0 80 80 therefore gives three U+FFFD, one for the lead and one for each
            // stray continuation byte.
            j = i + 1;
        }
        Append16(out, valid ? c : kReplacement);
        // Moves on by at least one byte, whatever was found, so the loop ends.
        i = valid ? j : (j > i + 1 ? j : i + 1);
    }
    return out;
}

std::string Utf8FromUtf16(const std::u16string& utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the end
        // of the text counts as a lone one. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            Append8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            // The low half is used up here; otherwise it would come round again as a lone
            // surrogate.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            Append8(out, kReplacement);
        } else {
            Append8(out, u);
        }
    }
    return out;
}

namespace {

// The automation date range: 1 January 100 to 31 December 9999.
constexpr double kDateMin = -657434.0;
// This is midnight at the start of the last day; times during that day lie above it, which is why
// DateText allows one day more.
constexpr double kDateMax = 2958465.0;

// Turns a Julian day number into a Gregorian date with integer division, so the order of the steps
// matters. For 2415019, n is 67, i is 99 and j is 10, which gives 30 December 1899.
void DayMonthYear(int julian, int* year, int* month, int* day) {
    int l = julian + 68569;
    // 146097 is the number of days in 400 Gregorian years, so n counts centuries.
    const int n = l * 4 / 146097;
    l -= (n * 146097 + 3) / 4;
    const int i = (4000 * (l + 1)) / 1461001;
    l += 31 - (i * 1461) / 4;
    const int j = (l * 80) / 2447;
    *day = l - (j * 2447) / 80;
    // The months are counted from March here: j of 11 or 12 is January or February, and l = 1
    // moves the year on.
    l = j / 11;
    *month = (j + 2) - (12 * l);
    *year = 100 * (n - 49) + i + l;
}

}  // namespace

std::string DateText(double date) {
    // Written as negated comparisons so that a NaN is refused too.
    if (!(date > kDateMin - 1.0) || !(date < kDateMax + 1.0)) return std::string();
    // Rounds towards zero, because the fraction counts forward from midnight even for negative
    // dates: -1.25 is day -1, 29 December 1899, at 06:00.
    const double datePart = date < 0.0 ? std::ceil(date) : std::floor(date);
    // The whole part counts days from 30 December 1899 (the fraction is the time of day,
    // whatever the sign), the small addition makes up for truncation downwards.
    double timePart = std::fabs(date - datePart) + 0.00000000001;
    // Takes the addition back where it would fill up the day, so that the hour cannot come out as
    // 24.
    if (timePart >= 1.0) timePart -= 0.00000000001;
    // Day 0 becomes 0 + 657434 + 1757585 = 2415019, the Julian day number of 30 December 1899. The
    // cast truncates towards zero, in step with datePart.
    int julian = static_cast<int>(date) - static_cast<int>(kDateMin) + 1757585;
    int year = 0, month = 0, day = 0;
    DayMonthYear(julian, &year, &month, &day);
    timePart *= 24.0;
    int hour = static_cast<int>(timePart);
    timePart -= hour;
    timePart *= 60.0;
    int minute = static_cast<int>(timePart);
    timePart -= minute;
    timePart *= 60.0;
    int second = static_cast<int>(timePart);
    timePart -= second;
    if (timePart > 0.5) {
        // Rounded to the second, on into the next minute, hour or day where it must.
        if (++second == 60) {
            second = 0;
            if (++minute == 60) {
                minute = 0;
                if (++hour == 24) {
                    hour = 0;
                    // The date was worked out before the rounding, so a carry past midnight has to
                    // compute it again from the next day.
                    DayMonthYear(julian + 1, &year, &month, &day);
                }
            }
        }
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buffer;
}

namespace {

// A text read as VarI2FromStr / VarI4FromStr read a plain decimal number: blanks around it, a
// sign, digits with a fraction and an exponent; rounded half to even.
Hresult NumberFromText(const std::u16string& text, double low, double high, std::int32_t* out) {
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7F) return kDispTypeMismatch;
        ascii += static_cast<char>(c);
    }
    std::size_t begin = ascii.find_first_not_of(" \t");
    std::size_t end = ascii.find_last_not_of(" \t");
    // An empty or blank text is no number. Past this point number has at least one character, so
    // number[0] may be read.
    if (begin == std::string::npos) return kDispTypeMismatch;
    const std::string number = ascii.substr(begin, end - begin + 1);
    std::size_t i = 0;
    if (number[i] == '+' || number[i] == '-') ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "+" do not.
    std::size_t digits = 0;
    while (i < number.size() && std::isdigit(static_cast<unsigned char>(number[i]))) ++i, ++digits;
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (i < number.size() && std::isdigit(static_cast<unsigned char>(number[i]))) ++i, ++digits;
    }
    if (digits == 0) return kDispTypeMismatch;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < number.size() && std::isdigit(static_cast<unsigned char>(number[i]))) ++i, ++exponent;
        if (exponent == 0) return kDispTypeMismatch;
    }
    // Anything left over makes the text no number. This scan decides what is accepted, since
    // strtod alone would also take hexadecimal, "inf" or a number followed by other text.
    if (i != number.size()) return kDispTypeMismatch;
    // Rounds in the current floating-point mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double value = std::nearbyint(std::strtod(number.c_str(), nullptr));
    // The range is tested after rounding: for a short, 32767.4 fits, but 32767.5 becomes 32768 and
    // overflows. An exponent too large for a double gives infinity and ends here as well.
    if (!(value >= low && value <= high)) return kDispOverflow;
    *out = static_cast<std::int32_t>(value);
    return kSOk;
}

std::u16string DecimalText(long long number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Writes the one field of out that belongs to vt, text for Bstr and number for the integer types.
// The argument is first read at its own width, so a Short argument holding 70000 counts as 4464.
Hresult Coerce(const Arg& arg, Vt vt, In* out) {
    // The argument as the client puts it into its VARIANT.
    const long long given = arg.type == fndreport::ArgType::Short ? static_cast<std::int16_t>(arg.number)
                                                                   : static_cast<std::int32_t>(arg.number);
    switch (vt) {
        case Vt::Bstr:
            out->text = arg.type == fndreport::ArgType::Text ? Utf16FromUtf8(arg.text) : DecimalText(given);
            return kSOk;
        case Vt::Short:
            if (arg.type == fndreport::ArgType::Text) return NumberFromText(Utf16FromUtf8(arg.text), -32768, 32767, &out->number);
            if (given < -32768 || given > 32767) return kDispOverflow;
            out->number = static_cast<std::int32_t>(given);
            return kSOk;
        case Vt::Long:
        case Vt::Int:
            if (arg.type == fndreport::ArgType::Text) {
                return NumberFromText(Utf16FromUtf8(arg.text), std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max(), &out->number);
            }
            // No range test is needed, as given was already cut to 32 bits above.
            out->number = static_cast<std::int32_t>(given);
            return kSOk;
        default:
            return kDispTypeMismatch;  // no member takes other types
    }
}

ClassObject::ClassObject(fnd::platform::Machine& machine) : kit_(machine) {}

Bstr ClassObject::ToBstr(const char* ansi) {
    if (machine().text) return machine().text->AnsiToWide(ansi);
    std::u16string out;  // no text area: the bytes as Latin-1
    // A null pointer gives an empty text here, not the null BSTR.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(ansi); p && *p; ++p) out += *p;
    return out;
}

std::string ClassObject::ToAnsi(const Bstr& text) {
    if (!text) return std::string();
    std::string out;
    if (machine().text) {
        out = machine().text->WideToAnsi(*text);
    } else {
        // Mirrors the Latin-1 fallback of ToBstr; a unit above 0xFF has no byte there and becomes
        // "?".
        for (char16_t c : *text) out += c < 0x100 ? static_cast<char>(c) : '?';
    }
    // Script may hand over strings with embedded terminators: the text ends at the first.
    const std::size_t nul = out.find('\0');
    if (nul != std::string::npos) out.resize(nul);
    return out;
}

// Names are not checked for duplicates, because a property may be declared once as Get and once as
// Put, as the disk's DrivePath is. The declared functions capture the object's address, so the
// object must not move once it is built.
void ClassObject::Declare(std::string name, Invocation how, std::vector<Vt> ins, Vt out,
                          std::function<Hresult(const std::vector<In>&, Out&)> run) {
    members_.push_back({std::move(name), how, std::move(ins), out, std::move(run)});
}

void ClassObject::Get(std::string name, Vt out, std::function<Hresult(Out&)> run) {
    Declare(std::move(name), Invocation::Get, {}, out, [run](const std::vector<In>&, Out& o) { return run(o); });
}

// Differs from Get in the kind of call alone, but Invoke matches on it: CalcFreeSpace asked for as
// a property is not found.
void ClassObject::Call(std::string name, Vt out, std::function<Hresult(Out&)> run) {
    Declare(std::move(name), Invocation::Call, {}, out, [run](const std::vector<In>&, Out& o) { return run(o); });
}

namespace {

bool SameName(const std::string& a, const std::string& b) {
    // Equal lengths let the loop index both strings with one counter.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

Answer Failure(const char* type, Hresult hr, const char* step) {
    Answer a;
    a.type = type;
    a.status = fndreport::Status::Failed;
    a.hr = hr;
    a.note = step;
    return a;
}

}  // namespace

Answer ClassObject::Invoke(const std::string& name, Invocation how, const std::vector<Arg>& args, const Arg* value) {
    // GetIDsOfNames: the type library's names, in any letter case.
    const Member* named = nullptr;
    // Two results are kept to tell two failures apart: no such name at all, and a name that exists
    // but is not declared for this kind of call, such as a put to Used. If a name and kind were
    // declared twice, the later one would win.
    const Member* member = nullptr;
    for (const Member& m : members_) {
        if (!SameName(m.name, name)) continue;
        named = &m;
        if (m.how == how) member = &m;
    }
    if (!named) return Failure(how == Invocation::Put ? "void" : "VARIANT", kDispUnknownName, "GetIDsOfNames");
    const char* type = how == Invocation::Put ? "void" : TypeName((member ? member : named)->out);
    // Invoke: a member of that name called the way it is declared.
    if (!member) return Failure(type, kDispMemberNotFound, "Invoke");
    std::vector<const Arg*> given;
    for (const Arg& arg : args) given.push_back(&arg);
    // The new value of a put goes last, where the declaration of a put expects it.
    if (value) given.push_back(value);
    if (given.size() > member->ins.size()) return Failure(type, kDispBadParamCount, "Invoke");
    std::vector<In> in(member->ins.size());
    for (std::size_t i = 0; i < member->ins.size(); ++i) {
        // Too few arguments are noticed when the missing one is reached, so a conversion error in
        // an earlier argument is reported first.
        if (i >= given.size()) return Failure(type, kDispBadParamCount, "Invoke");
        const Hresult hr = Coerce(*given[i], member->ins[i], &in[i]);
        if (hr != kSOk) return Failure(type, hr, "Invoke");
    }
    Out out;
    const Hresult hr = member->run(in, out);
    // HRESULTs are signed and failures have the top bit set; a positive success code passes and is
    // kept in the Answer.
    if (hr < 0) return Failure(type, hr, "Invoke");

    Answer a;
    a.type = type;
    a.status = fndreport::Status::Ok;
    a.hr = hr;
    if (how == Invocation::Put) {
        a.kind = fndreport::Kind::Empty;
        return a;
    }
    switch (member->out) {
        case Vt::Void: a.kind = fndreport::Kind::Empty; break;
        case Vt::Bstr:
            a.kind = fndreport::Kind::Text;
            // Keeps the null BSTR apart from an empty one, since both have no characters to show.
            a.null = !out.text;
            if (out.text) a.text = Utf8FromUtf16(*out.text);
            break;
        case Vt::Short: a.kind = fndreport::Kind::Integer; a.integer = out.i2; break;
        case Vt::Long:
        case Vt::Int: a.kind = fndreport::Kind::Integer; a.integer = out.i4; break;
        case Vt::Float: a.kind = fndreport::Kind::Real; a.real = out.r4; break;
        case Vt::Double: a.kind = fndreport::Kind::Real; a.real = out.r8; break;
        case Vt::Date:
            a.kind = fndreport::Kind::Date;
            a.real = out.r8;
            // The raw number stays in real, so a date outside the range still shows its value
            // although its text is empty.
            a.text = DateText(out.r8);
            break;
    }
    return a;
}

}  // namespace detail

std::unique_ptr<NativeObject> CreateNativeObject(const std::string& className, fnd::platform::Machine& machine) {
    using namespace detail;
    std::unique_ptr<ClassObject> object;
    // Class names must match exactly, unlike member names, which Invoke compares in any letter
    // case.
    if (className == "cpu") object = MakeCpu(machine);
    else if (className == "memory") object = MakeMemory(machine);
    else if (className == "disk") object = MakeDisk(machine);
    else if (className == "CDDrive") object = MakeCDDrive(machine);
    else if (className == "video") object = MakeVideo(machine);
    else if (className == "sound") object = MakeSound(machine);
    else if (className == "sys") object = MakeSys(machine);
    else if (className == "email") object = MakeEmail(machine);
    // An unknown class returns before the gate is opened.
    if (!object) return nullptr;
    // The gate stands open: a replay repeats a run the person agreed to.
    fnd::Enable3(machine);
    return object;
}

}  // namespace fndreplay
