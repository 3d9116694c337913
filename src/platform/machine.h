// The machine the core runs on: one object per area of Windows operations, and the
// process-wide state that the component keeps for the life of a process.
//
// The Win32 build has one Machine for the process (platform/win32). Tests build simulated
// machines (src/sim), each with process state of its own, so "once per process" means
// "once per Machine". A new area of operations gets its own header here, one member below,
// and an implementation in platform/win32 and in the simulated machine.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

#include "platform/critical_section.h"

namespace fnd::platform {

class Registry;
class Version;
class Timing;
class Threads;
class Ui;
class Text;
class Paths;
class Internet;
class Processor;
class System;
class Libraries;
class Pdh;
class LowMemory;
class Processes;
class TempFiles;
class Profile;
class ComputerName;
class Memory;
class Storage;
class Resources;
class Mapi;
class FileVersionInfo;
class Fonts;
class SysRes;
class Network;
class Icmp;
class ProcessThreads;
class SetupApi;
class Multimedia;
class Aspi;
class Diagnostics;
class Graphics;
class ProcessList;
class TopWindows;
class ShellLinks;
class Environment;

struct Machine {
    Registry* registry = nullptr;
    Version* version = nullptr;
    Timing* timing = nullptr;
    Threads* threads = nullptr;
    Ui* ui = nullptr;
    Text* text = nullptr;
    Paths* paths = nullptr;
    Internet* internet = nullptr;
    Processor* processor = nullptr;
    System* system = nullptr;
    Libraries* libraries = nullptr;
    Pdh* pdh = nullptr;
    LowMemory* lowMemory = nullptr;
    Processes* processes = nullptr;
    TempFiles* tempFiles = nullptr;
    Profile* profile = nullptr;
    ComputerName* computerName = nullptr;
    Memory* memory = nullptr;
    Storage* storage = nullptr;
    Resources* resources = nullptr;
    Mapi* mapi = nullptr;
    FileVersionInfo* fileVersionInfo = nullptr;
    Fonts* fonts = nullptr;
    SysRes* sysRes = nullptr;
    Network* network = nullptr;
    Icmp* icmp = nullptr;
    ProcessThreads* processThreads = nullptr;
    SetupApi* setupApi = nullptr;
    Multimedia* multimedia = nullptr;
    Aspi* aspi = nullptr;  // none in a 64-bit process: ASPI is a 32-bit interface
    Diagnostics* diagnostics = nullptr;
    Graphics* graphics = nullptr;
    ProcessList* processList = nullptr;
    TopWindows* topWindows = nullptr;
    ShellLinks* shellLinks = nullptr;
    Environment* environment = nullptr;

    // The areas may be called from several threads at once, as the system's own may. The
    // simulated, recorded and replayed machines serve one thread at a time: the component then
    // reads on the caller's thread only.
    bool callsFromManyThreads = false;

    // Process-wide state of type T, created on first use and kept while the machine lives.
    // T must be default-constructible. Objects in several apartments may ask at once: the
    // table of states is locked, so each T is made once and stays where it is; what is inside a
    // T is locked by the code that owns it.
    template <class T>
    T& Shared() {
        CriticalSectionGuard guard(*sharedLock_);
        auto& slot = shared_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<Holder<T>>();
        return static_cast<Holder<T>*>(slot.get())->value;
    }

    // The lock of the process-wide state T, a state of its own so that T stays a plain record.
    // The code that builds or changes a T holds it; readers that may race the build take it too.
    template <class T>
    CriticalSection& SharedLock() {
        return Shared<LockOf<T>>().section;
    }

    // Drops all process-wide state (a new process on the same machine). Nothing may be using
    // it.
    void ForgetProcessState() {
        CriticalSectionGuard guard(*sharedLock_);
        shared_.clear();
    }

private:
    template <class T>
    struct LockOf {
        CriticalSection section;
    };
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder : HolderBase {
        T value{};
    };
    std::unique_ptr<CriticalSection> sharedLock_ = std::make_unique<CriticalSection>();
    std::unordered_map<std::type_index, std::unique_ptr<HolderBase>> shared_;
};

}  // namespace fnd::platform
