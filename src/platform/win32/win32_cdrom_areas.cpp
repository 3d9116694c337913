// The ASPI entry points called inside a structured-exception guard, and the debugger output.
// ASPI is a 32-bit interface: a 64-bit process has no ASPI area (see Win32Machine).
#include <windows.h>

#include <cstring>

#include "platform/win32/win32_cdrom_areas.h"

#if !defined(__x86_64__)

// The guard: fnd_guarded_call(proc, argument) registers an exception frame on the thread's
// frame chain, calls proc(argument) (C calling convention; the stack is restored from the
// frame, so a callee that pops its argument does no harm) and answers 0. When the callee raises
// an exception, fnd_guard_handler resumes at fnd_guard_resume with the guard's own stack, and
// the guard answers 1. The frame lies 20 bytes below the guard's frame pointer.
extern "C" int fnd_guarded_call(std::uintptr_t proc, void* argument);
extern "C" void fnd_guard_resume();
extern "C" EXCEPTION_DISPOSITION __cdecl fnd_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                            void* dispatcher);

asm(R"(
    .text
    .globl _fnd_guarded_call
_fnd_guarded_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $_fnd_guard_handler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    call *8(%ebp)
    xorl %eax, %eax
    jmp 1f
    .globl _fnd_guard_resume
_fnd_guard_resume:
    movl $1, %eax
1:
    leal -20(%ebp), %esp
    popl %ecx
    movl %ecx, %fs:0
    addl $4, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace {
constexpr DWORD kFrameToBasePointer = 20;
constexpr DWORD kUnwinding = 0x2 | 0x4;  // EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND
}  // namespace

extern "C" EXCEPTION_DISPOSITION __cdecl fnd_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                            void*) {
    if (record->ExceptionFlags & kUnwinding) return ExceptionContinueSearch;
    context->Eip = reinterpret_cast<DWORD>(&fnd_guard_resume);
    context->Esp = reinterpret_cast<DWORD>(frame);
    context->Ebp = reinterpret_cast<DWORD>(frame) + kFrameToBasePointer;
    return ExceptionContinueExecution;
}
#endif

namespace fnd::platform {

namespace {

#if !defined(__x86_64__)
template <class Proc>
Proc As(ProcAddress address) {
    return reinterpret_cast<Proc>(address);
}

class Win32AspiArea final : public Aspi {
public:
    std::uint32_t GetASPI32SupportInfo(ProcAddress proc) override {
        return As<DWORD(__cdecl*)()>(proc)();
    }

    bool SendASPI32Command(ProcAddress proc, std::uint8_t* block, std::uint8_t* data) override {
        if (block[0] == 2 && data) {
            const DWORD address = reinterpret_cast<DWORD>(data);
            std::memcpy(block + kSrbBufPointerOffset, &address, sizeof address);
        }
        return fnd_guarded_call(proc, block) == 0;
    }
};
#endif

class Win32DiagnosticsArea final : public Diagnostics {
public:
    void OutputDebugStringA(const char* text) override {
#ifndef NDEBUG
        ::OutputDebugStringA(text);
#else
        (void)text;
#endif
    }

    long GetLastError() override { return static_cast<long>(::GetLastError()); }
};

}  // namespace

#if !defined(__x86_64__)
Aspi& Win32Aspi() {
    static Win32AspiArea area;
    return area;
}
#endif

Diagnostics& Win32Diagnostics() {
    static Win32DiagnosticsArea area;
    return area;
}

}  // namespace fnd::platform
