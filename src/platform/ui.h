// Message boxes, beeps and the thread's message queue (user32).
#pragma once

#include <cstdint>

namespace fnd::platform {

constexpr std::uint32_t kMbOk = 0x00;
constexpr std::uint32_t kMbOkCancel = 0x01;
constexpr std::uint32_t kMbIconHand = 0x10;
constexpr std::uint32_t kMbIconQuestion = 0x20;
constexpr std::uint32_t kMbIconExclamation = 0x30;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

class Ui {
public:
    virtual ~Ui() = default;

    // MessageBoxA(NULL, text, caption, style): the button pressed, 0 when no box could be shown.
    virtual int MessageBoxA(const char* text, const char* caption, std::uint32_t style) = 0;

    // MessageBeep(type).
    virtual bool MessageBeep(std::uint32_t type) = 0;

    // PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE): makes sure the thread has a queue.
    virtual bool PeekMessageNoRemove() = 0;

    // Retrieves and dispatches every message waiting in the thread's queue
    // (PeekMessageA with PM_REMOVE, TranslateMessage, DispatchMessageA). Returns the count.
    virtual int PumpPendingMessages() = 0;
};

}  // namespace fnd::platform
