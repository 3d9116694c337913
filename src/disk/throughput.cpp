/*
 * Measures disk speed by timing six steps on a temporary file and dividing the bytes they report
 * by the seconds they took. RunThroughput checks the space, resets the shared ThroughputState,
 * prepares an aligned pattern block and hands the steps to the timer. The steps communicate
 * through that state: byteCount carries the count of a step, and the first failure sets error,
 * which makes the later ones return at once, except the clean-up. The state is shared by the
 * process, so runs must not overlap.
 */
#include "disk/throughput.h"

#include <cstring>

#include "platform/memory.h"
#include "platform/storage.h"
#include "platform/timing.h"
#include "platform/ui.h"

namespace fnd::disk {

namespace {

// Room to align: moving the start up by at most 4095 bytes still leaves a whole 4096-byte block.
constexpr std::uint32_t kAllocationSize = 2 * kBlockSize;
constexpr std::uint32_t kMarkerBytes = 1024;  // what the create and clean-up steps count
constexpr double kInverseRandMax = 3.051850947599719e-05;
constexpr std::uint32_t kSettleMs = 500;

// The process-wide test state: one test at a time.
struct ThroughputState {
    platform::Machine* machine = nullptr;
    platform::Handle allocation = 0;
    // Points into `allocation`; that handle is what gets freed, not this pointer.
    std::uint8_t* pattern = nullptr;
    char directory[3] = {};
    char fileName[260] = {};
    platform::Handle file = 0;
    std::uint32_t uncachedFlags = 0;
    bool error = false;
    std::uint32_t byteCount = 0;
    std::int32_t blocks = 0;
    std::int32_t cached = 1;
    CrtRandom random;
    ThroughputReport report;
};

platform::Storage& StorageOf(ThroughputState& s) { return *s.machine->storage; }

bool Seek(ThroughputState& s, std::uint32_t block) {
    // Whole-block offsets satisfy the sector alignment that unbuffered access demands. Block 100
    // lies at byte 409600.
    return StorageOf(s).SetFilePointer(s.file, static_cast<std::int32_t>(block * kBlockSize), platform::kFileBegin) !=
           platform::kInvalidSetFilePointer;
}

bool WriteBlock(ThroughputState& s) {
    std::uint32_t done = 0;
    return StorageOf(s).WriteFile(s.file, s.pattern, kBlockSize, &done) && done == kBlockSize;
}

bool ReadBlock(ThroughputState& s) {
    std::uint32_t done = 0;
    // Reads land in the pattern block itself. Since the file was filled from that block, the
    // random writes that follow still write the same data.
    return StorageOf(s).ReadFile(s.file, s.pattern, kBlockSize, &done) && done == kBlockSize;
}

void CreateStep(void* context) {
    auto& s = *static_cast<ThroughputState*>(context);
    if (s.error) return;
    platform::Storage& storage = StorageOf(s);
    storage.SetErrorMode(platform::kSemFailCriticalErrors | platform::kSemNoOpenFileErrorBox);
    s.byteCount = kMarkerBytes;
    // With a unique number of 0 the call also creates the file, hence the open-existing mode
    // below. It uses just the first three letters of the prefix.
    if (!storage.GetTempFileNameA(s.directory, kTestFilePrefix, 0, s.fileName)) {
        s.fileName[0] = '\0';
        s.error = true;
        return;
    }
    s.file = storage.CreateFileA(s.fileName, platform::kFileGenericRead | platform::kFileGenericWrite, 0,
                                 platform::kFileOpenExisting,
                                 s.cached ? platform::kFileAttributeNormal : s.uncachedFlags);
    if (!s.file) s.error = true;
}

void SequentialWriteStep(void* context) {
    auto& s = *static_cast<ThroughputState*>(context);
    if (s.error) return;
    s.byteCount = kBlockSize * static_cast<std::uint32_t>(s.blocks);
    if (!Seek(s, 0)) {
        s.error = true;
        return;
    }
    for (std::int32_t i = 0; i < s.blocks; ++i)
        if (!WriteBlock(s)) {
            s.error = true;
            return;
        }
}

void SequentialReadStep(void* context) {
    auto& s = *static_cast<ThroughputState*>(context);
    if (s.error) return;
    // Cached reads are repeated eight times: 128 blocks count as 4194304 bytes.
    const std::uint32_t passes = s.cached ? 8 : 1;
    s.byteCount = kBlockSize * static_cast<std::uint32_t>(s.blocks) * passes;
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        if (!Seek(s, 0)) {
            s.error = true;
            return;
        }
        for (std::int32_t i = 0; i < s.blocks; ++i)
            if (!ReadBlock(s)) {
                s.error = true;
                return;
            }
    }
}

// Random steps count the blocks actually moved; a failed seek or transfer ends the step.
void RandomWriteStep(void* context) {
    auto& s = *static_cast<ThroughputState*>(context);
    if (s.error) return;
    // An eighth of the file: 16 writes for 128 blocks, 512 for 4096.
    const std::int32_t count = s.blocks / 8;
    s.byteCount = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!Seek(s, RandomBlock(s.random, s.blocks)) || !WriteBlock(s)) {
            s.error = true;
            return;
        }
        s.byteCount += kBlockSize;
    }
}

