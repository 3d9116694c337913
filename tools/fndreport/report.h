// One run of the report on this PC: the document it fills as it gathers, and what the crash
// handler needs to write what was gathered before a member brought the process down.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend.h"
#include "document.h"
#include "options.h"

namespace fndreport {

enum class Consent {
    NotAsked,   // nothing gated was called: the gate never asked
    InAdvance,  // --yes: the exported Enable3 opened the gate
    Agreed,     // the component's prompt was answered OK
    Refused,    // the prompt was answered Cancel (or could not be shown)
};
const char* ConsentName(Consent c);
const char* ConsentText(Consent c);

// How much of the sys class one gathering reads. A serial report reads all of it. A concurrent
// report reads its longest pieces (the BIOS id, which starts the firmware reader, the device walk
// with the monitors it finds, the application walk) each through a sys object of its own on a
// thread of its own, and the rest of the class marks their places in its document (Rest), which
// MergeSysPieces then fills: the class comes out as a serial report has it.
enum class SysPart { All, Rest, BiosIdOnly, DevicesOnly, ApplicationsOnly };

struct Run {
    Options options;
    Document doc;
    Consent consent = Consent::NotAsked;
    std::string consentNote;
    std::vector<std::string> notes;  // message boxes of the component, answered by the report
    std::string current;             // the member being called, "cpu.ClockFrequency"
    std::string crash;               // set when a member brought the process down
    SysPart sysPart = SysPart::All;
};

// The document's head: title, format, program, time (the backend's), component and options.
void StartDocument(Run& run, Backend& backend, const std::string& program, const std::string& module);
// Consent, notes and the crash into the document, as they stand.
void FinishDocument(Run& run);

// An answer as the document holds it.
Document AnswerDocument(const Answer& a);

// Reads what the component knows, through `backend`, into run.doc["classes"]. `modulePath` is
// the component's file (the file members describe it). Progress lines go to `progress`.
void Gather(Run& run, Backend& backend, const std::string& modulePath,
            const std::function<void(const std::string&)>& progress);

// Fills the places that the sys class `rest`, gathered with SysPart::Rest, left for `piece`
// from the sys class `theirs` that the piece's own gathering made; `theirs` null (its thread
// never finished) or a class whose object could not be created: the places go, and a note says
// what is missing. A place `rest` never reached (its gathering stopped before it) stays away.
void MergeSysPiece(Document& rest, SysPart piece, const Document* theirs);

// fndreport.exe (automation.cpp): the same over the registered component, through IDispatch
// and its type library.
void StartDocument(Run& run, const std::string& program, const std::string& module);
void Gather(Run& run, const std::string& modulePath, const std::function<void(const std::string&)>& progress);

}  // namespace fndreport
