// msgbox.exe "<caption>" <OK|CANCEL|YES|NO> [timeout-ms] [--out FILE] [--buttons FILE]
//
// Waits for a top-level dialog box (#32770) with exactly this caption, prints its text (the
// static control 0xFFFF of a message box), writes it to FILE with --out, and presses the button.
// With --buttons, the ids of the push buttons the box offers are written to that file as words
// ("OK CANCEL"). Exit 0 when the box was answered, 1 when none appeared in time, 2 on bad usage,
// 3 when the box did not go away after the answer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kTextId = 0xFFFF;

struct ButtonName {
    int id;
    const char* name;
};
constexpr ButtonName kButtons[] = {
    {IDOK, "OK"},       {IDCANCEL, "CANCEL"}, {IDABORT, "ABORT"}, {IDRETRY, "RETRY"},
    {IDIGNORE, "IGNORE"}, {IDYES, "YES"},     {IDNO, "NO"},
};

int ButtonId(const char* name) {
    for (const ButtonName& b : kButtons) {
        if (lstrcmpiA(name, b.name) == 0) return b.id;
    }
    return 0;
}

bool WriteFileText(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string WindowText(HWND hwnd) {
    if (!hwnd) return std::string();
    int len = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(len) + 1, '\0');
    int got = GetWindowTextA(hwnd, &text[0], len + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: msgbox.exe \"<caption>\" <OK|CANCEL|YES|NO> [timeout-ms] [--out FILE] "
                 "[--buttons FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const char* caption = argv[1];
    int answer = ButtonId(argv[2]);
    if (answer == 0) return Usage();
    DWORD timeoutMs = 10000;
    const char* outPath = nullptr;
    const char* buttonsPath = nullptr;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            outPath = argv[++i];
        } else if (std::strcmp(argv[i], "--buttons") == 0 && i + 1 < argc) {
            buttonsPath = argv[++i];
        } else if (argv[i][0] >= '0' && argv[i][0] <= '9') {
            timeoutMs = static_cast<DWORD>(std::strtoul(argv[i], nullptr, 10));
        } else {
            return Usage();
        }
    }

    // The box exists (hidden) before its dialog procedure has set the text; wait until it is
    // shown, so what we read is what the user would see.
    DWORD start = GetTickCount();
    HWND box = nullptr;
    for (;;) {
        box = FindWindowA("#32770", caption);
        if (box && IsWindowVisible(box)) break;
        if (GetTickCount() - start >= timeoutMs) {
            std::fprintf(stderr, "msgbox: no box \"%s\" within %lu ms\n", caption,
                         static_cast<unsigned long>(timeoutMs));
            return 1;
        }
        Sleep(5);
    }

    std::string text = WindowText(GetDlgItem(box, kTextId));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (outPath && !WriteFileText(outPath, text)) {
        std::fprintf(stderr, "msgbox: cannot write %s\n", outPath);
    }
    if (buttonsPath) {
        std::string words;
        for (const ButtonName& b : kButtons) {
            if (GetDlgItem(box, b.id)) {
                if (!words.empty()) words += ' ';
                words += b.name;
            }
        }
        if (!WriteFileText(buttonsPath, words)) {
            std::fprintf(stderr, "msgbox: cannot write %s\n", buttonsPath);
        }
    }

    HWND button = GetDlgItem(box, answer);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    // If the box is still there after a while, press the button itself once.
    DWORD answered = GetTickCount();
    bool clicked = false;
    while (IsWindow(box)) {
        DWORD waited = GetTickCount() - answered;
        if (!clicked && waited >= 1000 && button) {
            PostMessageA(button, BM_CLICK, 0, 0);
            clicked = true;
        }
        if (waited >= 5000) {
            std::fprintf(stderr, "msgbox: box \"%s\" still open after the answer\n", caption);
            return 3;
        }
        Sleep(5);
    }
    return 0;
}
