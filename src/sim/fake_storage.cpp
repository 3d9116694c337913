/*
 * Answers Win32-style file, volume, search and device calls from memory. Volumes are found by
 * upper-case drive letter, and files and folders sit in one flat map under the normalised path
 * that `Key` makes, so the folder tree exists just in the text of the keys. Opening a name stores
 * a record under a new handle; reads, writes and seeks find that record first and then look the
 * entry up again by its path. A directory search works instead on a list gathered when it starts.
 * Many calls note their arguments before checking them, and switches on the object or its volumes
 * make chosen calls fail.
 */
#include "sim/fake_storage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fnd::fake {
namespace {

// `size` counts the terminator, so a longer text is cut and still ends in a zero: "ABCDE" into 4
// bytes gives "ABC". A null target or a size of 0 writes nothing, which also keeps `size - 1` from
// wrapping round.
void CopyText(char* to, std::uint32_t size, const std::string& from) {
    if (!to || size == 0) return;
    const std::size_t n = std::min<std::size_t>(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// The part after the last backslash, or the whole key if it has none; the root "C:\" gives an
// empty name.
std::string Name(const std::string& key) {
    const std::size_t slash = key.rfind('\\');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

// Stores the lowest byte first whatever the host's byte order, and needs no alignment: 0x12345678
// becomes 78 56 34 12.
void Write32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Two spellings of a path must give the same key, since the maps compare plain text: "c:/temp/"
// and "C:\TEMP" both become "C:\TEMP". Trailing backslashes go, but the length test stops at three
// characters so that "C:\" keeps its own. Parts such as ".." and doubled backslashes inside the
// path are not resolved.
std::string FakeStorage::Key(const std::string& path) {
    std::string key;
    for (char c : path) key += (c == '/') ? '\\' : Upper(c);
    while (key.size() > 3 && key.back() == '\\') key.pop_back();
    // Makes "C:" and "C:\" one key, in the three-character form by which the other methods
    // recognise a root.
    if (key.size() == 2 && key[1] == ':') key += '\\';
    return key;
}

// Expects a key from `Key`. "C:\A\B" gives "C:\A", and "C:\A" gives "C:\" with its backslash,
// because a slash at index 2 marks the root. The parent of "C:\" is "C:\" itself, so a loop that
// climbs must stop at three characters.
std::string FakeStorage::Parent(const std::string& key) {
    const std::size_t slash = key.rfind('\\');
    if (slash == std::string::npos) return "";
    if (slash == 2) return key.substr(0, 3);
    return key.substr(0, slash);
}

// Null for a letter that was not added and for a path that does not begin with a letter and colon,
// which includes device names such as "\\.\C:". Readiness is left to the caller to test.
FakeStorage::Volume* FakeStorage::VolumeOf(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return nullptr;
    auto found = volumes_.find(Upper(path[0]));
    return found == volumes_.end() ? nullptr : &found->second;
}

// Adding a letter again updates the same record and keeps the settings not given here. The
// reference returned lets the caller adjust the rest.
FakeStorage::Volume& FakeStorage::AddVolume(char letter, std::uint64_t freeBytes, std::uint64_t totalBytes,
                                            const std::string& fileSystem) {
    Volume& v = volumes_[Upper(letter)];
    v.freeBytes = freeBytes;
    v.totalBytes = totalBytes;
    v.fileSystem = fileSystem;
    // The cluster size comes from the geometry already in the record, and neither factor may be
    // zero. With 8 sectors of 512 bytes a cluster is 4096 bytes, so 1 MiB free gives 256 clusters.
    // Changing the geometry afterwards does not recompute the two counts.
    const std::uint64_t cluster = static_cast<std::uint64_t>(v.sectorsPerCluster) * v.bytesPerSector;
    // The counts are 32 bits wide, so a volume with more clusters than fit reports the largest
    // value rather than a wrapped one.
    v.freeClusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(freeBytes / cluster, 0xFFFFFFFFu));
    v.totalClusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(totalBytes / cluster, 0xFFFFFFFFu));
    return v;
}

// Climbs from the path to the root and marks each step as a folder: "C:\A\B" also makes "C:\A".
// The root itself gets no entry, which is why `FindFirstFileA` treats it apart.
void FakeStorage::AddFolder(const std::string& path) {
    std::string key = Key(path);
    while (key.size() > 3) {
        entries_[key].folder = true;
        key = Parent(key);
    }
}

// Records a size without storing bytes, so a file of many gigabytes costs no memory; it reads as
// zeros. Contents from an earlier entry are dropped, but its times and extra attributes stay.
void FakeStorage::AddFile(const std::string& path, std::uint64_t size) {
    const std::string key = Key(path);
    AddFolder(Parent(key));
    Entry& e = entries_[key];
    e.folder = false;
    e.size = size;
    e.hasData = false;
    e.data.clear();
}

// Like `AddFile`, but the bytes are kept and the size follows from them. `hasData` tells the
// readers to use the bytes instead of zeros.
void FakeStorage::AddFileData(const std::string& path, const std::vector<std::uint8_t>& data) {
    const std::string key = Key(path);
    AddFolder(Parent(key));
    Entry& e = entries_[key];
    e.folder = false;
    e.size = data.size();
    e.data = data;
    e.hasData = true;
}

bool FakeStorage::Exists(const std::string& path) const { return entries_.count(Key(path)) != 0; }

// A path not yet added gets an entry here, without its parent folders. `AddFile` and `AddFileData`
// leave these times alone, so they may come before or after.
void FakeStorage::SetFileTimes(const std::string& path, platform::FileTime creation, platform::FileTime lastAccess,
                               platform::FileTime lastWrite) {
    Entry& e = entries_[Key(path)];
    e.creation = creation;
    e.lastAccess = lastAccess;
    e.lastWrite = lastWrite;
}

void FakeStorage::SetExtraAttributes(const std::string& path, std::uint32_t attributes) {
    entries_[Key(path)].extraAttributes = attributes;
}

// A path that is not there gives the same empty result as an empty file; `Exists` tells them
// apart. A file known by size alone is built as that many zeros, so asking for a very large one
// allocates its full size.
std::vector<std::uint8_t> FakeStorage::FileData(const std::string& path) const {
    auto found = entries_.find(Key(path));
    if (found == entries_.end()) return {};
    if (found->second.hasData) return found->second.data;
    return std::vector<std::uint8_t>(static_cast<std::size_t>(found->second.size), 0);
}

// A plain text comparison of keys, so files at any depth below a folder match too. The names come
// back in normalised upper-case form, not as they were added.
std::vector<std::string> FakeStorage::FilesStartingWith(const std::string& prefix) const {
    const std::string upper = Key(prefix);
    std::vector<std::string> names;
    for (const auto& [key, entry] : entries_)
        if (!entry.folder && key.compare(0, upper.size(), upper) == 0) names.push_back(key);
    return names;
}

bool FakeStorage::GetDiskFreeSpaceA(const char* root, std::uint32_t* sectorsPerCluster,
                                    std::uint32_t* bytesPerSector, std::uint32_t* freeClusters,
                                    std::uint32_t* totalClusters) {
    // Noted before the checks, so failed queries are in the list too; a null root is noted as an
    // empty text.
    freeSpaceRoots.push_back(root ? root : "");
    Volume* v = VolumeOf(root ? root : "");
    // An unknown drive and a known one that is not ready give different errors. The outputs are
    // untouched on failure, and on success all four pointers are written without a null test.
    if (!v || !v->ready) return Fail(v ? platform::kErrorNotReady : platform::kErrorPathNotFound);
    *sectorsPerCluster = v->sectorsPerCluster;
    *bytesPerSector = v->bytesPerSector;
    *freeClusters = v->freeClusters;
    *totalClusters = v->totalClusters;
    return true;
}

bool FakeStorage::GetDiskFreeSpaceExA(platform::ProcAddress proc, const char* root,
                                      std::uint64_t* availableToCaller, std::uint64_t* totalBytes,
                                      std::uint64_t* totalFreeBytes) {
    // Counts refused queries as well.
    ++exQueries;
    Volume* v = VolumeOf(root ? root : "");
    // A null entry point fails like a drive that cannot answer, so a caller has to resolve the
    // address first. `exAnswers` lets this query fail on a volume where `GetDiskFreeSpaceA` still
    // works.
    if (!proc || !v || !v->ready || !v->exAnswers) return Fail(platform::kErrorNotReady);
    if (availableToCaller) *availableToCaller = v->freeBytes / 2;  // a quota: not to be used
    if (totalBytes) *totalBytes = v->totalBytes;
    if (totalFreeBytes) *totalFreeBytes = v->freeBytes;
    return true;
}

bool FakeStorage::GetVolumeInformationA(const char* root, char* volumeName, std::uint32_t volumeNameSize,
                                        std::uint32_t* serial, std::uint32_t* maxComponentLength,
                                        std::uint32_t* fileSystemFlags, char* fileSystemName,
                                        std::uint32_t fileSystemNameSize) {
    Volume* v = VolumeOf(root ? root : "");
    // `volumeInformation` makes this one call fail on a volume that is otherwise ready.
    if (!v || !v->ready || !v->volumeInformation) return Fail(platform::kErrorNotReady);
    // A label longer than the buffer is cut to fit and the call still succeeds.
    CopyText(volumeName, volumeNameSize, v->label);
    if (serial) *serial = v->serial;
    if (maxComponentLength) *maxComponentLength = 255;
    if (fileSystemFlags) *fileSystemFlags = 0x3;
    CopyText(fileSystemName, fileSystemNameSize, v->fileSystem);
    return true;
}

// Answers for a drive that is not ready as well, since the type does not depend on a medium.
std::uint32_t FakeStorage::GetDriveTypeA(const char* root) {
    Volume* v = VolumeOf(root ? root : "");
    return v ? v->driveType : platform::kDriveNoRootDir;
}

// With `unique` 0 a number is taken from the counter and an empty file is created under the name.
// With any other value the name is just formed from that number, and no file is made or looked
// for.
std::uint32_t FakeStorage::GetTempFileNameA(const char* folder, const char* prefix, std::uint32_t unique,
                                            char* name) {
    const std::string path = folder ? folder : "";
    Volume* v = VolumeOf(path);
    if (tempFileNameFails || !v || !v->ready || v->readOnly) {
        // Write protection is reported for a read-only volume; the other causes, the injected
        // failure among them, count as a path not found.
        lastError = v && v->readOnly ? platform::kErrorWriteProtect : platform::kErrorPathNotFound;
        return 0;
    }
    std::string directory = path;
    if (directory.size() == 2) directory += '\\';  // "X:" is the drive's current folder: its root here
    // `back()` needs a non-empty text; the volume found above guarantees at least two characters.
    if (directory.back() != '\\') directory += '\\';
    const std::uint32_t number = unique ? unique : nextUnique_++;
    char file[32];
    // Takes at most three characters of the prefix and the low 16 bits of the number in
    // hexadecimal: "fnd" and 0x1A give "fnd1A.TMP". The longest result is 11 characters, well
    // within the buffer.
    std::snprintf(file, sizeof file, "%.3s%X.TMP", prefix ? prefix : "", number & 0xFFFF);
    std::string full = directory + file;
    if (unique == 0) {
        Entry& e = entries_[Key(full)];
        // Clears whatever an earlier entry of this name held, its times and attributes included.
        e = Entry{};
        e.hasData = true;
    }
    // The caller's buffer must hold 260 bytes, as no size is passed in.
    CopyText(name, 260, full);
    return number;
}

// The form of the name decides the kind of handle: one of two driver names, a volume as "\\.\C:",
// or else a file. The kind then limits which calls accept the handle. The access and sharing
// arguments are ignored. On failure the comma expressions run `Fail` and return handle 0.
platform::Handle FakeStorage::CreateFileA(const char* name, std::uint32_t, std::uint32_t,
                                          std::uint32_t disposition, std::uint32_t flags) {
    const std::string text = name ? name : "";
    openedNames.push_back(text);
    openFlags.push_back(flags);
    Open open;
    open.flags = flags;
    const std::string upper = Key(text);
    if (upper == "\\\\.\\VWIN32") {
        if (!vwin32Present) return Fail(platform::kErrorFileNotFound), 0;
        open.kind = Kind::Vwin32;
    } else if (upper == "\\\\.\\SMARTVSD") {
        if (!smartPresent) return Fail(platform::kErrorFileNotFound), 0;
        // In "\\.\C:" the letter is at index 4 and the colon at index 5, six characters in all.
        open.kind = Kind::Smart;
    } else if (upper.size() == 6 && upper.compare(0, 4, "\\\\.\\") == 0 && upper[5] == ':') {
        if (!HasVolume(upper[4])) return Fail(platform::kErrorFileNotFound), 0;
        open.kind = Kind::Volume;
        open.letter = upper[4];
    } else {
        Volume* v = VolumeOf(upper);
        if (openFails || !v || !v->ready) return Fail(platform::kErrorPathNotFound), 0;
        const bool exists = entries_.count(upper) != 0;
        // Opening an existing file and creating a new one are told apart here; any other
        // disposition accepts the path whether or not it exists, and keeps contents already there.
        if (disposition == platform::kFileOpenExisting && !exists) return Fail(platform::kErrorFileNotFound), 0;
        if (disposition == platform::kFileCreateNew) {
            if (exists) return Fail(80), 0;
            Entry& e = entries_[upper];
            e.hasData = true;
        }
        // The lookup with `[]` also adds the entry when a disposition other than the two above
        // names a missing file.
        if (entries_[upper].folder) return Fail(platform::kErrorAccessDenied), 0;
        open.kind = Kind::File;
        open.path = upper;
        open.letter = upper[0];
    }
    // Searches draw from the same counter, so a file and a search do not get the same number,
    // though each is kept in its own map.
    const platform::Handle handle = next_++;
    handles_[handle] = open;
    return handle;
}

bool FakeStorage::ReadFile(platform::Handle file, void* buffer, std::uint32_t size, std::uint32_t* done) {
    if (done) *done = 0;
    auto found = handles_.find(file);
    if (found == handles_.end() || found->second.kind != Kind::File) return Fail(platform::kErrorInvalidHandle);
    Open& open = found->second;
    Volume* v = VolumeOf(open.path);
    const std::uint32_t sector = v ? v->bytesPerSector : 512;
    // Without buffering, the buffer address, the size and the position must each be a multiple of
    // the sector size. With 512-byte sectors a read of 1000 bytes is refused, as 488 are left
    // over.
    if ((open.flags & platform::kFileFlagNoBuffering) &&
        (reinterpret_cast<std::uintptr_t>(buffer) % sector || size % sector || open.position % sector))
        return Fail(platform::kErrorInvalidParameter);
    // Counted after the handle and alignment checks, so calls refused there do not shift which
    // read `failReadNumber` hits; 0 turns the failure off.
    ++reads_;
    if (failReadNumber && reads_ == failReadNumber) return Fail(platform::kErrorNotReady);
    // Holds the size asked for, not the number of bytes delivered.
    transfers.push_back({false, open.position, size, open.flags});
    Entry& e = entries_[open.path];
    std::uint32_t n = 0;
    // At or past the end `n` stays 0 and the read still succeeds. For a file of 1000 bytes, 1024
    // asked at position 512 give 488. The position is then 1000, so an unbuffered caller must seek
    // before its next transfer.
    if (open.position < e.size) n = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, e.size - open.position));
    if (e.hasData)
        std::memcpy(buffer, e.data.data() + open.position, n);
    else
        std::memset(buffer, 0, n);
    open.position += n;
    if (done) *done = n;
    return true;
}

