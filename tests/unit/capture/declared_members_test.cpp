// The members' declarations fndreplay gathers by, made at build time from the interface
// definition the type library is made from: each kind of declaration read as the type library
// holds it, in the order of the interface's function table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_backend.h"

namespace fndreplay {
namespace {

using fndreport::MemberInfo;
using fndreport::MemberKind;
using fndreport::ParamType;

struct DeclarationCase {
    const char* name;  // of the case
    const char* cls;
    const char* member;
    int occurrence;  // 0: the first declaration of that name, 1: the second (a property's put)
    MemberKind kind;
    std::vector<ParamType> ins;
    ParamType out;
};
void PrintTo(const DeclarationCase& c, std::ostream* out) { *out << c.name; }

const DeclarationCase kDeclarations[] = {
    {"PlainProperty", "cpu", "CPUDesc", 0, MemberKind::Get, {}, ParamType::Text},
    {"MethodWithAnItem", "cpu", "CpuInfo", 0, MemberKind::Method, {ParamType::Text}, ParamType::Text},
    {"MethodWithoutResult", "disk", "CalcFreeSpace", 0, MemberKind::Method, {}, ParamType::None},
    {"PropertyWithIndex", "sys", "FilePath", 0, MemberKind::Get, {ParamType::Short}, ParamType::Text},
    {"ItsPutWithIndexAndValue", "sys", "FilePath", 1, MemberKind::Put, {ParamType::Short, ParamType::Text}, ParamType::None},
    {"ThreeArguments", "sys", "SMBIOSstring", 0, MemberKind::Get, {ParamType::Text, ParamType::Short, ParamType::Text},
     ParamType::Text},
    {"IntArgument", "sys", "DeviceInfo", 0, MemberKind::Method, {ParamType::Int}, ParamType::Short},
    {"DateResult", "disk", "LastScan", 0, MemberKind::Get, {}, ParamType::Date},
    {"NameAsDeclaredNotAsDescribed", "sys", "flags", 0, MemberKind::Get, {}, ParamType::Long},
    {"FloatResult", "video", "VidSpeed", 0, MemberKind::Get, {}, ParamType::Float},
};

class Declarations : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(Declarations, ReadAsTheTypeLibraryHoldsThem) {
    const DeclarationCase& c = GetParam();
    int seen = 0;
    const MemberInfo* found = nullptr;
    const std::vector<MemberInfo> members = DeclaredMembers(c.cls);
    for (const MemberInfo& m : members) {
        if (m.name == c.member && seen++ == c.occurrence) found = &m;
    }
    ASSERT_NE(found, nullptr) << c.cls << "." << c.member;
    EXPECT_EQ(static_cast<int>(found->kind), static_cast<int>(c.kind));
    ASSERT_EQ(found->ins.size(), c.ins.size());
    for (std::size_t i = 0; i < c.ins.size(); ++i) EXPECT_STREQ(TypeName(found->ins[i]), TypeName(c.ins[i])) << i;
    EXPECT_STREQ(TypeName(found->out), TypeName(c.out));
}

INSTANTIATE_TEST_SUITE_P(Cases, Declarations, ::testing::ValuesIn(kDeclarations),
                         [](const auto& info) { return std::string(info.param.name); });

// Every class, its members in the order of the function table (ids 1, 2, ... with a getter
// before its setter); no class the component does not have.
TEST(DeclarationOrder, FollowsTheFunctionTable) {
    const struct {
        const char* cls;
        std::size_t count;
        const char* first;
        const char* last;
    } kClasses[] = {{"cpu", 13, "CPUDesc", "CpuInfo"},      {"video", 5, "VideoDesc", "VidBpp"},
                    {"disk", 30, "CachedSpeed", "nsCachePath"}, {"memory", 8, "RAM", "MemoryDetail"},
                    {"sys", 76, "OSVersion", "WindowsVersion"}, {"CDDrive", 6, "enumCD", "CDRevision"},
                    {"sound", 10, "NWaveDevices", "PlaySoundMCI"}, {"email", 11, "send", "ClearAttachments"}};
    for (const auto& c : kClasses) {
        const std::vector<MemberInfo> m = DeclaredMembers(c.cls);
        ASSERT_EQ(m.size(), c.count) << c.cls;
        EXPECT_EQ(m.front().name, c.first) << c.cls;
        EXPECT_EQ(m.back().name, c.last) << c.cls;
    }
    const std::vector<MemberInfo> disk = DeclaredMembers("disk");
    EXPECT_EQ(disk[4].name, "DrivePath");
    EXPECT_EQ(static_cast<int>(disk[4].kind), static_cast<int>(MemberKind::Get));
    EXPECT_EQ(disk[5].name, "DrivePath");
    EXPECT_EQ(static_cast<int>(disk[5].kind), static_cast<int>(MemberKind::Put));
    EXPECT_TRUE(DeclaredMembers("Fennodyne").empty());
}

}  // namespace
}  // namespace fndreplay
