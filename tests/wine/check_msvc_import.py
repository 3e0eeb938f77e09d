#!/usr/bin/env python3
"""Links a program the way Visual Studio does: the headers compiled for the
MSVC ABI of the DLL's architecture (clang), every function of them taken by
its address, linked with tqreader.lib by an MSVC-compatible linker
(lld-link). The program must then import from tqreader.dll exactly the
functions of the headers, by their plain names: a .lib whose symbols miss
the compiler's names (_tq_beep@8 on x86) fails to link, one that imports
decorated names, or misses a function, fails here.

    check_msvc_import.py CLANG LLD_LINK OBJDUMP ARCH LIB HEADER...

ARCH is i686 or x86_64.
"""
import os
import re
import subprocess
import sys
import tempfile

PROTOTYPE = re.compile(r"TQ_API\s+\w+\s+TQ_CALL\s+(\w+)\s*\(")


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    clang, lld_link, objdump, arch, lib = sys.argv[1:6]
    headers = sys.argv[6:]
    names = []
    for header in headers:
        with open(header, encoding="utf-8") as f:
            names += PROTOTYPE.findall(f.read())
    expected = sorted(names)

    includes = "".join(f'#include "{os.path.abspath(h)}"\n' for h in headers)
    table = "".join(f"  (const void*)&{name},\n" for name in names)
    program = f"""{includes}
static const void* const functions[] = {{
{table}}};
int __cdecl entry(void) {{
  int present = 0;
  for (unsigned i = 0; i < sizeof functions / sizeof functions[0]; i++) present += functions[i] != 0;
  return present;
}}
"""
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "uses_every_function.c")
        obj = os.path.join(work, "uses_every_function.obj")
        exe = os.path.join(work, "uses_every_function.exe")
        with open(source, "w", encoding="utf-8") as f:
            f.write(program)
        target = "i686-pc-windows-msvc" if arch == "i686" else "x86_64-pc-windows-msvc"
        machine = "x86" if arch == "i686" else "x64"
        subprocess.run([clang, f"--target={target}", "-ffreestanding", "-Werror", "-c", source,
                        "-o", obj], check=True)
        subprocess.run([lld_link, "/nologo", "/nodefaultlib", "/entry:entry",
                        "/subsystem:console", f"/machine:{machine}", obj, lib, f"/out:{exe}"],
                       check=True)
        table = subprocess.run([objdump, "-p", exe], check=True, capture_output=True,
                               text=True).stdout

    imported, dll = [], None
    for line in table.splitlines():
        m = re.match(r"^\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1).lower()
        m = re.match(r"^\s*[0-9a-f]+\s+[0-9a-f]+\s+(\S+)$", line)
        if m and dll == "tqreader.dll":
            imported.append(m.group(1))
    imported.sort()
    if imported != expected:
        missing = sorted(set(expected) - set(imported))
        extra = sorted(set(imported) - set(expected))
        print(f"a program linked with {lib} imports from tqreader.dll:")
        print(f"  missing: {' '.join(missing) or '-'}")
        print(f"  other names: {' '.join(extra) or '-'}")
        return 1
    print(f"{len(imported)} functions linked through {os.path.basename(lib)} ({machine}),"
          " each imported by its plain name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