bool FakeStorage::WriteFile(platform::Handle file, const void* buffer, std::uint32_t size, std::uint32_t* done) {
    if (done) *done = 0;
    auto found = handles_.find(file);
    if (found == handles_.end() || found->second.kind != Kind::File) return Fail(platform::kErrorInvalidHandle);
    Open& open = found->second;
    Volume* v = VolumeOf(open.path);
    const std::uint32_t sector = v ? v->bytesPerSector : 512;
    if ((open.flags & platform::kFileFlagNoBuffering) &&
        (reinterpret_cast<std::uintptr_t>(buffer) % sector || size % sector || open.position % sector))
        return Fail(platform::kErrorInvalidParameter);
    ++writes_;
    // The injected failure is tested before write protection, and every check that can fail comes
    // before the contents change, so a failed write stores nothing.
    if (failWriteNumber && writes_ == failWriteNumber) return Fail(platform::kErrorDiskFull);
    if (v && v->readOnly) return Fail(platform::kErrorWriteProtect);
    Entry& e = entries_[open.path];
    const std::uint64_t end = static_cast<std::uint64_t>(open.position) + size;
    // Growth alone is charged to the free space; overwriting is free. Writing 512 bytes at 768
    // into a file of 1000 ends at 1280 and costs 280.
    if (v && end > e.size && end - e.size > v->freeBytes) return Fail(platform::kErrorDiskFull);
    if (v && end > e.size) v->freeBytes -= end - e.size;
    transfers.push_back({true, open.position, size, open.flags});
    // A file known by size alone gets its zeros as real bytes first, so the parts not written read
    // the same as before.
    if (!e.hasData) {
        e.data.assign(static_cast<std::size_t>(e.size), 0);
        e.hasData = true;
    }
    // After a seek past the end, the gap up to the new bytes is filled with zeros.
    if (e.data.size() < end) e.data.resize(static_cast<std::size_t>(end), 0);
    std::memcpy(e.data.data() + open.position, buffer, size);
    e.size = e.data.size();
    open.position += size;
    if (done) *done = size;
    return true;
}

