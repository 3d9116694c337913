// The process-wide state under several threads at once, as objects in several apartments of
// one process meet it: first use behind a start line (the firmware table, the memory
// inventory, the processor record, the application inventory, the table of states itself),
// and application rescans racing the readers of the list and its selection. Every answer must
// be the one a single caller gets. The same tests run under ThreadSanitizer (tests/threads/run-tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cpu/cpu.h"
#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "memory/inventory.h"
#include "smbios/smbios.h"
#include "sys/app_inventory.h"
#include "unit/memory/smbios_builder.h"

namespace fnd {
namespace {

constexpr int kThreads = 16;

// Holds every thread until all have arrived, so that their first calls meet.
class StartLine {
public:
    explicit StartLine(int threads) : waiting_(threads) {}
    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0) {
            open_.notify_all();
            return;
        }
        open_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    int waiting_;
};

// Runs body(thread number) on `threads` threads that start together, and waits for them all.
void Together(int threads, const std::function<void(int)>& body) {
    StartLine line(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            line.ArriveAndWait();
            body(t);
        });
    for (std::thread& t : running) t.join();
}

// What each thread saw, gathered under a lock of the test's own.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> wrong;
    void Expect(bool good, const std::string& what) {
        if (good) return;
        std::lock_guard<std::mutex> lock(mutex);
        wrong.push_back(what);
    }
};

// An NT machine whose firmware reader gives a table with a BIOS, a system, a memory
// controller with two of four slots filled, and their modules.
struct FirmwareWorld {
    FirmwareWorld() {
        machine.fakeVersion.Use(fake::OsProfile::WinXP);
        machine.fakePaths.windowsDirectory = "C:\\WINDOWS";
        machine.fakePaths.systemDirectory = "C:\\WINDOWS\\SYSTEM32";
        machine.fakePaths.tempPath = "C:\\TEMP\\";
        memory::testing::TableBuilder t;
        t.Bios();
        t.Add(1, 0x0100, {1, 2, 3, 4}, {"Maker", "Model 7", "Rev A", "SER-1234"});
        t.Controller(0x0500, 0x0A, 4, {0x0600, 0x0601, 0x0602, 0x0603});
        t.Module(0x0600, 0x07).Module(0x0601, 0x07).Module(0x0602, 0x7F).Module(0x0603, 0x7F);
        machine.fakeBiosReader.HoldTable(t.Done());
    }
    fake::FakeMachine machine;
};

TEST(FirstUseTogether, TheFirmwareTableIsReadOnceAndEveryFieldIsItsOwn) {
    FirmwareWorld w;
    Seen seen;
    Together(kThreads, [&](int t) {
        ProbeKit kit(w.machine);
        for (int round = 0; round < 50; ++round) {
            // Neighbouring threads ask different fields of different structures at once.
            if ((t + round) % 2 == 0) {
                const std::string serial = SmbiosQuery(kit, "System", 1, "Serial Number");
                seen.Expect(serial == "SER-1234", "serial '" + serial + "'");
            } else {
                const std::string date = SmbiosQuery(kit, "BIOS", 1, "Release Date");
                seen.Expect(date == "01/01/2000", "release date '" + date + "'");
            }
            seen.Expect(GetSmbiosIndex(kit) != nullptr, "no index");
        }
    });
    EXPECT_TRUE(seen.wrong.empty()) << seen.wrong.size() << " wrong answers, first: " << seen.wrong.front();
    EXPECT_EQ(w.machine.fakeBiosReader.commandLines.size(), 1u) << "the reader program ran more than once";
}

TEST(FirstUseTogether, AFailedAcquisitionIsNotRetriedByTheOthers) {
    FirmwareWorld w;
    w.machine.fakeBiosReader.outcomes.clear();  // the reader program does not start
    Seen seen;
    Together(kThreads, [&](int) {
        ProbeKit kit(w.machine);
        seen.Expect(GetSmbiosIndex(kit) == nullptr, "an index without a table");
        const std::string error = SmbiosErrorText(kit);
        seen.Expect(error == "!CreateProcess failed", "error text '" + error + "'");
    });
    EXPECT_TRUE(seen.wrong.empty()) << seen.wrong.size() << " wrong answers, first: " << seen.wrong.front();
    EXPECT_EQ(w.machine.fakeBiosReader.commandLines.size(), 1u) << "the failed start was tried again";
}

