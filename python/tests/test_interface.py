"""The binding against the C sources: prototypes, status table, licence, loading."""

import ctypes
import re
import shutil
import subprocess
import sys

import pytest
from conftest import REPO

from tqreader import _library, _status
from tqreader._prototypes import PROTOTYPES, WritableText

# How each C type of the header must be declared for ctypes. ctypes has no
# const: a const uint8_t* is a plain byte pointer, but a char* that the
# library may write is kept apart from the const char* it only reads.
SCALARS = {
    "int16_t": ctypes.c_int16,
    "int32_t": ctypes.c_int32,
    "uint8_t": ctypes.c_uint8,
    "uint16_t": ctypes.c_uint16,
    "uint32_t": ctypes.c_uint32,
}
POINTERS = {
    ("", "uint8_t"): ctypes.POINTER(ctypes.c_uint8),
    ("const", "uint8_t"): ctypes.POINTER(ctypes.c_uint8),
    ("", "uint16_t"): ctypes.POINTER(ctypes.c_uint16),
    ("", "uint32_t"): ctypes.POINTER(ctypes.c_uint32),
    ("const", "char"): ctypes.c_char_p,
    ("", "char"): WritableText,
}
PARAMETER = re.compile(r"^(const\s+)?(\w+)\s*(\*?)\s*\w+$")


def header_prototypes():
    text = (REPO / "include" / "tqreader.h").read_text()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    found = {}
    for result, name, parameters in re.findall(
        r"TQ_API\s+(\w+)\s+(\w+)\s*\(([^)]*)\)\s*;", text
    ):
        arguments = []
        for parameter in parameters.split(","):
            const, base, star = PARAMETER.match(" ".join(parameter.split())).groups()
            const = "const" if const else ""
            arguments.append(POINTERS[(const, base)] if star else SCALARS[base])
        found[name] = (SCALARS[result], arguments)
    return found


def test_every_header_prototype_has_its_ctypes_declaration():
    header = header_prototypes()
    assert len(header) == 85
    assert sorted(PROTOTYPES) == sorted(header)
    for name, (restype, argtypes) in header.items():
        function = getattr(_library.lib, name)
        assert (function.restype, list(function.argtypes)) == (restype, argtypes), name


def c_strings(literals: str) -> str:
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))


def test_status_table_is_the_one_tqtool_prints_from():
    header = (REPO / "include" / "tqreader.h").read_text().replace("\\\n", " ")
    codes = {n: int(v) for n, v in re.findall(r"#define\s+(TQ_\w+)\s+\(?(-?\d+)\)?", header)}
    source = (REPO / "lib" / "link" / "status_table.cpp").read_text()
    entries = re.findall(r"TQ_STATUS\((\w+),\s*((?:\"(?:[^\"\\]|\\.)*\"\s*)+)\)", source)
    table = {codes[name]: (name, c_strings(meaning)) for name, meaning in entries}
    assert table == _status.STATUS_TABLE
    returned = set(re.findall(r'return "((?:[^"\\]|\\.)*)";', source))
    assert set(_status.READER_STATUS) | set(_status.UNKNOWN_STATUS) <= returned


def test_licence_is_the_repository_licence():
    root = REPO / "LICENSE"
    if not root.exists():
        pytest.skip("the repository has no LICENSE at its root yet")
    assert (REPO / "python" / "LICENSE").read_text() == root.read_text()


@pytest.mark.parametrize(
    "setting, named",
    [
        (None, "TQREADER_LIBRARY (not set)"),
        ("/nonexistent/libtqreader.so", "TQREADER_LIBRARY=/nonexistent/libtqreader.so"),
    ],
)
def test_missing_library_is_an_import_error_naming_every_place(tmp_path, setting, named):
    shutil.copytree(REPO / "python" / "tqreader", tmp_path / "tqreader")
    env = {"PATH": "/usr/bin:/bin", "PYTHONPATH": str(tmp_path)}
    if setting:
        env["TQREADER_LIBRARY"] = setting
    # The system's loader finds nothing, whatever this machine has installed.
    script = "import ctypes.util; ctypes.util.find_library = lambda name: None; import tqreader"
    run = subprocess.run(
        [sys.executable, "-c", script], env=env, cwd=tmp_path, capture_output=True, text=True
    )
    assert run.returncode != 0
    last = run.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: tqreader: cannot load the shared library")
    assert named in last
    assert str((tmp_path / "tqreader").resolve()) in last
    assert "find_library('tqreader')" in last