std::uint32_t FakeStorage::SetFilePointer(platform::Handle file, std::int32_t distance, std::uint32_t origin) {
    auto found = handles_.find(file);
    if (found == handles_.end() || found->second.kind != Kind::File) {
        lastError = platform::kErrorInvalidHandle;
        return platform::kInvalidSetFilePointer;
    }
    ++seeks_;
    // Recorded before the checks below, so refused seeks appear too, a negative distance as its
    // unsigned equivalent.
    seeks.push_back(static_cast<std::uint32_t>(distance));
    // Distances count from the start of the file and may not be negative. A refused seek leaves
    // the position as it was. One past the end is accepted: reads there return 0 bytes and writes
    // fill the gap.
    if ((failSeekNumber && seeks_ == failSeekNumber) || origin != platform::kFileBegin || distance < 0) {
        lastError = platform::kErrorInvalidParameter;
        return platform::kInvalidSetFilePointer;
    }
    found->second.position = static_cast<std::uint32_t>(distance);
    return found->second.position;
}

// Gives the times stored with the entry; reads and writes through this object do not change them.
bool FakeStorage::GetFileTime(platform::Handle file, platform::FileTime* creation, platform::FileTime* lastAccess,
                              platform::FileTime* lastWrite) {
    auto found = handles_.find(file);
    if (found == handles_.end() || found->second.kind != Kind::File) return Fail(platform::kErrorInvalidHandle);
    const Entry& e = entries_[found->second.path];
    if (creation) *creation = e.creation;
    if (lastAccess) *lastAccess = e.lastAccess;
    if (lastWrite) *lastWrite = e.lastWrite;
    return true;
}

