/*
 * Pumps first because Sleep blocks the thread, which handles no messages until it returns.
 */
#include "sys/script_sleep.h"

#include "platform/timing.h"
#include "platform/ui.h"

namespace fnd {

void ScriptSleep(platform::Machine& machine, int ms) {
    machine.ui->PumpPendingMessages();
    machine.timing->Sleep(ms > 0 ? static_cast<std::uint32_t>(ms) : 0u);
}

}  // namespace fnd
