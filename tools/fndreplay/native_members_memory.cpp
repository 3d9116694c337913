// The memory class natively: the members of src/memory/com/memory_object.cpp over the same core.
#include "memory/inventory.h"
#include "memory/mem_speed.h"
#include "memory/ram.h"
#include "native_members_common.h"

namespace fndreplay::detail {
namespace {

class Memory final : public ClassObject {
public:
    explicit Memory(fnd::platform::Machine& on) : ClassObject(on) {
        Get("RAM", Vt::Short, [this](Out& o) { return Ram(o); });
        Get("MemSpeed", Vt::Float, [this](Out& o) { return Gathered(o.r4, [this] { return fnd::memory::MeasureMemSpeed(kit()); }); });
        // The module total when it says something (16 MB or more), otherwise what RAM answers.
        Get("RAMInstalled", Vt::Short, [this](Out& o) {
            if (!Gate()) return kEFail;
            std::int16_t installed = 0;
            if (!fnd::memory::InstalledFromModules(fnd::memory::MemoryInventory(kit()), &installed)) return Ram(o);
            o.i2 = installed;
            return kSOk;
        });
        Get("MemorySlots", Vt::Short, [this](Out& o) {
            return Gathered(o.i2, [this] { return static_cast<short>(fnd::memory::MemoryInventory(kit()).slots); });
        });
        Get("MaxMemoryModuleSize", Vt::Short, [this](Out& o) {
            return Gathered(o.i2, [this] { return static_cast<short>(fnd::memory::MemoryInventory(kit()).maxModuleSize); });
        });
        Get("FreeMemorySlots", Vt::Short, [this](Out& o) {
            return Gathered(o.i2, [this] { return static_cast<short>(fnd::memory::MemoryInventory(kit()).freeSlots); });
        });
        Get("MemoryType", Vt::Bstr, [this](Out& o) {
            return Gathered(o.text, [this] { return ToBstr(fnd::memory::MemoryTypeText(fnd::memory::MemoryInventory(kit()))); });
        });
        // The detail stored under `name` (exact letter case); a null string for a null or
        // unknown name and for a detail without a value.
        Declare("MemoryDetail", Invocation::Call, {Vt::Bstr}, Vt::Bstr, [this](const std::vector<In>& in, Out& o) {
            return Gathered(o.text, [&]() -> Bstr {
                const fnd::memory::InventoryState& inventory = fnd::memory::MemoryInventory(kit());
                if (!in[0].text) return std::nullopt;
                const char* value = inventory.details.Find(ToAnsi(in[0].text).c_str());
                return value ? ToBstr(value) : std::nullopt;
            });
        });
    }

private:
    Hresult Ram(Out& o) {
        return Gathered(o.i2, [this] { return static_cast<short>(fnd::memory::InstalledRam(kit())); });
    }
};

}  // namespace

std::unique_ptr<ClassObject> MakeMemory(fnd::platform::Machine& machine) { return std::make_unique<Memory>(machine); }

}  // namespace fndreplay::detail
