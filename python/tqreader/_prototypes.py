"""The C interface of libtqreader as ctypes declarations.

One row per exported function, in the order of ``include/tqreader.h`` (the 85
of the classic interface) and ``include/tqreader_ext.h`` (the ``tqx_``
extensions): the result type and the argument types. A test parses the
headers and compares every prototype with these rows, so they cannot drift
apart.
"""

from __future__ import annotations

import ctypes
from typing import Any, Dict, Sequence, Tuple

i16 = ctypes.c_int16
i32 = ctypes.c_int32
u8 = ctypes.c_uint8
u16 = ctypes.c_uint16
u32 = ctypes.c_uint32
bytes_p = ctypes.POINTER(ctypes.c_uint8)  # uint8_t* and const uint8_t*
u16_p = ctypes.POINTER(ctypes.c_uint16)
u32_p = ctypes.POINTER(ctypes.c_uint32)
text_in = ctypes.c_char_p  # const char*: the library only reads it


class WritableText:
    """Argument type for ``char*``: text the library writes or upper-cases.

    ctypes would hand a ``bytes`` object's own memory to such a parameter, and
    the library would then change an immutable object in place. Only a
    ctypes character buffer (``ctypes.create_string_buffer``) is accepted.
    """

    @classmethod
    def from_param(cls, obj: Any) -> Any:
        if isinstance(obj, ctypes.Array) and obj._type_ is ctypes.c_char:
            return obj
        raise TypeError(
            "a char* parameter takes a ctypes.create_string_buffer copy, not "
            + type(obj).__name__
        )


text_out = WritableText

Prototype = Tuple[Any, Sequence[Any]]

