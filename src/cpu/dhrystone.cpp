// Dhrystone 2.1, written from the benchmark's definition: its record type, the global and
// local variables, the procedures Proc_1 to Proc_8 and the functions Func_1 to Func_3.
//
// The benchmark's globals live in one State per run, so nothing survives a run and two runs
// on different threads cannot disturb each other. The procedures are kept out of line, as the
// benchmark's separately compiled parts are, and the final state of every run is folded into
// a volatile sink, so the compiler cannot discard the iterations whose results nobody reads.
//
// The code is placed the same way in every program that links it: the first routine starts a
// page and every routine starts a cache line. Where the linker happens to put it otherwise
// moves the score by a fifth on one processor (the same code scored 25,800 to 33,100 per
// second under Wine with nothing but the padding before it changed), so the component and a
// plain program linking the same file would each score their own luck, not the processor.
//
// The data is placed the same way too. The two records and the globals share one block that
// starts a page (each record on a cache line of its own, the globals after them), and the timed
// routine moves the loop's frame to the same place in its page before it calls the benchmark:
// how the heap and the stack happen to lie then no longer depends on the program, its C library
// or how deep the caller's stack is. (Under Wine the C library's blocks are 8-byte aligned, so a
// record there straddles two cache lines; natively it is 16-byte aligned. On the processor these
// scores were taken on neither placement moved the score measurably; on others a record split
// over two lines, or a stack store 4 KiB away from a load of the globals, costs cycles.)
//
// The 32-bit Windows build compiles this file with its arguments pushed (cmake/win32.cmake), as
// the 32-bit compilers of other systems do by default: the Windows target otherwise reserves
// every call's argument area in the frame, and that code ran 2 to 4 % slower here than the same
// source built for a 32-bit Linux program. Both now run the same instructions.
#include "cpu/dhrystone.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>


#if defined(__GNUC__)
#define FND_DHRY_OUT_OF_LINE __attribute__((noinline, noclone, aligned(64)))
#define FND_DHRY_PAGE_START __attribute__((noinline, noclone, aligned(4096)))
#else
#define FND_DHRY_OUT_OF_LINE
#define FND_DHRY_PAGE_START
#endif

