// The gathering: every class's members as the registered type library declares them, the
// items of the item-keyed members, the indexed inventories walked as script walks them, and
// the benchmarks, all into the report's document. Members with side effects (Sleep, sound
// playback, send, CalcFreeSpace, the prompts Enable and Enable2) are never called; the network
// tests (UpBandwidth, Ping) only when the person asks for them. Portable C++: the objects, the
// declarations and the clock come from the backend (backend.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "backend.h"
#include "format.h"
#include "plan.h"
#include "report.h"

namespace fndreport {

// The switch has no default label, so a compiler can warn when a new enumerator lacks a case.
// NotAsked breaks out to the return below, which also serves as the answer for a value that
// matches no case.
const char* ConsentName(Consent c) {
    switch (c) {
        case Consent::InAdvance: return "given in advance";
        case Consent::Agreed: return "agreed at the prompt";
        case Consent::Refused: return "refused";
        case Consent::NotAsked: break;
    }
    return "not asked";
}

const char* ConsentText(Consent c) {
    switch (c) {
        case Consent::InAdvance:
            return "The person at this PC agreed before the report started (--yes): the component's gate was "
                   "opened through its exported Enable3.";
        case Consent::Agreed: return "The component's consent prompt was answered OK.";
        case Consent::Refused:
            return "Consent was refused at the component's prompt: nothing was gathered.";
        case Consent::NotAsked: break;
    }
    return "No member that asks for consent answered, so the component never asked.";
}

// Replaces whatever document the run held. Closing with FinishDocument gives the new document its
// consent, gathered and notes entries before a single class is asked, so it has its full frame
// even if the gathering does not get to its end.
void StartDocument(Run& run, Backend& backend, const std::string& program, const std::string& module) {
    const Options& o = run.options;
    Document& d = run.doc;
    d = Document::object();
    d["report"] = kReportTitle;
    d["format_version"] = kReportFormat;
    d["program"] = program;
    d["generated"] = backend.Now();
    d["component"] = module;
    d["options"] = {{"yes", o.yes}, {"quick", o.quick}, {"only", o.only},     {"drive", o.drive},
                    {"upload", o.upload}, {"ping", o.ping}};
    // The key exists only when a baseline was given, so a reader has to test for it; the other
    // options are written in every case.
    if (!o.baseline.empty()) d["options"]["baseline"] = o.baseline;
    d["classes"] = Document::object();
    FinishDocument(run);
}

// Copies the run's present state into the document. The entries are assigned, not appended, so it
// can run more than once. It has to run again after the gathering, because consent and notes
// change in the run and not in the document.
void FinishDocument(Run& run) {
    Document consent = {{"state", ConsentName(run.consent)}, {"text", ConsentText(run.consent)}};
    if (!run.consentNote.empty()) consent["note"] = run.consentNote;
    run.doc["consent"] = consent;
    // False for a refusal alone. A run in which consent was never asked still counts as gathered,
    // since members outside the gate can have answered.
    run.doc["gathered"] = run.consent != Consent::Refused;
    run.doc["notes"] = run.notes;
    if (!run.crash.empty()) run.doc["crash"] = run.crash;
}

// Gives an answer the one shape the report uses. Type and status are present in each case; a
// skipped answer adds its reason, a failed one its HRESULT, and neither has a "value" key. An
// answer that is ok has "value", which may be null.
Document AnswerDocument(const Answer& a) {
    Document o = {{"type", a.type}};
    switch (a.status) {
        case Status::Skipped:
            o["status"] = "skipped";
            o["reason"] = a.note;
            return o;
        case Status::Failed: {
            o["status"] = "not available";
            o["hresult"] = Hex(a.hr);
            const std::string name = HresultName(a.hr);
            if (!name.empty()) o["error"] = name;
            // Of the notes on a failed answer just this one reaches the document. It tells a name
            // that could not be looked up from a call that was made and failed.
            if (a.note == "GetIDsOfNames") o["failed"] = "GetIDsOfNames";
            return o;
        }
        case Status::Ok: break;
    }
    o["status"] = "ok";
    switch (a.kind) {
        // A null text is stored as a JSON null and an empty text as "", so the two stay
        // distinguishable in the report.
        case Kind::Text: o["value"] = a.null ? Document() : Document(a.text); break;
        case Kind::Integer: o["value"] = a.integer; break;
        case Kind::Real:
            // JSON has no way to write NaN or infinity. Such a number becomes a null value with
            // its name beside it, for example value null and text "nan"; a finite number gets no
            // "text" key.
            o["value"] = std::isfinite(a.real) ? Document(a.real) : Document();
            if (!std::isfinite(a.real)) o["text"] = RealText(a.real);
            break;
        case Kind::Date:
            // A date keeps both forms: the raw number for comparing and the text for reading.
            o["value"] = a.real;
            o["text"] = a.text;
            break;
        case Kind::Empty:
        case Kind::None: o["value"] = nullptr; break;
    }
    return o;
}

namespace {

// Thrown when the gate refuses: the report then gathers nothing at all.
struct ConsentRefused {};

// Per slot n: "MemoryModule<n>_<field>" and "MemoryDevice<n>_<field>".
constexpr const char* kModuleFields[] = {"SocketDesignation", "InstalledSize", "EnabledSize", "CurrentType"};
constexpr const char* kDeviceFields[] = {"Size",     "DeviceLocator", "BankLocator", "TotalWidth", "DataWidth",
                                         "FormFactor", "Type",        "TypeDetail",  "Speed",      "Manufacturer"};

// Members the walks below call by name as their protocol (selectors, detail walks, puts).
const std::set<std::string> kWalked = {
    "disk.DiskInfo",     "disk.DiskDetail",   "disk.DrivePath",  "CDDrive.enumCD",    "sound.MCIDevice",
    "sys.DeviceInfo",    "sys.enumApps",      "sys.enumAppDetails", "sys.SMBIOSstring", "sys.FilePath",
};

// Upper bounds of the walks, so that a member answering 1 for ever cannot keep the report going.
constexpr int kMaxDisks = 32;
constexpr int kMaxDiskDetails = 32;
constexpr int kMaxDrives = 26;
constexpr int kMaxDevices = 2000;
constexpr int kMaxApps = 5000;
constexpr int kMaxAppDetails = 32;
constexpr int kMaxMonitors = 16;
constexpr int kMaxMci = 64;
constexpr const char* kBiosIdMember = "BIOSID";
constexpr int kMaxSlots = 64;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A walked list as the document holds it, filled row by row.
struct List {
    std::string id, title, walk;
    // Stays true unless Started() is handed a first answer that is not ok. Done() then writes that
    // answer as "start" in place of an ok status.
    bool started = true;
    Answer start;
    Document rows = Document::array();
    // Column names in the order they were first used in any row. A row holds just the cells it was
    // given, so a column listed here can be absent from some rows.
    std::vector<std::string> columns;
    Document row;  // the row being filled
    int index = 0;

