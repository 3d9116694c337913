// sweep.exe apartments: 16 single-threaded apartments in one process, each with an object of
// every class, as a browser with several windows or a host with worker apartments has them.
// First use at one moment: every apartment waits at a start line, then makes the first calls of
// the process on the once-built states (the firmware table, the memory inventory, the processor
// record, the application list, the Windows version) at the same time; every apartment must get
// the same answers. Then `seconds` of cheap calls on all eight classes in every apartment, some
// of them rescanning the application list: no crash, every answer equal to the first one except
// those that depend on the moment or on another apartment's selection, and the process's
// handles and private bytes flat.
#include "sweep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace sweep {

using client::Format;
using client::Report;

namespace {

constexpr int kApartments = 16;

// What an answer is compared with.
enum class Expect {
    kFirst,  // the process's first answer, the same in every apartment
    kOwn,    // what this apartment's own object was given just before
    kAny,    // depends on the moment or on another apartment's selection: S_OK is enough
};

struct Call {
    int cls;  // index into kClassNames
    const wchar_t* member;
    WORD kind;  // DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT or DISPATCH_METHOD
    std::vector<std::wstring> args;  // "s:text" (a BSTR) or "i2:n" (a short)
    Expect expect;
};

const char* const kClassNames[8] = {"cpu", "memory", "disk", "CDDrive", "video", "sound", "sys", "email"};
constexpr int kCpu = 0, kMemory = 1, kDisk = 2, kCd = 3, kVideo = 4, kSound = 5, kSys = 6, kEmail = 7;
constexpr WORD kGet = DISPATCH_PROPERTYGET, kPut = DISPATCH_PROPERTYPUT, kMethod = DISPATCH_METHOD;

// The once-built states first, so that the first calls of all apartments meet on them.
const std::vector<Call>& FirstUseCalls() {
    static const std::vector<Call> calls = {
        {kSys, L"serial", kGet, {}, Expect::kFirst},
        {kSys, L"SMBIOSstring", kGet, {L"s:BIOS", L"i2:1", L"s:Release Date"}, Expect::kFirst},
        {kSys, L"make", kGet, {}, Expect::kFirst},
        {kSys, L"BIOS", kGet, {}, Expect::kFirst},
        {kMemory, L"MemoryType", kGet, {}, Expect::kFirst},
        {kMemory, L"MemorySlots", kGet, {}, Expect::kFirst},
        {kMemory, L"FreeMemorySlots", kGet, {}, Expect::kFirst},
        {kMemory, L"RAMInstalled", kGet, {}, Expect::kFirst},
        {kMemory, L"RAM", kGet, {}, Expect::kFirst},
        {kCpu, L"CpuInfo", kMethod, {L"s:FullName"}, Expect::kFirst},
        {kCpu, L"CpuInfo", kMethod, {L"s:L2Cache"}, Expect::kFirst},
        {kSys, L"enumApps", kMethod, {L"i2:0"}, Expect::kFirst},
        {kSys, L"OSVersion", kGet, {}, Expect::kFirst},
    };
    return calls;
}

// Cheap members of every class, called round after round.
const std::vector<Call>& RoundCalls() {
    static const std::vector<Call> calls = [] {
        std::vector<Call> c = FirstUseCalls();
        const std::vector<Call> more = {
            {kSys, L"SMBIOSstring", kGet, {L"s:System", L"i2:1", L"s:Serial Number"}, Expect::kFirst},
            {kSys, L"model", kGet, {}, Expect::kFirst},
            {kSys, L"comp_name", kGet, {}, Expect::kFirst},
            {kSys, L"ControlBuild", kGet, {}, Expect::kFirst},
            {kSys, L"NumFonts", kGet, {}, Expect::kFirst},
            {kSys, L"enumApps", kMethod, {L"i2:1"}, Expect::kAny},
            {kSys, L"enumAppDetails", kMethod, {L"i2:0"}, Expect::kFirst},
            {kSys, L"AppDetailValue", kGet, {}, Expect::kAny},
            {kCpu, L"CPUDesc", kGet, {}, Expect::kFirst},
            {kCpu, L"CPUID", kGet, {}, Expect::kFirst},
            {kCpu, L"nCPUs", kGet, {}, Expect::kFirst},
            {kCpu, L"L2Cache", kGet, {}, Expect::kFirst},
            {kDisk, L"DriveType", kGet, {}, Expect::kFirst},
            {kDisk, L"VolName", kGet, {}, Expect::kFirst},
            {kDisk, L"TempPath", kGet, {}, Expect::kFirst},
            {kDisk, L"DiskInfo", kGet, {L"i2:0"}, Expect::kFirst},
            {kDisk, L"DiskDetail", kGet, {L"i2:0"}, Expect::kFirst},
            {kDisk, L"DiskDetailValue", kGet, {}, Expect::kFirst},
            {kCd, L"enumCD", kMethod, {L"i2:0"}, Expect::kFirst},
            {kCd, L"CDModel", kGet, {}, Expect::kFirst},
            {kVideo, L"VideoDesc", kGet, {}, Expect::kFirst},
            {kVideo, L"VidHoriz", kGet, {}, Expect::kFirst},
            {kVideo, L"VidBpp", kGet, {}, Expect::kFirst},
            {kSound, L"NWaveDevices", kGet, {}, Expect::kFirst},
            {kSound, L"NMixerDevices", kGet, {}, Expect::kFirst},
            {kEmail, L"subject", kPut, {L"s:apartment"}, Expect::kFirst},
            {kEmail, L"subject", kGet, {}, Expect::kOwn},
        };
        c.insert(c.end(), more.begin(), more.end());
        return c;
    }();
    return calls;
}

std::string Narrow(const wchar_t* text, int length = -1) {
    if (!text) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    if (length < 0 && !out.empty()) out.pop_back();
    // One result line each: line breaks and other control characters are written out.
    std::string shown;
    for (char ch : out) {
        if (ch == '\n') shown += "\\n";
        else if (static_cast<unsigned char>(ch) < 0x20) shown += Format("\\x%02X", static_cast<unsigned char>(ch));
        else shown += ch;
    }
    return shown;
}

std::string Label(const Call& c) {
    std::string label = std::string(kClassNames[c.cls]) + "." + Narrow(c.member);
    if (c.kind == kPut) label += "=";
    if (!c.args.empty()) {
        label += "(";
        for (size_t i = 0; i < c.args.size(); ++i) label += (i ? "," : "") + Narrow(c.args[i].c_str() + c.args[i].find(L':') + 1);
        label += ")";
    }
    return label;
}

// One call through IDispatch; the answer as "HRESULT value".
std::string Invoke(IDispatch* object, const Call& c) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(c.member);
    HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return "names " + client::Hex(hr);
    std::vector<VARIANT> args(c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) {
        VARIANT& v = args[c.args.size() - 1 - i];  // DISPPARAMS holds them last first
        VariantInit(&v);
        const std::wstring& spec = c.args[i];
        if (spec.compare(0, 2, L"s:") == 0) {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(spec.c_str() + 2);
        } else {
            v.vt = VT_I2;
            v.iVal = static_cast<SHORT>(_wtoi(spec.c_str() + 3));
        }
    }
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.empty() ? nullptr : args.data(), c.kind == kPut ? &put : nullptr,
                      static_cast<UINT>(args.size()), c.kind == kPut ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argumentError = 0;
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, c.kind, &params, c.kind == kPut ? nullptr : &result,
                        &exception, &argumentError);
    for (VARIANT& v : args) VariantClear(&v);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    std::string text = client::Hex(hr);
    if (SUCCEEDED(hr) && c.kind != kPut) {
        if (SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BSTR)))
            text += " '" + Narrow(result.bstrVal, static_cast<int>(SysStringLen(result.bstrVal))) + "'";
        else
            text += " (no text)";
    }
    VariantClear(&result);
    return text;
}

