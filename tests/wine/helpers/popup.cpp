// popup.exe "<caption>" "<text>" [style]
//
// Shows one message box with no owner window and prints the button the user pressed
// (the MessageBoxA result; 0 when the box could not be shown). The two characters "\n" in the
// text stand for a line break. The exit code is the result as well. Used to check the
// message-box answerer itself.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: popup.exe \"<caption>\" \"<text>\" [style]\n");
        return 255;
    }
    std::string text;
    for (const char* p = argv[2]; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            text += '\n';
            ++p;
        } else {
            text += *p;
        }
    }
    UINT style = argc > 3 ? static_cast<UINT>(std::strtoul(argv[3], nullptr, 0)) : MB_OKCANCEL;
    int result = MessageBoxA(nullptr, text.c_str(), argv[1], style);
    std::printf("%d\n", result);
    return result;
}