    // Opens a fresh row and drops what the previous one held, so End() must come before the next
    // Begin() or that row is lost.
    void Begin(int i) {
        index = i;
        row = Document::object();
    }
    void Cell(const std::string& column, const Answer& a) {
        // The linear search keeps first-seen order, which a set would not. Setting a column twice
        // within one row leaves the later answer.
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
        row[column] = AnswerDocument(a);
    }
    // The index is the walk's own number and not the position in the list: disks count from 0,
    // firmware instances and MCI devices from 1, and drives by letter, so C: has index 2 even when
    // it is the first row.
    void End() { rows.push_back({{"index", index}, {"values", row}}); }
    // Columns and rows are written even when the walk did not start, as empty arrays, so a reader
    // need not test for them.
    Document Done() const {
        Document o = {{"title", title}, {"walk", walk}};
        if (!started) {
            o["status"] = "not available";
            o["start"] = AnswerDocument(start);
        } else {
            o["status"] = "ok";
        }
        o["columns"] = columns;
        o["rows"] = rows;
        return o;
    }
};

// One argument of the type the member's declaration asks for.
Arg ArgOf(ParamType t, const std::string& text) {
    // Text that does not begin with a number becomes 0 through atoi. A parameter type other than
    // the three integer ones is passed on as text.
    if (t == ParamType::Short) return Arg::Short(std::atoi(text.c_str()));
    if (t == ParamType::Long || t == ParamType::Int) return Arg::Int(std::atoi(text.c_str()));
    return Arg::Text(text);
}

// Works on one class at a time: class_, members_ and answers_ belong to the class that All() is on
// and are renewed for the next. Calls to the component go through Get, Call or Put, which record
// the member in run_.current and hand the answer to Seen(). Results are written straight into the
// run's document, so it holds what was answered up to any interruption.
class Gatherer {
public:
    Gatherer(Run& run, Backend& backend, const std::function<void(const std::string&)>& progress)
        : run_(run), backend_(backend), progress_(progress) {}

    // Every answer passes here: the first refusal stops the whole report. Only a member behind
    // the gate can answer a refusal.
    Answer Seen(const char* member, Answer a) {
        const bool ungated = IsUngated(member);
        // While consent is still open, E_FAIL from a gated member means the prompt was refused.
        // Once consent is given, in advance or at the prompt, the same code is an ordinary failure
        // of that member and must not end the report.
        if (a.status == Status::Failed && a.hr == kEFail && !ungated && run_.consent != Consent::InAdvance &&
            run_.consent != Consent::Agreed) {
            throw ConsentRefused();
        }
        // The first gated member that answers proves that the prompt was accepted. The test for
        // NotAsked keeps InAdvance from being overwritten.
        if (a.ok() && run_.consent == Consent::NotAsked && !ungated) run_.consent = Consent::Agreed;
        return a;
    }
    Answer Get(AutomationObject& o, const std::string& name, const std::string& type, const std::vector<Arg>& args = {}) {
        // Set before the call is made, so that the run names the member in progress if the call
        // does not come back.
        run_.current = class_ + "." + name;
        return Seen(name.c_str(), o.Get(name, type, args));
    }
    Answer Call(AutomationObject& o, const std::string& name, const std::string& type, const std::vector<Arg>& args = {}) {
        run_.current = class_ + "." + name;
        return Seen(name.c_str(), o.Call(name, type, args));
    }
    Answer Put(AutomationObject& o, const char* name, const std::vector<Arg>& args, const Arg& value) {
        // The suffix tells writing a property from reading it, since both have the same member
        // name.
        run_.current = class_ + "." + name + " (put)";
        return Seen(name, o.Put(name, args, value));
    }
    // A member as its declaration says: a method is called, a property read.
    Answer Ask(AutomationObject& o, const MemberInfo& m, const std::vector<Arg>& args = {}) {
        return m.kind == MemberKind::Method ? Call(o, m.name, m.type(), args) : Get(o, m.name, m.type(), args);
    }

    // The entry is looked up by class_ at each use, so class_ must be set first. All() creates the
    // entry with its empty sections before anything is added to it.
    Document& Cls() { return run_.doc["classes"][class_]; }
    // Keeps the answer twice: in its report form in the document, and as it came in answers_,
    // where a later walk finds it through Earlier(), for example the slot count for Memory(). A
    // second answer under the same key replaces the first.
    void Member(const std::string& key, const Answer& a) {
        Cls()["members"][key] = AnswerDocument(a);
        answers_[key] = a;
    }
    // A member answer read earlier in this class, or null.
    const Answer* Earlier(const std::string& key) const {
        // The pointer stays good while more answers are added, because map nodes do not move. It
        // ends when All() clears the map for the next class.
        auto it = answers_.find(key);
        return it == answers_.end() ? nullptr : &it->second;
    }
    void Note(const std::string& text) { Cls()["notes"].push_back(text); }
    void AddList(const List& l) { Cls()["lists"][l.id] = l.Done(); }

