// Every area slot of platform::Machine, for code that handles them all alike (the recorder
// passes the ones it does not record through, the replay names the ones a capture lacks).
// A new area of the seam adds its line here too.
#pragma once

#define FND_MACHINE_AREAS(X)                                                                        \
    X(registry) X(version) X(timing) X(threads) X(ui) X(text) X(paths) X(internet) X(processor)     \
    X(system) X(libraries) X(pdh) X(lowMemory) X(processes) X(tempFiles) X(profile) X(computerName) \
    X(memory) X(storage) X(resources) X(mapi) X(fileVersionInfo) X(fonts) X(sysRes) X(network)      \
    X(icmp) X(processThreads) X(setupApi) X(multimedia) X(aspi) X(diagnostics) X(graphics)          \
    X(processList) X(topWindows) X(shellLinks) X(environment)
