#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: well-formed reader answers in
the replies format of fuzzed_reader.h (delay byte, 16-bit length low byte
first, bytes), one file per seed under fuzz/corpus/<target>/.

    python3 fuzz/make_seeds.py
"""
import functools
import os

STX, ETX, DLE, NAK = 0x02, 0x03, 0x10, 0x15
HERE = os.path.dirname(os.path.abspath(__file__))


def reply(data, delay=0):
    data = bytes(data)
    return bytes([delay, len(data) & 0xFF, len(data) >> 8]) + data


def answer_frame(data=b"", status=0, sequence=0):
    frame = bytes([sequence, status, len(data)]) + bytes(data)
    frame += bytes([functools.reduce(lambda a, b: a ^ b, frame, 0)])
    line = b"".join(bytes([b, DLE]) if b == DLE else bytes([b]) for b in frame)
    return line + bytes([DLE, ETX])


def exchange(data=b"", status=0):
    """The reader takes the STX and the request, then answers."""
    return reply([DLE]) + reply([DLE, STX]) + reply(answer_frame(data, status))


def read_all(image, status=0):
    return reply([DLE]) + reply(bytes([DLE, STX]) + bytes(image) + bytes([STX])) + reply(
        answer_frame(b"", status))


def t1_block(pcb, information):
    block = bytes([0x00, pcb, len(information)]) + bytes(information)
    return block + bytes([functools.reduce(lambda a, b: a ^ b, block, 0)])


def card_bytes(payload):
    return bytes([len(payload)]) + bytes(payload)


BLOCK = bytes(range(0x40, 0x50))
STUFFED_BLOCK = bytes([0x10, 0x03, 0x10, 0x10] + list(range(12)))
IMAGE = bytes((i * 13 + 7) & 0xFF for i in range(1024))
CLOCK = bytes([0x24, 0x05, 0x17, 0x12, 0x30, 0x45, 0x05])

SEEDS = {
    "read_block": {
        "both_succeed": exchange(BLOCK) + exchange(BLOCK),
        "stuffed_data": exchange(STUFFED_BLOCK) + exchange(STUFFED_BLOCK),
        "reader_status": exchange(b"", status=4) + exchange(BLOCK),
        "refused_then_taken": reply([NAK]) + exchange(BLOCK) + exchange(BLOCK),
    },
    "read_all": {
        "image": read_all(IMAGE) + read_all(IMAGE),
        "status_after_image": read_all(IMAGE, status=1) + read_all(IMAGE),
    },
    "t1_apdu": {
        "t1_two_blocks": exchange(card_bytes([0x3B, 0x80, 0x01]))
        + exchange(card_bytes(t1_block(0x00, [0x90, 0x00])))
        + exchange(card_bytes(t1_block(0x40, [0x12, 0x34, 0x90, 0x00]))),
        "t1_with_ta1": exchange(card_bytes([0x3B, 0x90, 0x11, 0x01]))
        + exchange(card_bytes(t1_block(0x00, [0x6A, 0x82]))),
        "t0_raw": exchange(card_bytes([0x3B, 0x60, 0x00, 0x00]))
        + exchange(card_bytes([0x90, 0x00])),
    },
    "get_status": {
        "eight_bytes": exchange(bytes([0x01, 0x00, 0x10, 0x20, 0x00, 0x00, 0x03, 0x00])),
        "empty": exchange(b""),
    },
    "gettime": {
        "both_succeed": exchange(CLOCK) + exchange(bytes([0x1A, 0xFF, 0x10, 0, 0, 0, 0x99])),
        "reader_status": exchange(b"", status=2) + exchange(CLOCK),
    },
    "eeprom_read": {
        # Address 0x0010, count 50: frames of 40 and 10 bytes, twice; then
        # one byte at user address 7790, the last byte a run can reach.
        "two_frames": bytes([0x10, 0x00, 50])
        + exchange(bytes(range(40))) + exchange(bytes(range(10)))
        + exchange(bytes(range(40))) + exchange(bytes(range(10))),
        "one_byte": bytes([0x00, 0x00, 1]) + exchange(b"\x5a") + exchange(b"\x5a"),
        "last_byte": bytes([0x6E, 0x1E, 1]) + exchange(b"\x01") + exchange(b"\x01"),
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
