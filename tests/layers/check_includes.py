#!/usr/bin/env python3
"""Every #include of the library, the tools, the simulator and the PC/SC
driver goes down a layer or stays in its own folder, never up or across.

Each tree names a file by its path below the tree's root (lib/, tools/,
sim/, pcsc/; the public headers by their bare names), so where an include
leads can be read from its text. The allowed arrows are the layers of
docs/developing.md:

    export families (bulk, card, cpucard, device)  ->  opening  ->  link
    link (session, frames)  ->  link/backends  (the ports behind SerialPort,
                                                which see only that interface)

and a program beside the library (tools, sim, pcsc) reaches it only through
the public headers, apart from the two exceptions named below.

    check_includes.py REPOSITORY_ROOT
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# What each part of the library may include, besides itself and the public
# headers. A family never includes another family.
LIBRARY = {
    "link": {"link"},
    "link/backends": {"link/backends"},
    "opening": {"link"},
    "bulk": {"link", "codec"},
    "card": {"link", "opening", "codec"},
    "cpucard": {"link", "codec"},
    "device": {"link", "codec"},
    "codec": set(),
}

# The backends see the link only through the port interface they implement.
INTERFACE = {"link/serial_port.h", "link/forwarding_port.h"}

# Library files a program beside the library may include: the status list
# (tqtool names the codes as the header does), and the hex codec that the
# simulator reads card images with. Nothing else, and never a backend.
BESIDE = {
    "tools": {"link/status.h", "link/status_list.h"},
    "sim": {"codec/hex_text.h"},
    "pcsc": set(),
}


def part_of_library(path: str) -> str:
    parts = path.split("/")
    if parts[0] == "link" and len(parts) > 2 and parts[1] == "backends":
        return "link/backends"
    return parts[0]


def main(root: Path) -> int:
    problems = []
    public = {p.name for p in (root / "include").glob("*.h")}
    for tree in ["lib", "tools", "sim", "pcsc"]:
        base = root / tree
        for source in sorted(base.rglob("*")):
            if source.suffix not in {".h", ".cpp", ".c"}:
                continue
            here = source.relative_to(base).as_posix()
            for included in INCLUDE.findall(source.read_text()):
                if included in public:
                    continue
                where = f"{tree}/{here}: #include \"{included}\""
                if tree == "lib":
                    if not (base / included).exists():
                        problems.append(f"{where}: no such file below lib/")
                        continue
                    mine, theirs = part_of_library(here), part_of_library(included)
                    if mine == "link/backends" and included in INTERFACE:
                        continue
                    if theirs != mine and theirs not in LIBRARY[mine]:
                        problems.append(f"{where}: {mine} may not include {theirs}")
                elif (base / included).exists():
                    continue
                elif (root / "lib" / included).exists():
                    if included not in BESIDE[tree]:
                        problems.append(f"{where}: {tree} reaches into the library")
                elif tree == "tools" and (root / "sim" / included).exists():
                    continue  # tqtool --sim runs the simulator inside the tool
                else:
                    problems.append(f"{where}: not a path below {tree}/ or a public header")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("every include goes down a layer or stays in its folder")
    return 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
