// The simulated registry: the .reg loader on tricky inputs, and the Win32 results the
// component's registry code depends on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/fake_registry.h"

namespace fnd::fake {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills simulated registries from .reg text or by direct calls, then checks them from two sides.
// The loader tests read back through the fake's own accessors, which take a full textual path and
// need no handle. The Win32 tests go through handles instead and check result codes, the in-out
// sizes and what happens to the caller's buffer. Each handle opened there has to be closed by the
// test itself, since the fake counts open keys and bad closes.
std::string Fixture(const char* name) { return std::string(FND_FIXTURE_DIR) + "/registry/" + name; }

// Stored registry text includes its terminator, so "AB" becomes the three bytes 41 42 00.
Bytes Text(const std::string& s, bool terminated = true) {
    Bytes b(s.begin(), s.end());
    if (terminated) b.push_back(0);
    return b;
}

TEST(RegFileLoader, ReadsTheTrickyForms) {
    FakeRegistry reg;
    std::string error;
    ASSERT_TRUE(reg.ImportFile(Fixture("loader_tricky.reg"), &error)) << error;

    const char* key = "HKEY_LOCAL_MACHINE\\Software\\Tricky";
    // Data is compared as raw bytes: the number 0xDEADBEEF is stored low byte first as EF BE AD
    // DE, and a multi-string ends with a second zero after the last string's own.
    struct Case {
        const char* name;
        std::uint32_t type;
        Bytes data;
    } cases[] = {
        {"Quote \"inside\"", platform::kRegSz, Text("C:\\Program Files\\\"x\"")},
        {"", platform::kRegSz, Text("the default")},
        {"multi", platform::kRegMultiSz, Bytes{'o', 'n', 'e', 0, 't', 'w', 'o', 0, 0}},
        {"Expand", platform::kRegExpandSz, Text("%WINDIR%\\")},
        {"Number", platform::kRegDword, Bytes{0xEF, 0xBE, 0xAD, 0xDE}},
        {"Empty", platform::kRegBinary, Bytes{}},
        {"none", 0, Bytes{0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no row expects, so a lookup that fails to set the type is noticed even
        // for the row whose type is 0.
        std::uint32_t type = 99;
        Bytes data;
        ASSERT_TRUE(reg.GetValue(key, c.name, &type, &data));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data, c.data);
    }
    EXPECT_FALSE(reg.GetValue(key, "Gone", nullptr, nullptr)) << "\"x\"=- deletes the value";
    // The stored spelling is kept here ("Multi", "NONE") although the lookups above found the same
    // values as "multi" and "none": letter case is ignored in the search but preserved in the
    // listing.
    EXPECT_EQ(reg.ValueNames(key),
              (std::vector<std::string>{"Quote \"inside\"", "", "Multi", "Expand", "Number", "Empty", "zeta", "alpha",
                                        "Mid", "NONE"}))
        << "values keep the order they were written in";
    // A closing bracket inside the key name must not end the header early. The path also shows
    // that HKLM stands for the long root name and that letter case does not matter.
    EXPECT_TRUE(reg.HasKey("HKLM\\SOFTWARE\\tricky\\sub key with ] bracket"));
    EXPECT_FALSE(reg.HasKey("HKLM\\Software\\Doomed")) << "[-KEY] removes the key and everything below";
    // The parent of the deleted key must survive, so a removal that reaches upwards would fail
    // here.
    EXPECT_TRUE(reg.HasKey("HKLM\\Software"));
    EXPECT_EQ(reg.SubkeyNames("HKCU\\Software\\Order"), (std::vector<std::string>{"a", "b", "C"}))
        << "subkeys come in name order, letter case ignored";
}

TEST(RegFileLoader, RejectsWhatRegeditCannotRead) {
    struct Case {
        const char* label;
        const char* text;
        const char* lineMention;
    } cases[] = {
        {"no header", "[HKEY_LOCAL_MACHINE\\X]\n", "line 1"},
        {"value before any key", "REGEDIT4\n\"a\"=\"b\"\n", "line 2"},
        {"dword too long", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:123456789\n", "line 3"},
        {"dword not hex", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:12z4\n", "line 3"},
        {"hex byte of three digits", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=hex:01,234\n", "line 3"},
        {"unknown root", "REGEDIT4\n[HKEY_NOWHERE\\X]\n", "line 2"},
        {"unterminated text", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"b\n", "line 3"},
        {"error after a continuation", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=hex:01,\\\n 02\n\"b\"=bad\n",
         "line 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeRegistry reg;
        std::string error;
        EXPECT_FALSE(reg.Import(c.text, &error));
        // Looks for the line number inside the message and leaves the rest of the wording free to
        // change.
        EXPECT_NE(error.find(c.lineMention), std::string::npos) << error;
    }
}

// The version 5 format writes expandable text as UTF-16, low byte first. The six bytes 41 00 42 00
// 00 00 are therefore stored as the three bytes of "AB" with its terminator, while plain hex data
// must not be narrowed.
TEST(RegFileLoader, UnicodeFormatNarrowsTextData) {
    FakeRegistry reg;
    std::string error;
    ASSERT_TRUE(reg.Import("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\W]\r\n"
                           "\"e\"=hex(2):41,00,42,00,00,00\r\n\"b\"=hex:41,00\r\n",
                           &error))
        << error;
    Bytes data;
    ASSERT_TRUE(reg.GetValue("HKCU\\W", "e", nullptr, &data));
    EXPECT_EQ(data, Text("AB"));
    ASSERT_TRUE(reg.GetValue("HKCU\\W", "b", nullptr, &data));
    EXPECT_EQ(data, (Bytes{0x41, 0x00})) << "binary data stays as written";
}

// The order of creation matters: "hello" is value 0 and "n" is value 1, and the enumeration tests
// ask for them by those indexes. "Subkey01" is the single subkey, so subkey index 1 is past the
// end. There is no destructor, so each test closes the key itself.
struct OpenedKey {
    FakeRegistry reg;
    platform::Handle key = 0;
    OpenedKey() {
        reg.SetString("HKLM\\Software\\Probe", "hello", "hello");
        reg.SetDword("HKLM\\Software\\Probe", "n", 7);
        reg.CreateKey("HKLM\\Software\\Probe\\Subkey01");
        // A fatal ASSERT returns from its function and cannot be used in a constructor, hence
        // EXPECT. The different letter case checks that opening ignores it.
        EXPECT_EQ(reg.RegOpenKeyExA(platform::kHkeyLocalMachine, "software\\PROBE", platform::kKeyRead, &key), 0);
    }
};

TEST(FakeRegistryWin32, QueryValueReportsTheSizeNeededAndLeavesTheBufferAlone) {
    // "hello" takes 6 bytes with its terminator. Both outcomes store 6 in the size: a 64-byte
    // buffer learns how much was used, a 5-byte one how much is needed.
    struct Case {
        const char* label;
        std::uint32_t size;
        long result;
        std::uint32_t sizeAfter;
        bool written;
    } cases[] = {
        {"large buffer", 64, 0, 6, true}, {"exact size", 6, 0, 6, true},
        {"one short", 5, platform::kErrorMoreData, 6, false}, {"tiny", 3, platform::kErrorMoreData, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenedKey o;
        std::uint8_t buffer[64];
        // The fill pattern makes a partial copy into a buffer that is too small visible.
        std::memset(buffer, 0xAA, sizeof buffer);
        std::uint32_t size = c.size;
        std::uint32_t type = 0;
        EXPECT_EQ(o.reg.RegQueryValueExA(o.key, "HELLO", &type, buffer, &size), c.result);
        EXPECT_EQ(size, c.sizeAfter);
        if (c.written)
            EXPECT_STREQ(reinterpret_cast<char*>(buffer), "hello");
        else
            EXPECT_EQ(buffer[0], 0xAA) << "buffer touched";
        o.reg.RegCloseKey(o.key);
    }

    OpenedKey o;
    std::uint32_t size = 0;
    EXPECT_EQ(o.reg.RegQueryValueExA(o.key, "hello", nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, 6u) << "a null buffer asks for the size";
    // A size unlike any real answer shows that a missing value leaves the caller's size as it was.
    size = 17;
    EXPECT_EQ(o.reg.RegQueryValueExA(o.key, "missing", nullptr, nullptr, &size), platform::kErrorFileNotFound);
    EXPECT_EQ(size, 17u);
    EXPECT_EQ(o.reg.RegQueryValueExA(o.key, nullptr, nullptr, nullptr, &size), platform::kErrorFileNotFound)
        << "no default value was written";
    o.reg.RegCloseKey(o.key);
}

// The count going in includes the terminator and the count coming out does not: "Subkey01" has 8
// characters, so 8 is too small, while 9 succeeds and returns 8.
TEST(FakeRegistryWin32, EnumKeyNeedsRoomForTheTerminator) {
    struct Case {
        std::uint32_t chars;
        long result;
        std::uint32_t charsAfter;
    } cases[] = {{8, platform::kErrorMoreData, 8}, {9, 0, 8}, {256, 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        OpenedKey o;
        char name[256];
        std::memset(name, 'X', sizeof name);
        std::uint32_t chars = c.chars;
        EXPECT_EQ(o.reg.RegEnumKeyExA(o.key, 0, name, &chars), c.result);
        EXPECT_EQ(chars, c.charsAfter);
        if (c.result == 0)
            EXPECT_STREQ(name, "Subkey01");
        else
            EXPECT_EQ(name[0], 'X');
        // The call above has overwritten the count, so it must be set to the full buffer size
        // again before the next call.
        chars = sizeof name;
        EXPECT_EQ(o.reg.RegEnumKeyExA(o.key, 1, name, &chars), platform::kErrorNoMoreItems);
        o.reg.RegCloseKey(o.key);
    }
}

// With 3 bytes for the name, "hello" is cut to "he" plus a terminator and the count stays 3, so
// the length needed is not reported. Once the name fits, the same result code refers to the data,
// and the data size becomes 6.
TEST(FakeRegistryWin32, EnumValueCutsTheNameOrReportsTheDataSize) {
    OpenedKey o;
    char name[3];
    std::uint32_t nameChars = sizeof name;
    std::uint8_t data[2];
    std::uint32_t dataSize = sizeof data;
    EXPECT_EQ(o.reg.RegEnumValueA(o.key, 0, name, &nameChars, nullptr, data, &dataSize), platform::kErrorMoreData);
    EXPECT_STREQ(name, "he");
    EXPECT_EQ(nameChars, 3u);

    char longName[16];
    nameChars = sizeof longName;
    EXPECT_EQ(o.reg.RegEnumValueA(o.key, 0, longName, &nameChars, nullptr, data, &dataSize), platform::kErrorMoreData);
    EXPECT_EQ(dataSize, 6u);

    std::uint32_t type = 0;
    std::uint8_t dword[4];
    // Both sizes are in-out parameters changed by the earlier calls, so they are restored before
    // asking for value 1.
    dataSize = sizeof dword;
    nameChars = sizeof longName;
    EXPECT_EQ(o.reg.RegEnumValueA(o.key, 1, longName, &nameChars, &type, dword, &dataSize), 0);
    EXPECT_STREQ(longName, "n");
    EXPECT_EQ(type, platform::kRegDword);
    EXPECT_EQ(dword[0], 7);
    o.reg.RegCloseKey(o.key);
}

TEST(FakeRegistryWin32, HandleBookkeepingAndOpenFailures) {
    FakeRegistry reg;
    reg.CreateKey("HKLM\\A\\B");
    // Denying a key also blocks the way to keys below it: opening "A\Secret\Inner" gives access
    // denied. The fake's own CreateKey still works below it, which is how Inner gets there.
    reg.Deny("HKLM\\A\\Secret");
    reg.CreateKey("HKLM\\A\\Secret\\Inner");

    // One trailing backslash is accepted, but a leading or doubled one gives 161. An empty subkey
    // opens the root again as a handle that counts as open and must be closed.
    struct Case {
        const char* subkey;
        long result;
    } cases[] = {
        {"A\\B", 0},   {"a\\b\\", 0},           {"A\\C", platform::kErrorFileNotFound}, {"\\A", 161},
        {"A\\\\B", 161}, {"A\\Secret\\Inner", platform::kErrorAccessDenied},         {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subkey);
        // Starts non-zero, so the check below proves that a failed open clears the handle.
        platform::Handle key = 123;
        EXPECT_EQ(reg.RegOpenKeyExA(platform::kHkeyLocalMachine, c.subkey, platform::kKeyRead, &key), c.result);
        if (c.result == 0) {
            EXPECT_NE(key, 0u);
            EXPECT_EQ(reg.OpenKeys(), 1);
            EXPECT_EQ(reg.RegCloseKey(key), 0);
        } else {
            EXPECT_EQ(key, 0u);
        }
        EXPECT_EQ(reg.OpenKeys(), 0);
    }

    platform::Handle a = 0, b = 0;
    ASSERT_EQ(reg.RegOpenKeyExA(platform::kHkeyLocalMachine, "A", platform::kKeyRead, &a), 0);
    ASSERT_EQ(reg.RegOpenKeyExA(a, "B", platform::kKeyRead, &b), 0) << "relative to an open key";
    EXPECT_EQ(reg.OpenKeyPaths(), (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\A", "HKEY_LOCAL_MACHINE\\A\\B"}));
    // Deleting a key does not free handles to it: b then answers 1018 to a query, yet its first
    // close still succeeds and only the second one counts as a bad close.
    reg.DeleteKey("HKLM\\A\\B");
    std::uint32_t size = 0;
    EXPECT_EQ(reg.RegQueryValueExA(b, "x", nullptr, nullptr, &size), 1018) << "the key was deleted meanwhile";
    EXPECT_EQ(reg.RegCloseKey(b), 0);
    EXPECT_EQ(reg.RegCloseKey(b), platform::kErrorInvalidHandle);
    EXPECT_EQ(reg.badCloses, 1);
    EXPECT_EQ(reg.RegCloseKey(platform::kHkeyLocalMachine), 0) << "closing a root does nothing";
    EXPECT_EQ(reg.RegCloseKey(a), 0);
    EXPECT_EQ(reg.OpenKeys(), 0);
    EXPECT_EQ(reg.RegOpenKeyExA(0x4242, "A", platform::kKeyRead, &a), platform::kErrorInvalidHandle);
}

}  // namespace
}  // namespace fnd::fake
