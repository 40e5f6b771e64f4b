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


def still_arguments(description: str, default_out: pathlib.Path):
    """The built program and the output folder (made) that a script writing
    stills is told, or their defaults."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--pyrewick", default=str(HERE.parent / "build" / "pyrewick"))
    parser.add_argument("--out", default=str(default_out))
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    return args.pyrewick, out


class Stills:
    """Renders last frames over the gallery's levels, each from the default
    settings (no saved file) with the options it is given."""

    def __init__(self, pyrewick: str, work: pathlib.Path):
        self.pyrewick = pyrewick
        self.levels = work / "gallery.levels"
        subprocess.run([sys.executable, str(HERE / "make_levels.py"), str(self.levels), "--pulses", str(PULSES)],
                       check=True)
        self.settings = work / "settings"
        self.settings.mkdir()

    def render(self, output: pathlib.Path, options) -> None:
        subprocess.run([self.pyrewick, "render", "--levels", str(self.levels), "--settings-dir", str(self.settings),
                        "--clock-start", str(CLOCK_START), "--quiet", "-y", "-o", str(output), *options], check=True)


def main() -> int:
    pyrewick, out = still_arguments(__doc__.splitlines()[0], HERE.parent / "docs" / "gallery")
    with tempfile.TemporaryDirectory() as work:
        stills = Stills(pyrewick, pathlib.Path(work))
        for name, extra in SHOTS + preset_shots():
            stills.render(out / f"{name}.png", extra)
            print(f"wrote {out / (name + '.png')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
