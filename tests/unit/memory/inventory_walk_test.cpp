// The inventory walk on the simulated machine: once per process, over the firmware table of
// either Windows family, and the note text when there is no table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/fake_firmware.h"
#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "memory/inventory.h"
#include "unit/memory/smbios_builder.h"

namespace fnd::memory {
namespace {

using testing::TableBuilder;

class InventoryWalk : public ::testing::Test {
protected:
    InventoryWalk() {
        machine.lowMemory = &lowMemory;
        machine.processes = &reader;
        machine.tempFiles = &reader;
    }
    void FirmwareHolds(const std::vector<std::uint8_t>& table) {
        if (machine.fakeVersion.version & 0x80000000u) {
            lowMemory.PlaceTable(table);
        } else {
            fake::ReaderOutcome outcome;
            outcome.output.assign(table.begin(), table.end());
            reader.outcomes["RAW"] = outcome;
        }
    }
    static std::vector<std::uint8_t> TwoOfFourSlots() {
        TableBuilder t;
        t.Bios().Controller(0x0500, 0x0A, 4, {0x0600, 0x0601, 0x0602, 0x0603});
        t.Module(0x0600, 0x07).Module(0x0601, 0x07).Module(0x0602, 0x7F).Module(0x0603, 0x7F);
        return t.Done();
    }

    fake::FakeMachine machine;
    fake::FakeLowMemory lowMemory;
    fake::FakeBiosReader reader;
};

TEST_F(InventoryWalk, OnEveryFamilyAndOncePerProcess) {
    for (fake::OsProfile profile : fake::AllOsProfiles()) {
        machine.fakeVersion.Use(profile);
        SCOPED_TRACE(fake::ProfileData(profile).name);
        machine.ForgetProcessState();
        FirmwareHolds(TwoOfFourSlots());
        ProbeKit kit(machine);
        const InventoryState& state = MemoryInventory(kit);
        EXPECT_TRUE(state.walked);
        EXPECT_EQ(state.slots, 4);
        EXPECT_EQ(state.freeSlots, 2);
        EXPECT_EQ(state.installed, 256);
        EXPECT_EQ(MemoryTypeText(state), "128+128+00+00;DIMM|SDRAM;T5");
        EXPECT_EQ(state.note, "\n");  // nothing failed: just the line feed

        // Another object of the same process answers from the same walk, whatever the
        // firmware says by now.
        TableBuilder other;
        other.Array(0x1000, 3, 1048576, 1).Device(0x1100, 0x1000, 512);
        FirmwareHolds(other.Done());
        ProbeKit second(machine);
        EXPECT_EQ(&MemoryInventory(second), &state);
        EXPECT_EQ(MemoryTypeText(MemoryInventory(second)), "128+128+00+00;DIMM|SDRAM;T5");
        EXPECT_EQ(MemoryInventory(second).note, "\n");
    }
}

TEST_F(InventoryWalk, WithoutATableTheSummaryIsTheFailure) {
    struct Case {
        fake::OsProfile profile;
        const char* note;
    };
    const Case cases[] = {
        {fake::OsProfile::Win98, "!Cannot get DMI info\n"},    // no entry point in the ROM area
        {fake::OsProfile::WinXP, "!CreateProcess failed\n"},   // the reader program does not start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fake::ProfileData(c.profile).name);
        machine.ForgetProcessState();
        machine.fakeVersion.Use(c.profile);
        ProbeKit kit(machine);
        const InventoryState& state = MemoryInventory(kit);
        EXPECT_EQ(state.source, kSourceNone);
        EXPECT_EQ(state.slots, 0);
        EXPECT_EQ(state.freeSlots, 0);
        EXPECT_EQ(state.maxModuleSize, 0);
        EXPECT_EQ(state.details.size(), 0u);
        EXPECT_EQ(MemoryTypeText(state), c.note);
        std::int16_t mb = 0;
        EXPECT_FALSE(InstalledFromModules(state, &mb));  // RAMInstalled answers with RAM
    }
}

TEST_F(InventoryWalk, TheReaderProgramsOwnErrorTextIsNoted) {
    fake::ReaderOutcome outcome;
    outcome.exitCode = 3;
    outcome.output = "no firmware table here";
    reader.outcomes["RAW"] = outcome;
    ProbeKit kit(machine);
    EXPECT_EQ(MemoryTypeText(MemoryInventory(kit)), "no firmware table here\n");
}

}  // namespace
}  // namespace fnd::memory
