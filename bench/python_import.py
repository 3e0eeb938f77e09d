#!/usr/bin/python3
"""What `import tqreader` costs, against a bare interpreter in the same run.

Each round starts three fresh interpreters, in turn so that they share the
machine's load: a bare one (`python3 -c pass`), one that imports the
package of this tree, and, with --ref, one that imports the package as
committed at that git revision (read with `git archive`, nothing in the
checkout changes). The figures are wall times of the whole process, their
medians and each one's ratio to the bare interpreter; then the modules that
`-X importtime` finds costliest under `import tqreader`, one run each.

  TQREADER_LIBRARY=build/libtqreader.so bench/python_import.py [--runs 20] [--ref HEAD]

The target: an import of the package within 2 times a bare interpreter.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tarfile
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
TARGET_RATIO = 2.0
# Modules that only rare calls need: none of them may come with the import.
LAZY = ("ctypes.util", "dataclasses", "datetime", "inspect", "pathlib", "subprocess")


def environment(package_root):
    env = dict(os.environ)
    env["PYTHONPATH"] = package_root
    env.setdefault("TQREADER_LIBRARY", os.path.join(REPO, "build", "libtqreader.so"))
    return env


def timed(python, code, env):
    start = time.perf_counter()
    subprocess.run([python, "-c", code], env=env, check=True)
    return time.perf_counter() - start


def committed_package(ref, folder):
    """The python/tqreader of git revision ``ref``, unpacked under ``folder``."""
    archive = subprocess.run(
        ["git", "-C", REPO, "archive", "--format=tar", ref, "python/tqreader"],
        check=True,
        capture_output=True,
    ).stdout
    path = os.path.join(folder, "package.tar")
    with open(path, "wb") as out:
        out.write(archive)
    with tarfile.open(path) as tar:
        tar.extractall(folder)
    return os.path.join(folder, "python")


def costliest(python, env, count=8):
    """The modules that cost most under `import tqreader`, by their own time (µs)."""
    run = subprocess.run(
        [python, "-X", "importtime", "-c", "import tqreader"],
        env=env,
        check=True,
        capture_output=True,
        text=True,
    )
    rows = []
    inside = []
    for line in run.stderr.splitlines():
        if not line.startswith("import time:") or "self [us]" in line:
            continue
        own, total, name = (part.strip() for part in line[len("import time:") :].split("|"))
        inside.append((name.strip(), int(own), int(total)))
    # Import-time lines come in the order imports end; the package's own line
    # ends them, and everything between the interpreter's start-up and it
    # belongs to it. Start-up modules are those a bare interpreter loads too.
    bare = subprocess.run(
        [python, "-c", "import sys; print(' '.join(sys.modules))"],
        env=env,
        check=True,
        capture_output=True,
        text=True,
    ).stdout.split()
    for name, own, total in inside:
        if name not in bare:
            rows.append((own, name))
    total_us = next(total for name, _, total in inside if name == "tqreader")
    loaded = {name for _, name in rows}
    return total_us, sorted(rows, reverse=True)[:count], [m for m in LAZY if m in loaded]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--ref", help="also time the package as committed at this revision")
    parser.add_argument("--python", default=sys.executable)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        subjects = [("bare interpreter", "pass", environment(scratch))]
        tree = environment(os.path.join(REPO, "python"))
        subjects.append(("import tqreader (this tree)", "import tqreader", tree))
        if options.ref:
            root = environment(committed_package(options.ref, scratch))
            subjects.append((f"import tqreader ({options.ref})", "import tqreader", root))

        for _, code, env in subjects:  # one untimed run each: the file cache is warm for all
            timed(options.python, code, env)
        times = {label: [] for label, _, _ in subjects}
        for _ in range(options.runs):
            for label, code, env in subjects:
                times[label].append(timed(options.python, code, env))

        base = statistics.median(times["bare interpreter"])
        print(f"{options.runs} runs each, {options.python} ({sys.version.split()[0]}), "
              f"library {subjects[1][2]['TQREADER_LIBRARY']}")
        print(f"{'':32} {'median ms':>10} {'min ms':>8} {'max ms':>8} {'ratio':>6}")
        worst = 0.0
        for label, _, _ in subjects:
            median = statistics.median(times[label])
            ratio = median / base
            print(f"{label:32} {median * 1e3:10.1f} {min(times[label]) * 1e3:8.1f} "
                  f"{max(times[label]) * 1e3:8.1f} {ratio:6.2f}")
            if label == "import tqreader (this tree)":
                worst = ratio

        for label, code, env in subjects[1:]:
            total_us, rows, lazy = costliest(options.python, env)
            print(f"\n{label}: -X importtime {total_us / 1e3:.1f} ms in all;"
                  " costliest modules not in a bare interpreter (own time):")
            for own, name in rows:
                print(f"  {own / 1e3:7.1f} ms  {name}")
            print(f"  loaded of {', '.join(LAZY)}: {', '.join(lazy) or 'none'}")

    verdict = "within" if worst <= TARGET_RATIO else "over"
    print(f"\nthis tree: {worst:.2f} times a bare interpreter,"
          f" {verdict} the target of {TARGET_RATIO}")


if __name__ == "__main__":
    main()
