// Module entry points: process attach and detach, the class table and its cached factories,
// DllGetClassObject, DllCanUnloadNow and Enable3.
#include "frame/com/module.h"

#include <new>

#include "Fennodyne_h.h"
#include "frame/com/class_factory.h"
#include "frame/com/class_table.h"
#include "frame/consent.h"
#include "platform/win32/win32_machine.h"

namespace fnd::com {
namespace {

HINSTANCE g_instance = nullptr;
LONG g_locks = 0;
CRITICAL_SECTION g_factoryLock;
CRITICAL_SECTION g_typeInfoLock;

// One node of the detach list; the node is heap allocated and owned by the list, while the
// argument stays the registrant's.
struct Termination {
    void (*callback)(void*);
    void* argument;
    Termination* next;
};
Termination* g_termination = nullptr;

const ClassEntry kClasses[kClassCount] = {
    {"cpu", "cpu Class", &CLSID_cpu, &CreateCpuObject},
    {"video", "video Class", &CLSID_video, &CreateVideoObject},
    {"disk", "disk Class", &CLSID_disk, &CreateDiskObject},
    {"memory", "memory Class", &CLSID_memory, &CreateMemoryObject},
    {"sys", "Fennodyne Utility", &CLSID_sys, &CreateSysObject},
    {"CDDrive", "CDDrive Class", &CLSID_CDDrive, &CreateCDDriveObject},
    {"sound", "sound Class", &CLSID_sound, &CreateSoundObject},
    {"email", "email Class", &CLSID_email, &CreateEmailObject},
};
// Parallel to kClasses: slot i holds the factory built from row i's creator, or null until that
// class is first requested.
ClassFactory* g_factories[kClassCount] = {};

void Attach(HINSTANCE instance) {
    g_instance = instance;
    InitializeCriticalSection(&g_factoryLock);
    InitializeCriticalSection(&g_typeInfoLock);
    DisableThreadLibraryCalls(instance);
}

void Detach() {
    for (ClassFactory*& factory : g_factories) {
        // Drops the table's own reference, the one each factory starts with.
        if (factory) factory->Release();
        factory = nullptr;
    }
    // Newest entries run first, since additions go to the head. Each entry is unlinked before its
    // callback runs, so the list stays valid during the call. The critical sections are deleted
    // only after the callbacks are done.
    while (g_termination) {
        Termination* entry = g_termination;
        g_termination = entry->next;
        entry->callback(entry->argument);
        delete entry;
    }
    DeleteCriticalSection(&g_typeInfoLock);
    DeleteCriticalSection(&g_factoryLock);
}

}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }
void ModuleLock() { InterlockedIncrement(&g_locks); }
void ModuleUnlock() { InterlockedDecrement(&g_locks); }
CRITICAL_SECTION& FactoryLock() { return g_factoryLock; }
CRITICAL_SECTION& TypeInfoLock() { return g_typeInfoLock; }
// There is no range check: the index must be from 0 to kClassCount - 1.
const ClassEntry& ClassAt(int index) { return kClasses[index]; }

// The list has no lock of its own. DualTypeInfo::Load calls this while holding the type
// information lock, which keeps its additions apart.
void AddTerminationCallback(void (*callback)(void*), void* argument) {
    Termination* entry = new (std::nothrow) Termination{callback, argument, nullptr};
    if (!entry) return;
    entry->next = g_termination;
    g_termination = entry;
}

}  // namespace fnd::com

using namespace fnd::com;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Attach(instance);
    if (reason == DLL_PROCESS_DETACH) Detach();
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (int i = 0; i < kClassCount; ++i) {
        if (!IsEqualCLSID(rclsid, *kClasses[i].clsid)) continue;
        if (!g_factories[i]) {
            CriticalSectionGuard guard(g_factoryLock);
            // Tested again under the lock: of two threads that both saw an empty slot, the second
            // finds the first one's factory here instead of replacing it.
            if (!g_factories[i]) g_factories[i] = new (std::nothrow) ClassFactory(kClasses[i].create);
        }
        if (!g_factories[i]) return E_OUTOFMEMORY;
        // The caller's reference comes from QueryInterface; the table keeps its own, so the
        // factory stays cached even when the requested interface is refused.
        return g_factories[i]->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// The table's own factory references are not in the count, so cached factories alone do not keep
// the module loaded.
STDAPI DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }

// Opens the consent gate without a prompt: for host programs that asked the person themselves.
extern "C" void __stdcall Enable3() { fnd::Enable3(fnd::platform::Win32Machine()); }
