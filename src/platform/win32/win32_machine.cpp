// Wires every area of the process's machine to its real implementation.
#include "platform/win32/win32_machine.h"

#include "platform/internet.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "platform/timing.h"
#include "platform/ui.h"
#include "platform/version.h"
#include "platform/win32/win32_app_areas.h"
#include "platform/win32/win32_cdrom_areas.h"
#include "platform/win32/win32_cpu_areas.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_file_version.h"
#include "platform/win32/win32_firmware.h"
#include "platform/win32/win32_mail.h"
#include "platform/win32/win32_memory.h"
#include "platform/win32/win32_multimedia.h"
#include "platform/win32/win32_net_areas.h"
#include "platform/win32/win32_probe_areas.h"
#include "platform/win32/win32_resources.h"
#include "platform/win32/win32_setup_api.h"
#include "platform/win32/win32_storage.h"

namespace fnd::platform {

namespace {

// One line per area.
Machine Wire() {
    Machine m;
    m.registry = &Win32Registry();
    m.version = &Win32Version();
    m.timing = &Win32Timing();
    m.threads = &Win32Threads();
    m.ui = &Win32Ui();
    m.text = &Win32Text();
    m.paths = &Win32Paths();
    m.internet = &Win32Internet();
    m.processor = &Win32Processor();
    m.system = &Win32System();
    m.libraries = &Win32Libraries();
    m.pdh = &Win32Pdh();
    m.memory = &Win32Memory();
    m.lowMemory = &Win32LowMemory();
    m.processes = &Win32Processes();
    m.tempFiles = &Win32TempFiles();
    m.profile = &Win32Profile();
    m.computerName = &Win32ComputerName();
    m.storage = &Win32Storage();
    m.resources = &Win32Resources();
    m.mapi = &Win32Mapi();
    m.fileVersionInfo = &Win32FileVersionInfo();
    m.fonts = &Win32Fonts();
    m.sysRes = &Win32SysRes();
    m.network = &Win32Network();
    m.icmp = &Win32Icmp();
    m.processThreads = &Win32ProcessThreads();
    m.setupApi = &Win32SetupApi();
    m.multimedia = &Win32Multimedia();
#if defined(__x86_64__)
    m.aspi = nullptr;  // ASPI is a 32-bit interface: a 64-bit process answers as a machine without it
#else
    m.aspi = &Win32Aspi();
#endif
    m.diagnostics = &Win32Diagnostics();
    m.graphics = &Win32Graphics();
    m.processList = &Win32ProcessList();
    m.topWindows = &Win32TopWindows();
    m.shellLinks = &Win32ShellLinks();
    m.environment = &Win32Environment();
    m.callsFromManyThreads = true;
    return m;
}

}  // namespace

Machine& Win32RealMachine() {
    static Machine machine = Wire();
    return machine;
}

Machine& Win32Machine() {
    static Machine* const machine = [] {
        // A replay reads nothing of this PC, so there is nothing to capture in it.
        if (Machine* replaying = ReplayingMachine()) return replaying;
        Machine* capturing = CapturingMachine();
        return capturing ? capturing : &Win32RealMachine();
    }();
    return *machine;
}

}  // namespace fnd::platform
