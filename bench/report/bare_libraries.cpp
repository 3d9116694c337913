// A second reference of the quick report's time: a Win32 program that does nothing but load the
// system libraries fndreport.exe loads when it starts (ole32, oleaut32, user32, advapi32, and
// gdi32 with them), so that its time under Wine is the start of a process with those libraries.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

int main(int argc, char**) {
    // Never true: the calls only make the libraries imports of this program.
    if (argc > 1000) {
        CoInitialize(nullptr);
        SysFreeString(nullptr);
        MessageBoxA(nullptr, "", "", 0);
        RegCloseKey(nullptr);
    }
    return 0;
}
