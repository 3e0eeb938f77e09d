#!/usr/bin/python3
"""Runs the examples of README.md and docs/*.md against the simulated reader.

Every fenced code block of those documents carries a tag after its language,
and a block without one fails the run, so nothing shown to a reader goes
unchecked by accident:

  ```sh example        a shell script, run by bash with `set -euo pipefail`;
                       it must end with status 0
  ```console example   a transcript: each line starting with `$ ` is a
                       command, the lines below it what it prints (standard
                       output and error together); the exit status is not
                       judged, the text is
  ```c example         a whole C program, compiled against include/ and the
                       built library with -Wall -Wextra -Werror, then run
  ```python example    run by /usr/bin/python3 with the package of python/
  ```csharp example    compiled by mcs with the binding of dotnet/src, run
                       by mono (skipped, and said so, without Mono)
  ```text output       what the example block before it prints, compared
  ```LANG compile      a C or C# fragment that is compiled, not run: it names
                       a port only hardware has (C: the body of a function)
  ```LANG no-run       shown, never run: it needs root, hardware, Windows or
                       a whole build; the text beside it says what tests it

Extra tags: `sim` starts a tqsim for the block and gives its path in TQ_PORT
and TQ_COM1 (as a user who started tqsim would); `pcsc` runs the block only
with --pcsc, beside a private pcscd whose reader is a tqsim
(scripts/ci/pcsc.sh does that).

Comparing output, both sides are normalised in three ways only: trailing
blanks go, a pseudo-terminal's number (/dev/pts/7) and a trace line's time
stamp (`tq    0.004`) are not compared. In the expected text a line `...`
stands for any number of lines, and a line ending in ` ...` for any line that
starts with what precedes it. Console commands run with line-buffered
standard output, so their output and errors interleave as on a terminal.

Each block runs in a fresh folder holding links to the source tree's top
level and `build` (the build folder), with the build's tqtool and tqsim first
on PATH. Failures name the document, the block's line and the difference.

  run_doc_examples.py --source DIR --build DIR [--pcsc] [FILE...]
"""
import argparse
import difflib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})\s*(.*)$")
RUN_TAGS = {"example", "output", "compile", "no-run"}
KNOWN_TAGS = RUN_TAGS | {"sim", "pcsc"}
RUNNABLE = {
    "example": {"sh", "bash", "console", "c", "python", "csharp"},
    "compile": {"c", "csharp"},
}
BLOCK_TIMEOUT = 30


class Block:
    def __init__(self, doc, line, lang, tags, text):
        self.doc, self.line, self.lang, self.tags, self.text = doc, line, lang, tags, text
        self.output = None  # the `output` block that follows, if any

    @property
    def where(self):
        return f"{self.doc}:{self.line}"

    @property
    def kind(self):
        return next(iter(self.tags & RUN_TAGS))


def parse(path, shown):
    """The fenced blocks of a Markdown file, and the faults of their marking."""
    blocks, faults = [], []
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    previous_text = ""
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            # An indented code block (four spaces after a paragraph break,
            # outside a list) would escape the marking: refuse it.
            if (lines[i].startswith("    ") and lines[i].strip() and i > 0
                    and not lines[i - 1].strip() and previous_text
                    and not re.match(r"^\s*([-*+]|\d+\.)\s|^\s{2,}|^\|", previous_text)):
                faults.append(f"{shown}:{i + 1}: an indented code block; fence it and tag it "
                              "(example, output, compile or no-run)")
            if lines[i].strip():
                previous_text = lines[i]
            i += 1
            continue
        indent, fence, info = match.groups()
        start = i + 1
        body = []
        i += 1
        while i < len(lines) and not re.match(
                r"^ {0,3}" + re.escape(fence[0]) + "{" + str(len(fence)) + r",}\s*$", lines[i]):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        i += 1
        previous_text = ""
        words = info.split()
        lang = words[0].lstrip("{.").rstrip("}") if words else ""
        tags = set(words[1:])
        unknown = tags - KNOWN_TAGS
        run_tags = tags & RUN_TAGS
        if not lang or len(run_tags) != 1 or unknown:
            faults.append(f"{shown}:{start}: block ```{info} is not marked: give it a language and "
                          "one of example, output, compile, no-run"
                          + (f" (unknown: {' '.join(sorted(unknown))})" if unknown else ""))
            continue
        block = Block(shown, start, lang, tags, "\n".join(body) + "\n")
        kind = block.kind
        if kind in RUNNABLE and lang not in RUNNABLE[kind]:
            faults.append(f"{shown}:{start}: ```{lang} {kind}: the runner cannot {kind} {lang}")
            continue
        if kind == "output":
            owner = blocks[-1] if blocks else None
            if owner is None or owner.kind not in ("example",) or owner.output is not None:
                faults.append(f"{shown}:{start}: an output block without an example block before it")
            elif owner.lang == "console":
                faults.append(f"{shown}:{start}: a console example shows its output itself")
            else:
                owner.output = block
            continue
        blocks.append(block)
    return blocks, faults