    // The declaration of a member of this class (the getter of a property), or null.
    const MemberInfo* Info(const std::string& name) const {
        // A property can be declared twice, as a put and as a getter, in either order. A put is
        // therefore just remembered, and returned only if no other declaration of that name turns
        // up. The pointer leads into members_ and is valid until the next class.
        const MemberInfo* put = nullptr;
        for (const MemberInfo& m : members_) {
            if (m.name != name) continue;
            if (!m.put()) return &m;
            put = &m;
        }
        return put;
    }
    // The second argument stands in when the library does not declare the member. The walks pass
    // the type they expect, so they can still ask without a declaration.
    std::string TypeOf(const std::string& name, const char* otherwise = "void") const {
        const MemberInfo* m = Info(name);
        return m ? m->type() : otherwise;
    }
    bool Plain(const MemberInfo& m) const {
        return m.plainGet() && !FindBenchmark(class_, m.name) && !ClaimOf(class_, m.name) &&
               !IsNotCalled(class_, m.name);
    }

    // Every plain member of the class: a property without arguments that no walk, benchmark or
    // selection of the report reads. The BIOS id of a sys class gathered in pieces keeps its
    // place for its own piece.
    void PlainMembers(AutomationObject& o) {
        for (const MemberInfo& m : members_) {
            if (!Plain(m)) continue;
            // The null holds the key open: MergeSysPiece fills or removes keys that are present
            // and does not add new ones.
            if (class_ == "sys" && run_.sysPart == SysPart::Rest && m.name == kBiosIdMember) {
                Cls()["members"][m.name] = nullptr;
                continue;
            }
            Member(m.name, Ask(o, m));
        }
    }

    // The items of the class's item-keyed members, each keyed as script writes the call.
    void Items(AutomationObject& o) {
        for (const ItemPlan& p : ItemPlans()) {
            if (class_ != p.cls) continue;
            const MemberInfo* m = Info(p.member);
            // For a member the library does not declare, one text argument and a text result are
            // assumed, so the items of the table are asked even when the type library could not be
            // read.
            MemberInfo fallback;
            fallback.name = p.member;
            fallback.ins = {ParamType::Text};
            fallback.out = ParamType::Text;
            if (!m) m = &fallback;
            // The first parameter's type decides both how the item is passed and how the key is
            // written: item 0 gives Member(0) for a number and Member("0") for a text.
            const ParamType t = m->ins.empty() ? ParamType::Text : m->ins[0];
            auto ask = [&](const std::string& item) {
                const std::string key = std::string(p.member) + "(" + (t == ParamType::Text ? Quoted(item) : item) + ")";
                Answer a = Ask(o, *m, {ArgOf(t, item)});
                Member(key, a);
                return a;
            };
            for (const char* item : p.items) {
                Answer a = ask(item);
                // Where the plan says so, the answer to its first item is itself a comma-separated
                // list of further items. They are asked at once, before the plan's second item; a
                // failed answer adds none.
                if (!p.listsMore || item != p.items.front() || !a.ok()) continue;
                std::size_t begin = 0;
                // Splits at commas and skips empty parts. For "a,,b" begin goes 0, 2, 3 and then
                // 5, which is past the size of 4, and asks a and b. An empty answer makes one pass
                // and asks nothing.
                while (begin <= a.text.size()) {
                    std::size_t end = a.text.find(',', begin);
                    if (end == std::string::npos) end = a.text.size();
                    std::string more = a.text.substr(begin, end - begin);
                    if (!more.empty()) ask(more);
                    begin = end + 1;
                }
            }
        }
    }

    // Members of the type library that the report neither reads nor names as never called:
    // a member with arguments needs items in the report's table.
    void Unread() {
        // Decided from the declarations and the plans, not from which calls were made, so a member
        // whose walk ended early is not listed here.
        std::vector<std::string> names;
        for (const MemberInfo& m : members_) {
            // A put has no answer to read, so a property that can only be written is not reported
            // as unread.
            if (m.put()) continue;
            if (Plain(m) || FindBenchmark(class_, m.name) || ClaimOf(class_, m.name) || IsNotCalled(class_, m.name) ||
                FindItems(class_, m.name) || kWalked.count(class_ + "." + m.name) || Walked(m)) {
                continue;
            }
            // One name can have several declarations; it is listed once.
            if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
        }
        if (names.empty()) return;
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
        Note("Not read by the report: " + list + " (it takes arguments, and the report's table of items names none "
             "for it).");
    }

    // A sys property with one short index that no item or selection claims: a monitor's member.
    bool MonitorMember(const MemberInfo& m) const {
        // The test is on the declaration's shape, so a new indexed property of this kind becomes a
        // monitor column without a change here. A property that is indexed by something else has
        // to be in the items, claims or walked names to stay out.
        return class_ == "sys" && m.kind == MemberKind::Get && m.ins.size() == 1 && m.ins[0] == ParamType::Short &&
               !FindItems(class_, m.name) && !ClaimOf(class_, m.name) && !kWalked.count("sys." + m.name);
    }
    bool Walked(const MemberInfo& m) const { return MonitorMember(m); }

