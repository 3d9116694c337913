// A stand-in for the firmware reader program in the Wine tests of the memory class: installed
// as fndbios.exe in the system folder, it hands the component a known table.
//
//   fndbios.exe RAW >FILE
//
// It copies the file named by the environment variable FND_TEST_TABLE into FILE and exits with
// the code in FND_TEST_EXIT (0 when unset). With a non-zero code the file's text is the error
// text the component keeps.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '>') output = argv[i] + 1;
    char table[MAX_PATH] = "";
    char code[16] = "0";
    GetEnvironmentVariableA("FND_TEST_TABLE", table, sizeof table);
    GetEnvironmentVariableA("FND_TEST_EXIT", code, sizeof code);
    if (!output || !*table) return 90;
    if (!CopyFileA(table, output, FALSE)) return 91;
    return std::atoi(code);
}