std::uint32_t FakeStorage::GetFileSize(platform::Handle file, std::uint32_t* high) {
    auto found = handles_.find(file);
    if (found == handles_.end() || found->second.kind != Kind::File) {
        Fail(platform::kErrorInvalidHandle);
        return 0xFFFFFFFFu;
    }
    const Entry& e = entries_[found->second.path];
    const std::uint64_t size = e.size;
    // A size of 5 GiB, 0x140000000, is split into 1 here and 0x40000000 as the result. A caller
    // that passes null loses the upper half.
    if (high) *high = static_cast<std::uint32_t>(size >> 32);
    return static_cast<std::uint32_t>(size);
}

// Closes what `CreateFileA` opened; searches are in another map and need `FindClose`. Closing a
// handle twice fails the second time.
bool FakeStorage::CloseHandle(platform::Handle handle) {
    return handles_.erase(handle) ? true : Fail(platform::kErrorInvalidHandle);
}

bool FakeStorage::DeleteFileA(const char* name) {
    const std::string key = Key(name ? name : "");
    deleted.push_back(key);
    auto found = entries_.find(key);
    if (found == entries_.end() || found->second.folder) return Fail(platform::kErrorFileNotFound);
    // An open file cannot be deleted. The other calls rely on this: they look the entry up by path
    // with `[]`, which would quietly create a blank one if it were gone.
    for (const auto& [handle, open] : handles_)
        if (open.kind == Kind::File && open.path == key) return Fail(32);  // sharing violation
    entries_.erase(found);
    return true;
}

