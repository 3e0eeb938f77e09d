#!/usr/bin/python3
"""A PC/SC application for the reader's two slots, with nothing of tqreader
in it: pyscard and the standard storage-card commands of PC/SC part 3.

It takes the first reader whose name ends in "00 00" (the contactless slot),
reads the card's serial, authenticates sector 1 with key A FF FF FF FF FF FF,
writes and reads back block 4, keeps a counter in value block 5, and then asks
the contact card of the same reader ("... 00 01") for a challenge.
"""
import sys

from smartcard.System import readers
from smartcard.util import toHexString


def send(connection, text, expect="9000"):
    data, sw1, sw2 = connection.transmit(list(bytes.fromhex(text.replace(" ", ""))))
    sw = f"{sw1:02X}{sw2:02X}"
    if sw != expect:
        sys.exit(f"{text}: status word {sw}, expected {expect}")
    return bytes(data)


def main():
    names = [str(r) for r in readers()]
    contactless = next((n for n in names if n.endswith(" 00 00")), None)
    if contactless is None:
        sys.exit("no contactless slot among the readers: " + ", ".join(names))
    print("reader:", contactless)
    card = next(r for r in readers() if str(r) == contactless).createConnection()
    card.connect()
    print("ATR:   ", toHexString(card.getATR()))
    print("serial:", send(card, "FF CA 00 00 00").hex(" ").upper())

    send(card, "FF 82 00 00 06 FF FF FF FF FF FF")          # key A into key slot 0
    send(card, "FF 86 00 00 05 01 00 04 60 00")             # authenticate block 4 (sector 1)
    send(card, "FF D6 00 04 10" + b"Hello, PC/SC!\0\0\0".hex())
    print("block 4:", send(card, "FF B0 00 04 10")[:13].decode())

    send(card, "FF D7 00 05 05 00 00 00 00 64")             # value block 5 := 100
    send(card, "FF C2 00 03 0B A0 09 80 01 05 81 04 32 00 00 00")   # + 50
    send(card, "FF C2 00 03 0B A1 09 80 01 05 81 04 1E 00 00 00")   # - 30
    print("value 5:", int.from_bytes(send(card, "FF B1 00 05 04"), "big"))
    card.disconnect()

    contact = contactless[:-2] + "01"
    if contact in names:
        chip = next(r for r in readers() if str(r) == contact).createConnection()
        chip.connect()
        print("contact ATR:", toHexString(chip.getATR()))
        print("challenge:  ", send(chip, "00 84 00 00 08").hex(" ").upper())
        chip.disconnect()


if __name__ == "__main__":
    main()
