#!/usr/bin/env python3
"""Every list of exported names agrees with the headers' prototypes.

The headers are where a function is declared; the linker's version script
(tqreader.map), the DLL's module definition (tqreader.def) and the two lists
the built library is checked against (exports.txt, extensions.txt) name the
same functions again, for tools that cannot read C. A name added to the
headers and missed in one of them gives a library that lacks it on one
platform only; this check names the file and the function instead.

    check_export_lists.py REPOSITORY_ROOT
"""

import re
import sys
from pathlib import Path

PROTOTYPE = re.compile(r"TQ_API\s+\w+\s+TQ_CALL\s+(\w+)\s*\(")


def declared(header: Path) -> list:
    text = re.sub(r"/\*.*?\*/", " ", header.read_text(), flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    return PROTOTYPE.findall(text)


def version_script(path: Path) -> list:
    text = re.sub(r"#[^\n]*", " ", path.read_text())
    global_part = re.search(r"global:(.*?)local:", text, flags=re.S)
    if global_part is None:
        return []
    return [name.strip() for name in global_part.group(1).split(";") if name.strip()]


def module_definition(path: Path) -> list:
    names, exporting = [], False
    for line in path.read_text().splitlines():
        line = line.split(";", 1)[0].strip()
        if not line:
            continue
        if line.upper() == "EXPORTS":
            exporting = True
        elif exporting:
            names.append(line.split()[0])
    return names


def name_list(path: Path) -> list:
    return [line.strip() for line in path.read_text().splitlines() if line.strip()]


def differences(what: str, listed: list, expected: list) -> list:
    problems = []
    doubled = sorted({name for name in listed if listed.count(name) > 1})
    missing = sorted(set(expected) - set(listed))
    extra = sorted(set(listed) - set(expected))
    if doubled:
        problems.append(f"{what}: listed twice: {', '.join(doubled)}")
    if missing:
        problems.append(f"{what}: missing: {', '.join(missing)}")
    if extra:
        problems.append(f"{what}: not in the headers: {', '.join(extra)}")
    return problems


def main(root: Path) -> int:
    core = declared(root / "include/tqreader.h")
    extensions = declared(root / "include/tqreader_ext.h")
    everything = core + extensions
    problems = []
    if len(core) != 85:
        problems.append(f"include/tqreader.h: {len(core)} prototypes found, 85 expected")
    problems += differences("include/tqreader.map", version_script(root / "include/tqreader.map"),
                            everything)
    problems += differences("include/tqreader.def",
                            module_definition(root / "include/tqreader.def"), everything)
    problems += differences("tests/abi/exports.txt", name_list(root / "tests/abi/exports.txt"),
                            core)
    problems += differences("tests/abi/extensions.txt",
                            name_list(root / "tests/abi/extensions.txt"), extensions)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(everything)} functions, listed alike in the map, the def and the ABI lists")
    return 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
