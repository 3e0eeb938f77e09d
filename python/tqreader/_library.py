"""Finding and loading libtqreader, with every function declared.

The library is looked for in this order:

1. the path in the environment variable ``TQREADER_LIBRARY``;
2. beside this package (a build or an installer may copy it in);
3. wherever the system's loader finds it (``ctypes.util.find_library``).

A path given in ``TQREADER_LIBRARY`` that cannot be loaded is an error, not
a reason to load some other copy instead.
"""

from __future__ import annotations

import ctypes
import os
import sys
from typing import List, Optional, Tuple, Type

from ._prototypes import EXTENSIONS, PROTOTYPES, declare

ENV_VAR = "TQREADER_LIBRARY"
_WINDOWS = sys.platform == "win32"

if _WINDOWS:
    _FILE_NAMES: Tuple[str, ...] = ("tqreader.dll", "libtqreader.dll")
elif sys.platform == "darwin":
    _FILE_NAMES = ("libtqreader.dylib", "libtqreader.0.dylib")
else:
    _FILE_NAMES = ("libtqreader.so", "libtqreader.so.0")


def loader(
    platform: Optional[str] = None, pointer_size: Optional[int] = None
) -> Type[ctypes.CDLL]:
    """The ctypes class that calls the library with its calling convention.

    On 32-bit x86 Windows every export is ``__stdcall`` (``WINAPI``), which
    ``ctypes.WinDLL`` calls; everywhere else there is one C convention, which
    ``ctypes.CDLL`` calls. A stdcall function called as cdecl leaves its
    arguments on the stack and corrupts the caller's frame.
    """
    platform = sys.platform if platform is None else platform
    pointer_size = ctypes.sizeof(ctypes.c_void_p) if pointer_size is None else pointer_size
    if platform == "win32" and pointer_size == 4:
        return ctypes.WinDLL  # type: ignore[attr-defined,no-any-return]
    return ctypes.CDLL


def _open(path: str) -> ctypes.CDLL:
    return loader()(path)


def _not_found(tried: List[str]) -> ImportError:
    return ImportError(
        "tqreader: cannot load the shared library libtqreader. Looked in: "
        + "; ".join(tried)
        + ". Set TQREADER_LIBRARY to the library's path (for example"
        " build/libtqreader.so), copy the library beside the tqreader package,"
        " or install it where the system's loader finds it."
    )


def _loaded_path(library: ctypes.CDLL) -> Optional[str]:
    """The file the loader picked for a library loaded by its bare name."""
    stem = os.path.basename(library._name)
    try:
        with open("/proc/self/maps", encoding="utf-8", errors="replace") as maps:
            for line in maps:
                path = line.rstrip("\n").split(maxsplit=5)[-1]
                if os.path.basename(path) == stem:
                    return path
    except OSError:
        pass
    return None


def load() -> Tuple[ctypes.CDLL, Optional[str]]:
    """Load the library and declare its functions; return it and its path."""
    tried: List[str] = []
    library: Optional[ctypes.CDLL] = None
    path: Optional[str] = None

    given = os.environ.get(ENV_VAR)
    package_dir = os.path.dirname(os.path.realpath(__file__))
    if given:
        try:
            library, path = _open(given), given
        except OSError as error:
            tried.append(f"{ENV_VAR}={given} (cannot be loaded: {error})")
            tried.append(f"beside the package in {package_dir} (not tried)")
            tried.append("the system's loader, ctypes.util.find_library('tqreader') (not tried)")
            raise _not_found(tried) from error
    else:
        tried.append(f"{ENV_VAR} (not set)")

    if library is None:
        for name in _FILE_NAMES:
            candidate = os.path.join(package_dir, name)
            if os.path.exists(candidate):
                try:
                    library, path = _open(candidate), candidate
                except OSError as error:
                    tried.append(f"{candidate} (cannot be loaded: {error})")
                    raise _not_found(tried) from error
                break
        else:
            tried.append(f"beside the package in {package_dir} (no {' or '.join(_FILE_NAMES)})")

    if library is None:
        # Only this last resort needs ctypes.util, whose import (subprocess,
        # shutil, tempfile) would cost more than the rest of the package.
        from ctypes.util import find_library

        found = find_library("tqreader")
        if found is None:
            tried.append("the system's loader, ctypes.util.find_library('tqreader') (not found)")
            raise _not_found(tried)
        try:
            library = _open(found)
        except OSError as error:
            tried.append(f"the system's loader: {found} (cannot be loaded: {error})")
            raise _not_found(tried) from error
        path = _loaded_path(library) or found

    try:
        declare(library)
    except AttributeError as error:
        raise ImportError(
            f"tqreader: {path} does not export every function of tqreader.h and"
            f" tqreader_ext.h ({len(PROTOTYPES) + len(EXTENSIONS)} expected): {error}"
        ) from error
    return library, path


ERROR_TEXT_SIZE = 256  # TQX_ERROR_TEXT_SIZE: the room tqx_last_error_text() needs


def last_system_error() -> Tuple[int, str]:
    """The system's code and words behind this thread's last call on a device.

    The library keeps them per thread (errno, the Win32 code on Windows); 0
    and an empty text when that call had no system reason behind it.
    """
    code = int(lib.tqx_last_error_code())
    text = ctypes.create_string_buffer(ERROR_TEXT_SIZE)
    if lib.tqx_last_error_text(text, ERROR_TEXT_SIZE) != 0:
        return code, ""
    return code, text.value.decode("utf-8", "replace")


lib, library_path = load()