PROTOTYPES: Dict[str, Prototype] = {
    # Opening, closing, configuration.
    "tq_init": (i32, (i16, i32)),
    "tq_init_485": (i32, (i16, i32)),
    "tq_exit": (i16, (i32,)),
    "tq_set_addr": (i16, (u8,)),
    "tq_config": (i16, (i32, u8, u8)),
    "tq_reset": (i16, (i32, u16)),
    "add_s": (i32, (i32,)),
    # Bulk transfers of the card image.
    "tq_update": (i16, (i32,)),
    "tq_read_all": (i16, (i32, bytes_p)),
    "tq_read_allhex": (i16, (i32, text_out)),
    "tq_read_auto": (i16, (i32, bytes_p)),
    "tq_read_autohex": (i16, (i32, text_out)),
    "tq_write_all": (i16, (i32, bytes_p)),
    "tq_write_allhex": (i16, (i32, text_in)),
    # Contactless card activation.
    "tq_request": (i16, (i32, u8, u16_p)),
    "tq_anticoll": (i16, (i32, u8, u32_p)),
    "tq_anticoll2": (i16, (i32, u8, u32_p)),
    "tq_select": (i16, (i32, u32, bytes_p)),
    "tq_select2": (i16, (i32, u32, bytes_p)),
    "tq_halt": (i16, (i32,)),
    "tq_card": (i16, (i32, u8, u32_p)),
    "tq_card_hex": (i16, (i32, u8, text_out)),
    # Keys and authentication.
    "tq_authentication": (i16, (i32, u8, u8)),
    "tq_load_key": (i16, (i32, u8, u8, bytes_p)),
    "tq_load_key_hex": (i16, (i32, u8, u8, text_in)),
    # Blocks and 64-byte units.
    "tq_read": (i16, (i32, u8, bytes_p)),
    "tq_read_hex": (i16, (i32, u8, text_out)),
    "tq_write": (i16, (i32, u8, bytes_p)),
    "tq_write_hex": (i16, (i32, u8, text_in)),
    "tq_read_one": (i16, (i32, u8, bytes_p)),
    "tq_read_onehex": (i16, (i32, u8, text_out)),
    "tq_write_one": (i16, (i32, u8, bytes_p)),
    "tq_write_onehex": (i16, (i32, u8, text_in)),
    "tq_check_write": (i16, (i32, u32, u8, u8, bytes_p)),
    "tq_check_writehex": (i16, (i32, u32, u8, u8, text_in)),
    # Sector trailer.
    "tq_changeb3": (i16, (i32, u8, bytes_p, u8, u8, u8, u8, u8, bytes_p)),
    # Value blocks.
    "tq_initval": (i16, (i32, u8, u32)),
    "tq_initval_ml": (i16, (i32, u16)),
    "tq_readval": (i16, (i32, u8, u32_p)),
    "tq_readval_ml": (i16, (i32, u16_p)),
    "tq_increment": (i16, (i32, u8, u32)),
    "tq_decrement": (i16, (i32, u8, u32)),
    "tq_decrement_ml": (i16, (i32, u16)),
    "tq_restore": (i16, (i32, u8)),
    "tq_transfer": (i16, (i32, u8)),
    # Combined operations on a card named by its serial number.
    "tq_HL_authentication": (i16, (i32, u8, u32, u8, u8)),
    "tq_HL_read": (i16, (i32, u8, u8, u32, bytes_p, u32_p)),
    "tq_HL_readhex": (i16, (i32, u8, u8, u32, text_out, u32_p)),
    "tq_HL_write": (i16, (i32, u8, u8, u32_p, bytes_p)),
    "tq_HL_writehex": (i16, (i32, u8, u8, u32_p, text_in)),
    "tq_HL_increment": (i16, (i32, u8, u8, u32, u32, u32_p, u32_p)),
    "tq_HL_decrement": (i16, (i32, u8, u8, u32, u32, u32_p, u32_p)),
    "tq_HL_initval": (i16, (i32, u8, u8, u32, u32_p)),
    # Reader EEPROM and stored settings.
    "srd_alleeprom": (i16, (i32, i16, i16, bytes_p)),
    "swr_alleeprom": (i16, (i32, i16, i16, bytes_p)),
    "tq_srd_eeprom": (i16, (i32, i16, i16, bytes_p)),
    "tq_swr_eeprom": (i16, (i32, i16, i16, bytes_p)),
    "tq_srd_eepromhex": (i16, (i32, i16, i16, text_out)),
    "tq_swr_eepromhex": (i16, (i32, i16, i16, text_in)),
    "tq_change_addr": (i16, (i32, u8)),
    "tq_disp_mode": (i16, (i32, u8)),
    "tq_setbright": (i16, (i32, u8)),
    "tq_ctl_mode": (i16, (i32, u8)),
    # Buzzer, light and display.
    "tq_beep": (i16, (i32, u16)),
    "tq_light": (i16, (i32, i16)),
    "tq_disp_str": (i16, (i32, text_out)),
    "tq_high_disp": (i16, (i32, u8, u8, bytes_p)),
    # Clock.
    "tq_gettime": (i16, (i32, bytes_p)),
    "tq_gettimehex": (i16, (i32, text_out)),
    "tq_settime": (i16, (i32, bytes_p)),
    "tq_settimehex": (i16, (i32, text_in)),
    # Status and run-time switches.
    "tq_get_status": (i16, (i32, bytes_p)),
    "tq_set_control_bit": (i16, (i32, u8)),
    "tq_clr_control_bit": (i16, (i32, u8)),
    "tq_setbptime": (i16, (i32, u8)),
    "tq_set_autoflag": (i16, (i32, u8)),
    # Contact CPU card.
    "tq_setcpu": (i16, (i32, u8)),
    "tq_cpureset": (i16, (i32, bytes_p, bytes_p)),
    "tq_cpureset_hex": (i16, (i32, bytes_p, text_out)),
    "tq_cpuapdusource": (i16, (i32, u8, bytes_p, bytes_p, bytes_p)),
    "tq_cpuapdusource_hex": (i16, (i32, u8, text_in, bytes_p, text_out)),
    "tq_cpuapdu": (i16, (i32, u8, bytes_p, bytes_p, bytes_p)),
    "tq_cpuapdu_hex": (i16, (i32, u8, text_in, bytes_p, text_out)),
    "tq_cpudown": (i16, (i32,)),
    # Single DES over hex text.
    "tqdeshex": (i16, (text_out, text_out, text_out, i16)),
}


EXTENSIONS: Dict[str, Prototype] = {
    # Opening by a device path or URL instead of a port number.
    "tqx_open": (i32, (text_in, i32)),
    "tqx_open_485": (i32, (text_in, i32, u8)),
    # One request frame that leaves the process-wide card type alone, and a
    # decrement in the Mifare Classic value format whatever that type says.
    "tqx_request_once": (i16, (i32, u8, u16_p)),
    "tqx_decrement_block": (i16, (i32, u8, u32)),
    # An APDU in the protocol the last reset chose, T=1 with chaining, and
    # that protocol.
    "tqx_cpu_transmit": (i16, (i32, bytes_p, u16, bytes_p, u16, u16_p)),
    "tqx_cpu_protocol": (i16, (i32,)),
    # The system's reason behind this thread's last call on a device, kept by
    # the library (ctypes and the interpreter may change errno meanwhile).
    "tqx_last_error_code": (i32, ()),
    "tqx_last_error_text": (i16, (text_out, u16)),
    # What a status means after a given call, by the call's C name.
    "tqx_status_text": (i16, (i32, text_in, text_out, u16)),
}


def declare(library: ctypes.CDLL) -> None:
    """Set ``restype`` and ``argtypes`` of every exported function."""
    for name, (restype, argtypes) in {**PROTOTYPES, **EXTENSIONS}.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = list(argtypes)
