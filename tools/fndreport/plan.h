// What only a person can decide about the component's members. The classes' members, their
// types and kinds come from the registered type library at run time; this small table says
// which items the item-keyed members are asked for, which members are benchmarks (with their
// titles, units and expected durations), which send traffic, which are read only by a walk of
// the report's own, which number is best shown in hexadecimal, and which answer without the
// consent gate. A member that is in none of these and takes no argument is read as it is.
// Portable C++.
#pragma once

#include <string>
#include <vector>

namespace fndreport {

// The eight classes in report order.
extern const char* const kClassNames[8];

// An item-keyed member and the items it is asked for, in order. The report keys each answer
// as script writes the call: CpuInfo("FullName"), FreeSystemResources(0).
struct ItemPlan {
    const char* cls;
    const char* member;
    std::vector<const char*> items;
    // The first item's answer is a comma-separated list of further items, each asked for in
    // turn (WindowsVersion("*")); the items after the first are asked for as they are.
    bool listsMore = false;
};
const std::vector<ItemPlan>& ItemPlans();

// A firmware structure and the fields of it the report reads with SMBIOSstring, instance by
// instance: the fields of the catalogue first, then those later firmware versions added.
struct SmbiosPlan {
    const char* id;         // the list's key: smbios_processor
    const char* structure;  // the structure's name as SMBIOSstring takes it: "Processor"
    int maxInstances;
    std::vector<const char*> fields;
};
const std::vector<SmbiosPlan>& SmbiosPlans();

struct BenchmarkPlan {
    const char* cls;
    const char* member;
    const char* title;
    const char* unit;
    double estimate;                   // seconds it takes, as measured (plan.cpp)
    const char* companion = nullptr;   // a member read right after it (TestTime)
    // It sends traffic: it runs only when the person asks for it (--upload, --ping HOST).
    const char* network = nullptr;     // the option that runs it
};
const std::vector<BenchmarkPlan>& BenchmarkPlans();
const BenchmarkPlan* FindBenchmark(const std::string& cls, const std::string& member);

// Members that a walk or a selection of the report reads, never as plain members: a name, or
// a prefix ending in '*' ("Device*").
struct ClaimPlan {
    const char* cls;
    const char* pattern;
    const char* by;  // the list or selection that reads them
};
const std::vector<ClaimPlan>& ClaimPlans();
// The claim that covers `member`, or null.
const ClaimPlan* ClaimOf(const std::string& cls, const std::string& member);

// Members the report never calls, and why: the notes of the report say so in a sentence of
// their own (they wait, play a sound, send, open a dialog, or change what the class selects).
bool IsNotCalled(const std::string& cls, const std::string& member);

// The columns a walk's row starts with: the ones that name the row (the comparison of two
// reports keys a row by its first two cells). The walk's other members follow in the order of
// the type library.
std::vector<std::string> RowLead(const std::string& list);

// The members read for every hard disk drive of the drive walk.
const std::vector<const char*>& DriveMembers();

// Whole numbers best shown in hexadecimal beside the decimal (bit sets, serial numbers).
bool IsHex(const std::string& cls, const std::string& member);

// Members that answer without asking for consent: an S_OK from them says nothing about it,
// and their E_FAIL is their own answer, not a refusal.
bool IsUngated(const std::string& member);

// A member the report is given items for, by key ("CpuInfo" for cpu), or null.
const ItemPlan* FindItems(const std::string& cls, const std::string& member);

}  // namespace fndreport
