// The capture container: writing it and reading it without trusting a byte of it.
#include "capture/archive.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

namespace fnd::capture {
namespace {

// The signature ends in CR LF, so a copy whose line endings were converted no longer matches it.
constexpr char kMagic[8] = {'F', 'N', 'D', 'C', 'A', 'P', '\r', '\n'};
constexpr const char kIndexHeader[] = "fennodyne-capture";

// A reader over bytes that never steps outside them.
class Cursor {
public:
    Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Cannot wrap below zero, because at_ only moves in Bytes, which never takes it past size_.
    std::size_t left() const { return size_ - at_; }
    std::size_t at() const { return at_; }
    // Compares n with what is left instead of adding it to at_, so a huge length cannot overflow
    // the check. On failure neither the position nor *out changes. The pointer handed out refers
    // to the caller's buffer and is not a copy.
    bool Bytes(std::size_t n, const std::uint8_t** out) {
        if (n > left()) return false;
        *out = data_ + at_;
        at_ += n;
        return true;
    }
    // Low byte first: the bytes 34 12 read as 0x1234.
    bool U16(std::uint32_t* out) {
        const std::uint8_t* p;
        if (!Bytes(2, &p)) return false;
        *out = p[0] | (p[1] << 8);
        return true;
    }
    // The top byte is made unsigned before the shift, since as an int a value of 0x80 or more
    // would be shifted into the sign bit.
    bool U32(std::uint32_t* out) {
        const std::uint8_t* p;
        if (!Bytes(4, &p)) return false;
        *out = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::string Number(std::size_t n) { return std::to_string(n); }

// A name as it may be shown in a message: printable characters only, cut short.
std::string Shown(const std::string& name) {
    std::string out;
    // Bytes outside printable ASCII become '?', so a name taken from a damaged file cannot put
    // control characters or line breaks into a message.
    for (char c : name.substr(0, 60)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (name.size() > 60) out += "...";
    return "\"" + out + "\"";
}

// Low byte first, to match Cursor::U16; bits above the lower 16 are dropped.
void PutU16(std::string* out, std::uint32_t v) {
    out->push_back(static_cast<char>(v & 0xff));
    out->push_back(static_cast<char>((v >> 8) & 0xff));
}
void PutU32(std::string* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Returns false so that a caller can report and leave in one statement. A null error is allowed
// and simply loses the text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Used for entry kinds and for the names of areas not captured. Since a kind cannot hold a space,
// ParseIndex can split an entry line at its last space.
bool ValidKind(const std::string& kind) {
    if (kind.empty() || kind.size() > 40) return false;
    for (char c : kind) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    }
    return true;
}

// The index's lines into `out`; `kinds` gets each listed entry's kind by name.
bool ParseIndex(const std::string& text, Capture* out, std::map<std::string, std::string>* kinds,
                std::vector<std::string>* order, std::string* error) {
    std::size_t pos = 0;
    int line = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline is still read; pos then goes past the end of the text and
        // stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        if (!row.empty() && row.back() == '\r') row.pop_back();
        for (char c : row) {
            if (c == '\0') return Fail(error, "index line " + Number(line) + " holds a NUL character");
        }
        if (first) {
            first = false;
            // The format line has to be the very first one: blank lines and '#' comments are
            // skipped only after it.
            std::string prefix = std::string(kIndexHeader) + " ";
            if (row.compare(0, prefix.size(), prefix) != 0) {
                return Fail(error, "the index does not start with \"fennodyne-capture N\"");
            }
            std::string version = row.substr(prefix.size());
            // At most nine digits, so std::stoul can neither throw nor exceed 32 bits. A leading
            // zero is refused, which leaves each version a single spelling. The test below relies
            // on digits being checked before any conversion.
            const bool digits = !version.empty() && version.size() < 10 && version[0] != '0' &&
                                version.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoul(version) < kOldestFormatVersion || std::stoul(version) > kFormatVersion) {
                if (digits && std::stoul(version) > kFormatVersion) {
                    return Fail(error, "the capture is of format " + version + ", newer than this program reads (" +
                                           Number(kFormatVersion) + ")");
                }
                return Fail(error, "the index names an unknown capture format " + Shown(version));
            }
            continue;
        }
        if (row.empty() || row[0] == '#') continue;
        std::size_t space = row.find(' ');
        std::string key = row.substr(0, space);
        // A key with no space after it is kept with an empty value.
        std::string value = space == std::string::npos ? std::string() : row.substr(space + 1);
        if (key == "entry") {
            // Splits at the last space: "logs/a.txt text" gives the name "logs/a.txt" and the kind
            // "text". In "a b text" the name would be "a b", which ValidEntryName then refuses.
            std::size_t split = value.rfind(' ');
            if (split == std::string::npos) {
                return Fail(error, "index line " + Number(line) + ": an entry needs a name and a kind");
            }
            std::string name = value.substr(0, split);
            std::string kind = value.substr(split + 1);
            // The index may not list itself; Parse takes it from its fixed place as the first
            // entry.
            if (!ValidEntryName(name) || name == kIndexName) {
                return Fail(error, "index line " + Number(line) + ": " + Shown(name) + " is not an entry name");
            }
            if (!ValidKind(kind)) {
                return Fail(error, "index line " + Number(line) + ": " + Shown(kind) + " is not a kind of entry");
            }
            if (!kinds->emplace(name, kind).second) {
                return Fail(error, "index line " + Number(line) + ": entry " + Shown(name) + " is listed twice");
            }
            order->push_back(name);
        } else if (key == "not-captured") {
            if (!ValidKind(value)) {
                return Fail(error, "index line " + Number(line) + ": " + Shown(value) + " is not an area name");
            }
            out->notCaptured.push_back(value);
        } else {
            // Any other key is kept as information, in file order and with repeats, so an
            // unfamiliar key is not an error.
            out->info.emplace_back(key, value);
        }
    }
    // The flag is still set only if the loop never ran, that is, for an empty text.
    if (first) return Fail(error, "the index is empty");
    return true;
}

}  // namespace

// Gives the first entry of that kind in list order, or null if there is none. The pointer leads
// into entries, so use it only while that list stays unchanged.
const Entry* Capture::Find(const std::string& kind) const {
    for (const Entry& e : entries) {
        if (e.kind == kind) return &e;
    }
    return nullptr;
}

// The first value wins when a key repeats. A missing key and a key with an empty value both give
// an empty string.
std::string Capture::Info(const std::string& key) const {
    for (const auto& kv : info) {
        if (kv.first == key) return kv.second;
    }
    return std::string();
}

// Checks nothing here: a bad or repeated name or kind is accepted now and refused later by
// Serialize.
void Capture::Add(const std::string& name, const std::string& kind, std::string data) {
    entries.push_back({name, kind, std::move(data)});
}

// Accepts relative paths with '/' between the parts. Empty, "." and ".." parts are refused, so a
// name can't start with a slash or climb to a parent folder; the character list also shuts out
// spaces, backslashes and colons.
bool ValidEntryName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    std::size_t start = 0;
    // The test is <= so that a trailing slash is caught: for "a/" the second pass starts at 2, the
    // size of the name, and finds an empty part.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

// Works in stages: the header, then all entries into raw, then the index text, and last the match
// between the two. *out is cleared at the start and gets its entries only once everything agrees,
// but a failure after the index was begun can leave info or notCaptured partly filled, so ignore
// *out when this returns false.
bool Parse(const std::uint8_t* data, std::size_t size, Capture* out, std::string* error) {
    *out = Capture();
    if (size > kMaxFileBytes) return Fail(error, "the file is larger than a capture may be (64 MiB)");
    Cursor in(data, size);
    const std::uint8_t* magic;
    if (!in.Bytes(sizeof kMagic, &magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
        return Fail(error, "not a capture (it does not start with the capture signature)");
    }
    std::uint32_t version = 0, count = 0;
    if (!in.U32(&version)) return Fail(error, "the capture ends inside its header");
    if (version < kOldestFormatVersion || version > kFormatVersion) {
        return Fail(error, "the capture is of format " + Number(version) + "; this program reads formats " +
                               Number(kOldestFormatVersion) + " to " + Number(kFormatVersion));
    }
    if (!in.U32(&count)) return Fail(error, "the capture ends inside its header");
    // The count includes the index, so even a capture without any data has a count of 1.
    if (count == 0) return Fail(error, "the capture holds no entries (not even its index)");
    if (count > kMaxEntries) {
        return Fail(error, "the capture says it holds " + Number(count) + " entries, more than " +
                               Number(kMaxEntries));
    }
    std::vector<Entry> raw;
    std::set<std::string> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string where = "entry " + Number(i + 1) + " of " + Number(count);
        std::uint32_t nameLength = 0, dataLength = 0;
        const std::uint8_t* bytes;
        if (!in.U16(&nameLength)) return Fail(error, "the capture ends before " + where);
        if (nameLength == 0 || nameLength > kMaxNameLength) {
            return Fail(error, where + " has a name of " + Number(nameLength) + " bytes (1 to " +
                                   Number(kMaxNameLength) + " allowed)");
        }
        if (!in.Bytes(nameLength, &bytes)) return Fail(error, "the capture ends inside the name of " + where);
        std::string name(reinterpret_cast<const char*>(bytes), nameLength);
        // Runs before the name is used as a key or compared; from here on the name is known to be
        // well formed.
        if (!ValidEntryName(name)) return Fail(error, where + " has the name " + Shown(name) + ", which is not allowed");
        if (!seen.insert(name).second) return Fail(error, where + ": the name " + Shown(name) + " is used twice");
        // Together with the check for repeated names, this makes the index the first entry and the
        // only one of its name.
        if (i == 0 && name != kIndexName) return Fail(error, "the first entry is " + Shown(name) + ", not the index");
        if (!in.U32(&dataLength)) return Fail(error, "the capture ends inside the header of " + where);
        if (dataLength > kMaxEntryBytes) {
            return Fail(error, where + " (" + Shown(name) + ") says it is " + Number(dataLength) +
                                   " bytes long, more than an entry may be (16 MiB)");
        }
        // The length is tested against the remaining bytes before the string is built, so a false
        // length causes no large allocation. Bytes does not move on failure, so left() still gives
        // the count after the length field: an entry claiming 1000 bytes with 10 remaining is
        // reported with exactly those numbers.
        if (!in.Bytes(dataLength, &bytes)) {
            return Fail(error, where + " (" + Shown(name) + ") says it is " + Number(dataLength) +
                                   " bytes long, but only " + Number(in.left()) + " are left in the file");
        }
        raw.push_back({name, std::string(), std::string(reinterpret_cast<const char*>(bytes), dataLength)});
    }
    // Every byte has to belong to an entry; data appended to a capture makes it invalid.
    if (in.left() != 0) {
        return Fail(error, Number(in.left()) + " bytes follow the last entry");
    }
    std::map<std::string, std::string> kinds;
    std::vector<std::string> order;
    // raw[0] exists because a count of zero was refused above and the loop read every entry.
    if (!ParseIndex(raw[0].data, out, &kinds, &order, error)) return false;
    // Each match is erased from kinds, so the two lists are compared both ways: an entry not found
    // here is missing from the index, and whatever remains afterwards is listed but not held. The
    // two may differ in order; the entries keep the file's.
    for (std::size_t i = 1; i < raw.size(); ++i) {
        auto it = kinds.find(raw[i].name);
        if (it == kinds.end()) return Fail(error, "the entry " + Shown(raw[i].name) + " is not in the index");
        raw[i].kind = it->second;
        kinds.erase(it);
    }
    if (!kinds.empty()) {
        return Fail(error, "the index lists " + Shown(kinds.begin()->first) + ", which the capture does not hold");
    }
    for (std::size_t i = 1; i < raw.size(); ++i) out->entries.push_back(std::move(raw[i]));
    return true;
}

// Unlike Parse, a failure to open, measure or read the file leaves *out as it was. Binary mode
// matters because the lengths inside count raw bytes.
bool ReadCaptureFile(const std::string& path, Capture* out, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(error, "cannot open " + path);
    file.seekg(0, std::ios::end);
    std::streamoff length = file.tellg();
    // tellg gives -1 on failure, so the sign has to be tested before the cast to an unsigned type
    // below.
    if (length < 0) return Fail(error, "cannot read " + path);
    if (static_cast<std::uint64_t>(length) > kMaxFileBytes) {
        return Fail(error, path + " is larger than a capture may be (64 MiB)");
    }
    file.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // An empty file skips the read and goes on to Parse, which reports the missing signature.
    if (length > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), length)) {
        return Fail(error, "cannot read " + path);
    }
    if (!Parse(bytes.data(), bytes.size(), out, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

// Builds the index text first, checking each item as its line is added, and only then lays out the
// binary form. *bytes is assigned at the very end, so a failure leaves it untouched.
bool Serialize(const Capture& capture, std::string* bytes, std::string* error) {
    std::string index = std::string(kIndexHeader) + " " + Number(kFormatVersion) + "\n";
    for (const auto& kv : capture.info) {
        // A key named "entry" or "not-captured", or one holding a space, would be read back as
        // something else, and a line break would start a new index line. Spaces in the value are
        // fine, since ParseIndex splits at the first one.
        if (kv.first.empty() || kv.first == "entry" || kv.first == "not-captured" ||
            kv.first.find_first_of(" \n\r") != std::string::npos || kv.second.find_first_of("\n\r") != std::string::npos) {
            return Fail(error, "the index line " + Shown(kv.first) + " cannot be written");
        }
        index += kv.first + " " + kv.second + "\n";
    }
    // Starts with the index's own name, so an entry that uses it is refused as a repeat.
    std::set<std::string> names = {kIndexName};
    for (const Entry& e : capture.entries) {
        // The insert both tests and records the name, and it runs only for names that passed the
        // first check.
        if (!ValidEntryName(e.name) || !names.insert(e.name).second || !ValidKind(e.kind)) {
            return Fail(error, "the entry " + Shown(e.name) + " cannot be written");
        }
        if (e.data.size() > kMaxEntryBytes) return Fail(error, "the entry " + Shown(e.name) + " is too large");
        index += "entry " + e.name + " " + e.kind + "\n";
    }
    for (const std::string& area : capture.notCaptured) {
        if (!ValidKind(area)) return Fail(error, "the area " + Shown(area) + " cannot be written");
        index += "not-captured " + area + "\n";
    }
    // The extra one is the index, which Parse counts against the same limit.
    if (capture.entries.size() + 1 > kMaxEntries) return Fail(error, "too many entries");
    std::string out(kMagic, sizeof kMagic);
    PutU32(&out, kFormatVersion);
    PutU32(&out, static_cast<std::uint32_t>(capture.entries.size() + 1));
    // One entry is a 16-bit name length, the name, a 32-bit data length and the data. The name "a"
    // with the data "xy" takes 2 + 1 + 4 + 2 = 9 bytes.
    auto put = [&out](const std::string& name, const std::string& data) {
        PutU16(&out, static_cast<std::uint32_t>(name.size()));
        out += name;
        PutU32(&out, static_cast<std::uint32_t>(data.size()));
        out += data;
    };
    // The index must be written first, because Parse refuses a capture that begins with anything
    // else.
    put(kIndexName, index);
    for (const Entry& e : capture.entries) put(e.name, e.data);
    // Measured on the finished bytes, so the header, names, lengths and index count towards the
    // limit as they do in Parse.
    if (out.size() > kMaxFileBytes) return Fail(error, "the capture would be larger than 64 MiB");
    *bytes = std::move(out);
    return true;
}

// Serializes before opening the file, since opening truncates it: a capture that cannot be written
// leaves an existing file as it was. A failure during the write itself can still leave a partial
// file.
bool WriteCaptureFile(const std::string& path, const Capture& capture, std::string* error) {
    std::string bytes;
    if (!Serialize(capture, &bytes, error)) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The flush is part of the test because a write may only fill the stream's buffer, and an
    // error such as a full disk would show up only afterwards.
    if (!file || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) {
        return Fail(error, "cannot write " + path);
    }
    return true;
}

}  // namespace fnd::capture
