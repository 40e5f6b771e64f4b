#!/usr/bin/env python3
"""Regenerates the program's icon at 48, 128 and 256 pixels: a square crop of
one of its own frames, the gallery's flames under the gallery's levels and
clock start, around the tallest flame.

    python3 scripts/make_icons.py [--pyrewick build/pyrewick] [--out packaging/icons]

Needs ImageMagick's `convert`.
"""

import argparse
import pathlib
import subprocess
import sys
import tempfile

from make_gallery import CLOCK_START, PULSES, settings_image

HERE = pathlib.Path(__file__).resolve().parent
SIZES = (48, 128, 256)
FLAMES_MODE = 2
# The shown frame is 276 x 116; the square starts where the tallest flame of
# that frame sits in its middle.
SQUARE = 116
LEFT = 37


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pyrewick", default=str(HERE.parent / "build" / "pyrewick"))
    parser.add_argument("--out", default=str(HERE.parent / "packaging" / "icons"))
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        levels = work / "icon.levels"
        subprocess.run([sys.executable, str(HERE / "make_levels.py"), str(levels), "--pulses", str(PULSES)],
                       check=True)
        (work / "vis_Pyrewick Preferences").write_bytes(settings_image(FLAMES_MODE))
        frame = work / "frame.png"
        subprocess.run([args.pyrewick, "render", "--levels", str(levels), "--settings-dir", str(work),
                        "--clock-start", str(CLOCK_START), "--quiet", "-y", "-o", str(frame)], check=True)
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
