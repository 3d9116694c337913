// Registry helpers: root abbreviations, RegKey's buffer rules, the defaults of RegGetDword and
// RegGetString, and the textual-path readers of ProbeKit. Every key opened must be closed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/fake_machine.h"
#include "frame/probe_kit.h"
#include "frame/registry.h"

namespace fnd {
namespace {

// Exercises the registry helpers on a simulated machine loaded from one fixture file. RegKey holds
// a single open key, the RegGet functions open and close one for a single read, and the ProbeKit
// readers start from a path in text form. Failure is tested as closely as success, because the
// helpers differ in what they leave in the caller's buffer: a default, zeros or the old content.
// Output variables are filled with marker values first so that those differences show.
constexpr platform::Handle kHklm = platform::kHkeyLocalMachine;
constexpr const char* kKey = "Software\\Fennotest";

// Checks for leaked keys in its destructor. Declare the machine before any RegKey or ProbeKit that
// uses it: locals are destroyed in reverse order, so a holder then closes its key before the count
// is taken.
struct HelperMachine : fake::FakeMachine {
    HelperMachine() {
        std::string error;
        EXPECT_TRUE(fakeRegistry.ImportFile(std::string(FND_FIXTURE_DIR) + "/registry/frame_helpers.reg", &error))
            << error;
    }
    ~HelperMachine() {
        EXPECT_EQ(fakeRegistry.OpenKeys(), 0) << "a registry key was left open";
        EXPECT_EQ(fakeRegistry.badCloses, 0);
    }
};

TEST(ParseRegRoot, AbbreviationsOfTheTableOnly) {
    // A root is exactly four letters, compared without regard to case, and one separator of any
    // kind. "HKU\Software" fails because its first four characters are "HKU\", and a bare "HKLM"
    // fails because the separator is missing.
    struct Case {
        const char* path;
        bool ok;
        platform::Handle root;
        const char* subkey;
    } cases[] = {
        {"HKCR\\CLSID", true, platform::kHkeyClassesRoot, "CLSID"},
        {"HKCU\\Software", true, platform::kHkeyCurrentUser, "Software"},
        {"HKLM\\Software", true, platform::kHkeyLocalMachine, "Software"},
        {"hklm\\Software", true, platform::kHkeyLocalMachine, "Software"},
        {"HkCu\\x", true, platform::kHkeyCurrentUser, "x"},
        {"HKUS\\.DEFAULT", true, platform::kHkeyUsers, ".DEFAULT"},
        {"HKCC\\System", true, platform::kHkeyCurrentConfig, "System"},
        {"HKDD\\PerfStats", true, platform::kHkeyDynData, "PerfStats"},
        {"HKLM\\", true, platform::kHkeyLocalMachine, ""},
        {"HKLM/Software", true, platform::kHkeyLocalMachine, "Software"},  // the fifth character is skipped
        {"HKU\\Software", false, 0, nullptr},
        {"HKEY_LOCAL_MACHINE\\Software", false, 0, nullptr},
        {"HKPD\\Global", false, 0, nullptr},
        {"HKLM", false, 0, nullptr},
        {"HKL", false, 0, nullptr},
        {"", false, 0, nullptr},
        {nullptr, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        // Neither starting value is an expected result, so the checks prove that failure clears
        // the root and the subkey pointer.
        platform::Handle root = 42;
        const char* subkey = "unset";
        EXPECT_EQ(ParseRegRoot(c.path, &root, &subkey), c.ok);
        EXPECT_EQ(root, c.root);
        if (c.subkey)
            EXPECT_STREQ(subkey, c.subkey);
        else
            EXPECT_EQ(subkey, nullptr);
    }
}

TEST(RegKeyGetString, CutsToTheBufferAndAlwaysTerminates) {
    // The last byte is zero in every row, even when the text ends earlier. A default is cut to
    // size minus one and the rest is zeroed: "fallback" in 6 bytes leaves "fallb". Without a
    // default, a failed read zeroes the first and last bytes and leaves the X bytes between them.
    struct Case {
        const char* label;
        const char* name;
        std::uint32_t size;
        const char* defaultText;
        bool read;
        std::vector<char> expected;  // the whole buffer
    } cases[] = {
        {"longer value, default", "Long", 4, "dflt", false, {'d', 'f', 'l', 0}},
        {"longer value, no default", "Long", 4, nullptr, false, {0, 'X', 'X', 0}},
        {"value filling the buffer needs one byte more", "Exact", 4, nullptr, false, {0, 'X', 'X', 0}},
        {"short value", "Short", 4, "dflt", true, {'a', 'b', 0, 0}},
        {"missing value, long default padded", "Missing", 6, "fallback", false, {'f', 'a', 'l', 'l', 'b', 0}},
        {"missing value, short default padded", "Missing", 6, "ab", false, {'a', 'b', 0, 0, 0, 0}},
        {"default value", nullptr, 16, nullptr, true,
         {'d', 'e', 'f', 'a', 'u', 'l', 't', ' ', 't', 'e', 'x', 't', 0, 'X', 'X', 0}},
        {"text stored without terminator", "Bare", 6, nullptr, true, {'A', 'B', 0, 'X', 'X', 0}},
        {"number read as bytes", "Count", 6, nullptr, true, {0x2A, 0, 0, 0, 'X', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HelperMachine m;
        RegKey key(m);
        ASSERT_TRUE(key.Open(kHklm, kKey));
        std::vector<char> buffer(c.size, 'X');
        EXPECT_EQ(key.GetString(c.name, buffer.data(), c.size, c.defaultText), c.read);
        EXPECT_EQ(buffer, c.expected);
        key.Close();
    }
}

TEST(RegKeyGetString, DefaultIsNotCutInsideATwoByteCharacter) {
    HelperMachine m;
    // Makes 0x82 the first half of a two-byte character. Three bytes are free before the
    // terminator, so "ab" plus a pair loses the whole pair, while "a" plus a pair fits exactly.
    m.fakeText.leadBytes = {0x82};
    RegKey key(m);
    ASSERT_TRUE(key.Open(kHklm, kKey));
    char buffer[4];
    EXPECT_FALSE(key.GetString("Missing", buffer, sizeof buffer, "ab\x82\xA0"));
    EXPECT_EQ(std::vector<char>(buffer, buffer + 4), (std::vector<char>{'a', 'b', 0, 0}));
    EXPECT_FALSE(key.GetString("Missing", buffer, sizeof buffer, "a\x82\xA0z"));
    EXPECT_EQ(std::vector<char>(buffer, buffer + 4), (std::vector<char>{'a', '\x82', '\xA0', 0}));
    key.Close();
}

TEST(RegGetHelpers, DefaultsForMissingKeysAndValues) {
    // The two helpers treat a missing key differently: RegGetDword still delivers its default, but
    // RegGetString gives an empty string and uses its default just for a missing value. Count
    // reads as "*" because 42 is the byte 0x2A, followed by zeros.
    struct Case {
        const char* label;
        const char* subkey;
        const char* name;
        bool read;
        std::uint32_t dword;
        const char* text;
    } cases[] = {
        {"both present", kKey, "Count", true, 42, "*\0"},
        {"missing value", kKey, "Missing", false, 0xDEF, "dflt"},
        {"missing key", "Software\\Nowhere", "Count", false, 0xDEF, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HelperMachine m;
        std::uint32_t value = 1;
        EXPECT_EQ(RegGetDword(m, kHklm, c.subkey, c.name, &value, 0xDEF), c.read);
        EXPECT_EQ(value, c.dword);

        char text[8];
        std::memset(text, 'X', sizeof text);
        EXPECT_EQ(RegGetString(m, kHklm, c.subkey, c.name, text, sizeof text, "dflt"), c.read);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(RegKeyGetDword, DefaultOnFailure) {
    HelperMachine m;
    RegKey key(m);
    std::uint32_t value = 5;
    // Reading without an open key is allowed and gives the default.
    EXPECT_FALSE(key.GetDword("Count", &value, 9)) << "nothing open";
    EXPECT_EQ(value, 9u);
    ASSERT_TRUE(key.Open(kHklm, kKey));
    EXPECT_FALSE(key.GetDword("Blob", &value, 3)) << "eight bytes do not fit";
    EXPECT_EQ(value, 3u);
    EXPECT_TRUE(key.GetDword("count", &value, 3));
    EXPECT_EQ(value, 42u);
    // The earlier key is still open here. The count of one below shows that Open released it, so
    // callers may reopen without calling Close.
    EXPECT_TRUE(key.Open(kHklm, "Software")) << "reopening closes the key held before";
    EXPECT_EQ(m.fakeRegistry.OpenKeys(), 1);
    key.Close();
}

TEST(RegKeyForEachSubkey, VisitsInOrderAndStopsAtTheFirstNonZero) {
    struct Case {
        const char* stopAt;
        int result;
        std::vector<std::string> visited;
    } cases[] = {
        {nullptr, 0, {"Alpha", "beta", "Gamma"}},
        {"beta", 7, {"Alpha", "beta"}},
        {"Alpha", 7, {"Alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt ? c.stopAt : "none");
        HelperMachine m;
        RegKey key(m);
        ASSERT_TRUE(key.Open(kHklm, "Software\\Fennotest\\Walk"));
        std::vector<std::string> visited;
        // The callback receives the handle of the key being walked, not of the subkey, and would
        // have to open the subkey by name. Its first non-zero return ends the walk and becomes the
        // result, so 7 at "beta" means "Gamma" is not visited.
        const int result = key.ForEachSubkey([&](platform::Handle held, const char* name) {
            EXPECT_EQ(held, key.handle());
            visited.push_back(name);
            return c.stopAt && std::strcmp(name, c.stopAt) == 0 ? 7 : 0;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(visited, c.visited);
        key.Close();
    }
}

TEST(RegKey, KeyLeftOpenIsClosedWhenTheHolderGoes) {
    HelperMachine m;
    {
        // Close is left out so that the end of this scope has to release the key; the machine
        // outside lives on to count it.
        RegKey key(m);
        ASSERT_TRUE(key.Open(kHklm, kKey));
        EXPECT_EQ(m.fakeRegistry.OpenKeys(), 1);
    }
    EXPECT_EQ(m.fakeRegistry.OpenKeys(), 0);
}

TEST(ReadRegPath, ClearsTheBufferAndReadsByTextualPath) {
    // The buffer is zeroed before anything can fail, so even an unknown root leaves zeros and not
    // the 0xAA fill. A short value is followed by zeros: "ab" in 5 bytes gives 61 62 00 00 00. The
    // backslash in "KERNEL\CPUUsage" belongs to the value's name and is not a path step.
    struct Case {
        const char* label;
        const char* path;
        const char* name;
        std::uint32_t size;
        bool read;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"value", "HKLM\\Software\\Fennotest", "Short", 5, true, {'a', 'b', 0, 0, 0}},
        {"under HKEY_USERS", "HKUS\\.DEFAULT\\Control Panel\\Desktop", "Wallpaper", 8, true,
         {'(', 'N', 'o', 'n', 'e', ')', 0, 0}},
        {"dynamic data root", "hkdd\\PerfStats\\StatData", "KERNEL\\CPUUsage", 4, true, {7, 0, 0, 0}},
        {"too small", "HKLM\\Software\\Fennotest", "Long", 4, false, {0, 0, 0, 0}},
        {"missing value", "HKLM\\Software\\Fennotest", "Missing", 4, false, {0, 0, 0, 0}},
        {"missing key", "HKLM\\Software\\Nowhere", "Short", 4, false, {0, 0, 0, 0}},
        {"HKU is not a root", "HKU\\.DEFAULT\\Control Panel\\Desktop", "Wallpaper", 4, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HelperMachine m;
        ProbeKit kit(m);
        std::vector<std::uint8_t> buffer(c.size, 0xAA);
        EXPECT_EQ(kit.ReadRegPath(c.path, c.name, buffer.data(), c.size), c.read);
        EXPECT_EQ(buffer, c.expected);
    }
}

TEST(ReadRegPathLength, ReportsTheSizeEvenWhenTheValueDoesNotFit) {
    // A non-zero result does not mean the data arrived: Blob has 8 bytes, and a 4-byte buffer gets
    // the answer 8 with nothing written. Callers must compare the result with their buffer size
    // before reading it. Zero covers a missing value, a missing key and a bad root alike.
    struct Case {
        const char* label;
        const char* path;
        const char* name;
        std::uint32_t size;
        std::uint32_t result;
        bool written;
    } cases[] = {
        {"fits", "HKLM\\Software\\Fennotest", "Blob", 16, 8, true},
        {"more data", "HKLM\\Software\\Fennotest", "Blob", 4, 8, false},
        {"missing value", "HKLM\\Software\\Fennotest", "Missing", 16, 0, false},
        {"missing key", "HKLM\\Software\\Nowhere", "Blob", 16, 0, false},
        {"bad root", "HKXX\\Software\\Fennotest", "Blob", 16, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HelperMachine m;
        ProbeKit kit(m);
        std::vector<std::uint8_t> buffer(c.size, 0xAA);
        EXPECT_EQ(kit.ReadRegPathLength(c.path, c.name, buffer.data(), c.size), c.result);
        // Blob starts with the byte 1, so the first byte is enough to tell a copy from the
        // untouched fill.
        EXPECT_EQ(buffer[0], c.written ? 1 : 0xAA) << "the buffer is not cleared first";
    }
}

}  // namespace
}  // namespace fnd
