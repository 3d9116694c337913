// The memory inventory over crafted SMBIOS tables: the counters, the details and the summary
// text of both generations of memory description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/inventory.h"
#include "memory/memory_details.h"
#include "smbios/smbios.h"
#include "unit/memory/smbios_builder.h"

namespace fnd::memory {
namespace {

using testing::TableBuilder;

// Visits every indexed structure of a table, as the walk does.
InventoryState Walk(const std::vector<std::uint8_t>& bytes) {
    // The table lives only as long as this call, while the state is returned and read later, so
    // the details must hold copies and not pointers into the table. Structures are visited in
    // index order, which the tests on order rely on.
    SmbiosTable table;
    table.Assign(bytes.data(), bytes.size());
    InventoryState state;
    for (int i = 0; i < table.index().count; ++i) VisitMemoryStructure(state, table.index().entries[i]);
    return state;
}

std::string Detail(const InventoryState& state, const char* name) {
    // Find gives null both for a name that isn't there and for a name stored without a value, so
    // "(null)" stands for either. Tests that need the difference ask Has.
    const char* value = state.details.Find(name);
    return value != nullptr ? value : "(null)";
}

// A controller listing four module handles and four modules in list order.
TableBuilder& FourModules(TableBuilder& t, std::uint8_t third = 0x7F, std::uint8_t fourth = 0x7F) {
    // The size code is a power of two in MB: 0x07 is 128 MB, and the controller's 0x0A is 1024 MB.
    // The default 0x7F means not installed. The module handles must match the controller's list,
    // because a module gets its slot through that list.
    return t.Controller(0x0500, 0x0A, 4, {0x0600, 0x0601, 0x0602, 0x0603})
        .Module(0x0600, 0x07, 0x0500)  // DIMM | SDRAM
        .Module(0x0601, 0x07, 0x0500)
        .Module(0x0602, third, 0x0000)
        .Module(0x0603, fourth, 0x0000);
}

// A system array with four devices of the given sizes.
TableBuilder& FourDevices(TableBuilder& t, std::uint16_t arrayHandle, std::vector<std::uint16_t> sizes) {
    // The capacity is in KB: 1048576 / 1024 = 1024 MB. The use code 3 marks system memory, the
    // only kind the inventory counts.
    t.Array(arrayHandle, 3, 1048576, 4);
    // Handles run up from 0x1100, and each device names the array it belongs to; a device naming
    // another array would be passed over.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        t.Device(static_cast<std::uint16_t>(0x1100 + i), arrayHandle, sizes[i]);
    return t;
}

// Only a controller and its modules describe the memory here. Two modules of 128 MB give 256
// installed, and the two marked 0x7F are the free slots.
TEST(MemoryInventory, ControllerAndModules) {
    TableBuilder t;
    t.Bios();
    const InventoryState state = Walk(FourModules(t).Done());

    EXPECT_EQ(state.source, kSourceController);
    EXPECT_EQ(state.slots, 4);
    EXPECT_EQ(state.freeSlots, 2);
    EXPECT_EQ(state.installed, 256);
    EXPECT_EQ(state.maxModuleSize, 1024);
    // The text has one size per slot, then the type of an installed module, then the structure
    // type the data came from: 5 for the controller, 16 for an array.
    EXPECT_EQ(MemoryTypeText(state), "128+128+00+00;DIMM|SDRAM;T5");
    // The same total must be available as a signed number through the call that reports whether
    // the modules can answer.
    std::int16_t mb = 0;
    EXPECT_TRUE(InstalledFromModules(state, &mb));
    EXPECT_EQ(mb, 256);

    const std::pair<const char*, const char*> details[] = {
        {"MemoryController_MaxMemoryModuleSize", "1024"},
        {"MemoryController_AssociatedSlots", "4"},
        {"MemoryController_SupportedTypes", "SIMM|DIMM|SDRAM"},
        {"MemoryModule0_SocketDesignation", "DIMM"},
        {"MemoryModule0_InstalledSize", "128 MB, Single Bank"},
        {"MemoryModule0_EnabledSize", "128 MB, Single Bank"},
        {"MemoryModule0_CurrentType", "DIMM|SDRAM"},
        {"MemoryModule2_EnabledSize", "Not installed"},
        {"MemoryModule2_CurrentType", "(null)"},  // only for modules counted as installed
        {"MemoryModule3_EnabledSize", "Not installed"},
    };
    for (const auto& [name, value] : details) EXPECT_EQ(Detail(state, name), value) << name;
}

// The low seven bits of the code are the exponent and the top bit means double bank: 0x87 is 128
// MB in two banks, so 256 + 128 = 384. The codes 0x7D to 0x7F are states, not sizes, and add
// nothing.
TEST(MemoryInventory, ModuleSizeCodes) {
    // The counters and the text can differ for the same code. Code 0 reads as 2^0 = 1 MB in the
    // text but counts as a free slot. Code 0x10 reads as 65536 MB, which is 0 in a 16-bit total,
    // so installed stays 256.
    struct Case {
        const char* name;
        std::uint8_t code;
        std::uint16_t installed;  // with two 128 MB modules beside it
        std::uint16_t freeSlots;  // with one empty slot beside it
        const char* enabledSize;
        const char* slotText;
    };
    const Case cases[] = {
        {"double bank", 0x87, 384, 1, "128 MB, Double Bank", "128"},
        {"not determinable adds nothing", 0x7D, 256, 1, "Not determinable", "XX"},
        {"installed but not enabled is no free slot", 0x7E, 256, 1, "Installed but not enabled", "XX"},
        {"not installed", 0x7F, 256, 2, "Not installed", "00"},
        {"zero is a free slot", 0x00, 256, 2, "1 MB, Single Bank", "1"},
        {"beyond the coding", 0x15, 256, 1, "UNDEF#21", "XX"},
        {"16 and above wrap to nothing", 0x10, 256, 1, "65536 MB, Single Bank", "65536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableBuilder t;
        // The fourth module stays not installed, so each case begins with one free slot; a count
        // of 2 means the tested code added another.
        const InventoryState state = Walk(FourModules(t, c.code, 0x7F).Done());
        EXPECT_EQ(state.installed, c.installed);
        EXPECT_EQ(state.freeSlots, c.freeSlots);
        EXPECT_EQ(Detail(state, "MemoryModule2_EnabledSize"), c.enabledSize);
        EXPECT_EQ(MemoryTypeText(state), std::string("128+128+") + c.slotText + "+00;DIMM|SDRAM;T5");
    }
}

// A module counts only when its handle is found in the controller's list. The search ends at a
// zero handle, at the slot count or at the end of the listed handles, whichever comes first.
TEST(MemoryInventory, ModulesOutsideTheSlotList) {
    struct Case {
        const char* name;
        std::uint8_t slots;
        std::vector<std::uint16_t> handles;
        std::uint16_t moduleHandle;
        bool found;
    };
    const Case cases[] = {
        {"listed", 3, {0x10, 0x11, 0x12}, 0x12, true},
        {"not listed", 3, {0x10, 0x11, 0x12}, 0x13, false},
        {"behind a zero handle", 3, {0x10, 0x00, 0x12}, 0x12, false},
        {"beyond the slot count", 2, {0x10, 0x11, 0x12}, 0x12, false},
        {"no slots", 0, {0x12}, 0x12, false},
        {"slot count beyond the listed handles", 8, {0x10, 0x12}, 0x12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableBuilder t;
        // Size code 0x08 is 2^8 = 256 MB, the total expected when the module is found.
        t.Controller(0x05, 0x0A, c.slots, c.handles).Module(c.moduleHandle, 0x08);
        const InventoryState state = Walk(t.Done());
        EXPECT_EQ(state.installed, c.found ? 256 : 0);
        const std::string prefix = "MemoryModule" + std::to_string(c.found ? 1 : 0);
        bool anyModuleDetail = false;
        // All eight numbers are tried, because the number in the name depends on where the handle
        // stands in the list. A module that isn't found must leave no such detail under any of
        // them.
        for (int n = 0; n < 8; ++n)
            anyModuleDetail |= state.details.Has(("MemoryModule" + std::to_string(n) + "_EnabledSize").c_str());
        EXPECT_EQ(anyModuleDetail, c.found);
    }
}

// When both generations are present, the array's figures replace the controller's and are not
// added to them. The order in the table may change which module details are kept, but not the
// counters or the summary.
TEST(MemoryInventory, SystemArrayTakesPrecedenceInEitherOrder) {
    struct Case {
        const char* name;
        bool arrayFirst;
    };
    for (const Case& c : {Case{"controller first", false}, Case{"array first", true}}) {
        SCOPED_TRACE(c.name);
        TableBuilder t;
        t.Bios();
        if (c.arrayFirst) FourDevices(t, 0x1000, {256, 256, 0, 0});
        FourModules(t);
        if (!c.arrayFirst) FourDevices(t, 0x1000, {256, 256, 0, 0});
        const InventoryState state = Walk(t.Done());

        EXPECT_EQ(state.source, kSourceArray);
        EXPECT_EQ(state.slots, 4);
        EXPECT_EQ(state.freeSlots, 2);
        // 256 + 256 from the devices. Adding the modules' 256 MB as well would give 768 and count
        // the same memory twice.
        EXPECT_EQ(state.installed, 512);
        EXPECT_EQ(state.maxModuleSize, 1024);  // from the controller all the same
        EXPECT_EQ(MemoryTypeText(state), "256+256+0+0;DIMM,SDRAM,Synchronous;T16");
        // Modules after the array are not taken in.
        EXPECT_EQ(state.details.Has("MemoryModule0_EnabledSize"), !c.arrayFirst);

        // The capacity of 1048576 KB is shown in MB. Devices 0 and 2 stand for a filled and an
        // empty slot.
        const std::pair<const char*, const char*> details[] = {
            {"MemoryArray_MaxCapacity", "1024"},
            {"MemoryArray_ErrorCorrection", "None"},
            {"MemoryArray_NumberOfDevices", "4"},
            {"MemoryDevice0_Size", "256"},
            {"MemoryDevice0_DeviceLocator", "DIMM0"},
            {"MemoryDevice0_BankLocator", "BANK"},
            {"MemoryDevice0_TotalWidth", "64"},
            {"MemoryDevice0_DataWidth", "64"},
            {"MemoryDevice0_FormFactor", "DIMM"},
            {"MemoryDevice0_Type", "SDRAM"},
            {"MemoryDevice0_TypeDetail", "Synchronous"},
            {"MemoryDevice0_Speed", "133"},
            {"MemoryDevice0_Manufacturer", "Maker"},
            {"MemoryDevice2_Size", "0"},
            {"MemoryDevice2_DeviceLocator", "DIMM2"},
            {"MemoryDevice2_FormFactor", "(null)"},  // empty devices keep only size and locators
            {"MemoryDevice2_Speed", "(null)"},
        };
        for (const auto& [name, value] : details) EXPECT_EQ(Detail(state, name), value) << name;
    }
}

// An array with another use is passed over together with its devices, so neither the counters nor
// the details show them.
TEST(MemoryInventory, OnlyTheSystemArrayCounts) {
    TableBuilder t;
    t.Array(0x1000, 4, 16384, 1)  // video memory
        .Device(0x1100, 0x1000, 8);
    InventoryState state = Walk(t.Done());
    EXPECT_EQ(state.source, kSourceNone);
    EXPECT_EQ(state.slots, 0);
    EXPECT_FALSE(state.details.Has("MemoryDevice0_Size"));

    TableBuilder both;
    both.Array(0x1000, 4, 16384, 1).Array(0x2000, 3, 1048576, 2);
    // The devices of the two arrays alternate, so they can be told apart only by the array handle
    // they name, not by their place. The two of 8 MB must take no slot and no number: the summary
    // reads "512+0".
    both.Device(0x1100, 0x1000, 8).Device(0x2100, 0x2000, 512).Device(0x1101, 0x1000, 8).Device(0x2101, 0x2000, 0);
    state = Walk(both.Done());
    EXPECT_EQ(state.slots, 2);
    EXPECT_EQ(state.installed, 512);
    EXPECT_EQ(MemoryTypeText(state), "512+0;DIMM,SDRAM,Synchronous;T16");
}

TEST(MemoryInventory, DevicesWithoutASystemArrayAreNotCounted) {
    // Devices naming handle 0 before any system array, beside a controller: the controller's
    // counts stay its own.
    TableBuilder t;
    // Were the device counted beside the modules, the result would be five slots and 768 MB.
    FourModules(t).Device(0x1100, 0x0000, 512);
    const InventoryState state = Walk(t.Done());
    EXPECT_EQ(state.source, kSourceController);
    EXPECT_EQ(state.slots, 4);
    EXPECT_EQ(state.installed, 256);
    EXPECT_EQ(MemoryTypeText(state), "128+128+00+00;DIMM|SDRAM;T5");
}

// A second system array resets the counters and the device numbers. Adding up instead would give
// six slots and 2560 MB.
TEST(MemoryInventory, ALaterSystemArrayStartsAgain) {
    TableBuilder t;
    FourDevices(t, 0x1000, {256, 256, 0, 0});
    t.Array(0x2000, 3, 2097152, 2).Device(0x2100, 0x2000, 1024).Device(0x2101, 0x2000, 1024);
    const InventoryState state = Walk(t.Done());
    EXPECT_EQ(state.arrayHandle, 0x2000);
    EXPECT_EQ(state.slots, 2);
    EXPECT_EQ(state.freeSlots, 0);
    EXPECT_EQ(state.installed, 2048);
    EXPECT_EQ(MemoryTypeText(state), "1024+1024;DIMM,SDRAM,Synchronous;T16");
    // 2097152 KB / 1024 = 2048 MB; the detail of the first array has been replaced.
    EXPECT_EQ(Detail(state, "MemoryArray_MaxCapacity"), "2048");
}

// The size word is shown as a signed 16-bit number and added as an unsigned one. 0xFFFF shows as
// -1, and 256 + 65535 = 65791 wraps to 255. 0x8200 is 33280, which shows as 33280 - 65536 =
// -32256.
TEST(MemoryInventory, DeviceSizeWords) {
    struct Case {
        const char* name;
        std::uint16_t size;
        const char* text;
        // The sum is kept in 16 bits, so the expected values are what remains after the wrap.
        std::uint16_t installed;  // beside one 256 MB device
    };
    const Case cases[] = {
        {"megabytes", 0x0200, "512", 768},
        {"unknown size counts as 65535", 0xFFFF, "-1", 255},
        {"kilobyte flag shows signed", 0x8200, "-32256", static_cast<std::uint16_t>(256 + 0x8200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableBuilder t;
        t.Array(0x1000, 3, 1048576, 2).Device(0x1100, 0x1000, 256).Device(0x1101, 0x1000, c.size);
        const InventoryState state = Walk(t.Done());
        EXPECT_EQ(Detail(state, "MemoryDevice1_Size"), c.text);
        EXPECT_EQ(state.installed, c.installed);
        EXPECT_EQ(MemoryTypeText(state), std::string("256+") + c.text + ";DIMM,SDRAM,Synchronous;T16");
    }
}

// A module of 32 GB or more: the size word says "see the extended size", which the answer
// follows where the structure holds it.
TEST(MemoryInventory, LargeModulesFollowTheExtendedSize) {
    // The extended size is a double word at offset 28. A length of 0x22 = 34 covers it; 0x1B = 27
    // ends before it, and the plain size word 0x7FFF is then shown as 32767.
    const struct {
        const char* name;
        std::uint8_t length;
        const char* text;
    } cases[] = {{"with the extended size", 0x22, "65536"}, {"too short to hold it", 0x1B, "32767"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableBuilder t;
        // The last argument is the extended size in MB. 65536 doesn't fit in 16 bits, so the
        // detail shows that the wider field was read and not cut.
        t.Array(0x1000, 3, 0x7FFFFFFF, 1).Device(0x1100, 0x1000, 0x7FFF, c.length, 9, 26, 0x0080, 3200, 65536);
        const InventoryState state = Walk(t.Done());
        EXPECT_EQ(Detail(state, "MemoryDevice0_Size"), c.text);
    }
}

// A length of 21 covers offsets 0 to 20, and a length of 22 holds only the first half of the speed
// word. A half word must not be read, so the speed appears from 23 on.
TEST(MemoryInventory, DeviceFieldsPastTheFormattedLengthAreLeftOut) {
    struct Case {
        std::uint8_t length;
        bool speed;
        bool manufacturer;
    };
    // The speed word needs offsets 21 and 22, the manufacturer string number offset 23.
    const Case cases[] = {{21, false, false}, {22, false, false}, {23, true, false}, {24, true, true}, {27, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.length));
        TableBuilder t;
        t.Array(0x1000, 3, 1048576, 1).Device(0x1100, 0x1000, 256, c.length);
        const InventoryState state = Walk(t.Done());
        // The size and the type detail lie before offset 21, so the device counts in full at each
        // of these lengths.
        EXPECT_EQ(state.installed, 256);
        EXPECT_EQ(Detail(state, "MemoryDevice0_TypeDetail"), "Synchronous");
        // Has is asked rather than Find, since a field past the end must leave no name at all, not
        // a name without a value.
        EXPECT_EQ(state.details.Has("MemoryDevice0_Speed"), c.speed);
        EXPECT_EQ(state.details.Has("MemoryDevice0_Manufacturer"), c.manufacturer);
        if (c.speed) {
            EXPECT_EQ(Detail(state, "MemoryDevice0_Speed"), "133");
        }
        if (c.manufacturer) {
            EXPECT_EQ(Detail(state, "MemoryDevice0_Manufacturer"), "Maker");
        }
    }
}

TEST(MemoryInventory, StructuresTooShortForTheirFieldsArePassedOver) {
    // Each structure one byte shorter than the fields the inventory reads from it; the string
    // bytes that follow would otherwise be read as those fields.
    TableBuilder t;
    // The body follows a header of 4 bytes, hence 24 - 4. Filling it with 3 makes the type read as
    // a central processor, and 0x41 would pass as populated and enabled, so only the length check
    // keeps this structure out.
    t.Add(4, 0x0400, std::vector<std::uint8_t>(24 - 4, 0x03), {"AAAA"});  // 'A' = 0x41 where the status is
    // The fifth byte, offset 8, holds 0x0A, so the maximum of 2^10 = 1024 can be read. The slot
    // count would be at offset 14, where this structure of 14 bytes ends.
    std::vector<std::uint8_t> controller = {3, 8, 4, 3, 0x0A, 4, 0, 0x80, 0x05, 2};  // ends before the slot count
    t.Add(5, 0x0500, controller);
    // The number of devices is a word at offsets 13 and 14. Only its first byte is inside; the
    // second would come from the string "x".
    t.Add(16, 0x1000, {3, 3, 3, 0, 0, 1, 0, 0xFE, 0xFF, 4}, {"x"});
    t.Add(17, 0x1100, std::vector<std::uint8_t>(20 - 4, 0x00), {"y"});
    InventoryState state = Walk(t.Done());
    EXPECT_FALSE(state.details.Has("Processor_CurrentSpeed"));
    EXPECT_EQ(state.maxModuleSize, 1024);  // the byte is inside: taken
    EXPECT_EQ(state.source, kSourceNone);
    EXPECT_EQ(state.slots, 0);
    // Although the maximum module size was taken into its counter, no detail was stored for it or
    // for any other structure.
    EXPECT_EQ(state.details.size(), 0u);

    // A short module of a listed handle, and a short device of the array in use.
    TableBuilder u;
    // The module is 4 + 6 = 10 bytes long and ends just before the enabled size at offset 10. Its
    // handle is listed, so the length alone decides; the "D" of the string would otherwise be read
    // as a size code.
    u.Controller(0x0500, 0x0A, 1, {0x0600}).Add(6, 0x0600, {1, 1, 0, 0x00, 0x05, 0x07}, {"DIMM"});
    state = Walk(u.Done());
    EXPECT_EQ(state.installed, 0);
    // A module that is passed over counts neither as installed nor as a free slot.
    EXPECT_EQ(state.freeSlots, 0);
    EXPECT_FALSE(state.details.Has("MemoryModule0_EnabledSize"));

    TableBuilder v;
    std::vector<std::uint8_t> device(20 - 4, 0);
    // Words are stored low byte first: 0x00, 0x10 is handle 0x1000 and 0x00, 0x01 is 256. Handle
    // and size are both valid, so again only the length keeps the device out.
    device[0] = 0x00, device[1] = 0x10, device[8] = 0x00, device[9] = 0x01;  // array 0x1000, 256 MB
    v.Array(0x1000, 3, 1048576, 1).Add(17, 0x1100, device, {"DIMM0"});
    state = Walk(v.Done());
    EXPECT_EQ(state.source, kSourceArray);
    // The array announces one device, yet there are no slots: slots are counted from the devices
    // taken in, not from the number the array states.
    EXPECT_EQ(state.slots, 0);
    EXPECT_EQ(state.installed, 0);
}

// A string number of 0 means no string, and a number beyond the strings present has nothing to
// point to. Both must store the name with a null value.
TEST(MemoryInventory, StringFieldsWithoutAStringAreNull) {
    TableBuilder t;
    // Offsets are counted from the start of the structure, so each index is the offset less the
    // header of 4 bytes.
    std::vector<std::uint8_t> device(27 - 4, 0);
    device[0] = 0x00, device[1] = 0x10;      // array handle 0x1000
    device[12 - 4] = 0x00, device[13 - 4] = 0x01;  // 256 MB
    device[16 - 4] = 0;                      // no device locator
    device[17 - 4] = 2;                      // bank locator: string 2
    device[23 - 4] = 5;                      // manufacturer: beyond the strings
    t.Array(0x1000, 3, 1048576, 1).Add(17, 0x1100, device, {"only"});
    const InventoryState state = Walk(t.Done());
    for (const char* name : {"MemoryDevice0_DeviceLocator", "MemoryDevice0_BankLocator", "MemoryDevice0_Manufacturer"}) {
        // The two checks belong together: Find alone would also give null if the name had never
        // been stored.
        EXPECT_TRUE(state.details.Has(name)) << name;
        EXPECT_EQ(state.details.Find(name), nullptr) << name;
    }
}

// A processor is taken when its type is 3 and its status is 0x41: bit 6 says the socket is
// populated, and the low bits hold 1 for enabled. 0x42 has other low bits and 0x01 lacks bit 6, so
// both are passed over.
TEST(MemoryInventory, Processors) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t status;
        bool taken;
    };
    const Case cases[] = {
        {"central processor, populated and enabled", 3, 0x41, true},
        {"maths processor", 4, 0x41, false},
        {"disabled by the user", 3, 0x42, false},
        {"unpopulated", 3, 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableBuilder t;
        // The numbers are the external clock, the maximum speed and the current speed, in that
        // order. All three differ, so a mix-up of fields would show.
        t.Processor(0x0400, c.type, c.status, 100, 1000, 866);
        const InventoryState state = Walk(t.Done());
        EXPECT_EQ(state.details.Has("Processor_CurrentSpeed"), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(Detail(state, "Processor_MaxSpeed"), "1000");
        EXPECT_EQ(Detail(state, "Processor_CurrentSpeed"), "866");
        EXPECT_EQ(Detail(state, "Processor_ExternalClock"), "100");
        EXPECT_EQ(Detail(state, "Processor_SocketDesignation"), "Socket 370");
        EXPECT_EQ(state.source, kSourceNone);  // processors say nothing about memory
    }

    TableBuilder two;
    // The processor details have no number in their names, so a later processor replaces an
    // earlier one. The third is unpopulated and must not overwrite the values of the second.
    two.Processor(0x0400, 3, 0x41, 100, 1000, 866, "CPU1").Processor(0x0401, 3, 0x41, 133, 1400, 1400, "CPU2")
        .Processor(0x0402, 3, 0x01, 66, 500, 500, "CPU3");
    const InventoryState state = Walk(two.Done());
    EXPECT_EQ(Detail(state, "Processor_CurrentSpeed"), "1400");
    EXPECT_EQ(Detail(state, "Processor_SocketDesignation"), "CPU2");
}

// The size is 1 shifted left by the code, with only the low five bits of the code used, and kept
// in 16 bits. 0x10 gives 65536, which is 0 in 16 bits; 0x2B is 43, and 43 - 32 = 11 gives 2048.
TEST(MemoryInventory, MaximumModuleSize) {
    struct Case {
        std::uint8_t code;
        // The counter is unsigned while the detail is printed as signed, so 32768 shows as -32768.
        std::uint16_t counter;
        const char* detail;
    };
    const Case cases[] = {{0x00, 1, "1"}, {0x0A, 1024, "1024"}, {0x0F, 32768, "-32768"}, {0x10, 0, "0"}, {0x2B, 2048, "2048"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        TableBuilder t;
        t.Controller(0x05, c.code, 1, {0x06});
        const InventoryState state = Walk(t.Done());
        EXPECT_EQ(state.maxModuleSize, c.counter);
        EXPECT_EQ(Detail(state, "MemoryController_MaxMemoryModuleSize"), c.detail);
    }
}

// The modules answer only for totals from 16 to 32767. Anything from 32768 up would be negative as
// a signed 16-bit number and is refused like a total that is too small.
TEST(MemoryInventory, SmallTotalsAnswerWithRam) {
    struct Case {
        std::uint16_t installed;
        bool fromModules;
    };
    for (const Case& c : {Case{0, false}, Case{8, false}, Case{15, false}, Case{16, true}, Case{32767, true},
                          Case{32768, false}, Case{65535, false}}) {
        SCOPED_TRACE(c.installed);
        InventoryState state;
        state.installed = c.installed;
        // No case has -7 as its result, so finding it afterwards shows that a refused call left
        // the output alone.
        std::int16_t mb = -7;
        EXPECT_EQ(InstalledFromModules(state, &mb), c.fromModules);
        EXPECT_EQ(mb, c.fromModules ? static_cast<std::int16_t>(c.installed) : -7);
    }

    TableBuilder t;
    // The same refusal from a whole table: 8192 KB of capacity and one device of 8 MB, which is
    // below 16.
    t.Array(0x1000, 3, 8192, 1).Device(0x1100, 0x1000, 8);
    std::int16_t mb = 0;
    EXPECT_FALSE(InstalledFromModules(Walk(t.Done()), &mb));
}

TEST(MemoryInventory, SummaryText) {
    // Without a description the summary is the note text.
    InventoryState none;
    AppendNote(none, "!Cannot get DMI info");
    AppendNote(none, "\n");
    EXPECT_EQ(MemoryTypeText(none), "!Cannot get DMI info\n");

    // Slots without a size detail show "??"; the type part comes from the first slot that
    // has one.
    InventoryState partial;
    partial.source = kSourceArray;
    partial.slots = 3;
    partial.details.Set("MemoryDevice1_Size", "128");
    partial.details.Set("MemoryDevice2_Size", "64");
    partial.details.Set("MemoryDevice2_FormFactor", "SODIMM");
    EXPECT_EQ(MemoryTypeText(partial), "??+128+64;SODIMM,,;T16");

    InventoryState modules;
    modules.source = kSourceController;
    modules.slots = 3;
    modules.details.Set("MemoryModule0_EnabledSize", "Not installed");
    modules.details.Set("MemoryModule0_CurrentType", "X");  // one character: passed over
    modules.details.Set("MemoryModule2_EnabledSize", "32 MB, Double Bank");
    modules.details.Set("MemoryModule2_CurrentType", "SIMM|EDO");
    EXPECT_EQ(MemoryTypeText(modules), "00+??+32;SIMM|EDO;T5");

    // Cut at 127 characters.
    InventoryState many;
    many.source = kSourceArray;
    many.slots = 40;
    // Forty sizes of four digits with 39 plus signs make 199 characters, so the cut falls within
    // the sizes and the type part is lost.
    for (int i = 0; i < 40; ++i) many.details.Set(("MemoryDevice" + std::to_string(i) + "_Size").c_str(), "1024");
    const std::string text = MemoryTypeText(many);
    EXPECT_EQ(text.size(), kMemoryTypeLimit);
    EXPECT_EQ(text.substr(0, 15), "1024+1024+1024+");
}

// Text that doesn't fit is cut, not refused: after 500 characters only 11 of the next 20 go in,
// which makes 511. The line break that follows finds no room.
TEST(MemoryInventory, NoteTextIsBounded) {
    InventoryState state;
    AppendNote(state, std::string(500, 'a').c_str());
    AppendNote(state, std::string(20, 'b').c_str());
    AppendNote(state, "\n");
    EXPECT_EQ(state.note.size(), kNoteLimit);
    EXPECT_EQ(state.note, std::string(500, 'a') + std::string(11, 'b'));
}

TEST(MemoryDetailsStore, ReplacesDropsAndMatchesExactly) {
    MemoryDetails store;
    store.Set("MemoryDevice0_Size", "256");
    // Setting a name again replaces its value and takes no second place.
    store.Set("MemoryDevice0_Size", "512");
    EXPECT_EQ(store.size(), 1u);
    EXPECT_STREQ(store.Find("MemoryDevice0_Size"), "512");
    // Names must match in case and in full length; a mere beginning of a stored name finds
    // nothing.
    EXPECT_EQ(store.Find("memorydevice0_size"), nullptr);
    EXPECT_EQ(store.Find("MemoryDevice0_Siz"), nullptr);
    EXPECT_EQ(store.Find(nullptr), nullptr);

    // A null value still stores the name, so Has and Find answer differently. A later value fills
    // that same entry.
    store.Set("Empty", nullptr);
    EXPECT_TRUE(store.Has("Empty"));
    EXPECT_EQ(store.Find("Empty"), nullptr);
    store.Set("Empty", "now");
    EXPECT_STREQ(store.Find("Empty"), "now");

    // The value is a copy.
    std::string value = "copy";
    store.Set("Copied", value.c_str());
    // Changing the caller's buffer must not reach the store, since values are often built in
    // temporary strings, as in the loop below.
    value[0] = 'X';
    EXPECT_STREQ(store.Find("Copied"), "copy");

    // The count starts at the current size, so exactly the remaining places are filled, each under
    // a new name.
    for (int i = store.size(); i < static_cast<int>(MemoryDetails::kCapacity); ++i)
        store.Set(("Name" + std::to_string(i)).c_str(), "v");
    EXPECT_EQ(store.size(), MemoryDetails::kCapacity);
    // A new name is dropped without any report when the store is full; callers can find out only
    // through Has or the size.
    store.Set("OneTooMany", "v");
    EXPECT_FALSE(store.Has("OneTooMany"));
    EXPECT_EQ(store.size(), MemoryDetails::kCapacity);
    store.Set("MemoryDevice0_Size", "1024");  // replacing still works when full
    EXPECT_STREQ(store.Find("MemoryDevice0_Size"), "1024");
}

}  // namespace
}  // namespace fnd::memory
