"""Card, the record card() gives: immutable, compared, hashed, pickled and
matched by its three fields, as the frozen dataclass it was."""

import pickle

import pytest

from tqreader import Card

UID = bytes.fromhex("11223344")


def make(serial=0x44332211, card_type=4, uid=UID):
    return Card(serial=serial, card_type=card_type, uid=uid)


def test_cards_are_equal_by_their_fields():
    assert make() == make()
    assert make() == Card(0x44332211, 4, bytearray(UID))  # bytes of any buffer
    assert make() != make(serial=1)
    assert make() != make(card_type=2)
    assert make() != make(uid=bytes.fromhex("11223345"))
    assert make() != (0x44332211, 4, UID)  # not a tuple
    assert len({make(), make(), make(serial=1)}) == 2


@pytest.mark.parametrize("field", ["serial", "card_type", "uid", "other"])
def test_a_card_does_not_change(field):
    card = make()
    with pytest.raises(AttributeError):
        setattr(card, field, 1)
    with pytest.raises(AttributeError):
        delattr(card, field)
    assert card == make()


def test_a_card_crosses_processes_and_patterns_whole():
    card = make(uid=bytes.fromhex("04A1B2C3D4E5F6"))
    assert pickle.loads(pickle.dumps(card)) == card
    assert Card.__match_args__ == ("serial", "card_type", "uid")  # as a dataclass sets it
    assert repr(card) == "Card(serial=0x44332211, card_type=0x0004, uid=04A1B2C3D4E5F6)"
    assert card.type_name == "Mifare Classic 1K"
