"""One list of status codes: the C++ list, the header, the guide and this package agree.

lib/link/status_list.h is the list the library's status table (and so
tqtool's texts) is built from. The header's constants with their comments,
the table of docs/troubleshooting.md and tqreader._status must say the same,
word for word.
"""

import re

import pytest
from conftest import REPO

from tqreader import _status

C_STRING = r'"(?:[^"\\]|\\.)*"'


def c_strings(literals: str) -> str:
    return "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))


def status_list():
    """(name, meaning) per code, in the list's order, and its two fallbacks."""
    source = (REPO / "lib" / "link" / "status_list.h").read_text().replace("\\\n", " ")
    entries = [
        (name, c_strings(literals))
        for name, literals in re.findall(r"X\((\w+),\s*((?:" + C_STRING + r"\s*)+)\)", source)
    ]
    fallback = r"#define\s+(TQ_\w+_STATUS_\w+)\s+(" + C_STRING + ")"
    fallbacks = {name: c_strings(literal) for name, literal in re.findall(fallback, source)}
    return entries, fallbacks


def header_status_group():
    """(name, value, comment) of every constant in the headers' status groups, in order
    of value from 0 down."""
    constants = []
    for header_name, group_name in (("tqreader.h", "status"), ("tqreader_ext.h", "ext_status")):
        header = (REPO / "include" / header_name).read_text()
        group = re.search(r"@defgroup " + group_name + r" .*?@\{(.*?)/\*\* @\} \*/", header,
                          flags=re.S)
        assert group, f"{header_name} has no status group"
        constants += [
            (name, int(value), " ".join(comment.split()))
            for comment, name, value in re.findall(
                r"/\*\*(.*?)\*/\s*#define\s+(TQ_\w+)\s+\(?(-?\d+)\)?", group.group(1), flags=re.S
            )
        ]
    return sorted(constants, key=lambda constant: -constant[1])


def sentence(meaning: str) -> str:
    return meaning[0].upper() + meaning[1:] + "."


def test_the_list_names_every_status_constant_of_the_header_once():
    entries, _ = status_list()
    names = [name for name, _ in entries]
    header = header_status_group()
    assert len(names) == len(set(names))
    assert names == [name for name, _, _ in header]
    # Every value is the one the exported interface fixes.
    values = [value for _, value, _ in header]
    # -83 is an extension's (tqx_cpu_transmit).
    assert values == [0, -1, -16, -17, -32, -33, -34, -35, -36, -48, -49, -64, -65, -80, -81,
                      -82, -83, -115]


def test_the_headers_comments_are_the_lists_meanings():
    entries, _ = status_list()
    comments = {name: comment for name, _, comment in header_status_group()}
    assert {name: comments[name] for name, _ in entries} == {
        name: sentence(meaning) for name, meaning in entries
    }


def test_the_python_copy_is_the_list():
    entries, fallbacks = status_list()
    values = {name: value for name, value, _ in header_status_group()}
    assert _status.STATUS_TABLE == {values[name]: (name, meaning) for name, meaning in entries}
    assert _status.READER_STATUS == (
        fallbacks["TQ_READER_STATUS_NAME"],
        fallbacks["TQ_READER_STATUS_MEANING"],
    )
    assert _status.UNKNOWN_STATUS == (
        fallbacks["TQ_UNKNOWN_STATUS_NAME"],
        fallbacks["TQ_UNKNOWN_STATUS_MEANING"],
    )


def test_the_troubleshooting_guides_table_is_the_list():
    entries, _ = status_list()
    guide = (REPO / "docs" / "troubleshooting.md").read_text()
    rows = dict(re.findall(r"^\| -?\d+ \| `(TQ_\w+)` \| (.*?) \|$", guide, flags=re.M))
    assert rows == dict(entries)


@pytest.mark.parametrize(
    "code, name, meaning",
    [
        (-36, "TQ_ERR_IN_USE", "access to the port was refused: the port is in use"),
        (7, "TQ_READER_STATUS", "the reader answered with a non-zero status"),
        (-2, "TQ_UNKNOWN", "unknown status code"),
    ],
)
def test_lookups_read_the_copy(code, name, meaning):
    assert (_status.status_name(code), _status.status_meaning(code)) == (name, meaning)
