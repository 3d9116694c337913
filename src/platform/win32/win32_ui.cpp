// Message boxes without an owner window, beeps and the thread's message queue.
#include <windows.h>

#include "platform/ui.h"
#include "platform/win32/win32_machine.h"

namespace fnd::platform {

namespace {

// Shows message boxes, beeps, and checks or empties the calling thread's message queue. Long work
// can call the pump from time to time to keep its windows responsive.
class Win32UiArea final : public Ui {
public:
    int MessageBoxA(const char* text, const char* caption, std::uint32_t style) override {
        return ::MessageBoxA(nullptr, text, caption, style);
    }

    bool MessageBeep(std::uint32_t type) override { return ::MessageBeep(type) != 0; }

    bool PeekMessageNoRemove() override {
        MSG msg;
        // The message stays queued, so a later pump still delivers it.
        return ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
    }

    int PumpPendingMessages() override {
        MSG msg;
        int count = 0;
        // Handlers run inside this loop, so code that calls the pump must expect re-entry.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
            ++count;
        }
        return count;
    }
};

}  // namespace

Ui& Win32Ui() {
    static Win32UiArea area;
    return area;
}

}  // namespace fnd::platform