namespace fnd::cpu {

namespace {

enum Enumeration { Ident_1, Ident_2, Ident_3, Ident_4, Ident_5 };

using One_Thirty = int;
using One_Fifty = int;
using Capital_Letter = char;
using Boolean = int;
using Str_30 = char[31];
using Arr_1_Dim = int[50];
using Arr_2_Dim = int[50][50];

// Two of these are linked through Ptr_Comp and copied whole by assignment in Proc_1. On a 32-bit
// build the size is 4 + 4 for the head and 40 for var_1 (4 + 4 + 31, padded to a multiple of 4),
// which gives the 48 asserted below.
struct Record {
    Record* Ptr_Comp;
    Enumeration Discr;
    union {
        struct {
            Enumeration Enum_Comp;
            int Int_Comp;
            char Str_Comp[31];
        } var_1;
        struct {
            Enumeration E_Comp_2;
            char Str_2_Comp[31];
        } var_2;
        struct {
            char Ch_1_Comp;
            char Ch_2_Comp;
        } var_3;
    } variant;
};
using Rec_Pointer = Record*;
// The benchmark's records are 48 bytes on the 32-bit machines it was written for.
static_assert(sizeof(void*) != 4 || sizeof(Record) == 48, "a Dhrystone record is 48 bytes");

// The benchmark's global variables.
struct State {
    // Both records are allocated and freed by Dhrystone; State only holds the pointers, and
    // deleting it does not release them.
    Rec_Pointer Ptr_Glob = nullptr;
    Rec_Pointer Next_Ptr_Glob = nullptr;
    int Int_Glob = 0;
    Boolean Bool_Glob = 0;
    char Ch_1_Glob = 0;
    char Ch_2_Glob = 0;
    Arr_1_Dim Arr_1_Glob = {};
    Arr_2_Dim Arr_2_Glob = {};
};

// The benchmark's heap data at fixed places in a page: the records on cache lines of their
// own, then the globals. The hot words of the globals then lie at page offsets 0x80 to 0x94,
// 0xb4 to 0xbc, 0x12c, 0x75c and 0x7b8 to 0x7c0, and the loop's frame (kFramePageOffset) keeps
// clear of them.
struct alignas(64) Block {
    void* memory;  // as allocated
    alignas(64) Record next;
    alignas(64) Record glob;
    alignas(64) State state;
};
constexpr std::uintptr_t kPage = 4096;
// Where in its page the benchmark's frame starts (the stack pointer as the routine is called).
constexpr std::uintptr_t kFramePageOffset = 0xe00;

// The benchmark's globals with Ptr_Glob and Next_Ptr_Glob set to the block's records; nullptr
// when there is no memory. Out of line, so that the benchmark's code knows of the globals and
// the records no more than it knows of the C library's blocks (its instructions stay those of
// separately allocated records).
State* NewState();
void DeleteState(State* state);

// The benchmark's string comparison, compiled with it instead of taken from the C library: the
// library's strcmp differs from one system to the next (a byte loop in one, vector code in
// another), and the score is to measure the processor running this code wherever it is built.
// Same sign as strcmp.
FND_DHRY_PAGE_START int Str_Cmp(const char* Str_1, const char* Str_2) {
    while (*Str_1 != '\0' && *Str_1 == *Str_2) {
        ++Str_1;
        ++Str_2;
    }
    return static_cast<unsigned char>(*Str_1) - static_cast<unsigned char>(*Str_2);
}

FND_DHRY_OUT_OF_LINE Boolean Func_3(Enumeration Enum_Par_Val) {
    Enumeration Enum_Loc = Enum_Par_Val;
    if (Enum_Loc == Ident_3) return true;
    return false;
}

// Answers Ident_1 for different characters and Ident_2 for equal ones. Only the equal case writes
// Ch_1_Glob, which Proc_2 later needs to be 'A'.
FND_DHRY_OUT_OF_LINE Enumeration Func_1(State& g, Capital_Letter Ch_1_Par_Val, Capital_Letter Ch_2_Par_Val) {
    Capital_Letter Ch_1_Loc = Ch_1_Par_Val;
    Capital_Letter Ch_2_Loc = Ch_1_Loc;
    if (Ch_2_Loc != Ch_2_Par_Val) return Ident_1;
    g.Ch_1_Glob = Ch_1_Loc;
    return Ident_2;
}

FND_DHRY_OUT_OF_LINE Boolean Func_2(State& g, Str_30 Str_1_Par_Ref, Str_30 Str_2_Par_Ref) {
    One_Thirty Int_Loc = 2;
    Capital_Letter Ch_Loc = 'A';
    // Int_Loc advances only when the two characters differ, so the strings must differ at these
    // positions or the loop does not end. With the benchmark's strings it compares 'R' (index 2)
    // with 'Y' (index 3), gets Ident_1 and leaves after one pass with Int_Loc at 3.
    while (Int_Loc <= 2)
        if (Func_1(g, Str_1_Par_Ref[Int_Loc], Str_2_Par_Ref[Int_Loc + 1]) == Ident_1) {
            Ch_Loc = 'A';
            Int_Loc += 1;
        }
    if (Ch_Loc >= 'W' && Ch_Loc < 'Z') Int_Loc = 7;
    if (Ch_Loc == 'R') return true;
    // In the main loop "1'ST" sorts before "2'ND", so the difference is negative, the function
    // answers false and Int_Glob is left alone.
    if (Str_Cmp(Str_1_Par_Ref, Str_2_Par_Ref) > 0) {
        Int_Loc += 7;
        g.Int_Glob = Int_Loc;
        return true;
    }
    return false;
}

FND_DHRY_OUT_OF_LINE void Proc_7(One_Fifty Int_1_Par_Val, One_Fifty Int_2_Par_Val, One_Fifty* Int_Par_Ref) {
    One_Fifty Int_Loc = Int_1_Par_Val + 2;
    *Int_Par_Ref = Int_2_Par_Val + Int_Loc;
}

// Maps one enumeration value to another through Enum_Ref_Par; only Ident_2 depends on Int_Glob.
// Proc_1 passes Ident_3: Func_3 is true, so the Ident_4 assignment is skipped, and the switch then
// stores Ident_2.
FND_DHRY_OUT_OF_LINE void Proc_6(State& g, Enumeration Enum_Val_Par, Enumeration* Enum_Ref_Par) {
    *Enum_Ref_Par = Enum_Val_Par;
    if (!Func_3(Enum_Val_Par)) *Enum_Ref_Par = Ident_4;
    switch (Enum_Val_Par) {
    case Ident_1: *Enum_Ref_Par = Ident_1; break;
    case Ident_2:
        if (g.Int_Glob > 100)
            *Enum_Ref_Par = Ident_1;
        else
            *Enum_Ref_Par = Ident_4;
        break;
    case Ident_3: *Enum_Ref_Par = Ident_2; break;
    case Ident_4: break;
    case Ident_5: *Enum_Ref_Par = Ident_3; break;
    }
}

// Int_1_Par_Val must lie between -4 and 14, so that Int_Loc - 1 is not negative and Int_Loc + 30
// stays within 50 elements. The main loop passes 3 and 7: Int_Loc is 8, elements 8 and 9 of the
// first array become 7, element 38 becomes 8, and [8][7] of the second array grows by one.
FND_DHRY_OUT_OF_LINE void Proc_8(State& g, Arr_1_Dim Arr_1_Par_Ref, Arr_2_Dim Arr_2_Par_Ref, int Int_1_Par_Val,
                                 int Int_2_Par_Val) {
    One_Fifty Int_Loc = Int_1_Par_Val + 5;
    Arr_1_Par_Ref[Int_Loc] = Int_2_Par_Val;
    Arr_1_Par_Ref[Int_Loc + 1] = Arr_1_Par_Ref[Int_Loc];
    Arr_1_Par_Ref[Int_Loc + 30] = Int_Loc;
    for (One_Fifty Int_Index = Int_Loc; Int_Index <= Int_Loc + 1; ++Int_Index)
        Arr_2_Par_Ref[Int_Loc][Int_Index] = Int_Loc;
    Arr_2_Par_Ref[Int_Loc][Int_Loc - 1] += 1;
    Arr_2_Par_Ref[Int_Loc + 20][Int_Loc] = Arr_1_Par_Ref[Int_Loc];
    // Proc_3 and Proc_2 both read this 5 later in the same iteration, so Proc_8 has to run before
    // them.
    g.Int_Glob = 5;
}

// Stores the first record's link through Ptr_Ref_Par, then sets the first record's Int_Comp to
// Int_Glob + 12. With the 5 left by Proc_8 that is 17, replacing the 5 just written by Proc_1.
FND_DHRY_OUT_OF_LINE void Proc_3(State& g, Rec_Pointer* Ptr_Ref_Par) {
    if (g.Ptr_Glob != nullptr) *Ptr_Ref_Par = g.Ptr_Glob->Ptr_Comp;
    Proc_7(10, g.Int_Glob, &g.Ptr_Glob->variant.var_1.Int_Comp);
}

FND_DHRY_OUT_OF_LINE void Proc_1(State& g, Rec_Pointer Ptr_Val_Par) {
    // The address is taken before the whole-record copy below. After that copy the second record's
    // Ptr_Comp points to the second record itself, because it receives the first record's link.
    Rec_Pointer Next_Record = Ptr_Val_Par->Ptr_Comp;
    *Ptr_Val_Par->Ptr_Comp = *g.Ptr_Glob;
    Ptr_Val_Par->variant.var_1.Int_Comp = 5;
    Next_Record->variant.var_1.Int_Comp = Ptr_Val_Par->variant.var_1.Int_Comp;
    Next_Record->Ptr_Comp = Ptr_Val_Par->Ptr_Comp;
    Proc_3(g, &Next_Record->Ptr_Comp);
    // Discr was copied from the first record, where set-up stored Ident_1 and nothing changes it,
    // so the main loop takes this branch. It leaves Enum_Comp at Ident_2 and Int_Comp at 10 + (6 +
    // 2) = 18 in the second record.
    if (Next_Record->Discr == Ident_1) {
        Next_Record->variant.var_1.Int_Comp = 6;
        Proc_6(g, Ptr_Val_Par->variant.var_1.Enum_Comp, &Next_Record->variant.var_1.Enum_Comp);
        Next_Record->Ptr_Comp = g.Ptr_Glob->Ptr_Comp;
        Proc_7(Next_Record->variant.var_1.Int_Comp, 10, &Next_Record->variant.var_1.Int_Comp);
    } else {
        *Ptr_Val_Par = *Ptr_Val_Par->Ptr_Comp;
    }
}

FND_DHRY_OUT_OF_LINE void Proc_2(State& g, One_Fifty* Int_Par_Ref) {
    One_Fifty Int_Loc = *Int_Par_Ref + 10;
    Enumeration Enum_Loc = Ident_2;
    // Ends only when Ch_1_Glob is 'A', which Proc_5 sets at the start of each iteration. From the
    // main loop's 1, Int_Loc goes to 11 and then 10, and the result is 10 - 5 = 5.
    do
        if (g.Ch_1_Glob == 'A') {
            Int_Loc -= 1;
            *Int_Par_Ref = Int_Loc - g.Int_Glob;
            Enum_Loc = Ident_1;
        }
    while (Enum_Loc != Ident_1);
}

// Must follow Proc_5, whose 'A' makes the comparison true. The 'B' stored here is the upper bound
// of the character loop in Dhrystone.
FND_DHRY_OUT_OF_LINE void Proc_4(State& g) {
    Boolean Bool_Loc = g.Ch_1_Glob == 'A';
    g.Bool_Glob = Bool_Loc | g.Bool_Glob;
    g.Ch_2_Glob = 'B';
}

FND_DHRY_OUT_OF_LINE void Proc_5(State& g) {
    g.Ch_1_Glob = 'A';
    g.Bool_Glob = false;
}

// Being volatile, the write must really happen, which keeps the values summed into it needed.
volatile int gDhrystoneSink = 0;

}  // namespace

FND_DHRY_OUT_OF_LINE DhrystoneResult Dhrystone(std::int32_t Number_Of_Runs) {
    DhrystoneResult result;
    State* state = NewState();
    if (!state) return result;
    State& g = *state;
    One_Fifty Int_1_Loc = 0;
    One_Fifty Int_2_Loc = 0;
    One_Fifty Int_3_Loc = 0;
    char Ch_Index;
    Enumeration Enum_Loc = Ident_1;
    Str_30 Str_1_Loc;
    Str_30 Str_2_Loc = {};

    result.allocated = true;

    g.Ptr_Glob->Ptr_Comp = g.Next_Ptr_Glob;
    g.Ptr_Glob->Discr = Ident_1;
    g.Ptr_Glob->variant.var_1.Enum_Comp = Ident_3;
    g.Ptr_Glob->variant.var_1.Int_Comp = 40;
    std::strcpy(g.Ptr_Glob->variant.var_1.Str_Comp, "DHRYSTONE PROGRAM, SOME STRING");
    std::strcpy(Str_1_Loc, "DHRYSTONE PROGRAM, 1'ST STRING");
    g.Arr_2_Glob[8][7] = 10;

    for (std::int32_t Run_Index = 1; Run_Index <= Number_Of_Runs; ++Run_Index) {
        Proc_5(g);
        Proc_4(g);
        Int_1_Loc = 2;
        Int_2_Loc = 3;
        std::strcpy(Str_2_Loc, "DHRYSTONE PROGRAM, 2'ND STRING");
        Enum_Loc = Ident_2;
        g.Bool_Glob = !Func_2(g, Str_1_Loc, Str_2_Loc);
        while (Int_1_Loc < Int_2_Loc) {
            Int_3_Loc = 5 * Int_1_Loc - Int_2_Loc;
            Proc_7(Int_1_Loc, Int_2_Loc, &Int_3_Loc);
            Int_1_Loc += 1;
        }
        Proc_8(g, g.Arr_1_Glob, g.Arr_2_Glob, Int_1_Loc, Int_3_Loc);
        Proc_1(g, g.Ptr_Glob);
        for (Ch_Index = 'A'; Ch_Index <= g.Ch_2_Glob; ++Ch_Index) {
            if (Enum_Loc == Func_1(g, Ch_Index, 'C')) {
                Proc_6(g, Ident_1, &Enum_Loc);
                std::strcpy(Str_2_Loc, "DHRYSTONE PROGRAM, 3'RD STRING");
                Int_2_Loc = Run_Index;
                g.Int_Glob = Run_Index;
            }
        }
        Int_2_Loc = Int_2_Loc * Int_1_Loc;
        Int_1_Loc = Int_2_Loc / Int_3_Loc;
        Int_2_Loc = 7 * (Int_2_Loc - Int_3_Loc) - Int_1_Loc;
        Proc_2(g, &Int_1_Loc);
    }

    result.intGlob = g.Int_Glob;
    result.boolGlob = g.Bool_Glob;
    result.ch1Glob = g.Ch_1_Glob;
    result.ch2Glob = g.Ch_2_Glob;
    result.arr1Glob8 = g.Arr_1_Glob[8];
    result.arr2Glob8_7 = g.Arr_2_Glob[8][7];
    result.ptrGlobDiscr = g.Ptr_Glob->Discr;
    result.ptrGlobEnumComp = g.Ptr_Glob->variant.var_1.Enum_Comp;
    result.ptrGlobIntComp = g.Ptr_Glob->variant.var_1.Int_Comp;
    std::memcpy(result.ptrGlobStrComp, g.Ptr_Glob->variant.var_1.Str_Comp, sizeof result.ptrGlobStrComp);
    result.nextDiscr = g.Next_Ptr_Glob->Discr;
    result.nextEnumComp = g.Next_Ptr_Glob->variant.var_1.Enum_Comp;
    result.nextIntComp = g.Next_Ptr_Glob->variant.var_1.Int_Comp;
    std::memcpy(result.nextStrComp, g.Next_Ptr_Glob->variant.var_1.Str_Comp, sizeof result.nextStrComp);
    result.int1Loc = Int_1_Loc;
    result.int2Loc = Int_2_Loc;
    result.int3Loc = Int_3_Loc;
    result.enumLoc = Enum_Loc;
    std::memcpy(result.str1Loc, Str_1_Loc, sizeof result.str1Loc);
    std::memcpy(result.str2Loc, Str_2_Loc, sizeof result.str2Loc);

    DeleteState(state);
    return result;
}

FND_DHRY_OUT_OF_LINE void DhrystoneRun(void*) {
#if defined(__GNUC__)
    // The benchmark's frame just below kFramePageOffset in its page, whatever the caller's
    // depth (to the 16 bytes the compiler keeps the stack aligned to: the same instructions on
    // every side put it at the same place). The skipped stack
    // ends in the page below the last one written at most, and its lowest byte is written
    // before the call, so a stack that grows through a guard page (Windows) grows here page by
    // page as it does anyway.
    volatile char* const top = static_cast<volatile char*>(__builtin_alloca(16));
    top[0] = 0;
    const std::uintptr_t skip = (reinterpret_cast<std::uintptr_t>(top) - kFramePageOffset) & (kPage - 1);
    volatile char* const bottom = static_cast<volatile char*>(__builtin_alloca(skip + 16));
    bottom[0] = 0;
#endif
    const DhrystoneResult r = Dhrystone(kDhrystoneRuns);
    gDhrystoneSink = r.intGlob + r.arr2Glob8_7 + r.ptrGlobIntComp + r.nextIntComp + r.int1Loc + r.int2Loc +
                     r.int3Loc + r.str2Loc[20];
}

namespace {

FND_DHRY_OUT_OF_LINE State* NewState() {
    void* const memory = std::malloc(sizeof(Block) + kPage - 1);
    if (!memory) return nullptr;
    Block* const block =
        reinterpret_cast<Block*>((reinterpret_cast<std::uintptr_t>(memory) + kPage - 1) & ~(kPage - 1));
    block->memory = memory;
    State* const state = new (&block->state) State();
    state->Next_Ptr_Glob = &block->next;
    state->Ptr_Glob = &block->glob;
    return state;
}

FND_DHRY_OUT_OF_LINE void DeleteState(State* state) {
    void* const memory = reinterpret_cast<Block*>(reinterpret_cast<char*>(state) - offsetof(Block, state))->memory;
    state->~State();
    std::free(memory);
}

}  // namespace

}  // namespace fnd::cpu