void RandomReadStep(void* context) {
    auto& s = *static_cast<ThroughputState*>(context);
    if (s.error) return;
    const std::int32_t count = s.cached ? s.blocks / 2 : s.blocks / 8;
    s.byteCount = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!Seek(s, RandomBlock(s.random, s.blocks)) || !ReadBlock(s)) {
            s.error = true;
            return;
        }
        s.byteCount += kBlockSize;
    }
}

// Always runs: the file never outlives the test.
void CleanUpStep(void* context) {
    auto& s = *static_cast<ThroughputState*>(context);
    platform::Storage& storage = StorageOf(s);
    // The file was opened without sharing, so it has to be closed before it can be deleted.
    if (s.file) storage.CloseHandle(s.file);
    s.file = 0;
    if (s.fileName[0]) storage.DeleteFileA(s.fileName);
    s.fileName[0] = '\0';
    if (s.allocation) s.machine->memory->GlobalFree(s.allocation);
    s.allocation = 0;
    s.pattern = nullptr;
    s.byteCount = kMarkerBytes;
}

// The order matters: the sequential write gives the file its full length before anything is read
// or written at random, and the clean-up comes last.
constexpr TestRoutine kSteps[6] = {CreateStep, SequentialWriteStep, SequentialReadStep,
                                   RandomWriteStep, RandomReadStep, CleanUpStep};

}  // namespace

std::size_t FillPattern(platform::Resources& resources, std::uint8_t* block, CrtRandom& random) {
    std::size_t used = 0;
    char text[kPatternStringLimit];
    for (std::uint32_t i = 0; i < kPatternStringCount; ++i) {
        const int length = resources.LoadStringA(kPatternFirstString + i, text, sizeof text);
        if (length <= 0) continue;
        const std::size_t room = kBlockSize - used;
        // Once the block is full, room is 0 and the remaining strings copy nothing.
        const std::size_t taken = static_cast<std::size_t>(length) < room ? static_cast<std::size_t>(length) : room;
        std::memcpy(block + used, text, taken);
        used += taken;
    }
    // Seeding at each fill makes runs repeatable. RandomBlock continues this sequence, so the
    // offsets depend on how many bytes the texts left to fill.
    random.Seed(kPatternSeed);
    for (std::size_t i = used; i < kBlockSize; ++i) block[i] = static_cast<std::uint8_t>(random.Next() & 0xFF);
    return used;
}

