// The memory class: its automation members are thin wrappers over the core.
#include "Fennodyne_h.h"
#include "frame/com/bstr.h"
#include "frame/com/class_table.h"
#include "frame/com/dual_object.h"
#include "memory/inventory.h"
#include "memory/mem_speed.h"
#include "memory/ram.h"

namespace fnd::com {
namespace {

class MemoryObject final : public DualObject<MemoryObject, Imemory, &IID_Imemory> {
public:
    explicit MemoryObject(IUnknown* outer) : DualObject(outer) {}

    STDMETHODIMP get_RAM(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(memory::InstalledRam(kit())); });
    }
    STDMETHODIMP get_MemSpeed(float* pVal) override {
        return Gathered(pVal, [this] { return memory::MeasureMemSpeed(kit()); });
    }

    // The module total when it says something (16 MB or more), otherwise what RAM answers.
    STDMETHODIMP get_RAMInstalled(short* pVal) override {
        if (!pVal) return E_POINTER;
        if (!Gate()) return E_FAIL;
        std::int16_t installed = 0;
        if (!memory::InstalledFromModules(memory::MemoryInventory(kit()), &installed)) return get_RAM(pVal);
        *pVal = installed;
        return S_OK;
    }
    STDMETHODIMP get_MemorySlots(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(memory::MemoryInventory(kit()).slots); });
    }
    STDMETHODIMP get_MaxMemoryModuleSize(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(memory::MemoryInventory(kit()).maxModuleSize); });
    }
    STDMETHODIMP get_FreeMemorySlots(short* pVal) override {
        return Gathered(pVal, [this] { return static_cast<short>(memory::MemoryInventory(kit()).freeSlots); });
    }
    STDMETHODIMP get_MemoryType(BSTR* pVal) override {
        return Gathered(pVal, [this] { return AnsiToBstr(memory::MemoryTypeText(memory::MemoryInventory(kit()))); });
    }
    // The detail stored under `name` (exact letter case); a null string for a null or unknown
    // name and for a detail without a value.
    STDMETHODIMP MemoryDetail(BSTR name, BSTR* pVal) override {
        return Gathered(pVal, [this, name]() -> BSTR {
            const memory::InventoryState& inventory = memory::MemoryInventory(kit());
            if (!name) return nullptr;
            const char* value = inventory.details.Find(BstrToAnsi(name).c_str());
            return value ? AnsiToBstr(value) : nullptr;
        });
    }
};

}  // namespace

HRESULT CreateMemoryObject(IUnknown* outer, REFIID riid, void** ppv) { return MemoryObject::Create(outer, riid, ppv); }

}  // namespace fnd::com