// Builds the full listing at once, hands out the first item and stores the rest for
// `FindNextFileA`. Files added or deleted afterwards do not change a running search.
platform::Handle FakeStorage::FindFirstFileA(const char* pattern, platform::FindData* data) {
    const std::string key = Key(pattern ? pattern : "");
    const std::size_t slash = key.rfind('\\');
    if (slash == std::string::npos) return Fail(platform::kErrorPathNotFound), 0;
    const std::string wildcard = key.substr(slash + 1);
    // Just the two patterns that mean a whole folder are supported; a single file name or "*.TXT"
    // finds nothing.
    if (wildcard != "*.*" && wildcard != "*") return Fail(platform::kErrorFileNotFound), 0;
    // The root keeps its backslash so that it equals what `Parent` returns for the entries
    // directly in it.
    const std::string folder = slash == 2 ? key.substr(0, 3) : key.substr(0, slash);
    if (!VolumeOf(folder)) return Fail(platform::kErrorPathNotFound), 0;
    const bool root = folder.size() == 3;
    // The root has no entry to check. For other folders `count` comes first, so that `[]` does not
    // create the folder being asked about.
    if (!root && (!entries_.count(folder) || !entries_[folder].folder)) return Fail(platform::kErrorPathNotFound), 0;
    std::vector<platform::FindData> found;
    // These two exist below the root alone. An empty subfolder therefore still starts a search,
    // while an empty root fails as file not found.
    if (!root)
        for (const char* dots : {".", ".."}) {
            platform::FindData d;
            d.dwFileAttributes = platform::kFileAttributeDirectory;
            std::strcpy(d.cFileName, dots);
            found.push_back(d);
        }
    for (const auto& [path, entry] : entries_) {
        // Keeps direct children. The second test matters for a root, which is its own parent and
        // would otherwise list itself.
        if (Parent(path) != folder || path == folder) continue;
        platform::FindData d;
        d.dwFileAttributes = entry.folder ? platform::kFileAttributeDirectory : platform::kFileAttributeNormal;
        d.dwFileAttributes |= entry.extraAttributes;
        d.nFileSizeHigh = entry.folder ? 0 : static_cast<std::uint32_t>(entry.size >> 32);
        d.nFileSizeLow = entry.folder ? 0 : static_cast<std::uint32_t>(entry.size);
        // The name is cut from the key, so listings show upper case whatever spelling was added.
        CopyText(d.cFileName, sizeof d.cFileName, Name(path));
        found.push_back(d);
    }
    if (found.empty()) return Fail(platform::kErrorFileNotFound), 0;
    *data = found.front();
    found.erase(found.begin());
    const platform::Handle handle = next_++;
    searches_[handle] = std::move(found);
    return handle;
}

