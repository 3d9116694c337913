// A stand-in for the firmware reader program: keeps its command line and output-file contract
// and hands the component the outcome the environment names for the command word:
//   FND_FAKEBIOS_<WORD>_FILE   copy this file's bytes into the output file
//   FND_FAKEBIOS_<WORD>_TEXT   or write this text
//   FND_FAKEBIOS_<WORD>_FILL   or write this many bytes of 'x'
//   FND_FAKEBIOS_<WORD>_EXIT   the exit code (default 0)
//   FND_FAKEBIOS_<WORD>_SLEEP  milliseconds to wait before ending
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Env(const std::string& word, const char* what) {
    char value[4096];
    const std::string name = "FND_FAKEBIOS_" + word + "_" + what;
    const DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    return (n > 0 && n < sizeof value) ? std::string(value, n) : std::string();
}

}  // namespace

// Everything after the ">" that starts an argument names the output file, blanks included.
std::string OutputFileOf(const char* line) {
    for (const char* p = line; *p; ++p) {
        if (*p != '>' || p == line || (p[-1] != ' ' && p[-1] != '"')) continue;
        std::string name = p + 1;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (p[-1] == '"' && !name.empty() && name.back() == '"') name.pop_back();
        return name;
    }
    return std::string();
}

int main(int argc, char** argv) {
    std::string word;
    for (int i = 1; i < argc && word.empty(); ++i) {
        if (argv[i][0] != '>') word = argv[i];
    }
    const std::string outputFile = OutputFileOf(GetCommandLineA());
    if (outputFile.empty()) return 90;
    const char* output = outputFile.c_str();
    std::string data;
    const std::string file = Env(word, "FILE");
    if (!file.empty()) {
        HANDLE in = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (in == INVALID_HANDLE_VALUE) return 91;
        char buffer[65536];
        DWORD n = 0;
        while (ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0) data.append(buffer, n);
        CloseHandle(in);
    } else if (!Env(word, "FILL").empty()) {
        data.assign(static_cast<std::size_t>(std::atoi(Env(word, "FILL").c_str())), 'x');
    } else {
        data = Env(word, "TEXT");
    }
    HANDLE out = CreateFileA(output, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 92;
    DWORD written = 0;
    if (!data.empty()) WriteFile(out, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(out);
    const std::string sleep = Env(word, "SLEEP");
    if (!sleep.empty()) Sleep(static_cast<DWORD>(std::atoi(sleep.c_str())));
    const std::string code = Env(word, "EXIT");
    return code.empty() ? 0 : std::atoi(code.c_str());
}
