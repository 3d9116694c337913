/*
 * Answers from in-memory lists the calls a program makes to find running processes, read window
 * titles, resolve shortcuts and expand environment variables. Process and snapshot handles are
 * drawn from one counter, and closing one removes it from its map. A shortcut is resolved in steps
 * that share one object table: initialise COM, create a link, ask it for its persist object, load
 * a file through that, then read the path from the link. Process calls also record their arguments
 * and check the entry address they came through, so a test can look at both afterwards.
 */
#include "sim/fake_apps.h"

#include <algorithm>
#include <cstring>

namespace fnd::fake {

namespace {

// Changes only a to z, whatever the locale, so keys stored and keys looked up fold alike and bytes
// above 0x7F stay as they are.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return text;
}

// Cuts the text to fit and always terminates it when there is room for even one byte: "abcdef"
// into 4 bytes gives "abc". A size of 0 writes nothing.
void CopyText(char* out, std::size_t size, const std::string& text) {
    if (size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Result codes are signed, so a failure with the top bit set comes out negative: 0x80004005
// becomes -2147467259.
constexpr std::int32_t Hr(std::uint32_t value) { return static_cast<std::int32_t>(value); }
constexpr std::int32_t kEFail = Hr(0x80004005u);
constexpr std::int32_t kENoInterface = Hr(0x80004002u);

}  // namespace

std::vector<std::string> PsapiExports() {
    return {"EnumProcesses", "EnumProcessModules", "GetModuleFileNameExA", "GetModuleBaseNameA"};
}
std::vector<std::string> VdmdbgExports() { return {"VDMEnumTaskWOWEx", "VDMEnumProcessWOW"}; }
std::vector<std::string> ToolhelpExports() {
    return {"CreateToolhelp32Snapshot", "Process32First", "Process32Next", "Module32First", "Module32Next"};
}

// Compares only the part after the '!' of the name the library fake gives for the address, so the
// module is not checked here. A name without '!' counts as a mismatch. The flag is never cleared
// here and the call still goes on to its answer.
void FakeProcessList::Check(platform::ProcAddress proc, const char* entry) {
    const std::string name = libraries_.EntryName(proc);
    const std::size_t bang = name.find('!');
    if (bang == std::string::npos || name.substr(bang + 1) != entry) wrongAddress = true;
}

// Handles hold an index into the process list, not a copy, so removing or reordering entries while
// one is open makes it stand for another process.
const FakeProcessList::Process* FakeProcessList::ByHandle(platform::Handle process) const {
    auto found = open_.find(process);
    return found == open_.end() ? nullptr : &processes[found->second];
}

bool FakeProcessList::EnumProcesses(platform::ProcAddress proc, std::uint32_t* ids, std::uint32_t bytes,
                                    std::uint32_t* returned) {
    Check(proc, "EnumProcesses");
    enumBufferSizes.push_back(bytes);
    // Only whole ids count: 10 bytes offer room for 2. A list longer than the room is cut without
    // an error, and the caller can suspect it only from a byte count that fills its buffer.
    const std::size_t room = bytes / sizeof(std::uint32_t);
    const std::size_t n = std::min(room, processes.size());
    for (std::size_t i = 0; i < n; ++i) ids[i] = processes[i].id;
    *returned = static_cast<std::uint32_t>(n * sizeof(std::uint32_t));
    return true;
}

bool FakeProcessList::EnumProcessModules(platform::ProcAddress proc, platform::Handle process,
                                         platform::Handle* modules, std::uint32_t bytes, std::uint32_t* needed) {
    Check(proc, "EnumProcessModules");
    moduleBytes.push_back(bytes);
    const Process* p = ByHandle(process);
    if (!p || !p->modules) return false;
    // This is the one module handle GetModuleFileNameExA accepts. The size needed is given as
    // three handles of 4 bytes whatever the room, but only the first is ever written.
    if (bytes >= 4) *modules = 0x400000;
    *needed = 4 * 3;
    return true;
}

std::uint32_t FakeProcessList::GetModuleFileNameExA(platform::ProcAddress proc, platform::Handle process,
                                                    platform::Handle module, char* name, std::uint32_t size) {
    Check(proc, "GetModuleFileNameExA");
    const Process* p = ByHandle(process);
    if (!p || module != 0x400000 || size == 0) return 0;
    CopyText(name, size, p->program);
    return static_cast<std::uint32_t>(std::strlen(name));
}

platform::Handle FakeProcessList::CreateToolhelp32Snapshot(platform::ProcAddress proc, std::uint32_t flags,
                                                           std::uint32_t) {
    Check(proc, "CreateToolhelp32Snapshot");
    // A snapshot without the process flag is refused just like a failing one, with 0 as the
    // handle.
    if (snapshotFails || !(flags & platform::kTh32csSnapProcess)) return 0;
    const platform::Handle h = next_++;
    snapshots_[h] = 0;
    ++openHandles_;
    return h;
}

bool FakeProcessList::Process32First(platform::ProcAddress proc, platform::Handle snapshot,
                                     platform::ProcessEntry* entry) {
    Check(proc, "Process32First");
    auto found = snapshots_.find(snapshot);
    if (found == snapshots_.end()) return false;
    // Starting again rewinds the snapshot, so one handle can be walked more than once.
    found->second = 0;
    // The 0 address tells Process32Next to skip its entry check, which would otherwise compare
    // this call's address with the wrong name.
    return Process32Next(0, snapshot, entry);
}

bool FakeProcessList::Process32Next(platform::ProcAddress proc, platform::Handle snapshot,
                                    platform::ProcessEntry* entry) {
    if (proc) Check(proc, "Process32Next");
    // Noted before the size is tested, so refused entries are recorded too.
    entrySizes.push_back(entry->dwSize);
    auto found = snapshots_.find(snapshot);
    // Windows refuses an entry whose size is not the structure's.
    if (found == snapshots_.end() || entry->dwSize != platform::kProcessEntrySize) return false;
    // The snapshot holds only a position and reads the live list, so processes added during a walk
    // are still seen. Reaching the end gives false and leaves the entry untouched.
    if (found->second >= processes.size()) return false;
    const Process& p = processes[found->second++];
    entry->th32ProcessID = p.id;
    CopyText(entry->szExeFile, sizeof entry->szExeFile, p.program);
    return true;
}

platform::Handle FakeProcessList::OpenProcess(std::uint32_t access, std::uint32_t processId) {
    openAccess.push_back(access);
    for (std::size_t i = 0; i < processes.size(); ++i)
        if (processes[i].id == processId) {
            // The first process with the id decides: if it does not open, a later duplicate is not
            // tried.
            if (!processes[i].opens) return 0;
            const platform::Handle h = next_++;
            open_[h] = i;
            ++openHandles_;
            return h;
        }
    return 0;
}

bool FakeProcessList::CloseHandle(platform::Handle handle) {
    // Both kinds of handle share one counter, so a handle is in one map at most. Closing it a
    // second time finds nothing, gives false and leaves the open count alone.
    if (open_.erase(handle) || snapshots_.erase(handle)) {
        --openHandles_;
        return true;
    }
    return false;
}

bool FakeTopWindows::EnumWindows(platform::TopWindowProc proc, std::intptr_t context) {
    // Window handles are made from the index, 4 apart: the second title has 0x10014, which
    // GetWindowTextA turns back into index 1. A callback that returns false ends the walk, and the
    // result is still true.
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (!proc(static_cast<platform::Handle>(0x10010 + i * 4), context)) break;
    return true;
}

int FakeTopWindows::GetWindowTextA(platform::Handle window, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    const std::size_t i = (window - 0x10010) / 4;
    // The index is used only after this test has ruled out handles below the first window and past
    // the last. The buffer is already an empty string by then.
    if (window < 0x10010 || i >= titles.size()) return 0;
    CopyText(buffer, static_cast<std::size_t>(size), titles[i]);
    return static_cast<int>(std::strlen(buffer));
}

void FakeShellLinks::AddLink(const std::string& path, const std::string& target) { links[Upper(path)] = target; }

std::int32_t FakeShellLinks::CoInitialize() {
    // A failure is not counted as an initialisation, but it marks the thread so that
    // CreateShellLink works without one.
    if (initializeFailure) {
        multithreaded_ = true;
        return initializeFailure;
    }
    ++initializations;
    // The answer depends on the calls still unbalanced: a second one in a row gets 1, while one
    // made after a matching CoUninitialize gets kSOk again.
    return initializations - uninitializations > 1 ? 1 /* S_FALSE */ : platform::kSOk;
}

void FakeShellLinks::CoUninitialize() { ++uninitializations; }

std::int32_t FakeShellLinks::CreateShellLink(platform::Handle* link) {
    *link = 0;
    if (initializations <= uninitializations && !multithreaded_) return Hr(0x800401F0u);  // CO_E_NOTINITIALIZED
    if (createFails) return Hr(0x80040154u);                            // REGDB_E_CLASSNOTREG
    *link = next_++;
    objects_[*link] = Object{};
    return platform::kSOk;
}

std::int32_t FakeShellLinks::QueryPersistFile(platform::Handle link, platform::Handle* persist) {
    *persist = 0;
    auto found = objects_.find(link);
    // Only a link object can be asked; a persist object, whose link field is not 0, is refused.
    if (found == objects_.end() || found->second.link != 0) return kENoInterface;
    *persist = next_++;
    Object o;
    o.link = link;
    // The persist object gets an entry and handle of its own, so it counts in OpenObjects until it
    // is released separately from its link.
    objects_[*persist] = o;
    return platform::kSOk;
}

std::int32_t FakeShellLinks::Load(platform::Handle persist, const std::u16string& fileName, std::uint32_t) {
    auto found = objects_.find(persist);
    if (found == objects_.end() || found->second.link == 0) return kEFail;
    std::string narrow;
    // Characters from 0x100 up become '?', so such a name is found only if its link was added with
    // '?' in that place.
    for (char16_t c : fileName) narrow += c < 0x100 ? static_cast<char>(c) : '?';
    loaded.push_back(narrow);
    auto link = links.find(Upper(narrow));
    if (link == links.end()) return Hr(0x80070002u);  // the file is missing
    // The target goes to the link object the persist one came from, because GetPath is called on
    // the link.
    Object& owner = objects_[found->second.link];
    owner.target = link->second;
    owner.loaded = true;
    return platform::kSOk;
}

std::int32_t FakeShellLinks::GetPath(platform::Handle link, char* target, int size, std::uint32_t flags) {
    pathFlags.push_back(flags);
    auto found = objects_.find(link);
    // Emptied before the checks, so a failed call leaves an empty string and not the caller's old
    // text.
    if (size > 0) target[0] = '\0';
    if (found == objects_.end() || found->second.link != 0 || !found->second.loaded || getPathFails) return kEFail;
    CopyText(target, static_cast<std::size_t>(size), found->second.target);
    return platform::kSOk;
}

void FakeShellLinks::Release(platform::Handle object) { objects_.erase(object); }

void FakeEnvironment::Set(const std::string& name, const std::string& value) { variables[Upper(name)] = value; }

std::uint32_t FakeEnvironment::ExpandEnvironmentStringsA(const char* source, char* destination, std::uint32_t size) {
    if (fails || !source) return 0;
    const std::string text = source;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // A '%' with no partner, or around an unknown name, is copied as a plain character and the
        // scan moves on by one. The closing '%' can then open the next name: with only B set to
        // "x", "%A%B%" gives "%Ax".
        const std::size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
        if (close != std::string::npos) {
            auto found = variables.find(Upper(text.substr(i + 1, close - i - 1)));
            if (found != variables.end()) {
                out += found->second;
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    // The size includes the terminator. If the buffer is too small it is left untouched and the
    // size is still returned, so a caller can compare the two and retry.
    const std::uint32_t needed = static_cast<std::uint32_t>(out.size() + 1);
    if (needed <= size) std::memcpy(destination, out.c_str(), needed);
    return needed;
}

}  // namespace fnd::fake