    // The members of a walk's row: the claimed ones (or, with no claim, every plain member), the
    // row's naming columns first.
    std::vector<const MemberInfo*> RowMembers(const std::string& list, const char* claim) const {
        std::vector<const MemberInfo*> out;
        // The naming columns are taken by name alone, without looking at their claim. A name that
        // this type library does not declare is passed over.
        for (const std::string& lead : RowLead(list)) {
            if (const MemberInfo* m = Info(lead)) out.push_back(m);
        }
        for (const MemberInfo& m : members_) {
            if (!m.plainGet()) continue;
            const ClaimPlan* c = ClaimOf(class_, m.name);
            // With a claim the member must be claimed by exactly that text; without one it must be
            // plain, which in turn excludes whatever is claimed by another selection.
            const bool mine = claim ? c && std::string(c->by) == claim : Plain(m);
            if (!mine || std::find(out.begin(), out.end(), &m) != out.end()) continue;
            // The check before this one finds the same declaration, this one another declaration
            // with the same name. Together they give a member one column, also when it is already
            // among the naming columns.
            if (std::find_if(out.begin(), out.end(), [&](const MemberInfo* x) { return x->name == m.name; }) != out.end())
                continue;
            out.push_back(&m);
        }
        return out;
    }

    void Benchmarks(AutomationObject& o) {
        // Each plan of this class leaves an entry, run or not, so the report can say why a number
        // is absent. "result" is there in both cases, while "seconds" appears just for a benchmark
        // that ran.
        for (const BenchmarkPlan& s : BenchmarkPlans()) {
            if (class_ != s.cls) continue;
            Document b = {{"title", s.title}, {"unit", s.unit}, {"estimate_seconds", s.estimate}};
            const std::string type = TypeOf(s.member);
            const bool ping = std::strcmp(s.member, "Ping") == 0;
            const std::string& host = run_.options.ping;
            if (ping && !host.empty()) b["title"] = std::string(s.title) + " of " + host;
            // A benchmark without traffic needs no request. Ping counts as requested when a host
            // was given, and any other network test when the upload option is set.
            const bool asked = !s.network || (ping ? !host.empty() : run_.options.upload);
            Answer result;
            // Negative means that nothing was timed; it keeps "seconds" out of the document for a
            // skipped benchmark.
            double seconds = -1;
            Document extra = Document::object();
            const std::string notHere = backend_.NoBenchmarks();
            if (!asked) {
                result = Answer::Skip(type, std::string("not run: it sends traffic; ") + s.network + " runs it");
            } else if ((run_.options.quick && !s.network) || !notHere.empty()) {
                const std::string why = run_.options.quick && !s.network ? std::string("--quick") : notHere;
                result = Answer::Skip(type, why);
                if (s.companion) extra[s.companion] = AnswerDocument(Answer::Skip(TypeOf(s.companion), why));
            } else {
                char line[512];
                // snprintf cuts the line at the buffer's size, so a very long host name shortens
                // the progress message; the title in the document stays whole.
                std::snprintf(line, sizeof line, "Running the %s (%s.%s), about %g s ...",
                              b["title"].get<std::string>().c_str(), class_.c_str(), s.member, s.estimate);
                progress_(line);
                // The clock is read right around the one call. The companion is read after the
                // second reading and does not count.
                const double start = backend_.Seconds();
                result = ping ? Call(o, s.member, type, {Arg::Text(host)}) : Get(o, s.member, type);
                seconds = backend_.Seconds() - start;
                const Document answer = AnswerDocument(result);
                const std::string number = Measured(answer);
                // Measured() returns an empty text when there is no number. The progress line then
                // shows the answer in words, such as why it failed, and no unit.
                const std::string text = number.empty() ? AnswerText(answer) : number + " " + s.unit;
                std::snprintf(line, sizeof line, "  %s: %s (%.1f s)", b["title"].get<std::string>().c_str(), text.c_str(),
                              seconds);
                progress_(line);
                if (s.companion) extra[s.companion] = AnswerDocument(Get(o, s.companion, TypeOf(s.companion)));
            }
            b["result"] = AnswerDocument(result);
            if (seconds >= 0) b["seconds"] = seconds;
            if (!extra.empty()) b["extra"] = extra;
            Cls()["benchmarks"][s.member] = b;
        }
    }

    // A walk's first call failed: the list says why, and has no rows.
    static bool Started(List& t, const Answer& first) {
        // The walks pass their first answer here before they add a row. A failure later in a walk
        // does not come here: it ends the list, which keeps its rows and its ok status. A skipped
        // answer is not ok either, so a missing counter member also ends up as the reason.
        if (first.ok()) return true;
        t.started = false;
        t.start = first;
        return false;
    }

    // One detail of a walked row: the column is the detail's name; a name that failed keeps its
    // own cell with its result, beside the value under the detail's number.
    static void DetailCell(List& t, int j, const char* nameMember, const Answer& name, const Answer& value) {
        // With j = 3, a name "Model" gives the column "Model". An empty name gives "detail 3". A
        // failed name gives two cells: "DiskDetailName (detail 3)" with the failure and "detail 3"
        // with the value.
        const std::string number = "detail " + std::to_string(j);
        if (!name.ok()) t.Cell(std::string(nameMember) + " (" + number + ")", name);
        t.Cell(name.ok() && !name.text.empty() ? name.text : number, value);
    }

    // Turns an answer into a loop bound between 0 and cap. A missing, failed or non-integer answer
    // gives 0, -1 gives 0, and 100 with a cap of 64 gives 64. The clamping is done in long long,
    // so a huge value cannot wrap in the cast to int.
    static int Count(const Answer* a, int cap) {
        if (!a || !a->ok() || a->kind != Kind::Integer) return 0;
        return static_cast<int>(std::max<long long>(0, std::min<long long>(a->integer, cap)));
    }

