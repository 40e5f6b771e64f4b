#!/usr/bin/env python3
"""Writes the settings-file fixtures of the settings tests.

Run from anywhere: python3 scripts/make_settings_fixtures.py
The files go to tests/fixtures/ and are committed; the tests state the
values these files hold, so a change here needs the same change there.
"""

import math
import struct
from pathlib import Path

FIXTURES = Path(__file__).resolve().parent.parent / "tests" / "fixtures"


def record(effect, elements, peak_offset, hang_ms, falloff, colors, switches):
    """A 40-byte mode record; colours as (red, green, blue, alpha)."""
    data = struct.pack("<5i", effect, elements, peak_offset, hang_ms, falloff)
    for red, green, blue, alpha in colors:
        data += bytes((blue, green, red, alpha))
    return data + bytes(switches)


def image(meter, prefs, mode, records, marker=b"A"):
    data = marker + struct.pack("<4fi", *meter, *prefs, mode) + b"".join(records)
    assert len(data) == 181
    return data


def changed_record(index):
    """Record `index` of the file whose every field differs from the defaults."""
    base = 16 * index
    colors = [(base + 1 + 3 * c, base + 2 + 3 * c, base + 3 + 3 * c, 0x10 + index) for c in range(4)]
    return record(
        effect=(0, 2, 1, 0)[index],
        elements=10 + index,
        peak_offset=index,
        hang_ms=100 * (index + 1),
        falloff=6 + index,
        colors=colors,
        switches=((0, 0, 1, 1)[index], 0, 0, 0xA0 + index),
    )


def main():
    every_field = image((123.5, -40.25), (640.0, 480.75), 7, [changed_record(i) for i in range(4)])
    out_of_range = image(
        (math.nan, -1e30),
        (math.inf, -0.0),
        -1,
        [
            record(99, 0, -3, 2**31 - 1, -1, [(1, 2, 3, 4)] * 4, (2, 0xFF, 0x80, 0x55)),
            record(-5, 73, 11, -1, 256, [(5, 6, 7, 8)] * 4, (1, 1, 1, 0)),
            record(3, -72, 1000, 0, 1000, [(9, 10, 11, 12)] * 4, (0, 0, 0, 0)),
            record(2**31 - 1, 2**31 - 1, -(2**31), -(2**31), 2**31 - 1, [(255,) * 4] * 4, (0xFF,) * 4),
        ],
    )
    fixtures = {
        "settings-mode-7.bin": every_field,
        "settings-short-61.bin": every_field[:61],
        "settings-short-34.bin": every_field[:34],
        "settings-long-190.bin": every_field + b"TAIL-KEEP",
        "settings-marker-B.bin": b"B" + every_field[1:] + b"TAIL-AFTER-BYTE-180",
        "settings-out-of-range.bin": out_of_range,
    }
    FIXTURES.mkdir(parents=True, exist_ok=True)
    for name, data in fixtures.items():
        (FIXTURES / name).write_bytes(data)


if __name__ == "__main__":
    main()
