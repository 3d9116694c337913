#include "sim/fake_firmware.h"

#include <algorithm>
#include <cstring>

namespace fnd::fake {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

FakeLowMemory::FakeLowMemory() : image_(0x100000, 0) {}

bool FakeLowMemory::ReadLowMemory(std::uint32_t address, void* buffer, std::uint32_t size) {
    ++reads;
    if (address > image_.size() || size > image_.size() - address) return false;
    for (std::uint32_t page = address >> 12; size != 0 && page <= (address + size - 1) >> 12; ++page) {
        if (hidden_.count(page)) return false;
    }
    if (size != 0) std::memcpy(buffer, image_.data() + address, size);
    return true;
}

void FakeLowMemory::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size() && address + i < image_.size(); ++i) image_[address + i] = bytes[i];
}

void FakeLowMemory::PlaceEntryPoint(std::uint32_t address, std::uint32_t tableAddress, std::uint16_t length,
                                    bool badChecksum) {
    std::vector<std::uint8_t> e = {'_', 'D', 'M', 'I', '_', 0,
                                   static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(tableAddress), static_cast<std::uint8_t>(tableAddress >> 8),
                                   static_cast<std::uint8_t>(tableAddress >> 16),
                                   static_cast<std::uint8_t>(tableAddress >> 24), 1, 0, 0x24};
    std::uint8_t sum = 0;
    for (std::uint8_t b : e) sum = static_cast<std::uint8_t>(sum + b);
    e[5] = static_cast<std::uint8_t>(0x100 - sum + (badChecksum ? 1 : 0));
    Write(address, e);
}

void FakeLowMemory::PlaceTable(const std::vector<std::uint8_t>& table, std::uint32_t entryAddress,
                               std::uint32_t tableAddress) {
    Write(tableAddress, table);
    PlaceEntryPoint(entryAddress, tableAddress, static_cast<std::uint16_t>(table.size()));
}

bool FakeBiosReader::CreateProcessA(const char* applicationName, char* commandLine, std::uint32_t flags,
                                    platform::ProcessInformation* info) {
    platform::CriticalSectionGuard guard(lock_);
    applicationNames.push_back(applicationName ? applicationName : "");
    commandLines.push_back(commandLine ? commandLine : "");
    creationFlags.push_back(flags);
    const std::string line = commandLine ? commandLine : "";
    const std::size_t redirect = line.rfind(" >");
    const std::size_t blank = line.find(' ');
    if (redirect == std::string::npos || blank == std::string::npos || blank >= redirect) return false;
    const std::string word = line.substr(blank + 1, redirect - blank - 1);
    const std::string output = line.substr(redirect + 2);
    auto it = outcomes.find(word);
    if (it == outcomes.end() || !it->second.starts) return false;
    const ReaderOutcome& o = it->second;
    if (o.writesFile) files[Lower(output)] = o.output;
    if (o.readFails) failingReads_.insert(Lower(output));
    Process p;
    p.word = word;
    p.id = nextProcessId_;
    nextProcessId_ += 4;
    p.waitResult = o.waitResult;
    p.exitCodeReadable = o.exitCodeReadable;
    p.exitCode = o.exitCode;
    p.running = o.waitResult == platform::kWaitTimeout;
    info->hProcess = next_++;
    info->hThread = next_++;
    info->dwProcessId = p.id;
    info->dwThreadId = 1001;
    processes_[info->hProcess] = p;
    open_.insert(info->hProcess);
    open_.insert(info->hThread);
    return true;
}

std::uint32_t FakeBiosReader::WaitForSingleObject(platform::Handle handle, std::uint32_t ms) {
    std::string word;
    std::uint32_t id = 0;
    {
        platform::CriticalSectionGuard guard(lock_);
        waits.push_back(ms);
        auto it = processes_.find(handle);
        if (it == processes_.end()) return platform::kWaitFailed;
        word = it->second.word;
        id = it->second.id;
    }
    if (whileRunning) whileRunning(word, id);
    platform::CriticalSectionGuard guard(lock_);
    auto it = processes_.find(handle);
    if (it->second.waitResult == platform::kWaitFailed) return platform::kWaitFailed;
    return it->second.running ? platform::kWaitTimeout : platform::kWaitObject0;
}