TEST(FirstUseTogether, TheMemoryInventoryIsWalkedWholeBeforeAnyoneReadsIt) {
    FirmwareWorld w;
    Seen seen;
    const memory::InventoryState* first = nullptr;
    std::mutex firstMutex;
    Together(kThreads, [&](int) {
        ProbeKit kit(w.machine);
        const memory::InventoryState& state = memory::MemoryInventory(kit);
        {
            std::lock_guard<std::mutex> lock(firstMutex);
            if (!first) first = &state;
            seen.Expect(first == &state, "a second inventory");
        }
        seen.Expect(state.walked && state.slots == 4 && state.freeSlots == 2 && state.installed == 256,
                    "slots " + std::to_string(state.slots) + ", free " + std::to_string(state.freeSlots) +
                        ", installed " + std::to_string(state.installed));
        const std::string type = memory::MemoryTypeText(state);
        seen.Expect(type == "128+128+00+00;DIMM|SDRAM;T5", "memory type '" + type + "'");
    });
    EXPECT_TRUE(seen.wrong.empty()) << seen.wrong.size() << " wrong answers, first: " << seen.wrong.front();
}

TEST(FirstUseTogether, TheProcessorRecordAndFactsAreBuiltOnce) {
    fake::FakeMachine machine;
    machine.fakeVersion.Use(fake::OsProfile::WinXP);
    machine.fakeProcessor.Vendor("GenuineIntel", 2).Signature(0x686, 2, 0).Leaf(2, 0x03020101, 0, 0, 0x0C040843);
    Seen seen;
    Together(kThreads, [&](int) {
        ProbeKit kit(machine);
        cpu::CpuProbe probe(kit);
        const std::string cache = probe.CpuInfo("L2Cache");
        seen.Expect(cache == "512KB unified", "L2Cache '" + cache + "'");
        const std::string name = probe.CpuInfo("FullName");
        seen.Expect(name == "Intel Pentium III", "FullName '" + name + "'");
        const std::string family = probe.CpuInfo("Family");
        seen.Expect(family == "6", "Family '" + family + "'");
    });
    EXPECT_TRUE(seen.wrong.empty()) << seen.wrong.size() << " wrong answers, first: " << seen.wrong.front();
}

template <int N>
struct Tag {
    int value = N;
};

template <int... N>
void AskEveryTag(platform::Machine& m, std::vector<const void*>* seen, std::integer_sequence<int, N...>) {
    (seen->push_back(&m.Shared<Tag<N>>()), ...);
}

TEST(FirstUseTogether, EachStateOfTheTableIsMadeOnceAndStaysWhereItIs) {
    fake::FakeMachine machine;
    std::vector<std::vector<const void*>> seen(kThreads);
    Together(kThreads, [&](int t) { AskEveryTag(machine, &seen[t], std::make_integer_sequence<int, 48>()); });
    std::vector<const void*> after;
    AskEveryTag(machine, &after, std::make_integer_sequence<int, 48>());
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], after) << "thread " << t;
}

// A machine with four programs started from the Run key.
struct AppsWorld {
    static constexpr const char* kRunKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    AppsWorld() {
        machine.fakeVersion.Use(fake::OsProfile::WinXP);
        machine.fakeStorage.AddVolume('C', 1u << 30, 4u << 30);
        for (const std::string& p : programs) {
            machine.fakeStorage.AddFile(p, 4096);
            machine.fakeRegistry.SetString(kRunKey, p.substr(p.rfind('\\') + 1), "\"" + p + "\" /min");
        }
    }
    std::set<std::string> programs = {"C:\\Tools\\one.exe", "C:\\Tools\\two.exe", "C:\\Tools\\three.exe",
                                      "C:\\Tools\\four.exe"};
    fake::FakeMachine machine;
};

TEST(FirstUseTogether, TheApplicationListIsScannedWholeForEveryCaller) {
    AppsWorld w;
    Seen seen;
    Together(kThreads, [&](int) {
        ProbeKit kit(w.machine);
        seen.Expect(EnumApps(kit, 3, 0) == 1, "entry 3 of a list that should hold four");
    });
    EXPECT_TRUE(seen.wrong.empty()) << seen.wrong.size() << " wrong answers, first: " << seen.wrong.front();
    EXPECT_EQ(Apps(w.machine).entries.size(), 4u);
}

