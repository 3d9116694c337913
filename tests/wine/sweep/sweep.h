// sweep.exe: the members of the eight interfaces as the registered type library lists them,
// the calls made on them and the watchdog that turns a hang or a crash into a result line.
#pragma once

#include "comclient.h"

#include <map>
#include <string>
#include <vector>

namespace sweep {

// One member of a class's dual interface, from its type information.
struct Member {
    std::string cls;           // class name ("cpu")
    std::string name;          // member name ("CPUDesc")
    CLSID clsid{};
    IID iid{};
    MEMBERID id = 0;
    INVOKEKIND kind = INVOKE_FUNC;
    std::vector<VARTYPE> ins;  // the [in] parameters, in order
    VARTYPE out = VT_EMPTY;    // type of the [out, retval] parameter (VT_EMPTY: none)
    short vtblOffset = 0;      // byte offset of the member in the dual interface's table

    std::string Label() const;  // "cpu.CPUDesc", "disk.DrivePath=" for a property put
};

// Every member of every class of the registered type library; false (reported) when the
// library cannot be read.
bool ReadMembers(std::vector<Member>* members, std::vector<std::string>* classes);

// How the sweep treats a member.
enum class Kind {
    Ordinary,  // every argument variant
    Harmless,  // waits, plays, measures or sends by design: only the listed calls
    Network,   // reaches a host: only with the network of its own (loopback only)
};
struct Policy {
    Kind kind = Kind::Ordinary;
    // For Harmless and Network members: the argument lists used (VARIANT texts, see MakeArg),
    // one call each. Empty: the call without arguments only.
    std::vector<std::vector<std::string>> calls;
    // Seconds the watchdog allows one call of the member.
    DWORD limitSeconds = 30;
};
Policy PolicyOf(const Member& m);

// Answers without the consent gate (true also for Enable and Enable2, which are the gate).
bool Ungated(const Member& m);
// Enable and Enable2: they show the prompt themselves and answer S_OK with 0 when refused.
bool IsGate(const Member& m);

// An argument by name: "empty", "null", "dispatch", "dispatch-null", "array", "bstr-null",
// "bstr-empty", "bstr-64k", "bstr-nul", "bstr-surrogates", "bstr-non-ansi", "i4:<n>",
// "i2:<n>", "s:<text>" (a BSTR). The caller clears it with VariantClear.
VARIANT MakeArg(const std::string& form);
// The argument variants of the sweep, for one [in] parameter.
const std::vector<std::string>& ArgumentVariants();
// A plain value for a parameter of this type ("s:x", "i4:0").
std::string PlainArg(VARTYPE vt);
// References the sweep's own dispatch argument holds besides its own (0 when all released).
LONG DispatchArgRefs();

// The watchdog: one call at a time is watched; one that runs past its limit prints a failure
// line naming it and ends the process, and so does a crash.
void StartWatchdog();
void Watch(const std::string& what, DWORD seconds);
void Unwatch();

// The temporary folder's file names (Windows %TEMP%), to find files a member left behind.
std::vector<std::string> TempFiles();
// Reports `name` good when `after` has no name that `before` lacks.
bool ExpectNoNewTempFiles(const std::string& name, const std::vector<std::string>& before,
                          const std::vector<std::string>& after);

// Calls a member through its table entry (not IDispatch), its [in] parameters given as 32-bit
// stack words and its [out, retval] pointer `out`. Every [in] type of the eight interfaces
// (BSTR, short, int, long) is passed as one word under stdcall.
HRESULT CallTable(IUnknown* object, const Member& m, const std::vector<DWORD>& ins, void* out);

std::string HrName(HRESULT hr);

// One call through IDispatch::Invoke with arguments in their written forms (see MakeArg). `answer` gets the
// HRESULT, or for DISP_E_EXCEPTION the member's own failure code behind it.
HRESULT InvokeMember(IDispatch* object, const Member& m, const std::vector<std::string>& forms, HRESULT* answer);

// Handles open in the process and its private bytes, as Wine 8 lets them be counted.
DWORD CountHandles();
SIZE_T PrivateBytes();

// The parts of sweep.exe.
void RunCalls(bool isolated);
void RunRefused();
void RunSiteLock();
// `only`: the classes to soak, separated by commas (empty: all eight).
void RunSoak(int cycles, const std::string& only);
// 16 apartments at once over the eight classes: first use behind a start line, then
// `seconds` of cheap calls.
void RunApartments(int seconds);

}  // namespace sweep
