// Machine identity for the sys class: BIOS, maker, model, serial number, computer name and
// system buses. Each prefers the firmware's SMBIOS tables and falls back on what Windows keeps
// in the registry or in the OEM information file.
#pragma once

#include <string>

namespace fnd {

class ProbeKit;

// BIOS vendor, version and release date ("Phoenix A05 07/24/2002"), or the registry's name and
// date with one space between them.
std::string MachineBios(ProbeKit& kit);
// System maker and model; the OEM information file "oeminfo.ini" when the tables have none.
std::string MachineMaker(ProbeKit& kit);
std::string MachineModel(ProbeKit& kit);
// The first serial number of the system, chassis and baseboard structures.
std::string MachineSerial(ProbeKit& kit);
// GetComputerNameA, empty when it fails.
std::string MachineComputerName(ProbeKit& kit);
// The system bus types ("PCMCIA,PCI", "PCI,ISA").
std::string MachineBuses(ProbeKit& kit);

}  // namespace fnd
