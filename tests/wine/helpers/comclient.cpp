// comclient.exe <part> — drives Fennodyne.dll the way a C++ host does and prints one
// "ok <name>" / "not ok <name>: <why>" line per check.
//
//   core                 module entry points, factories, interfaces, dispatch (no prompt)
//   registered           the registry content written by regsvr32, key by key
//   unregistered         after regsvr32 /u: every key gone, HKCR\CLSID kept
//   consent              the default prompt: Cancel, ask again, OK, never again
//   brand <n>            Isys.Enable2(n): its caption and text, Cancel then OK
//   enable3              the exported Enable3 opens the gate without any prompt
//   site                 page URL, site check and the site lock with a test browser site
//
// Exit code 0 when every check passed, 1 otherwise, 2 on bad usage.
#include "comclient.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace client {
namespace {

// Raised only by Report; main turns it into the exit code through Failures().
int g_failures = 0;

}  // namespace

// Hands `good` back unchanged, so a caller can print the line and branch on the outcome in one
// expression, as LoadModule does. The flush gets each line out at once, so the results so far
// survive if a later check crashes the process.
bool Report(const std::string& name, bool good, const std::string& why) {
    if (good) {
        std::printf("ok %s\n", name.c_str());
    } else {
        ++g_failures;
        std::printf("not ok %s: %s\n", name.c_str(), why.empty() ? "failed" : why.c_str());
    }
    std::fflush(stdout);
    return good;
}

// Printed as an ok line and not counted in g_failures, so a skipped check leaves the exit code at
// 0.
void Skip(const std::string& name, const std::string& why) {
    std::printf("ok %s # SKIP %s\n", name.c_str(), why.c_str());
    std::fflush(stdout);
}

int Failures() { return g_failures; }