// The shared part of the run, written by the apartments and read by the main thread after
// they ended (or under the lock).
struct Run {
    CRITICAL_SECTION lock;
    LONG waiting = kApartments;
    HANDLE start = nullptr;          // set when every apartment is at the start line
    HANDLE firstDone[kApartments] = {};
    HANDLE go = nullptr;             // set when the first answers are compared: the rounds begin
    volatile LONG stop = 0;
    std::vector<std::string> first[kApartments];  // each apartment's first answers
    std::vector<std::string> reference;            // apartment 0's, set before `go`
    std::string fault;                              // the first wrong answer seen in the rounds
    LONG rounds[kApartments] = {};
    LONG wrong = 0;

    void Fault(const std::string& what) {
        EnterCriticalSection(&lock);
        if (fault.empty()) fault = what;
        ++wrong;
        LeaveCriticalSection(&lock);
    }
};

struct Apartment {
    Run* run;
    int number;
};

DWORD WINAPI ApartmentMain(void* parameter) {
    const Apartment& me = *static_cast<Apartment*>(parameter);
    Run& run = *me.run;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IDispatch* objects[8] = {};
    std::string created;
    for (int c = 0; c < 8; ++c) {
        const CLSID& clsid = *client::ClassByName(kClassNames[c]).clsid;
        HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&objects[c]));
        if (FAILED(hr) || !objects[c]) created += Format(" %s %s", kClassNames[c], client::Hex(hr).c_str());
    }
    if (FAILED(init) || !created.empty()) run.Fault(Format("apartment %d: CoInitializeEx %s, not created:%s", me.number,
                                                          client::Hex(init).c_str(), created.c_str()));

    // The start line, then the first calls of the process.
    if (InterlockedDecrement(&run.waiting) == 0) SetEvent(run.start);
    WaitForSingleObject(run.start, INFINITE);
    for (const Call& c : FirstUseCalls())
        run.first[me.number].push_back(objects[c.cls] ? Invoke(objects[c.cls], c) : "no object");
    SetEvent(run.firstDone[me.number]);

    // Rounds of cheap calls; every fourth apartment rescans the application list each round.
    WaitForSingleObject(run.go, INFINITE);
    const std::vector<Call>& calls = RoundCalls();
    const size_t firstCount = FirstUseCalls().size();
    std::vector<std::string> expected(calls.size());
    while (!run.stop) {
        const bool firstRound = run.rounds[me.number] == 0;
        for (size_t i = 0; i < calls.size() && !run.stop; ++i) {
            const Call& c = calls[i];
            if (!objects[c.cls]) continue;
            if (me.number % 4 != 0 && c.member == std::wstring(L"enumApps") && c.args[0] == L"i2:0") continue;
            const std::string answer = Invoke(objects[c.cls], c);
            const std::string label = Format("apartment %d round %ld: %s", me.number, run.rounds[me.number], Label(c).c_str());
            switch (c.expect) {
            case Expect::kFirst:
                if (i < firstCount) {
                    if (answer != run.reference[i]) run.Fault(label + " answered " + answer + ", first " + run.reference[i]);
                } else if (firstRound) {
                    expected[i] = answer;
                    if (answer.compare(0, 10, "0x00000000") != 0) run.Fault(label + " answered " + answer);
                } else if (answer != expected[i]) {
                    run.Fault(label + " answered " + answer + ", first " + expected[i]);
                }
                break;
            case Expect::kOwn:
                if (answer != "0x00000000 'apartment'") run.Fault(label + " answered " + answer);
                break;
            case Expect::kAny:
                if (answer.compare(0, 10, "0x00000000") != 0) run.Fault(label + " answered " + answer);
                break;
            }
        }
        InterlockedIncrement(&run.rounds[me.number]);
    }
    for (IDispatch* o : objects)
        if (o) o->Release();
    if (SUCCEEDED(init)) CoUninitialize();
    return 0;
}

}  // namespace

