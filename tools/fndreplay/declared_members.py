#!/usr/bin/env python3
"""The members of the component's classes as its type library declares them, from the
interface definition (src/resources/Fennodyne.idl) that the type library is made from: one
C++ table row per member of each class's default interface, in the order of the interface's
function table (the order of declaration), for fndreplay's gathering.

    declared_members.py IDL OUT.inc

Each row: {"class", "member", MemberKind, number of [in] parameters, {their types},
[out, retval] type}. A declaration the script cannot read stops it with a message naming it,
so a change to the definition never leaves the table silently short."""
import re
import sys

TYPES = {
    "BSTR": "Text", "short": "Short", "long": "Long", "int": "Int", "float": "Float",
    "double": "Double", "DATE": "Date", "VARIANT_BOOL": "Bool", "BYTE": "Byte", "unsigned char": "Byte",
}
KINDS = {"propget": "Get", "propput": "Put", "propputref": "PutRef"}
MAX_INS = 4


def fail(message):
    sys.stderr.write("declared_members.py: %s\n" % message)
    sys.exit(1)


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def type_of(text, where):
    t = text.strip().rstrip("*").strip()
    if t in TYPES:
        return TYPES[t]
    if t in ("VARIANT", "IDispatch", "IUnknown"):
        return "Other"
    fail("%s: the type %r has no counterpart in the report" % (where, text.strip()))


def members(body, interface):
    out = []
    for decl in [d.strip() for d in body.split(";") if d.strip()]:
        m = re.match(r"^\[(?P<attrs>[^\]]*(?:\([^)]*\)[^\]]*)*)\]\s*HRESULT\s+(?P<name>\w+)\s*\((?P<params>.*)\)$",
                     decl, re.S)
        if not m:
            fail("%s: a declaration that is not [attributes] HRESULT name(parameters): %r" % (interface, decl))
        attrs = [a.strip() for a in re.split(r",(?![^(]*\))", m.group("attrs"))]
        kind = "Method"
        for a in attrs:
            if a in KINDS:
                kind = KINDS[a]
        name = m.group("name")
        where = "%s.%s" % (interface, name)
        ins, out_type = [], "None"
        params = m.group("params").strip()
        if params and params != "void":
            for p in re.split(r",(?![^\[]*\])", params):
                pm = re.match(r"^\s*\[(?P<flags>[^\]]*)\]\s*(?P<type>.+?)\s*(?P<pname>\w+)\s*$", p, re.S)
                if not pm:
                    fail("%s: a parameter without its [direction]: %r" % (where, p))
                flags = [f.strip() for f in pm.group("flags").split(",")]
                ptype = type_of(pm.group("type"), where)
                if "retval" in flags:
                    out_type = ptype
                elif "in" in flags:
                    ins.append(ptype)
                else:
                    fail("%s: a parameter neither [in] nor [out, retval]: %r" % (where, p))
        if len(ins) > MAX_INS:
            fail("%s: more than %d [in] parameters" % (where, MAX_INS))
        out.append((name, kind, ins, out_type))
    return out


def main():
    if len(sys.argv) != 3:
        fail("usage: declared_members.py IDL OUT.inc")
    text = strip_comments(open(sys.argv[1], encoding="utf-8").read())
    interfaces = {}
    for m in re.finditer(r"interface\s+(\w+)\s*:\s*IDispatch\s*\{(.*?)\};", text, re.S):
        interfaces[m.group(1)] = members(m.group(2), m.group(1))
    classes = re.findall(r"coclass\s+(\w+)\s*\{[^}]*\[default\]\s*interface\s+(\w+)\s*;", text, re.S)
    if not classes:
        fail("no coclass with a default interface in %s" % sys.argv[1])
    rows = []
    for cls, interface in classes:
        if interface not in interfaces:
            fail("coclass %s: its default interface %s is not defined" % (cls, interface))
        for name, kind, ins, out_type in interfaces[interface]:
            types = ", ".join("ParamType::" + t for t in ins)
            rows.append('    {"%s", "%s", MemberKind::%s, %d, {%s}, ParamType::%s},' %
                        (cls, name, kind, len(ins), types, out_type))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("// Made from %s by tools/fndreplay/declared_members.py; never edited.\n" % sys.argv[1].split("/")[-1])
        f.write("\n".join(rows) + "\n")


main()