// The result is cut at 1023 characters, the buffer less its terminator. Arguments pass through C
// varargs, so a std::string has to be given as c_str().
std::string Format(const char* fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

std::string Hex(HRESULT hr) { return Format("0x%08lX", static_cast<unsigned long>(hr)); }

// Compares the exact code, not just success or failure: S_FALSE where S_OK is wanted counts as a
// failed check.
bool ExpectHr(const std::string& name, HRESULT want, HRESULT got) {
    return Report(name, want == got, "returned " + Hex(got) + ", expected " + Hex(want));
}

const ClassInfo kClasses[8] = {
    {"cpu", "cpu Class", &CLSID_cpu, &IID_Icpu},
    {"video", "video Class", &CLSID_video, &IID_Ivideo},
    {"disk", "disk Class", &CLSID_disk, &IID_Idisk},
    {"memory", "memory Class", &CLSID_memory, &IID_Imemory},
    {"sys", "Fennodyne Utility", &CLSID_sys, &IID_Isys},
    {"CDDrive", "CDDrive Class", &CLSID_CDDrive, &IID_ICDDrive},
    {"sound", "sound Class", &CLSID_sound, &IID_Isound},
    {"email", "email Class", &CLSID_email, &IID_Iemail},
};

// An unknown name is a mistake in the test program itself, so it aborts instead of reporting a
// failed check. The reference returned points into the static kClasses table and stays valid for
// the whole run.
const ClassInfo& ClassByName(const char* name) {
    for (const ClassInfo& c : kClasses) {
        if (std::strcmp(c.name, name) == 0) return c;
    }
    std::fprintf(stderr, "comclient: no class %s\n", name);
    std::abort();
}

// Gives the braced, upper-case form the registry uses. The first two bytes of Data4 make the
// fourth group and the other six the fifth, so IID_IUnknown becomes
// {00000000-0000-0000-C000-000000000046}.
std::string GuidText(const GUID& guid) {
    return Format("{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
}

// A null BSTR is shown as "(null)" to keep it apart from an empty one, which gives "". The length
// comes from SysStringLen and not from a terminator, so embedded null characters are kept.
std::string Narrow(BSTR text) {
    if (!text) return "(null)";
    int len = static_cast<int>(SysStringLen(text));
    int needed = WideCharToMultiByte(CP_ACP, 0, text, len, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(needed), '\0');
    if (needed > 0) WideCharToMultiByte(CP_ACP, 0, text, len, &out[0], needed, nullptr, nullptr);
    return out;
}

// The trailing backslash stays, so callers append a file name directly.
std::string BinFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* slash = std::strrchr(path, '\\');
    if (slash) slash[1] = 0;
    return path;
}

std::string DllPath() {
    // The product's folder as the runner names it (FND_WINBIN), else build/win32/bin beside this
    // program's build/win32/test-bin.
    if (const char* bin = std::getenv("FND_WINBIN")) {
        // A variable that is set but empty counts as unset.
        if (*bin) return std::string(bin) + "\\Fennodyne.dll";
    }
    const std::string relative = BinFolder() + "..\\bin\\Fennodyne.dll";
    char full[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(relative.c_str(), MAX_PATH, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small, so
    // only a value between the two means `full` was filled. Otherwise the unfolded path is used.
    return n > 0 && n < MAX_PATH ? std::string(full) : relative;
}

// Reports two checks, the load and the exports. When an export is missing, its pointer is null and
// the module stays loaded, so the pointers may be called only after a true result.
bool LoadModule(Module& module) {
    module.handle = LoadLibraryA(DllPath().c_str());
    if (!Report("load-module", module.handle != nullptr,
                Format("LoadLibrary(%s) failed, error %lu", DllPath().c_str(),
                       static_cast<unsigned long>(GetLastError())))) {
        return false;
    }
    // Through the generic function pointer type, which any function pointer may be cast to.
    auto get = [&](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(module.handle, name)); };
    module.getClassObject = reinterpret_cast<decltype(module.getClassObject)>(get("DllGetClassObject"));
    module.canUnloadNow = reinterpret_cast<decltype(module.canUnloadNow)>(get("DllCanUnloadNow"));
    module.registerServer = reinterpret_cast<decltype(module.registerServer)>(get("DllRegisterServer"));
    module.unregisterServer = reinterpret_cast<decltype(module.unregisterServer)>(get("DllUnregisterServer"));
    module.enable3 = reinterpret_cast<decltype(module.enable3)>(get("Enable3"));
    return Report("module-exports", module.getClassObject && module.canUnloadNow && module.registerServer &&
                                        module.unregisterServer && module.enable3,
                  "GetProcAddress found not all five entry points");
}

// Asks the loaded module's own DllGetClassObject for the factory, so the object comes from that
// module whatever the registry says. It needs a Module that LoadModule has filled. The factory can
// be released straight away, since the created object carries its own reference.
HRESULT CreateDirect(const Module& module, const CLSID& clsid, REFIID riid, void** ppv) {
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = module.getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(nullptr, riid, ppv);
    factory->Release();
    return hr;
}

// Goes through the COM runtime, so it needs the CoInitialize done in main and a registered class;
// the registration, not LoadModule, decides which DLL serves the object.
HRESULT CreateRegistered(const CLSID& clsid, REFIID riid, void** ppv) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}

// --- prompts -----------------------------------------------------------------------------

const char* const kDefaultCaption = "Fennodyne Utility";
const char* const kDefaultText =
    "The Fennodyne Utility is about to gather data from your system.\n"
    "If you are testing your PC on the Fennodyne website, please click OK to continue.\n"
    "If you are not, click cancel.";

// Any number without a case of its own, 0 included, gives the default prompt; NoPromptWatch relies
// on that for its first watcher.
Brand BrandPrompt(int brand) {
    switch (brand) {
        case 1:
            return {"Corvane Services",
                    "The Fennodyne Utility is about to gather data from your system.\n"
                    "If you are testing your PC on the Corvane Services website,\n"
                    "please click OK to continue. If not, click Cancel."};
        case 2:
        case 4:
            return {"Talmora",
                    "We are about to gather data from your system. Please click OK to continue.\n"
                    "This may take a few minutes to complete."};
        case 3:
            return {"Rivetscope",
                    "Rivetscope is about to gather data from your system.  If you are testing\n"
                    "your system please click OK to continue. To stop the analysis, click Cancel."};
        default:
            return {kDefaultCaption, kDefaultText};
    }
}

namespace {

// The "(no file)" marker tells a file that was not written from an empty one. Binary mode keeps
// line endings exactly as they were written.
std::string ReadWholeFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "(no file)";
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

// With 0 as its number argument, GetTempFileNameA picks an unused name and also creates an empty
// file under it.
std::string TempName(const char* prefix) {
    char folder[MAX_PATH] = {};
    char file[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, prefix, 0, file);
    return file;
}

}  // namespace

// Launches msgbox.exe from this program's folder and returns without waiting for it, so the caller
// can go on to make the call that raises the prompt. Wait then collects the exit code, and Text
// and Buttons read the two files named on the command line.
bool Answerer::Start(const char* caption, const char* answer, DWORD timeoutMs) {
    textFile_ = TempName("mbt");
    buttonsFile_ = TempName("mbb");
    // The empty files TempName created are removed, so a file found later was written by the
    // helper, and Text or Buttons gives "(no file)" when it wrote none.
    DeleteFileA(textFile_.c_str());
    DeleteFileA(buttonsFile_.c_str());
    std::string command = "\"" + BinFolder() + "msgbox.exe\" \"" + caption + "\" " + answer + " " +
                          std::to_string(timeoutMs) + " --out \"" + textFile_ + "\" --buttons \"" +
                          buttonsFile_ + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // CreateProcessA takes a non-const command line, hence the writable copy with its own
    // terminator.
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_)) {
        Report("start-msgbox", false,
               Format("CreateProcess(%s) failed, error %lu", command.c_str(),
                      static_cast<unsigned long>(GetLastError())));
        // A null process handle is what makes Wait return -1 and the destructor skip its clean-up
        // after a failed start.
        process_ = PROCESS_INFORMATION{};
        return false;
    }
    return true;
}