bool FakeStorage::FindNextFileA(platform::Handle search, platform::FindData* data) {
    auto found = searches_.find(search);
    if (found == searches_.end()) return Fail(platform::kErrorInvalidHandle);
    // Running out leaves `data` as it was and the handle open until `FindClose`.
    if (found->second.empty()) return Fail(platform::kErrorNoMoreFiles);
    *data = found->second.front();
    found->second.erase(found->second.begin());
    return true;
}

bool FakeStorage::FindClose(platform::Handle search) {
    return searches_.erase(search) ? true : Fail(platform::kErrorInvalidHandle);
}

// The kind of handle picks the set of codes that are answered. `*returned` is zeroed first, so
// most failures leave it at 0.
bool FakeStorage::DeviceIoControl(platform::Handle device, std::uint32_t code, const void* in, std::uint32_t inSize,
                                  void* out, std::uint32_t outSize, std::uint32_t* returned) {
    if (returned) *returned = 0;
    auto found = handles_.find(device);
    if (found == handles_.end()) return Fail(platform::kErrorInvalidHandle);
    const Open& open = found->second;
    auto* bytes = static_cast<std::uint8_t*>(out);
    if (open.kind == Kind::Smart) {
        smartCodes.push_back(code);
        if (code == platform::kSmartGetVersion) {
            if (!smartVersionAnswers || outSize < 24) return Fail(platform::kErrorInvalidFunction);
            std::memset(bytes, 0, 24);
            bytes[0] = 1;
            bytes[1] = 1;
            std::uint8_t map = 0;
            // Bit d marks a device at position d, and bit d + 4 adds that it is ATAPI. Positions 0
            // and 2 filled, with 2 ATAPI, give 0x01 | 0x04 | 0x40 = 0x45.
            for (int d = 0; d < 4; ++d)
                if (idePositions[d]) map |= static_cast<std::uint8_t>((1u << d) | (ideAtapi[d] ? 1u << (d + 4) : 0u));
            bytes[3] = map;
            Write32(bytes + 4, 7);
            if (returned) *returned = 24;
            return true;
        }
        const auto* input = static_cast<const std::uint8_t*>(in);
        if (!input || inSize < 32) return Fail(platform::kErrorInvalidParameter);
        // Kept once the length is known to be enough, so commands to absent drives are recorded
        // too.
        smartCommands.emplace_back(input, input + inSize);
        const int drive = input[12];
        // The range test must come first, as `drive` is an index into the four positions.
        if (drive > 3 || !idePositions[drive]) return Fail(platform::kErrorInvalidFunction);
        if (code == platform::kSmartSendDriveCommand) {
            if (outSize < 16) return Fail(platform::kErrorInvalidParameter);
            std::memset(bytes, 0, 16);
            if (returned) *returned = 16;
            return !ideAtapi[drive] ? true : Fail(platform::kErrorInvalidFunction);
        }
        if (code == platform::kSmartRcvDriveData) {
            // ATAPI devices answer IDENTIFY PACKET DEVICE (0xA1) and others IDENTIFY DEVICE
            // (0xEC). The command in byte 10 must match the device, so a caller that guesses the
            // wrong kind gets an error.
            const std::uint8_t expected = ideAtapi[drive] ? 0xA1 : 0xEC;
            if (input[10] != expected || outSize < 528) return Fail(platform::kErrorInvalidFunction);
            std::memset(bytes, 0, outSize);
            const std::vector<std::uint8_t>& identify = *idePositions[drive];
            // The reply is a 16-byte header and one 512-byte sector, 528 in all. Shorter identify
            // data leaves the rest of the sector zero, and longer data is cut.
            std::memcpy(bytes + 16, identify.data(), std::min<std::size_t>(identify.size(), 512));
            if (returned) *returned = 528;
            return true;
        }
        return Fail(platform::kErrorInvalidFunction);
    }
    if (open.kind == Kind::Volume && code == platform::kIoctlVolumeGetVolumeDiskExtents) {
        const Volume& v = volumes_[open.letter];
        // An 8-byte header holding the count is followed by 24 bytes for each extent. Two extents
        // need 56 bytes, with their disk numbers at offsets 8 and 32; the other fields stay zero.
        const std::uint32_t needed = 8 + 24 * static_cast<std::uint32_t>(v.diskExtents.size());
        if (!v.extentsAnswer || outSize < needed) return Fail(platform::kErrorInvalidFunction);
        std::memset(bytes, 0, needed);
        Write32(bytes, static_cast<std::uint32_t>(v.diskExtents.size()));
        for (std::size_t i = 0; i < v.diskExtents.size(); ++i) Write32(bytes + 8 + 24 * i, v.diskExtents[i]);
        if (returned) *returned = needed;
        return true;
    }
    return Fail(platform::kErrorInvalidFunction);
}

