#!/usr/bin/env python3
"""Regenerates the program's icon at 48, 128 and 256 pixels: a square crop of
one of its own frames, the gallery's flames under the gallery's levels and
clock start, around the tallest flame.

    python3 scripts/make_icons.py [--pyrewick build/pyrewick] [--out packaging/icons]

Needs ImageMagick's `convert`.
"""

import pathlib
import subprocess
import sys
import tempfile

from make_gallery import Stills, still_arguments

HERE = pathlib.Path(__file__).resolve().parent
SIZES = (48, 128, 256)
# The shown frame is 276 x 116; the square starts where the tallest flame of
# that frame sits in its middle.
SQUARE = 116
LEFT = 37


def main() -> int:
    pyrewick, out = still_arguments(__doc__.splitlines()[0], HERE.parent / "packaging" / "icons")
    with tempfile.TemporaryDirectory() as work:
        frame = pathlib.Path(work) / "frame.png"
        Stills(pyrewick, pathlib.Path(work)).render(frame, ["--set", "mode=flames"])
        for size in SIZES:
            icon = out / f"pyrewick-{size}.png"
            # -strip leaves out the time stamps, so the same frame gives the
            # same files.
            subprocess.run(["convert", str(frame), "-crop", f"{SQUARE}x{SQUARE}+{LEFT}+0", "+repage", "-resize",
                            f"{size}x{size}", "-strip", str(icon)], check=True)
            print(f"wrote {icon}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
