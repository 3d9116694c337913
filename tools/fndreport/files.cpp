/*
 * Replaces a set of output files in two passes, so that no final name changes until every file has
 * been written in full. WriteAll hands each partial path to the write function, then renames the
 * partials in list order; a failure in either pass goes through one cleanup that removes those
 * still left. CheckFolder uses a probe file to find out whether the folder takes new files. The
 * folder, rename, process id and error text helpers have a Windows and a POSIX form with the same
 * results for their callers.
 */
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fndreport {

namespace {

#ifdef _WIN32
std::string LastError() {
    char text[256] = "";
    const DWORD code = GetLastError();
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    // System messages end in a full stop and a line break, which would spoil the brackets the
    // callers put them in. With no message for the code, the text stays empty and the number is
    // given instead.
    std::string out = text;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) out.pop_back();
    return out.empty() ? "error " + std::to_string(code) : out;
}
bool MakeFolder(const std::string& folder) {
    return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}
bool IsFolder(const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool Replace(const std::string& from, const std::string& to) {
    // Without the replace flag the move fails on an existing target, whereas the POSIX rename
    // replaces it by itself.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }
#else
std::string LastError() { return std::strerror(errno); }
bool MakeFolder(const std::string& folder) { return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST; }
bool IsFolder(const std::string& folder) {
    struct stat s;
    return stat(folder.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}
bool Replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
int ProcessId() { return static_cast<int>(getpid()); }
#endif

}  // namespace

bool WritePlainFile(const std::string& path, const std::string& content) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // The flush stands before `&& ok` so that it runs even after a short write; a full disk may
    // show only here.
    ok = std::fflush(f) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
#ifdef _WIN32
    const char* separator = "\\";
#else
    const char* separator = "/";
#endif
    return last == '\\' || last == '/' ? folder + name : folder + separator + name;
}

std::string PartialName(const std::string& name) { return name + ".partial"; }

bool CheckFolder(const std::string& folder, std::string* error) {
    const std::string where = folder.empty() ? std::string(".") : folder;
    if (!IsFolder(where)) {
        // MakeFolder also accepts a plain file of that name as already existing, so the folder
        // test is repeated. Only the last level is made: a missing parent is a failure.
        if (!MakeFolder(where) || !IsFolder(where)) {
            if (error) *error = "the folder " + where + " does not exist and cannot be made (" + LastError() + ")";
            return false;
        }
    }
    // A file of our own, made and removed at once: the outputs can be written there.
    const std::string probe = InFolder(folder, ".fndreport-" + std::to_string(ProcessId()) + ".probe");
    FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) {
        if (error) *error = "no file can be written in the folder " + where + " (" + LastError() + ")";
        return false;
    }
    std::fclose(f);
    std::remove(probe.c_str());
    return true;
}

bool WriteAll(const std::string& folder, const std::vector<OutputFile>& files, std::string* error, const WriteFn& write) {
    std::vector<std::string> written;
    auto fail = [&](const std::string& why) {
        for (const std::string& partial : written) std::remove(partial.c_str());
        if (error) *error = why;
        return false;
    };
    for (const OutputFile& f : files) {
        const std::string partial = InFolder(folder, PartialName(f.name));
        // Noted before the write, so that a half-written partial is removed too.
        written.push_back(partial);
        if (!write(partial, f.content)) return fail("cannot write " + InFolder(folder, f.name));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!Replace(written[i], InFolder(folder, files[i].name))) {
            // The files renamed before this one are complete; the rest stay as they were.
            std::vector<std::string> rest(written.begin() + static_cast<long>(i), written.end());
            // With three files and a failure at i = 1, partials 1 and 2 are removed; file 0
            // already has its final name.
            written = rest;
            return fail("cannot replace " + InFolder(folder, files[i].name) + " (" + LastError() + ")");
        }
    }
    return true;
}

}  // namespace fndreport