bool FakeStorage::DeviceIoControlDioc(platform::Handle device, std::uint32_t code, platform::DiocRegisters* registers,
                                      const void* edxBuffer, void* ediBuffer) {
    auto found = handles_.find(device);
    if (found == handles_.end() || found->second.kind != Kind::Vwin32) return Fail(platform::kErrorInvalidHandle);
    // Copied before the registers are changed below, so the record shows what the caller passed
    // in.
    diocCalls.push_back(*registers);
    const std::string path = edxBuffer ? static_cast<const char*>(edxBuffer) : "";
    diocPaths.push_back(path);
    if (code != platform::kVwin32DiocDosDriveInfo) return Fail(platform::kErrorInvalidFunction);
    Volume* v = VolumeOf(path);
    // A request that is not met still returns true, with the registers unchanged. Success shows in
    // the cleared carry flag, so a caller must set that flag before the call to tell the two
    // apart.
    if (registers->reg_EAX == 0x7303 && v && v->realCluster && ediBuffer && registers->reg_ECX >= 44) {
        auto* result = static_cast<std::uint8_t*>(ediBuffer);
        Write32(result, 44);
        Write32(result + 4, v->realCluster->first);
        Write32(result + 8, v->realCluster->second);
        registers->reg_Flags &= ~platform::kCarryFlag;
    }
    return true;
}