    // --- the classes -------------------------------------------------------------------

    void Memory(AutomationObject& o) {
        List t;
        t.id = "memory_slots";
        t.title = "Memory slots";
        t.walk = "MemorySlots, then MemoryDetail(\"MemoryModule<n>_...\") and MemoryDetail(\"MemoryDevice<n>_...\")";
        // MemorySlots is not asked again: PlainMembers() has to have run first on this class, or
        // the list reports the counter as missing.
        const Answer* slots = Earlier("MemorySlots");
        const Answer first = slots ? *slots : Answer::Skip("short", "MemorySlots is not in the type library");
        if (Started(t, first)) {
            const int count = Count(slots, kMaxSlots);
            // The answers of all slots are collected before a row is written, because whether a
            // column is kept depends on every slot.
            std::vector<std::vector<std::pair<std::string, Answer>>> rows(static_cast<std::size_t>(count));
            std::set<std::string> used;  // columns with a value in some slot
            const std::string type = TypeOf("MemoryDetail", "BSTR");
            for (int n = 0; n < count; ++n) {
                auto ask = [&](const char* family, const char* field) {
                    char name[96];
                    std::snprintf(name, sizeof name, "%s%d_%s", family, n, field);
                    Answer a = Call(o, "MemoryDetail", type, {Arg::Text(name)});
                    // The column leaves out the slot number so that slots share it:
                    // MemoryDevice0_Size and MemoryDevice1_Size both go under MemoryDevice_Size.
                    std::string column = std::string(family) + "_" + field;
                    // A failure counts as something to show. A column is dropped only if each slot
                    // answered it with an ok null.
                    if (!a.ok() || !a.null) used.insert(column);
                    rows[n].push_back({column, a});
                };
                for (const char* f : kDeviceFields) ask("MemoryDevice", f);
                for (const char* f : kModuleFields) ask("MemoryModule", f);
            }
            // A slot is described either by devices or by modules: keep the columns that say something.
            for (int n = 0; n < count; ++n) {
                t.Begin(n);
                for (const auto& cell : rows[n]) {
                    if (used.count(cell.first)) t.Cell(cell.first, cell.second);
                }
                t.End();
            }
        }
        AddList(t);
    }

    void Disk(AutomationObject& o) {
        Note("Not called by the report: CalcFreeSpace (the size members gather the drive state themselves).");
        List t;
        t.id = "disks";
        t.title = "Physical disks";
        t.walk = "DiskInfo(i), DiskDetail(j), DiskDetailName, DiskDetailValue";
        for (int i = 0; i < kMaxDisks; ++i) {
            // The calls work on a current selection: DiskInfo(i) picks the disk, DiskDetail(j) a
            // detail of it, and the name and value members then read that detail. Another
            // selection in between would mix up the rows. An answer of 0 means there is no such
            // entry and ends the loop.
            Answer select = Get(o, "DiskInfo", TypeOf("DiskInfo", "short"), {Arg::Short(i)});
            if (i == 0 && !Started(t, select)) break;
            if (!select.ok() || select.integer == 0) break;
            t.Begin(i);
            for (int j = 0; j < kMaxDiskDetails; ++j) {
                Answer detail = Get(o, "DiskDetail", TypeOf("DiskDetail", "short"), {Arg::Short(j)});
                if (!detail.ok()) {
                    // The failure stays visible in a cell of its own. It ends the details of this
                    // disk, and the walk goes on to the next one.
                    t.Cell("DiskDetail(" + std::to_string(j) + ")", detail);
                    break;
                }
                if (detail.integer == 0) break;
                Answer name = Get(o, "DiskDetailName", TypeOf("DiskDetailName", "BSTR"));
                DetailCell(t, j, "DiskDetailName", name, Get(o, "DiskDetailValue", TypeOf("DiskDetailValue", "BSTR")));
            }
            t.End();
        }
        AddList(t);
        Drives();
    }

    // Every drive letter, through a disk object of its own so that the one above keeps its drive.
    void Drives() {
        List t;
        t.id = "drives";
        t.title = "Drives";
        t.walk = "a second disk object: DrivePath = \"X:\\\" for X = A ... Z, then DriveType, and for a hard disk "
                 "PartType, VolName, Size and Free";
        std::unique_ptr<AutomationObject> object;
        // The ProgID is read back from the class's entry, where All() stored it, so both objects
        // are of the same class.
        const Hresult created = backend_.Create(Field(&Cls(), "progid"), &object);
        if (created < 0 || !object) {
            Answer a;
            a.type = "IDispatch";
            a.status = Status::Failed;
            a.hr = created;
            Started(t, a);
            return AddList(t);
        }
        AutomationObject& o = *object;
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            const std::string root = std::string(1, letter) + ":\\";
            Answer put = Put(o, "DrivePath", {}, Arg::Text(root));
            // Letter A alone decides whether the walk counts as started, through this put and the
            // DriveType read below.
            if (letter == 'A' && !Started(t, put)) break;
            Answer type = Get(o, "DriveType", TypeOf("DriveType", "BSTR"));
            if (letter == 'A' && !Started(t, type)) break;
            // The component's text for a letter without a drive. The letter gets no row, which is
            // why the row indexes can have gaps.
            if (type.ok() && type.text == "No root directory") continue;
            t.Begin(letter - 'A');
            // This cell is not asked of the component. The path that was just set is wrapped as an
            // ok text answer so that it fits the table like the others.
            Answer path;
            path.type = "BSTR";
            path.status = Status::Ok;
            path.kind = Kind::Text;
            path.text = root;
            t.Cell("DrivePath", path);
            t.Cell("DriveType", type);
            // The size and volume members are read for hard disks alone; a row of another kind
            // ends with its type.
            if (type.ok() && type.text == "Hard disk") {
                for (const char* m : DriveMembers()) t.Cell(m, Get(o, m, TypeOf(m)));
            }
            t.End();
        }
        AddList(t);
    }

