// The eight classes in class-table order (also the order of registration).
#pragma once

#include <windows.h>

namespace fnd::com {

using Creator = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

struct ClassEntry {
    const char* name;         // "cpu": ProgIDs Fennodyne.cpu and Fennodyne.cpu.1
    const char* description;  // default value of the registry keys
    const CLSID* clsid;
    Creator create;
};

constexpr int kClassCount = 8;
const ClassEntry& ClassAt(int index);

// Creators, one per class, defined beside each class.
HRESULT CreateCpuObject(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateVideoObject(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateDiskObject(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateMemoryObject(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateSysObject(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateCDDriveObject(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateSoundObject(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateEmailObject(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace fnd::com