std::uint32_t FakeStorage::QueryDosDeviceA(const char* name, char* target, std::uint32_t size) {
    auto found = dosDevices.find(name ? name : "");
    // The answer is a list ended by an extra zero, hence two bytes beyond the text: "ABC" needs 5
    // and returns 5. A buffer that is too small gives the same error as an unknown name.
    if (found == dosDevices.end() || found->second.size() + 2 > size) {
        lastError = platform::kErrorFileNotFound;
        return 0;
    }
    std::memcpy(target, found->second.c_str(), found->second.size() + 1);
    target[found->second.size() + 1] = '\0';
    return static_cast<std::uint32_t>(found->second.size() + 2);
}

bool FakeStorage::CopyFileA(const char* from, const char* to, bool failIfExists) {
    copies.push_back({from ? from : "", to ? to : "", failIfExists});
    const std::string source = Key(from ? from : ""), target = Key(to ? to : "");
    auto found = entries_.find(source);
    if (found == entries_.end() || found->second.folder) return Fail(platform::kErrorFileNotFound);
    if (failIfExists && entries_.count(target)) return Fail(80);
    // The whole entry is taken over: contents or bare size, times and extra attributes. Missing
    // parent folders of the target are created.
    const Entry copy = found->second;
    AddFolder(Parent(target));
    entries_[target] = copy;
    return true;
}

// Returns the mode it replaces so that the caller can restore it; the restoring call is recorded
// as well.
std::uint32_t FakeStorage::SetErrorMode(std::uint32_t mode) {
    errorModes.push_back(mode);
    const std::uint32_t previous = errorMode_;
    errorMode_ = mode;
    return previous;
}

std::uint32_t FakeStorage::GetShortPathNameA(const char* longPath, char* shortPath, std::uint32_t size) {
    const std::string key = Key(longPath ? longPath : "");
    if (!entries_.count(key)) {
        lastError = platform::kErrorFileNotFound;
        return 0;
    }
    // Without a match in `shortNames` the path comes back as the caller spelled it. Both sides of
    // the comparison go through `Key`, so case and slashes do not matter.
    std::string answer = longPath;
    for (const auto& [path, shortForm] : shortNames)
        if (Key(path) == key) answer = shortForm;
    // The result has two meanings. "C:\A.TXT" has 8 characters: a buffer of 8 is left unwritten
    // and 9 is returned, the size needed with terminator, while a buffer of 9 is filled and 8 is
    // returned. A result not below `size` therefore means nothing was copied.
    if (!shortPath || answer.size() + 1 > size) return static_cast<std::uint32_t>(answer.size() + 1);
    std::memcpy(shortPath, answer.c_str(), answer.size() + 1);
    return static_cast<std::uint32_t>(answer.size());
}

}  // namespace fnd::fake
