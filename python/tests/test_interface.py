"""The binding against the C sources: prototypes, status table, licence, loading."""

import ctypes
import re
import shutil
import subprocess
import sys

import pytest
from conftest import REPO

from tqreader import ReaderStatus, _library
from tqreader._prototypes import EXTENSIONS, PROTOTYPES, WritableText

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


def header_prototypes(header="tqreader.h"):
    text = (REPO / "include" / header).read_text()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    found = {}
    for result, name, parameters in re.findall(
        r"TQ_API\s+(\w+)\s+TQ_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", text
    ):
        arguments = []
        for parameter in [] if parameters.strip() == "void" else parameters.split(","):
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


def test_every_extension_prototype_has_its_ctypes_declaration():
    header = header_prototypes("tqreader_ext.h")
    assert {"tqx_open", "tqx_open_485"} <= set(header)
    assert sorted(EXTENSIONS) == sorted(header)
    for name, (restype, argtypes) in header.items():
        function = getattr(_library.lib, name)
        assert (function.restype, list(function.argtypes)) == (restype, argtypes), name


class StdcallLibrary(ctypes.CDLL):
    """Stands in for ctypes.WinDLL, which exists only on Windows."""


@pytest.mark.parametrize(
    "platform, pointer_size, convention",
    [
        ("win32", 4, "stdcall"),  # 32-bit x86 Windows: every export is __stdcall
        ("win32", 8, "C"),
        ("linux", 4, "C"),
        ("linux", 8, "C"),
        ("darwin", 8, "C"),
    ],
)
def test_the_library_is_called_with_the_platforms_convention(
    monkeypatch, platform, pointer_size, convention
):
    monkeypatch.setattr(ctypes, "WinDLL", StdcallLibrary, raising=False)
    chosen = _library.loader(platform, pointer_size)
    assert chosen is (StdcallLibrary if convention == "stdcall" else ctypes.CDLL)


def camel_to_upper(name):
    return re.sub(r"(?<!^)([A-Z])", r"_\1", name).upper()


def test_reader_statuses_are_the_simulated_readers():
    source = (REPO / "sim" / "cards" / "status_bytes.h").read_text()
    found = {
        camel_to_upper(name): int(value, 16)
        for name, value in re.findall(r"k(\w+) = 0x([0-9A-F]+);", source)
    }
    found.pop("OK")
    assert {status.name: int(status) for status in ReaderStatus} == found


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
