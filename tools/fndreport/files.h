// Whole files or none: each output is written under a temporary name in its own folder and
// renamed over the final name only once every output of the run is complete, so an
// interrupted run never leaves half a report and an earlier complete report is replaced only
// by a complete one. Portable C++ (the rename is the platform's own).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fndreport {

struct OutputFile {
    std::string name;  // report.json
    std::string content;
};

// Writes `content` to the file `path` whole; false when any part of it failed.
using WriteFn = std::function<bool(const std::string& path, const std::string& content)>;
bool WritePlainFile(const std::string& path, const std::string& content);

// `folder` joined with `name` ("" is the current folder).
std::string InFolder(const std::string& folder, const std::string& name);
// The temporary name of an output while it is written.
std::string PartialName(const std::string& name);

// The folder exists (it is made when missing) and a file can be created in it; otherwise
// false, and `error` says why in words.
bool CheckFolder(const std::string& folder, std::string* error);

// Every file under its temporary name, then each renamed over its final name. When one cannot
// be written, no final file is touched and the temporary files are removed; false with `error`.
bool WriteAll(const std::string& folder, const std::vector<OutputFile>& files, std::string* error,
              const WriteFn& write = WritePlainFile);

}  // namespace fndreport