TEST(RescanTogether, ReadersSeeAWholeListAndAWholeSelection) {
    AppsWorld w;
    {
        ProbeKit kit(w.machine);
        ASSERT_EQ(EnumApps(kit, 0, 0), 1);
    }
    Seen seen;
    Together(kThreads, [&](int t) {
        ProbeKit kit(w.machine);
        for (int round = 0; round < 100; ++round) {
            if (t % 4 == 0) {
                // enumApps(0): the list is scanned again and entry 0 selected.
                seen.Expect(EnumApps(kit, 0, 0) == 1, "a rescan found no entry 0");
                continue;
            }
            const int index = 1 + (t + round) % 3;
            seen.Expect(EnumApps(kit, index, 0) == 1, "entry " + std::to_string(index) + " missing");
            EnumAppDetails(w.machine, 0);
            // Another thread may select another entry in between: the selection is the
            // process's. What is read is always one whole entry's path.
            const std::string path = AppDetailValue(w.machine);
            seen.Expect(w.programs.count(path) == 1, "path '" + path + "'");
            const std::string name = AppDetailName(w.machine);
            seen.Expect(name == "FileName", "detail name '" + name + "'");
            platform::CriticalSectionGuard guard(AppsLock(w.machine));
            const std::size_t size = Apps(w.machine).entries.size();
            seen.Expect(size == 4, "a list of " + std::to_string(size));
        }
    });
    EXPECT_TRUE(seen.wrong.empty()) << seen.wrong.size() << " wrong answers, first: " << seen.wrong.front();
    EXPECT_EQ(w.machine.fakeStorage.OpenHandles(), 0);
}


// Two objects on two threads, one reading the firmware table while the other reads the BIOS id:
// the id's reader starts while the table's still runs (each run writes a file of its own), and
// both answer as they would one after the other.
TEST(ReaderRunsTogether, TheBiosIdIsReadWhileTheTableIsBeingRead) {
    FirmwareWorld w;
    w.machine.fakeBiosReader.outcomes["BIOSID"].output = "1A2B3C BIOS ID";
    std::mutex lock;
    std::condition_variable changed;
    bool tableReaderRunning = false, idReaderRunning = false, overlapped = false;
    w.machine.fakeBiosReader.whileRunning = [&](const std::string& word, std::uint32_t) {
        std::unique_lock<std::mutex> hold(lock);
        if (word == "RAW") {
            tableReaderRunning = true;
            changed.notify_all();
            // Not a timing: the limit only ends a test whose second reader never starts.
            overlapped = changed.wait_for(hold, std::chrono::seconds(10), [&] { return idReaderRunning; });
        } else {
            idReaderRunning = true;
            changed.notify_all();
        }
    };
    std::string maker, id;
    std::thread table([&] {
        ProbeKit kit(w.machine);
        maker = SmbiosQuery(kit, "System", 1, "Manufacturer");
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return tableReaderRunning; });
    }
    std::thread biosId([&] {
        ProbeKit kit(w.machine);
        id = ReadBiosId(kit);
    });
    table.join();
    biosId.join();
    EXPECT_TRUE(overlapped) << "the BIOS id's reader waited for the table's to end";
    EXPECT_EQ(maker, "Maker");
    EXPECT_EQ(id, "1A2B3C BIOS ID");
    ProbeKit kit(w.machine);
    EXPECT_EQ(SmbiosErrorText(kit), "");
}

// One object lists the running programs while another's firmware reader runs: the reader is in
// the system's list then, and not in the component's.
TEST(ReaderRunsTogether, TheRunningReaderIsNoRunningProgram) {
    FirmwareWorld w;
    const char* explorer = "C:\\WINDOWS\\explorer.exe";
    const char* reader = "C:\\WINDOWS\\SYSTEM32\\fndbios.exe";
    w.machine.fakeStorage.AddVolume('C', 1u << 30, 4u << 30);
    w.machine.fakeStorage.AddFile(explorer, 4096);
    w.machine.fakeStorage.AddFile(reader, 4096);
    w.machine.fakeLibraries.AddModule("PSAPI.DLL", fake::PsapiExports());
    w.machine.fakeLibraries.AddModule("VDMDBG.DLL", fake::VdmdbgExports());
    w.machine.fakeProcessList.processes = {{8, explorer}};
    std::mutex lock;
    std::condition_variable changed;
    bool readerListed = false, scanned = false;
    w.machine.fakeBiosReader.whileRunning = [&](const std::string&, std::uint32_t id) {
        std::unique_lock<std::mutex> hold(lock);
        w.machine.fakeProcessList.processes.push_back({id, reader});
        readerListed = true;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::seconds(10), [&] { return scanned; });
        w.machine.fakeProcessList.processes.pop_back();
    };
    std::thread table([&] {
        ProbeKit kit(w.machine);
        SmbiosQuery(kit, "BIOS", 1, "Vendor");
    });
    std::vector<std::string> running;
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return readerListed; });
    }
    {
        ProbeKit kit(w.machine);
        ScanApps(kit, 1);
        for (const AppEntry& e : Apps(w.machine).entries) running.push_back(e.path);
        std::lock_guard<std::mutex> hold(lock);
        scanned = true;
        changed.notify_all();
    }
    table.join();
    EXPECT_EQ(running, std::vector<std::string>{explorer});
}

}  // namespace
}  // namespace fnd