    void CdDrive(AutomationObject& o) {
        List t;
        t.id = "optical_drives";
        t.title = "Optical drives";
        // With no claim given, the row consists of the class's plain members. They describe the
        // drive that enumCD selected, which is why All() does not read them once for the whole
        // class.
        const std::vector<const MemberInfo*> row = RowMembers(t.id, nullptr);
        std::string names;
        for (const MemberInfo* m : row) names += (names.empty() ? "" : ", ") + m->name;
        t.walk = "enumCD(i), then " + names;
        for (int i = 0; i < kMaxDrives; ++i) {
            Answer select = Call(o, "enumCD", TypeOf("enumCD", "short"), {Arg::Short(i)});
            if (i == 0 && !Started(t, select)) break;
            if (!select.ok() || select.integer == 0) break;
            t.Begin(i);
            for (const MemberInfo* m : row) t.Cell(m->name, Ask(o, *m));
            t.End();
        }
        AddList(t);
    }

    void Sound(AutomationObject& o) {
        Note("Not called by the report: PlaySoundSync and PlaySoundMCI (they play sounds).");
        List t;
        t.id = "mci_devices";
        t.title = "MCI devices";
        t.walk = "NMCIDevices, then MCIDevice(1 ... NMCIDevices)";
        const Answer* count = Earlier("NMCIDevices");
        const Answer first = count ? *count : Answer::Skip("short", "NMCIDevices is not in the type library");
        if (Started(t, first)) {
            const int n = Count(count, kMaxMci);
            // This index runs from 1 to the count inclusive, unlike the disk and monitor walks,
            // which start at 0.
            for (int i = 1; i <= n; ++i) {
                t.Begin(i);
                t.Cell("MCIDevice", Get(o, "MCIDevice", TypeOf("MCIDevice", "BSTR"), {Arg::Short(i)}));
                t.End();
            }
        }
        AddList(t);
    }

    void Email() {
        Note("A message is only composed and handed on by script: the report calls neither the recipient and "
             "attachment members nor send.");
    }

    void Sys(AutomationObject& o, const std::string& modulePath) {
        // The component's own file, through the file members.
        std::size_t slash = modulePath.find_last_of("\\/");
        // Either kind of slash is accepted. A module path without one has no folder to select, and
        // the file members are then left out.
        if (slash != std::string::npos) {
            const std::string folder = modulePath.substr(0, slash + 1);
            const std::string file = modulePath.substr(slash + 1);
            Answer path = Put(o, "FilePath", {Arg::Short(0)}, Arg::Text(folder));
            Answer name = Put(o, "FileName", {}, Arg::Text(file));
            if (path.ok() && name.ok()) {
                Note("The file members describe the component's own file " + modulePath + ".");
            } else {
                Note("Selecting the component's file " + modulePath + " failed: FilePath " +
                     (path.ok() ? std::string("ok") : FailureText(AnswerDocument(path))) + ", FileName " +
                     (name.ok() ? std::string("ok") : FailureText(AnswerDocument(name))) + ".");
            }
            Member("FilePath(0)", Get(o, "FilePath", TypeOf("FilePath", "BSTR"), {Arg::Short(0)}));
            Member("FileName", Get(o, "FileName", TypeOf("FileName", "BSTR")));
            for (const MemberInfo* m : RowMembers("file", "the component's own file")) {
                // FileName was stored just above and may come back as a naming column of the row,
                // so it is not asked a second time.
                if (m->name != "FileName") Member(m->name, Ask(o, *m));
            }
        }
        for (const SmbiosPlan& s : SmbiosPlans()) Smbios(o, s);
        if (run_.sysPart == SysPart::Rest) {
            // The places of the pieces gathered beside: the walks' lists, and NMonitors read
            // between them.
            Cls()["lists"]["devices"] = nullptr;
            // These nulls are the keys that MergeSysPiece looks for, and they have to match the
            // names in kSysPieces. A key missing here would keep that piece's answer out of the
            // report.
            Cls()["members"]["NMonitors"] = nullptr;
            Cls()["lists"]["monitors"] = nullptr;
            Cls()["lists"]["applications"] = nullptr;
        } else {
            Devices(o);
            Applications(o);
        }
        Note("Not called by the report: Sleep (waits), Enable and Enable2 (the consent prompts). "
             "UpBandwidth and Ping send traffic: they run only with --upload and --ping HOST.");
    }

    void Smbios(AutomationObject& o, const SmbiosPlan& s) {
        List t;
        t.id = s.id;
        t.title = std::string("Firmware table: ") + s.structure;
        t.walk = "SMBIOSstring(\"" + std::string(s.structure) + "\", i, field) for instance i = 1, 2, ...";
        const std::string type = TypeOf("SMBIOSstring", "BSTR");
        for (int i = 1; i <= s.maxInstances; ++i) {
            // The cells are held back until the whole instance has been read, since it is not
            // known before then whether it deserves a row.
            std::vector<std::pair<std::string, Answer>> cells;
            bool any = false;
            for (const char* field : s.fields) {
                Answer a = Get(o, "SMBIOSstring", type, {Arg::Text(s.structure), Arg::Short(i), Arg::Text(field)});
                // In the first instance a failure of any field ends the list as not started. In
                // later instances a failed field is kept as a cell if another field has text, but
                // does not by itself make the instance count.
                if (i == 1 && !Started(t, a)) return AddList(t);
                if (a.ok() && !a.null && !a.text.empty()) any = true;
                cells.push_back({field, a});
            }
            // The instances end where every field of one comes back empty.
            if (!any) break;
            t.Begin(i);
            for (const auto& c : cells) t.Cell(c.first, c.second);
            t.End();
        }
        AddList(t);
    }

