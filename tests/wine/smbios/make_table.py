#!/usr/bin/env python3
"""Writes the known SMBIOS table the Wine tests hand the component through the stand-in
reader program: BIOS, system, baseboard, chassis, a processor, OEM strings and a memory device."""
import struct
import sys


def structure(stype, handle, formatted, strings=()):
    body = struct.pack("<BBH", stype, 4 + len(formatted), handle) + bytes(formatted)
    if strings:
        body += b"".join(s.encode("latin-1") + b"\0" for s in strings) + b"\0"
    else:
        body += b"\0\0"
    return body


def formatted(length, values):
    f = bytearray(length - 4)
    for offset, value in values.items():
        f[offset - 4] = value
    return f


table = b"".join([
    structure(0, 0, formatted(0x13, {4: 1, 5: 2, 8: 3, 9: 7}), ["Phoenix", "A05", "07/24/2002"]),
    structure(1, 1, formatted(0x19, {4: 1, 5: 2, 7: 3}), ["Fennodyne Labs", "Model 7", "SN-0042"]),
    structure(2, 2, formatted(0x08, {4: 1, 7: 2}), ["Board Maker", "BB-77"]),
    structure(3, 3, formatted(0x0D, {4: 1, 5: 0x83, 7: 2}), ["Case Maker", "CH-99"]),
    structure(4, 4, formatted(0x1A, {6: 0xB2, 17: 0x8C, 18: 133, 22: 0x78, 23: 0x05, 24: 0x41})),
    structure(11, 5, formatted(0x05, {4: 2}), ["First line", "Second line"]),
    structure(17, 6, formatted(0x1B, {12: 0x00, 13: 0x82, 16: 1}), ["DIMM 0"]),
    structure(127, 7, formatted(0x04, {})),
])
with open(sys.argv[1], "wb") as out:
    out.write(table)
