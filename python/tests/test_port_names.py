"""Port names the library reads: a URL is refused by the library, not the binding."""

import errno

import pytest

from tqreader import LinkError, Reader


@pytest.mark.parametrize(
    "name, reason",
    [
        # A scheme the library does not know is never looked for as a path.
        ("rfc2271://x:1", errno.EPROTONOSUPPORT),
        ("Telnet://x:1", errno.EPROTONOSUPPORT),
        # A known scheme with an address that is none.
        ("socket://localhost:0", errno.EINVAL),
        ("rfc2217://localhost:99999", errno.EINVAL),
        ("RFC2217://host", errno.EINVAL),
        ("socket://:4000", errno.EINVAL),
        ("socket://host:4000/path", errno.EINVAL),
    ],
)
def test_a_url_the_library_refuses_gives_its_reason(name, reason):
    with pytest.raises(LinkError) as refused:
        Reader.open_device(name)
    assert (refused.value.code, refused.value.errno) == (-32, reason)