// -1 covers both a helper that was not started and one still running after `ms`; any other value
// is the helper's exit code.
int Answerer::Wait(DWORD ms) {
    if (!process_.hProcess) return -1;
    if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
}

std::string Answerer::Text() const { return ReadWholeFile(textFile_); }
std::string Answerer::Buttons() const { return ReadWholeFile(buttonsFile_); }

Answerer::~Answerer() {
    if (process_.hProcess) {
        // A zero timeout only asks whether the helper has already ended.
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.hProcess, 99);
            // TerminateProcess returns before the process is gone. Waiting lets it close its
            // output files, which could otherwise resist the deletes below.
            WaitForSingleObject(process_.hProcess, 5000);
        }
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    if (!textFile_.empty()) DeleteFileA(textFile_.c_str());
    if (!buttonsFile_.empty()) DeleteFileA(buttonsFile_.c_str());
}

// Starts one msgbox helper per distinct caption, all running side by side while the caller makes
// its calls. Check must follow, as it collects and deletes the watchers.
void NoPromptWatch::Start(DWORD ms) {
    // Brand 2 and 4 share a caption; 0 stands for the default prompt.
    for (int brand : {0, 1, 2, 3}) {
        Brand prompt = BrandPrompt(brand);
        // Kept by pointer because the destructor closes handles and deletes files, which must
        // happen once per helper and not again for a copy in the vector.
        auto* watcher = new Answerer;
        // Cancel, so a prompt that does appear cannot open the gate for later checks.
        watcher->Start(prompt.caption, "CANCEL", ms);
        watchers_.push_back(watcher);
        // Stays index for index with watchers_, so Check can name the caption that was seen.
        captions_.push_back(prompt.caption);
    }
    // Give the watchers time to start looking before the calls are made.
    Sleep(200);
}

