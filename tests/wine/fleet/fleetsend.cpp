// fleetsend.exe URL TOKEN REPORT.json: the report program's sender on its own, for the Wine
// test of posting to fndfleet. Exit code as fndreport --send's: 0 stored, 5 refused, 6 unreachable.
#include <cstdio>

#include "fndreport/send.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fleetsend URL TOKEN REPORT.json\n");
        return 2;
    }
    return fndreport::SendReportFile(argv[1], argv[2], argv[3]);
}