std::uint32_t RandomBlock(CrtRandom& random, std::int32_t blocks) {
    // For 128 blocks a draw of 16384 gives about 63.5, cut to 63. The factor blocks - 1 keeps the
    // result below `blocks`.
    return static_cast<std::uint32_t>(static_cast<double>(random.Next()) * (blocks - 1) * kInverseRandMax);
}

double TimeWithKit(ProbeKit& kit, TestRoutine routine, void* context) { return kit.TimeCall(routine, context); }

float CachedSpeed(Drive& drive, bool fastProcessor, StepTimer timer) {
    drive.SetTestParameters(fastProcessor ? 256 : 128, 1);
    return RunThroughput(drive, timer);
}

float UncachedSpeed(Drive& drive, bool fastProcessor, StepTimer timer) {
    drive.SetTestParameters(fastProcessor ? 4096 : 2048, 0);
    return RunThroughput(drive, timer);
}

float RunThroughput(Drive& drive, StepTimer timer) {
    ProbeKit& kit = drive.kit();
    platform::Machine& machine = kit.machine();
    const std::int32_t blocks = drive.state().blockCount;
    // 4 KB per block plus 2: 128 blocks need 514 KB, and as equality is refused below, at least
    // 515 must be free.
    const std::uint32_t required = static_cast<std::uint32_t>(blocks) * (kBlockSize / 1024) + 2;
    drive.CalcFreeSpace();
    if (required >= drive.FreeKB()) {
        machine.ui->MessageBoxA(kNotEnoughSpaceText, drive.DrivePath(), platform::kMbOk);
        // Returns before the shared state is touched, so LastThroughputReport still gives the run
        // before.
        return 0.0f;
    }

    ThroughputState& s = machine.Shared<ThroughputState>();
    s.machine = &machine;
    s.byteCount = 0;
    s.blocks = blocks;
    s.cached = drive.state().cached;
    s.error = false;
    s.file = 0;
    s.fileName[0] = '\0';
    s.directory[0] = drive.DrivePath()[0];
    s.directory[1] = ':';
    s.directory[2] = '\0';
    s.uncachedFlags = kit.DetectOs() ? platform::kFileFlagNoBuffering
                                     : platform::kFileFlagNoBuffering | platform::kFileFlagWriteThrough;
    s.allocation = machine.memory->GlobalAlloc(platform::kGmemFixed, kAllocationSize);
    if (s.allocation) {
        // GMEM_FIXED makes the handle the address itself. It is rounded up to a multiple of 4096:
        // 0x12345 becomes 0x13000.
        const std::uintptr_t aligned = (static_cast<std::uintptr_t>(s.allocation) + kBlockSize - 1) &
                                       ~static_cast<std::uintptr_t>(kBlockSize - 1);
        s.pattern = reinterpret_cast<std::uint8_t*>(aligned);
        FillPattern(*machine.resources, s.pattern, s.random);
    } else {
        s.pattern = nullptr;
        s.error = true;
    }
    machine.timing->Sleep(kSettleMs);

    s.report = ThroughputReport{};
    double seconds = 0.0;
    std::uint64_t total = 0;
    // All six steps are called even after a failure, so that the clean-up releases what was
    // obtained.
    for (int i = 0; i < 6; ++i) {
        seconds += timer(kit, kSteps[i], &s);
        s.report.stepBytes[i] = s.byteCount;
        total += s.byteCount;
    }
    s.report.totalBytes = total;
    s.report.seconds = seconds;
    s.report.failed = s.error;

    if (s.error) {
        machine.ui->MessageBeep(0);
        return 0.0f;
    }
    if (seconds <= 0.0) return 0.0f;
    // 128 cached blocks total 5048320 bytes, including 1024 each for create and clean-up; in 0.5 s
    // that is about 9.63 MB/s.
    return static_cast<float>((static_cast<double>(total) / 1048576.0) / seconds);
}

const ThroughputReport& LastThroughputReport(platform::Machine& machine) {
    return machine.Shared<ThroughputState>().report;
}

}  // namespace fnd::disk
