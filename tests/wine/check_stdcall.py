#!/usr/bin/env python3
"""Checks, without running it, that every function the 32-bit tqreader.dll
exports removes exactly its own arguments from the stack, as a __stdcall
function does: each of its returns is `ret $4n` for the n parameters its
prototype in the headers declares (every parameter is 8 to 32 bits wide or
a pointer, one four-byte stack slot each). A function built with the C
convention returns with a plain `ret` and leaves its arguments to the
caller; a Visual Basic, Delphi or .NET caller on x86 does not remove them.

    check_stdcall.py OBJDUMP DLL HEADER...

The DLL needs its symbol table (as built, not stripped): a function's code
runs from its address to the next symbol.
"""
import re
import subprocess
import sys

PROTOTYPE = re.compile(r"TQ_API\s+\w+\s+TQ_CALL\s+(\w+)\s*\(([^)]*)\)")
EXPORT_RVA = re.compile(r"^\s*\[\s*(\d+)\]\s+\+base\[\s*\d+\]\s+([0-9a-fA-F]+)\s+Export RVA")
EXPORT_NAME = re.compile(r"^\s*\[\s*(\d+)\]\s+(\S+)\s*$")
LABEL = re.compile(r"^([0-9a-f]+) <([^>]*)>:$")
RET = re.compile(r"^\s*[0-9a-f]+:\s+(?:repz? |bnd )?ret[lw]?\s*(\$0x[0-9a-f]+)?\s*$")


def argument_counts(headers):
    counts = {}
    for header in headers:
        with open(header, encoding="utf-8") as f:
            text = f.read()
        for name, parameters in PROTOTYPE.findall(text):
            parameters = " ".join(parameters.split())
            counts[name] = 0 if parameters in ("", "void") else parameters.count(",") + 1
    return counts


def exports(objdump, dll):
    table = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                           text=True).stdout
    base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", table, re.M).group(1), 16)
    rvas, names = {}, {}
    section = None
    for line in table.splitlines():
        if line.startswith("Export Address Table --"):
            section = "rva"
        elif line.startswith("[Ordinal/Name Pointer] Table"):
            section = "name"
        elif not line.strip():
            section = None
        elif section == "rva" and (m := EXPORT_RVA.match(line)):
            rvas[int(m.group(1))] = int(m.group(2), 16)
        elif section == "name" and (m := EXPORT_NAME.match(line)):
            names[m.group(2)] = int(m.group(1))
    return {name: base + rvas[index] for name, index in names.items()}


def returns_by_address(objdump, dll, wanted):
    """The return instructions of each function that starts at a wanted address."""
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", dll], check=True,
                             capture_output=True, text=True).stdout
    found = {}
    current = None
    for line in listing.splitlines():
        if m := LABEL.match(line):
            address = int(m.group(1), 16)
            current = address if address in wanted else None
            if current is not None:
                found[current] = []
        elif current is not None and (m := RET.match(line)):
            found[current].append(int(m.group(1)[1:], 16) if m.group(1) else 0)
    return found


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    objdump, dll, headers = sys.argv[1], sys.argv[2], sys.argv[3:]
    counts = argument_counts(headers)
    addresses = exports(objdump, dll)
    returns = returns_by_address(objdump, dll, set(addresses.values()))
    faults = []
    for name, address in sorted(addresses.items()):
        if name not in counts:
            faults.append(f"{name}: exported, but no TQ_CALL prototype in the headers")
            continue
        expected = 4 * counts[name]
        pops = returns.get(address)
        if not pops:
            faults.append(f"{name}: no return found in its code at {address:#x}")
        elif any(p != expected for p in pops):
            shown = ", ".join(f"ret ${p}" for p in sorted(set(pops)))
            faults.append(f"{name}: {shown}; its {counts[name]} parameters need ret ${expected}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} of {len(addresses)} exports of {dll} fail the __stdcall check")
        return 1
    print(f"{len(addresses)} exports, each removing its own arguments (ret $4n)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
