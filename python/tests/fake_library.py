"""A stand-in for libtqreader that records calls and checks every argument.

Each function answers 0 (an opening answers a handle) and fills what a real
reader would fill where the binding reads it back. Every argument is checked
against the C prototype as the real library would take it: a number must fit
its C type (ctypes would cut it without a word), and a pointer must not be
null.
"""

import ctypes
from typing import Any, Callable, Dict, List, Tuple

from tqreader._prototypes import EXTENSIONS, PROTOTYPES

# A value block of 7 at address 5, and a clock of 15 March 2024, 14:30:00.
VALUE_BLOCK_7 = bytes.fromhex("07000000F8FFFFFF0700000005FA05FA")
CLOCK = bytes.fromhex("24031514300005")

RANGES = {
    ctypes.c_uint8: (0, 0xFF),
    ctypes.c_uint16: (0, 0xFFFF),
    ctypes.c_uint32: (0, 0xFFFFFFFF),
    ctypes.c_int16: (-0x8000, 0x7FFF),
    ctypes.c_int32: (-0x80000000, 0x7FFFFFFF),
}


def _fill(argument: Any, content: bytes) -> None:
    ctypes.memmove(argument, content, len(content))


FILLS: Dict[str, Callable[[Tuple[Any, ...]], None]] = {
    "tq_read": lambda args: _fill(args[2], VALUE_BLOCK_7),
    "tq_gettime": lambda args: _fill(args[1], CLOCK),
}


class FakeLibrary:
    def __init__(self) -> None:
        self.calls: List[Tuple[str, Tuple[Any, ...]]] = []

    def __getattr__(self, name: str) -> Callable[..., int]:
        if name not in PROTOTYPES and name not in EXTENSIONS:
            raise AttributeError(name)
        _, argtypes = {**PROTOTYPES, **EXTENSIONS}[name]

        def function(*args: Any) -> int:
            assert len(args) == len(argtypes), name
            for position, (argument, argtype) in enumerate(zip(args, argtypes)):
                where = f"{name} argument {position}"
                if argtype in RANGES:
                    assert type(argument) is int, f"{where}: {argument!r} is not an int"
                    low, high = RANGES[argtype]
                    assert low <= argument <= high, f"{where}: {argument} does not fit"
                else:
                    assert argument is not None, f"{where}: a null pointer"
                    assert argtype.from_param(argument) is not None, where
                    if isinstance(argument, ctypes._Pointer):
                        assert argument, f"{where}: a null pointer"
                    if isinstance(argument, bytes):
                        assert argument, f"{where}: an empty text"
            self.calls.append((name, args))
            if name in FILLS:
                FILLS[name](args)
            return 80 if name in ("tq_init", "tq_init_485", "tqx_open", "tqx_open_485") else 0

        return function