    // Fills two lists from one object, and their order matters: the monitor members and NMonitors
    // are asked after the device loop has ended.
    void Devices(AutomationObject& o) {
        progress_("Walking the Plug and Play devices (sys.DeviceInfo) ...");
        List t;
        t.id = "devices";
        t.title = "Plug and Play devices";
        const std::vector<const MemberInfo*> row = RowMembers(t.id, "devices");
        t.walk = "DeviceInfo(i), then " + (row.empty() ? std::string("nothing") : row.front()->name + " ... " + row.back()->name);
        for (int i = 0; i < kMaxDevices; ++i) {
            Answer select = Call(o, "DeviceInfo", TypeOf("DeviceInfo", "short"), {Arg::Int(i)});
            if (i == 0 && !Started(t, select)) break;
            if (!select.ok() || select.integer == 0) break;
            t.Begin(i);
            for (const MemberInfo* m : row) t.Cell(m->name, Ask(o, *m));
            t.End();
        }
        AddList(t);

        // The monitor list is filled as the devices are walked.
        std::vector<const MemberInfo*> monitor;
        for (const MemberInfo& m : members_) {
            if (MonitorMember(m)) monitor.push_back(&m);
        }
        List l;
        l.id = "monitors";
        l.title = "Monitors";
        l.walk = "NMonitors (after the device walk), then " +
                 (monitor.empty() ? std::string("nothing") : monitor.front()->name + "(i) ... " + monitor.back()->name + "(i)");
        Answer count = Get(o, "NMonitors", TypeOf("NMonitors", "short"));
        Member("NMonitors", count);
        if (Started(l, count)) {
            // The count limits the loop and is capped, so monitors run from 0 to n - 1 with n at
            // most kMaxMonitors.
            const int n = Count(&count, kMaxMonitors);
            for (int i = 0; i < n; ++i) {
                l.Begin(i);
                for (const MemberInfo* m : monitor) l.Cell(m->name, Ask(o, *m, {Arg::Short(i)}));
                l.End();
            }
        }
        AddList(l);
    }

    void Applications(AutomationObject& o) {
        progress_("Scanning the applications (sys.enumApps) ...");
        List t;
        t.id = "applications";
        t.title = "Applications";
        t.walk = "enumApps(i), enumAppDetails(j), AppDetailName, AppDetailValue";
        for (int i = 0; i < kMaxApps; ++i) {
            // The same two-level selection as for disks: enumApps(i) picks the application,
            // enumAppDetails(j) one of its details, and the name and value members read it. A
            // failed detail ends that application's row, not the list.
            Answer select = Call(o, "enumApps", TypeOf("enumApps", "short"), {Arg::Short(i)});
            if (i == 0 && !Started(t, select)) break;
            if (!select.ok() || select.integer == 0) break;
            t.Begin(i);
            for (int j = 0; j < kMaxAppDetails; ++j) {
                Answer detail = Call(o, "enumAppDetails", TypeOf("enumAppDetails", "short"), {Arg::Short(j)});
                if (!detail.ok()) {
                    t.Cell("enumAppDetails(" + std::to_string(j) + ")", detail);
                    break;
                }
                if (detail.integer == 0) break;
                Answer name = Get(o, "AppDetailName", TypeOf("AppDetailName", "BSTR"));
                DetailCell(t, j, "AppDetailName", name, Get(o, "AppDetailValue", TypeOf("AppDetailValue", "BSTR")));
            }
            t.End();
        }
        AddList(t);
    }

    void All(const std::string& modulePath) {
        for (const char* name : kClassNames) {
            const auto& only = run_.options.only;
            // An empty selection means all classes. The order of the report follows kClassNames,
            // not the order in which the person named them.
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
            class_ = name;
            answers_.clear();
            const std::string progid = std::string("Fennodyne.") + name;
            // The class joins the report before it is filled, so that a crash report shows what
            // the class had answered up to then.
            run_.doc["classes"][class_] = {{"progid", progid},    {"created", false},
                                           {"members", Document::object()}, {"lists", Document::object()},
                                           {"benchmarks", Document::object()}, {"notes", Document::array()}};
            backend_.Phase(class_);
            progress_("Gathering " + class_ + " ...");
            // Pointers from Info() and RowMembers() lead into this vector, so it is refilled here,
            // between classes, and left alone while one is being gathered.
            members_.clear();
            const Hresult library = backend_.ClassMembers(class_, &members_);
            // Not fatal. Without declarations the plain members and monitor columns drop out,
            // while the items, walks and benchmarks go on with their assumed types.
            if (library < 0) {
                Note("The registered type library could not be read (" + Hex(library) +
                     "): only the members of the report's own table were asked.");
            }
            std::unique_ptr<AutomationObject> object;
            run_.current = progid + " (create)";
            Hresult created = backend_.Create(progid, &object);
            Cls()["created"] = created >= 0 && object != nullptr;
            // Success without an object is turned into a failure, so that the entry gets a
            // "create" reason. This code does not pass through Seen() and so is not taken for a
            // refusal.
            if (created >= 0 && !object) created = kEFail;
            if (created < 0) {
                Answer a;
                a.type = "IDispatch";
                a.status = Status::Failed;
                a.hr = created;
                Cls()["create"] = AnswerDocument(a);
                continue;
            }
            AutomationObject& o = *object;
            const std::string n = class_;
            // Each single-piece run stops after its own part. Plain members, items, benchmarks and
            // the unread note are left to the run that gathers the rest, so they do not appear
            // twice after merging.
            if (n == "sys" && run_.sysPart == SysPart::ApplicationsOnly) {
                Applications(o);
                continue;
            }
            if (n == "sys" && run_.sysPart == SysPart::DevicesOnly) {
                Devices(o);
                continue;
            }
            if (n == "sys" && run_.sysPart == SysPart::BiosIdOnly) {
                const MemberInfo* m = Info(kBiosIdMember);
                Member(kBiosIdMember, m ? Ask(o, *m) : Get(o, kBiosIdMember, "BSTR"));
                continue;
            }
            if (n == "disk" && !run_.options.drive.empty()) {
                // Done before the plain members are read, so that they describe the chosen drive.
                // A failed put leaves a note, and the class is gathered all the same.
                Answer put = Put(o, "DrivePath", {}, Arg::Text(run_.options.drive));
                if (!put.ok()) Note("DrivePath = \"" + run_.options.drive + "\" failed: " + FailureText(AnswerDocument(put)));
            }
            // CPUDesc comes first in the processor's table: it records the processor class the
            // clock measurement needs.
            if (n != "CDDrive") PlainMembers(o);
            Items(o);
            // The walks follow the plain members because Memory() and Sound() take their counts
            // from answers read there.
            if (n == "memory") Memory(o);
            else if (n == "disk") Disk(o);
            else if (n == "CDDrive") CdDrive(o);
            else if (n == "sound") Sound(o);
            else if (n == "sys") Sys(o, modulePath);
            else if (n == "email") Email();
            Benchmarks(o);
            Unread();
        }
        // After a normal end no member is in progress. A refusal leaves by exception and does not
        // get here.
        run_.current.clear();
    }

private:
    Run& run_;
    Backend& backend_;
    // Held by reference: the caller's function has to outlive the gatherer.
    const std::function<void(const std::string&)>& progress_;
    std::string class_;
    std::vector<MemberInfo> members_;
    std::map<std::string, Answer> answers_;
};

}  // namespace