def normalise(text):
    text = re.sub(r"/dev/pts/\d+", "/dev/pts/N", text)
    text = re.sub(r"(?m)^tq +\d+\.\d+ ", "tq T ", text)
    return "\n".join(line.rstrip() for line in text.rstrip("\n").split("\n")) + "\n"


def matches(expected, actual):
    parts = []
    for line in normalise(expected).rstrip("\n").split("\n"):
        if line == "...":
            parts.append(r"(?:[^\n]*\n)*?")
        elif line.endswith(" ..."):
            parts.append(re.escape(line[:-4]) + r"[^\n]*\n")
        else:
            parts.append(re.escape(line) + r"\n")
    return re.fullmatch("".join(parts), normalise(actual)) is not None


def difference(expected, actual):
    return "\n".join(difflib.unified_diff(normalise(expected).split("\n"),
                                          normalise(actual).split("\n"),
                                          "document", "actual", lineterm="", n=2))


class Runner:
    def __init__(self, args):
        self.source = os.path.abspath(args.source)
        self.build = os.path.abspath(args.build)
        self.tqsim = os.path.join(self.build, "sim", "tqsim")
        self.tqtool = os.path.join(self.build, "tools", "tqtool")
        self.library = os.path.join(self.build, "libtqreader.so")
        self.pcsc = args.pcsc
        self.scratch = tempfile.mkdtemp(prefix="tq_docs_")
        self.binding = None
        self.ran = 0
        self.skipped = []
        self.stdbuf = next((p for p in ("/usr/libexec/coreutils/libstdbuf.so",
                                        "/usr/lib/coreutils/libstdbuf.so") if os.path.exists(p)),
                           None)

    def folder(self, block):
        """A fresh folder that looks like the source tree with a build in it."""
        name = re.sub(r"\W", "_", block.where)
        folder = os.path.join(self.scratch, name)
        os.makedirs(folder)
        for entry in os.listdir(self.source):
            if entry not in ("build", ".git") and not entry.startswith("build"):
                os.symlink(os.path.join(self.source, entry), os.path.join(folder, entry))
        os.symlink(self.build, os.path.join(folder, "build"))
        return folder

    def environment(self, folder):
        env = dict(os.environ)
        for name in [n for n in env if re.fullmatch(r"TQ_COM\d+|TQ_PORT|TQ_TRACE", n)]:
            del env[name]
        env["PATH"] = os.pathsep.join([os.path.dirname(self.tqtool), os.path.dirname(self.tqsim),
                                       env.get("PATH", "/usr/bin:/bin")])
        env["PYTHONPATH"] = os.path.join(self.source, "python")
        env["TQREADER_LIBRARY"] = self.library
        env["TQSIM"] = self.tqsim
        env["HOME"] = folder
        env["LC_ALL"] = "C.UTF-8"
        return env

    def start_sim(self, folder, env):
        link = os.path.join(folder, "reader")
        log = open(os.path.join(folder, "tqsim.log"), "w")
        sim = subprocess.Popen([self.tqsim, "--link", link], stdout=log, stderr=log,
                               start_new_session=True)
        end = time.monotonic() + 10
        while not os.path.exists(link) and time.monotonic() < end:
            time.sleep(0.02)
        env["TQ_PORT"] = env["TQ_COM1"] = link
        return sim

    def run(self, command, folder, env, stdin=None):
        """Runs a command in its own process group and ends the group after it,
        so a tqsim an example leaves behind (`tqsim &`) goes with it."""
        # Files, not pipes: a program an example leaves running keeps a pipe
        # open, and the block would wait for it.
        with tempfile.TemporaryFile() as out_file, tempfile.TemporaryFile() as err_file:
            process = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                       stdout=out_file, stderr=err_file, start_new_session=True)
            try:
                process.wait(timeout=BLOCK_TIMEOUT)
                timed_out = False
            except subprocess.TimeoutExpired:
                timed_out = True
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            process.wait()
            out_file.seek(0)
            err_file.seek(0)
            out, err = out_file.read(), err_file.read()
        code = "timed out" if timed_out else process.returncode
        return code, out.decode(errors="replace"), err.decode(errors="replace")

    def dotnet_binding(self):
        if self.binding is None:
            self.binding = os.path.join(self.scratch, "Tqreader.NET.dll")
            sources = sorted(os.path.join(self.source, "dotnet", "src", f)
                             for f in os.listdir(os.path.join(self.source, "dotnet", "src"))
                             if f.endswith(".cs"))
            subprocess.run(["mcs", "-nologo", "-target:library", f"-out:{self.binding}"] + sources,
                           check=True, stdout=subprocess.PIPE)
        return self.binding

    def execute(self, block):
        """Runs one block; returns a failure message or None."""
        if ("pcsc" in block.tags) != self.pcsc:
            if "pcsc" in block.tags:
                self.skipped.append(f"{block.where}: PC/SC, run by scripts/ci/pcsc.sh (--pcsc)")
            return None
        # C# blocks, and shell blocks that build C# with Mono's compiler.
        needs_mono = block.lang == "csharp" or (
            block.lang == "sh" and re.search(r"^\s*(mcs|mono)\b", block.text, flags=re.M))
        if needs_mono and not (shutil.which("mcs") and shutil.which("mono")):
            self.skipped.append(f"{block.where}: C#, no mcs and mono on this machine")
            return None
        self.ran += 1
        folder = self.folder(block)
        env = self.environment(folder)
        sim = self.start_sim(folder, env) if "sim" in block.tags else None
        try:
            return self.execute_in(block, folder, env)
        finally:
            if sim is not None:
                os.killpg(sim.pid, signal.SIGTERM)
                sim.wait()

    def execute_in(self, block, folder, env):
        if block.lang == "console":
            return self.console(block, folder, env)
        if block.lang in ("sh", "bash"):
            script = os.path.join(folder, "example.sh")
            with open(script, "w") as f:
                f.write("set -euo pipefail\n" + block.text)
            command = ["bash", script]
        elif block.lang == "python":
            script = os.path.join(folder, "example.py")
            with open(script, "w") as f:
                f.write(block.text)
            command = ["/usr/bin/python3", script]
        elif block.lang == "c":
            source = os.path.join(folder, "example.c")
            text = block.text
            if block.kind == "compile":
                text = ('#include <stdint.h>\n#include "tqreader.h"\n#include "tqreader_ext.h"\n'
                        "void example(void);\nvoid example(void) {\n" + text + "}\n")
            with open(source, "w") as f:
                f.write(text)
            program = os.path.join(folder, "example")
            compile_command = ["cc", "-std=c11", "-Wall", "-Wextra", "-Werror",
                               "-I", os.path.join(self.source, "include"), source]
            if block.kind == "compile":
                compile_command += ["-Wno-unused-variable", "-Wno-unused-but-set-variable", "-c", "-o", program + ".o"]
            else:
                compile_command += ["-o", program, "-L", self.build, "-ltqreader",
                                    f"-Wl,-rpath,{self.build}"]
            code, out, err = self.run(compile_command, folder, env)
            if code != 0:
                return f"does not compile:\n{err}{out}"
            if block.kind == "compile":
                return None
            command = [program]
        elif block.lang == "csharp":
            binding = self.dotnet_binding()
            source = os.path.join(folder, "Example.cs")
            with open(source, "w") as f:
                f.write(block.text)
            program = os.path.join(folder, "example.exe")
            target = "-target:library" if block.kind == "compile" else "-target:exe"
            code, out, err = self.run(["mcs", "-nologo", "-warnaserror+", target, f"-r:{binding}",
                                       f"-out:{program}", source], folder, env)
            if code != 0:
                return f"does not compile:\n{out}{err}"
            if block.kind == "compile":
                return None
            shutil.copy(binding, folder)
            env["LD_LIBRARY_PATH"] = self.build
            command = ["mono", program]
        else:
            return f"no way to run ```{block.lang}"
        if self.pcsc:
            return self.with_pcscd(block, command, folder, env)
        code, out, err = self.run(command, folder, env)
        return self.judge(block, code, out, err)

    def judge(self, block, code, out, err):
        if code != 0:
            return f"exit status {code}\n--- standard output\n{out}--- standard error\n{err}"
        if block.output is not None and not matches(block.output.text, out):
            return ("output differs from the block at line "
                    f"{block.output.line}:\n{difference(block.output.text, out)}")
        return None

    def with_pcscd(self, block, command, folder, env):
        sys.path.insert(0, os.path.join(self.source, "tests", "pcsc", "e2e"))
        os.environ["TQ_BUILD"] = self.build
        from pcsc_harness import Pcscd, Tqsim  # noqa: E402  (needs TQ_BUILD first)
        os.chmod(folder, 0o755)
        sim = Tqsim(folder, "pcsc-reader", "--card", "1k:11223344", "--cpu", "t0").start()
        try:
            pcscd = Pcscd(folder, [("TQ Reader", f"{sim.link}:baud=115200")], debug=False).start()
            try:
                env["PCSCLITE_CSOCK_NAME"] = os.environ["PCSCLITE_CSOCK_NAME"]
                code, out, err = self.run(command, folder, env)
            finally:
                pcscd.stop()
        finally:
            sim.stop()
        return self.judge(block, code, out, err)

    def console(self, block, folder, env):
        steps = []  # (command, expected text)
        for line in block.text.rstrip("\n").split("\n"):
            if line.startswith("$ "):
                steps.append([line[2:], ""])
            elif not steps:
                return "a console example must start with a `$ ` command line"
            else:
                steps[-1][1] += line + "\n"
        marker = "\x1eTQ-DOCS-STEP\x1e"
        script = "set -uo pipefail\n" + "".join(
            f"printf '%s\\n' '{marker}'\n{{ {command}\n}} 2>&1\n" for command, _ in steps)
        path = os.path.join(folder, "console.sh")
        with open(path, "w") as f:
            f.write(script)
        if self.stdbuf:
            env["LD_PRELOAD"] = self.stdbuf
            env["_STDBUF_O"] = "L"
        code, out, err = self.run(["bash", path], folder, env)
        outputs = out.split(marker + "\n")[1:]
        if code == "timed out" or len(outputs) != len(steps):
            return f"the transcript did not run through ({code}):\n{out}{err}"
        for (command, expected), actual in zip(steps, outputs):
            if not matches(expected or "\n", actual or "\n"):
                return f"`$ {command}` prints otherwise:\n{difference(expected, actual)}"
        return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--build", required=True, help="a build folder with tqtool, tqsim, the library")
    parser.add_argument("--pcsc", action="store_true",
                        help="run only the blocks tagged pcsc, each beside a private pcscd")
    parser.add_argument("--lang", help="run only the blocks in this language (csharp: from "
                        "scripts/ci/dotnet.sh, once Mono is installed)")
    parser.add_argument("files", nargs="*", help="documents (default README.md and docs/*.md)")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    files = args.files or (["README.md"] + sorted(
        os.path.join("docs", f) for f in os.listdir(os.path.join(source, "docs"))
        if f.endswith(".md")))

    runner = Runner(args)
    blocks, faults = [], []
    for name in files:
        found, wrong = parse(os.path.join(source, name), name)
        blocks += found
        faults += wrong
    failures = list(faults)
    started = time.monotonic()
    try:
        for block in blocks:
            if block.kind not in ("example", "compile"):
                continue
            if args.lang is not None and block.lang != args.lang:
                continue
            failure = runner.execute(block)
            if failure is not None:
                failures.append(f"{block.where}: {block.lang} {block.kind}: {failure}")
                print(f"FAIL {block.where}", flush=True)
    finally:
        shutil.rmtree(runner.scratch, ignore_errors=True)
    for skip in runner.skipped:
        print(f"skipped {skip}")
    shown = sum(1 for b in blocks if b.kind == "no-run")
    print(f"{runner.ran} examples run in {time.monotonic() - started:.1f} s, {shown} blocks shown only, "
          f"{len(runner.skipped)} skipped, in {len(files)} documents")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