bool FakeBiosReader::GetExitCodeProcess(platform::Handle process, std::uint32_t* exitCode) {
    platform::CriticalSectionGuard guard(lock_);
    auto it = processes_.find(process);
    if (it == processes_.end() || !it->second.exitCodeReadable) return false;
    *exitCode = it->second.running ? platform::kStillActive : it->second.exitCode;
    return true;
}

bool FakeBiosReader::TerminateProcess(platform::Handle process, std::uint32_t exitCode) {
    platform::CriticalSectionGuard guard(lock_);
    auto it = processes_.find(process);
    if (it == processes_.end()) return false;
    ++terminated;
    it->second.running = false;
    it->second.exitCode = exitCode;
    return true;
}

bool FakeBiosReader::CloseHandle(platform::Handle handle) {
    platform::CriticalSectionGuard guard(lock_);
    return open_.erase(handle) != 0;
}

std::uint32_t FakeBiosReader::GetStdHandleFileType(std::uint32_t) { return stdOutputType; }

platform::Handle FakeBiosReader::CreateFileA(const char* name, std::uint32_t access, std::uint32_t,
                                             std::uint32_t disposition, long* error) {
    platform::CriticalSectionGuard guard(lock_);
    const std::string key = Lower(name ? name : "");
    const bool exists = files.count(key) != 0;
    if (disposition == platform::kOpenExisting && !exists) {
        if (error) *error = platform::kErrorFileNotFound;
        return 0;
    }
    if (disposition == platform::kCreateNew) {
        if (exists) {
            if (error) *error = platform::kErrorFileExists;
            return 0;
        }
        files[key];
    }
    (void)access;
    const platform::Handle h = next_++;
    filesOpen_[h] = OpenFile{key, failingReads_.count(key) != 0, 0};
    open_.insert(h);
    return h;
}

bool FakeBiosReader::ReadFile(platform::Handle file, void* buffer, std::uint32_t size, std::uint32_t* read) {
    platform::CriticalSectionGuard guard(lock_);
    auto it = filesOpen_.find(file);
    *read = 0;
    if (it == filesOpen_.end() || it->second.readFails) return false;
    const std::string& data = files[it->second.name];
    const std::size_t n = std::min<std::size_t>(size, data.size() - std::min(data.size(), it->second.position));
    std::memcpy(buffer, data.data() + it->second.position, n);
    it->second.position += n;
    *read = static_cast<std::uint32_t>(n);
    return true;
}

bool FakeBiosReader::CloseFile(platform::Handle file) {
    platform::CriticalSectionGuard guard(lock_);
    filesOpen_.erase(file);
    return open_.erase(file) != 0;
}

bool FakeBiosReader::DeleteFileA(const char* name) {
    platform::CriticalSectionGuard guard(lock_);
    const std::string key = Lower(name ? name : "");
    deleted.push_back(key);
    return files.erase(key) != 0;
}

bool FakeBiosReader::RtlGenRandom(void* buffer, std::uint32_t size) {
    platform::CriticalSectionGuard guard(lock_);
    if (!randomAvailable) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < size; ++i) {
        randomState_ = randomState_ * 1103515245u + 12345u;
        out[i] = static_cast<std::uint8_t>(randomState_ >> 16);
    }
    return true;
}

std::uint32_t FakeProfile::GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                                                    char* buffer, std::uint32_t size, const char* fileName) {
    if (size == 0) return 0;
    std::string value = defaultText ? defaultText : "";
    auto f = files_.find(Lower(fileName ? fileName : ""));
    if (f != files_.end()) {
        auto s = f->second.find(Lower(section ? section : ""));
        if (s != f->second.end()) {
            auto k = s->second.find(Lower(key ? key : ""));
            if (k != s->second.end()) value = k->second;
        }
    }
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

std::uint32_t FakeProfile::GetPrivateProfileIntA(const char* section, const char* key, std::int32_t defaultValue,
                                                 const char* fileName) {
    char text[64];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, fileName) == 0)
        return static_cast<std::uint32_t>(defaultValue);
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<std::uint32_t>(*p++ - '0');
    return negative ? 0u - value : value;
}

void FakeProfile::Set(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value) {
    files_[Lower(file)][Lower(section)][Lower(key)] = value;
}

bool FakeComputerName::GetComputerNameA(char* buffer, std::uint32_t* size) {
    if (fails) return false;
    if (*size < name.size() + 1) {
        *size = static_cast<std::uint32_t>(name.size() + 1);
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<std::uint32_t>(name.size());
    return true;
}

}  // namespace fnd::fake
