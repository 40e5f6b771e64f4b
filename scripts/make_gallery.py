#!/usr/bin/env python3
"""Regenerates the README's gallery: one picture per display mode, and the
flames hung from the top, each the last frame of `pyrewick render` over the
same levels under a fixed clock start.

    python3 scripts/make_gallery.py [--pyrewick build/pyrewick] [--out docs/gallery]
"""

import argparse
import pathlib
import struct
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CLOCK_START = 1_000_000
PULSES = 240

# The default records (effect, low, high, peak low, peak high as 0xRRGGBB,
# peaks shown), as a fresh settings file holds them.
RECORDS = [
    (1, 0xFF0000, 0xFFFF00, 0xFFFFFF, 0xFFFFFF, 1),
    (0, 0xFF0000, 0xFFFF00, 0xFFFFFF, 0x00FF00, 1),
    (2, 0xFFA800, 0xAF3200, 0xFFFFFF, 0xFFFFFF, 0),
    (2, 0xFF8000, 0xAEFF8E, 0xFFFFFF, 0xFFFFFF, 0),
]

SHOTS = [("rings", 0, []), ("bars", 1, []), ("flames", 2, []), ("flames-upside-down", 2, ["--upside-down"]),
         ("wave", 3, [])]


def settings_image(mode: int) -> bytes:
    """The 181-byte settings file with the defaults and `mode` selected."""
    image = b"A" + struct.pack("<4fi", 50, 50, 100, 100, mode)
    for effect, low, high, peak_low, peak_high, peaks in RECORDS:
        image += struct.pack("<5i4I4B", effect, 67, 5, 500, 4, low, high, peak_low, peak_high, peaks, 1, 1, 0)
    assert len(image) == 181
    return image


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pyrewick", default=str(HERE.parent / "build" / "pyrewick"))
    parser.add_argument("--out", default=str(HERE.parent / "docs" / "gallery"))
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        levels = pathlib.Path(work) / "gallery.levels"
        subprocess.run([sys.executable, str(HERE / "make_levels.py"), str(levels), "--pulses", str(PULSES)],
                       check=True)
        for name, mode, extra in SHOTS:
            settings = pathlib.Path(work) / name
            settings.mkdir()
            (settings / "vis_Pyrewick Preferences").write_bytes(settings_image(mode))
            subprocess.run([args.pyrewick, "render", "--levels", str(levels), "--settings-dir", str(settings),
                            "--clock-start", str(CLOCK_START), "--quiet", "-y", "-o", str(out / f"{name}.png"),
                            *extra], check=True)
            print(f"wrote {out / (name + '.png')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