bool NoPromptWatch::Check(const std::string& name) {
    std::string seen;
    for (size_t i = 0; i < watchers_.size(); ++i) {
        int rc = watchers_[i]->Wait();
        // Only exit code 1 counts as no prompt. Everything else fails the check, including the -1
        // of a helper that did not start or did not finish in time.
        if (rc != 1) seen += Format(" \"%s\" (msgbox exit %d)", captions_[i].c_str(), rc);
        delete watchers_[i];
    }
    watchers_.clear();
    captions_.clear();
    return Report(name, seen.empty(), "a prompt was shown:" + seen);
}

// --- gated members ---------------------------------------------------------------------

namespace {

// Creates an object, gives it `site` if there is one, calls one getter and tears everything down
// again. `untouched` tells whether the out value still equals the sentinel; it is set only once
// the getter has run, so a failed creation leaves it as the caller had it. For a BSTR the
// comparison is of pointers, not text.
template <typename Interface, typename Value>
HRESULT TryGated(IUnknown* site, const CLSID& clsid, const IID& iid, HRESULT (STDMETHODCALLTYPE Interface::*getter)(Value*),
                 Value sentinel, bool& untouched) {
    Interface* object = nullptr;
    HRESULT hr = CreateRegistered(clsid, iid, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) return hr;
    if (site) {
        IObjectWithSite* withSite = nullptr;
        // The site has to be in place before the getter is called. An object without
        // IObjectWithSite is still called, just without a site.
        if (SUCCEEDED(object->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
            withSite->SetSite(site);
            withSite->Release();
        }
    }
    Value value = sentinel;
    hr = (object->*getter)(&value);
    untouched = value == sentinel;
    // The BSTR sentinel is a made-up address and not an allocated string, so only a value the
    // getter replaced may be freed.
    if (SUCCEEDED(hr) && !untouched) {
        if constexpr (std::is_same<Value, BSTR>::value) SysFreeString(value);
    }
    if (site) {
        IObjectWithSite* withSite = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
            // Clearing the site before the last Release makes the object let go of the caller's
            // site, as the IObjectWithSite contract expects.
            withSite->SetSite(nullptr);
            withSite->Release();
        }
    }
    object->Release();
    return hr;
}

}  // namespace

HRESULT CallGatedMember(IUnknown* site, std::string& which, bool& outUntouched) {
    // A quick, side-effect free member that passes the consent gate.
    static BSTR const kBstrSentinel = reinterpret_cast<BSTR>(static_cast<UINT_PTR>(0x5EA1ED00));
    // Set before the call, so the caller can name the member in its report even when creation
    // fails.
    which = "disk.TempPath";
    return TryGated<Idisk, BSTR>(site, CLSID_disk, IID_Idisk, &Idisk::get_TempPath, kBstrSentinel, outUntouched);
}

}  // namespace client

int main(int argc, char** argv) {
    using namespace client;
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: comclient.exe core|registered|unregistered [--other-platform-stays]|consent|brand <n>|"
                     "enable3|site\n");
        return 2;
    }
    std::string part = argv[1];
    // Comes before every part, because CreateRegistered needs COM on this thread.
    CoInitialize(nullptr);
    if (part == "core") {
        RunCore();
    } else if (part == "registered") {
        RunRegistry(true);
    } else if (part == "unregistered") {
        RunRegistry(false, argc > 2 && std::strcmp(argv[2], "--other-platform-stays") == 0);
    } else if (part == "consent") {
        // "brand" without a number fails the test below and ends in the unknown-part branch, with
        // exit code 2.
        RunConsent();
    } else if (part == "brand" && argc > 2) {
        RunBrand(std::atoi(argv[2]));
    } else if (part == "enable3") {
        RunEnable3();
    } else if (part == "site") {
        RunSite();
    } else {
        std::fprintf(stderr, "comclient: unknown part %s\n", part.c_str());
        CoUninitialize();
        return 2;
    }
    CoUninitialize();
    return Failures() == 0 ? 0 : 1;
}