void RunApartments(int seconds) {
    client::Module module;
    if (!client::LoadModule(module)) return;
    module.enable3();
    // Wine 8's own GlobalMemoryStatusEx answers zeros to callers that race its first use in the
    // process (not the component's state): its first use is made here, alone.
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);

    Run run;
    InitializeCriticalSection(&run.lock);
    run.start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    run.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Apartment apartments[kApartments];
    HANDLE threads[kApartments] = {};
    for (int i = 0; i < kApartments; ++i) {
        run.firstDone[i] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        apartments[i] = {&run, i};
        threads[i] = CreateThread(nullptr, 0, ApartmentMain, &apartments[i], 0, nullptr);
    }
    Watch("apartments: first use", 60);
    WaitForMultipleObjects(kApartments, run.firstDone, TRUE, INFINITE);
    Unwatch();

    // First use: every apartment's first answers are apartment 0's, and none failed.
    const std::vector<Call>& firstCalls = FirstUseCalls();
    run.reference = run.first[0];
    for (size_t i = 0; i < firstCalls.size(); ++i) {
        std::string differ;
        for (int a = 1; a < kApartments; ++a)
            if (run.first[a][i] != run.reference[i]) differ += Format(" apartment %d: %s;", a, run.first[a][i].c_str());
        const bool answered = run.reference[i].compare(0, 10, "0x00000000") == 0;
        Report("apartments-first-use " + Label(firstCalls[i]), answered && differ.empty(),
               "apartment 0: " + run.reference[i] + ";" + differ);
        std::printf("# apartments: first %s -> %s\n", Label(firstCalls[i]).c_str(), run.reference[i].c_str());
    }

    // The rounds, with the handles and private bytes taken once every apartment has run one.
    SetEvent(run.go);
    Watch("apartments: rounds", static_cast<DWORD>(seconds) + 60);
    auto allRan = [&](LONG n) {
        for (LONG r : run.rounds)
            if (r < n) return false;
        return true;
    };
    while (!allRan(1)) Sleep(10);
    const DWORD handlesBefore = CountHandles();
    const SIZE_T privateBefore = PrivateBytes();
    const ULONGLONG start = GetTickCount64();
    Sleep(static_cast<DWORD>(seconds) * 1000);
    const DWORD handlesAfter = CountHandles();
    const SIZE_T privateAfter = PrivateBytes();
    InterlockedExchange(&run.stop, 1);
    WaitForMultipleObjects(kApartments, threads, TRUE, INFINITE);
    Unwatch();
    const double elapsed = (GetTickCount64() - start) / 1000.0;

    LONG rounds = 0, fewest = run.rounds[0];
    for (LONG r : run.rounds) {
        rounds += r;
        fewest = std::min(fewest, r);
    }
    std::printf("# apartments: %ld rounds of %u calls in %.1f s (fewest in one apartment %ld); handles %lu -> %lu, "
                "private %lu KB -> %lu KB\n",
                rounds, static_cast<unsigned>(RoundCalls().size()), elapsed, fewest,
                static_cast<unsigned long>(handlesBefore), static_cast<unsigned long>(handlesAfter),
                static_cast<unsigned long>(privateBefore / 1024), static_cast<unsigned long>(privateAfter / 1024));
    Report("apartments-rounds-answered", run.fault.empty() && fewest >= 2,
           run.fault.empty() ? Format("fewest rounds in one apartment %ld", fewest)
                              : Format("%ld wrong answers, first: %s", run.wrong, run.fault.c_str()));
    // A handful of handles and the heaps' own growth may come and go while 16 apartments call.
    constexpr DWORD kHandleSlack = 16;
    constexpr SIZE_T kPrivateSlack = 4 * 1024 * 1024;
    Report("apartments-handles-flat", handlesAfter <= handlesBefore + kHandleSlack,
           Format("%lu after the first round, %lu at the end (bound +%lu)", static_cast<unsigned long>(handlesBefore),
                  static_cast<unsigned long>(handlesAfter), static_cast<unsigned long>(kHandleSlack)));
    Report("apartments-private-bytes-flat", privateAfter <= privateBefore + kPrivateSlack,
           Format("%lu KB after the first round, %lu KB at the end (bound +%lu KB)",
                  static_cast<unsigned long>(privateBefore / 1024), static_cast<unsigned long>(privateAfter / 1024),
                  static_cast<unsigned long>(kPrivateSlack / 1024)));

    for (int i = 0; i < kApartments; ++i) {
        CloseHandle(threads[i]);
        CloseHandle(run.firstDone[i]);
    }
    CloseHandle(run.start);
    CloseHandle(run.go);
    DeleteCriticalSection(&run.lock);
}

}  // namespace sweep
