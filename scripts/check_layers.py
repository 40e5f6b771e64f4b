#!/usr/bin/env python3
"""Fails when a source file includes a header its folder may not include.

The allowed includes are the table under "## Layers" in
docs/architecture.md: each row names folders, then the folders they may
include besides themselves and one another. A file belongs to the longest
listed folder its path starts with; files outside every listed folder
(tests, benchmarks, fuzzers) may include anything.

Usage: check_layers.py [SOURCE_DIR]   (the repository by default)
"""

import pathlib
import re
import sys

DOCUMENT = pathlib.Path("docs/architecture.md")
HEADING = "## Layers"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
FOLDER = re.compile(r"`([^`]+)`")


def read_layers(root):
    """Maps each listed folder to the set of folders it may include."""
    text = (root / DOCUMENT).read_text(encoding="utf-8")
    if HEADING not in text:
        raise SystemExit(f"{DOCUMENT}: no '{HEADING}' section")
    section = text.split(HEADING, 1)[1].split("\n## ", 1)[0]
    allowed = {}
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.lstrip().startswith("|") or len(cells) < 2:
            continue
        folders = FOLDER.findall(cells[0])
        for folder in folders:
            allowed[folder] = set(folders) | set(FOLDER.findall(cells[1]))
    if not allowed:
        raise SystemExit(f"{DOCUMENT}: the '{HEADING}' section has no table of folders")
    return allowed


def owner(path, folders):
    """The longest listed folder holding `path`, or None."""
    matches = [f for f in folders if path == f or path.startswith(f + "/")]
    return max(matches, key=len, default=None)


def violations(root, allowed):
    for folder in sorted(allowed):
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in (".h", ".cpp") or not source.is_file():
                continue
            relative = source.relative_to(root).as_posix()
            if owner(relative, allowed) != folder:
                continue
            text = source.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                header = match.group(1)
                target = owner(header, allowed)
                if target is None or target in allowed[folder]:
                    continue
                line = text.count("\n", 0, match.start()) + 1
                yield f"{relative}:{line}: includes {header}, but {folder} may not include {target}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    problems = list(violations(root, read_layers(root)))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"{len(problems)} include(s) against the layers of {DOCUMENT}", file=sys.stderr)
        return 1
    print(f"every include follows the layers of {DOCUMENT}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