namespace {

// What each piece of the sys class fills in the rest's document, and what a note says is missing
// when it cannot.
struct SysPieceKeys {
    SysPart piece;
    std::vector<const char*> members;
    std::vector<const char*> lists;
    const char* what;     // "The ... own sys object answered nothing"
    const char* missing;  // "...: ... missing."
};
// Ties each piece to the keys it supplies. The names must be the ones that PlainMembers() and
// Sys() leave as null for the rest. Rest itself has no entry, so merging it does nothing.
const SysPieceKeys kSysPieces[] = {
    {SysPart::BiosIdOnly, {kBiosIdMember}, {}, "BIOS id's", "BIOSID is"},
    {SysPart::DevicesOnly, {"NMonitors"}, {"devices", "monitors"}, "device walk's",
     "NMonitors and the lists of devices and monitors are"},
    {SysPart::ApplicationsOnly, {}, {"applications"}, "application walk's", "the list of applications is"},
};

}  // namespace

// Moves one piece's answers into the places kept open in the sys class's document. A null `theirs`
// means that the piece did not finish. Places without an answer are removed, so no null
// placeholder of this piece remains, and a note names what is missing.
void MergeSysPiece(Document& rest, SysPart piece, const Document* theirs) {
    const SysPieceKeys* keys = nullptr;
    for (const SysPieceKeys& k : kSysPieces) {
        if (k.piece == piece) keys = &k;
    }
    if (!keys || !rest.is_object()) return;
    // A piece whose object could not be created has nothing to give, even if its sections exist.
    const bool answered = theirs && theirs->is_object() && theirs->value("created", false);
    // A place is filled where the piece has the answer; otherwise it goes. True: it went.
    auto emptied = [&](const char* section, const char* key) {
        if (!rest.contains(section) || !rest[section].is_object() || !rest[section].contains(key)) return false;
        // A null in the piece counts as no answer: its key exists, but nothing was gathered under
        // it.
        const Document* from = answered ? Find(Find(theirs, section), key) : nullptr;
        if (from && !from->is_null()) {
            rest[section][key] = *from;
            return false;
        }
        rest[section].erase(key);
        return true;
    };
    bool lost = false;
    // emptied() stands before the || on purpose. With lost first, the short circuit would skip the
    // remaining keys after the first loss and leave their placeholders behind.
    for (const char* key : keys->members) lost = emptied("members", key) || lost;
    for (const char* key : keys->lists) lost = emptied("lists", key) || lost;
    // If the rest's own object was not created, its entry already carries that reason, and no note
    // is added for the piece.
    if (!lost || !rest.value("created", false)) return;
    std::string why = "not created";
    // The cases run from the outside in: no document at all, an object that failed to be created,
    // then one that was created but stopped before it filled the place.
    if (!theirs) why = "its gathering did not finish";
    else if (theirs->is_object() && theirs->contains("create")) why = FailureText((*theirs)["create"]);
    else if (answered) why = "its gathering stopped before it answered";
    rest["notes"].push_back(std::string("The ") + keys->what + " own sys object answered nothing (" + why + "): " +
                            keys->missing + " missing.");
}

// The one place where a refusal is caught; other exceptions pass through to the caller. It expects
// the document that StartDocument set up.
void Gather(Run& run, Backend& backend, const std::string& modulePath,
            const std::function<void(const std::string&)>& progress) {
    Gatherer g(run, backend, progress);
    try {
        g.All(modulePath);
    } catch (const ConsentRefused&) {
        // Nothing of what was read before the refusal stays in the report.
        run.doc["classes"] = Document::object();
        // This changes the run alone. The document's consent and gathered entries follow when
        // FinishDocument runs again.
        run.consent = Consent::Refused;
        progress("Consent was refused: nothing gathered.");
    }
}

}  // namespace fndreport
