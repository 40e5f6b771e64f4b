#!/usr/bin/env python3
"""Regenerates the README's gallery: one picture per display mode at its
default settings, the flames hung from the top, and one picture per look in
presets/, each the last frame of `pyrewick render` over the same levels
under a fixed clock start.

    python3 scripts/make_gallery.py [--pyrewick build/pyrewick] [--out docs/gallery]
"""

import argparse
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
PRESETS = HERE.parent / "presets"
CLOCK_START = 1_000_000
PULSES = 240

SHOTS = [("rings", ["--set", "mode=rings"]), ("bars", ["--set", "mode=bars"]), ("flames", ["--set", "mode=flames"]),
         ("flames-upside-down", ["--set", "mode=flames", "--upside-down"]), ("wave", ["--set", "mode=wave"])]


def preset_shots():
    """One shot per look in presets/, named preset-LOOK."""
    return [(f"preset-{path.stem}", ["--settings", str(path)]) for path in sorted(PRESETS.glob("*.txt"))]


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
        # No saved settings: each shot starts from the defaults.
        settings = pathlib.Path(work) / "settings"
        settings.mkdir()
        for name, extra in SHOTS + preset_shots():
            subprocess.run([args.pyrewick, "render", "--levels", str(levels), "--settings-dir", str(settings),
                            "--clock-start", str(CLOCK_START), "--quiet", "-y", "-o", str(out / f"{name}.png"),
                            *extra], check=True)
            print(f"wrote {out / (name + '.png')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
