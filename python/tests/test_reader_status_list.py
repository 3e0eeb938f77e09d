"""Reader status bytes: the package's names held to the header's list, and
the likely causes the library gives, against the words of the guide's table
(docs/troubleshooting.md)."""

import re

import pytest
from conftest import REPO

from tqreader import ReaderStatus
from tqreader._reader_status import likely_cause


def header_reader_statuses():
    text = (REPO / "include" / "tqreader_ext.h").read_text()
    block = re.search(r"#define TQX_READER_STATUS_LIST\(X\)(.*?)\n\s*/\*", text, re.S)
    assert block, "no TQX_READER_STATUS_LIST in tqreader_ext.h"
    return {
        name: int(value)
        for name, value in re.findall(r"X\(TQ_READER_(\w+),\s*(\d+),", block.group(1))
    }


def test_reader_status_names_are_the_headers():
    found = header_reader_statuses()
    assert len(found) >= 9
    assert {status.name: int(status) for status in ReaderStatus} == found


IN_FIELD = "no card is in the field (or it is too far from the antenna, or halted)"
LEFT = "no card is selected (it left the field)"


@pytest.mark.parametrize(
    "call, status, cause",
    [
        ("tq_request", 1, IN_FIELD),
        ("tq_card", 1, IN_FIELD),
        ("tqx_request_once", 1, IN_FIELD),
        ("tq_read", 1, LEFT),
        ("tq_authentication", 1, LEFT),
        ("tq_decrement", 1, LEFT),
        (
            "tq_increment",
            3,
            "the block is not a value block (on a card with 16-bit values: the record holds"
            " less than the amount)",
        ),
        (
            "tq_authentication",
            4,
            "the card refused the key, which is not this sector's key of that type (A or B)",
        ),
        (
            "tq_read",
            5,
            "the sector is not authenticated, or its access conditions do not let this key"
            " read the block",
        ),
        (
            "tq_write",
            5,
            "the block is not writable with this key (the sector's access conditions forbid"
            " it; block 0 is never writable)",
        ),
        ("tq_read_hex", 6, "the block lies beyond the card's memory"),
        ("tq_load_key", 6, "the key slot or sector is beyond the reader's key store"),
        ("tq_load_key", 7, "the reader refused to store the key for that sector"),
        ("tq_gettime", 8, "the reader does not know this command"),
        (None, 8, "the reader does not know this command"),
        ("tqx_cpu_transmit", 9, "no contact card is in the slot, or it is not powered"),
        ("tq_write_all", 10, "the transfer stopped before the whole image was taken"),
        ("tq_write_all", 1, "no card is in the field"),
    ],
)
def test_likely_cause_after_each_kind_of_call(call, status, cause):
    assert likely_cause(call, status) == cause


@pytest.mark.parametrize(
    "call, status",
    [
        ("tq_read", 4),  # no meaning of its own after a read
        ("tq_beep", 5),
        ("tq_cpureset", 1),
        (None, 1),
        ("read_block", 5),  # a binding's method name, not the library's
        ("tq_read", 2),  # a byte without a name
        ("tq_read", 0),
        ("tq_read", -17),
        ("tq_read", 256),
    ],
)
def test_no_cause_where_the_call_leaves_doubt(call, status):
    assert likely_cause(call, status) is None
